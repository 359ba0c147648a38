/*
 * Lays the foam on the sea where the fin cuts the surface and hides it otherwise.
 */
#include "creatures/shark_wake.h"

#include "core/game_object.h"
#include "platform/render.h"

namespace tb {

void SharkWake::LateUpdate() {
    GameObject* f = fin.get();
    GameObject* w = foam.get();
    if (!f || !w) return;
    const Vec3 base = f->transform().position();
    const Vec3 up = f->transform().up();
    const float tipY = base.y + up.y * finHeight;
    // The surface is y 0. Cruising level at -0.25 puts the fin's base at -0.05, low enough for
    // foam; gnawing at 0.37 lifts it to 0.57 and hides the foam.
    const bool cutting = base.y < 0.05f && tipY > 0.0f && f->activeInHierarchy();
    if (auto* r = w->GetComponent<MeshRenderer>()) r->visible = cutting;
    if (!cutting) return;
    // Flat on the sea along the shark's heading, whatever it rolls or pitches.
    Vec3 fwd = transform().forward();
    fwd.y = 0.0f;
    // A shark pointing straight up or down has no flat heading, so the foam falls back to the
    // forward axis.
    const Quat heading = math::LookRotation(math::SqrMagnitude(fwd) > 1e-6f ? math::Normalized(fwd) : math::kForward);
    w->transform().SetPositionAndRotation({base.x, 0.02f, base.z}, heading);
}

void SharkWake::RemapReferences(const CloneMap& map) {
    map.Remap(fin);
    map.Remap(foam);
}

}  // namespace tb
