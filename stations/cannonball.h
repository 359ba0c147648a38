#pragma once
// A cannonball in flight (the object is tagged "Core": the gate and the water bombs know it by that). It hurts
// what it strikes: the shark as a rifle shot does (it gives up its attack on the raft), an island animal by
// `damage`; it is spent on the first solid thing it touches and sinks with a splash in the sea.

#include "core/component.h"

namespace tb {

class Cannonball : public Component {
    TB_COMPONENT(Cannonball)
public:
    /// Hit points an animal loses.
    int damage = 50;
    /// What the shark loses, and the weapon hits it counts for (five make it give up the raft).
    int sharkDamage = 50;
    int sharkHits = 5;
    /// Seconds before a ball that met nothing is removed.
    float lifetime = 10.0f;
    /// Height of the sea surface it splashes into.
    float seaLevel = -0.25f;

    /// What it has struck so far: "shark", "animal", "ground", "sea" or "" (for checks).
    const char* struck() const { return struck_; }

protected:
    void Start() override;
    void Update() override;
    void OnTriggerEnter(Collider& other) override;
    void OnCollisionEnter(const Collision& c) override;

private:
    void Spend(const char* what);
    float age_ = 0.0f;
    const char* struck_ = "";
};

}  // namespace tb
