#include "ocean/boat_wake.h"

#include <algorithm>
#include <cmath>

#include "core/game_object.h"
#include "core/time.h"
#include "ocean/boat.h"
#include "platform/render.h"

namespace tb {
namespace {

// Just over the sea, so that the waves' own shading does not cut through it.
constexpr float kFoamHeight = 0.03f;
// Vertices across the trail.
constexpr uint32_t kAcross = 5;

}  // namespace

void BoatWake::Awake() {
    // Each boat draws its own trail.
    mesh_ = std::make_shared<Mesh>();
    mesh_->name = "BoatWake";
    if (auto* r = GetComponent<MeshRenderer>()) r->mesh = mesh_;
}

void BoatWake::LateUpdate() {
    // The trail is drawn in world space, wherever the boat is.
    transform().SetPositionAndRotation(Vec3{0.0f}, Quat{1.0f, 0.0f, 0.0f, 0.0f});
    const float dt = Time::deltaTime;
    for (Sample& s : samples_) s.age += dt;
    while (!samples_.empty() && samples_.back().age >= lifeTime) samples_.pop_back();
    Boat* b = boat.get();
    if (b && b->underWay()) {
        const Transform& t = b->transform();
        Vec3 at = t.TransformPoint(math::Euler(0.0f, Boat::kTileTurn, 0.0f) * stern);
        at.y = kFoamHeight;
        const Vec3 f = b->Heading();
        const Vec3 side{f.z, 0.0f, -f.x};
        // The newest sample follows the stern; a new one starts once the stern is `spacing` past the last.
        if (samples_.size() < 2 || glm::length(at - samples_[1].at) >= spacing)
            samples_.push_front({at, side, 0.0f});
        else
            samples_.front() = {at, side, 0.0f};
    }
    Rebuild();
}

void BoatWake::Rebuild() {
    Mesh& m = *mesh_;
    m.vertices.clear();
    m.normals.clear();
    m.colors.clear();
    m.triangles.clear();
    if (samples_.size() >= 2) {
        // Across the trail: clear sea, a foam streak, the churned middle, a streak, clear sea. The streaks
        // spread as the foam ages, the churn behind the stern dies first.
        for (const Sample& s : samples_) {
            const float k = s.age / lifeTime;
            const float half = startHalfWidth + (endHalfWidth - startHalfWidth) * std::sqrt(k);
            const float streak = 0.75f * (1.0f - k) * (1.0f - k);
            const float churn = 0.6f * std::max(0.0f, 1.0f - 3.0f * k);
            const Color clear{0.93f, 0.97f, 1.0f, 0.0f};
            const Color foam{0.95f, 0.98f, 1.0f, streak};
            const Color middle{0.88f, 0.95f, 0.98f, churn};
            const float offsets[kAcross] = {-1.35f, -1.0f, 0.0f, 1.0f, 1.35f};
            const Color colors[kAcross] = {clear, foam, middle, foam, clear};
            for (uint32_t i = 0; i < kAcross; ++i) {
                m.vertices.push_back(s.at + s.side * (half * offsets[i]));
                m.colors.push_back(colors[i]);
            }
        }
        m.normals.assign(m.vertices.size(), math::kUp);
        const uint32_t n = static_cast<uint32_t>(samples_.size());
        for (uint32_t i = 0; i + 1 < n; ++i)
            for (uint32_t k = 0; k + 1 < kAcross; ++k) {
                const uint32_t a = kAcross * i + k, c = kAcross * (i + 1) + k;
                m.triangles.insert(m.triangles.end(), {a, c, a + 1, a + 1, c, c + 1});
            }
    }
    m.RecalculateBounds();
    m.MarkChanged();
    if (auto* r = GetComponent<MeshRenderer>()) r->visible = !m.triangles.empty();
}

void BoatWake::RemapReferences(const CloneMap& map) { map.Remap(boat); }

}  // namespace tb
