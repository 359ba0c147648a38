/*
 * Moves the object's child chips as simple projectiles. Enabling gives each child a record at the
 * same index and a random throw; each frame then applies gravity, travel and spin, and relaunches
 * a chip whose age reaches lifeTime.
 */
#include "creatures/wood_chips.h"

#include "core/game_object.h"
#include "core/random.h"
#include "core/time.h"

namespace tb {

void WoodChips::OnEnable() {
    chips_.assign(static_cast<size_t>(gameObject().childCount()), Chip{});
    // Staggered, so that they do not fly as one clump.
    for (int i = 0; i < gameObject().childCount(); ++i) Launch(i, lifeTime * i / std::max(1, gameObject().childCount()));
}

// Places the chip where its arc would be at the given age: of three chips living 0.6 s, the second
// starts 0.2 s along, 0.196 below its straight path.
void WoodChips::Launch(int i, float age) {
    Chip& c = chips_[static_cast<size_t>(i)];
    c.age = age;
    c.velocity = {Random::Range(-1.2f, 1.2f), Random::Range(1.5f, 3.0f), Random::Range(-0.6f, 1.2f)};
    c.spin = {Random::Range(-720.0f, 720.0f), Random::Range(-720.0f, 720.0f), 0.0f};
    Transform& t = gameObject().GetChild(i)->transform();
    t.SetLocalPosition(c.velocity * age + Vec3{0.0f, -4.9f * age * age, 0.0f});
}

void WoodChips::Update() {
    const float dt = Time::deltaTime;
    // Children added after enabling have no record and are left alone.
    for (int i = 0; i < gameObject().childCount() && i < static_cast<int>(chips_.size()); ++i) {
        Chip& c = chips_[static_cast<size_t>(i)];
        c.age += dt;
        if (c.age >= lifeTime) {
            Launch(i, 0.0f);
            continue;
        }
        Transform& t = gameObject().GetChild(i)->transform();
        c.velocity.y -= 9.8f * dt;
        t.SetLocalPosition(t.localPosition() + c.velocity * dt);
        t.SetLocalRotation(t.localRotation() * math::Euler(c.spin * dt));
    }
}

}  // namespace tb
