#include "ocean/palm_chip_burst.h"

#include <algorithm>

#include "core/game_object.h"
#include "core/random.h"
#include "core/time.h"

namespace tb {

void PalmChipBurst::Start() {
    pieces_.clear();
    for (GameObject* c : gameObject().children()) {
        Piece p;
        // Out of the surface (the object's up), fanned sideways along the bark and kicked upwards, so that they
        // spray past the striker rather than into his face.
        const Vec2 side = Random::InsideUnitCircle() * spread;
        const Vec3 local = math::Normalized(Vec3{side.x, 1.0f, side.y});
        p.velocity = transform().rotation() * local * Random::Range(minSpeed, maxSpeed) + Vec3{0.0f, lift, 0.0f};
        p.spin = {Random::Range(-900.0f, 900.0f), Random::Range(-900.0f, 900.0f), Random::Range(-300.0f, 300.0f)};
        p.scale = c->transform().localScale();
        c->transform().SetLocalRotation(math::Euler(Random::Range(0.0f, 360.0f), Random::Range(0.0f, 360.0f), 0.0f));
        pieces_.push_back(p);
    }
}

void PalmChipBurst::Update() {
    const float dt = Time::deltaTime;
    age_ += dt;
    // Full size for the first half, then shrinking to nothing.
    const float left = std::clamp(2.0f * (1.0f - age_ / std::max(lifeTime, 1e-3f)), 0.0f, 1.0f);
    size_t i = 0;
    for (GameObject* c : gameObject().children()) {
        if (i >= pieces_.size()) break;
        Piece& p = pieces_[i++];
        p.velocity.y -= gravity * dt;
        Transform& t = c->transform();
        t.SetPosition(t.position() + p.velocity * dt);
        t.SetLocalRotation(t.localRotation() * math::Euler(p.spin * dt));
        t.SetLocalScale(p.scale * left);
    }
}

}  // namespace tb
