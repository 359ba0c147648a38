#pragma once
// A stand-in first-person walker for the first scene: looks with "Touchpad", walks with "Joystick" and
// stays on a square raft without physics. The player's real controller replaces it.

#include "core/component.h"
#include "core/math.h"
#include "core/ref.h"

namespace tb {

class Transform;

class RaftWalker : public Component {
    TB_COMPONENT(RaftWalker)
public:
    /// The camera object (a child): it pitches, the walker's own object yaws.
    Ref<GameObject> head;
    float walkSpeed = 2.2f;       // metres per second
    float sensitivity = 1.0f;     // Touchpad units x 15 degrees
    float minPitch = -85.0f, maxPitch = 85.0f;
    /// The walkable square: centre, half size, and its turn about y in degrees.
    Vec3 areaCentre{0.0f};
    float areaHalfSize = 1.25f;
    float areaYaw = 45.0f;
    /// Height of the walker's feet (the deck).
    float floorHeight = 0.2f;

    float pitch() const { return pitch_; }
    float yaw() const { return yaw_; }

protected:
    void Start() override;
    void Update() override;
    void RemapReferences(const CloneMap& map) override;

private:
    float yaw_ = 0.0f, pitch_ = 0.0f;
};

}  // namespace tb
