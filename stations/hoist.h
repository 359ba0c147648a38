#pragma once
// The hoist: a platform that carries the player between the raft's floors. Rays from a probe point on the
// platform find the next stop above (objects tagged "HoistTrigger") and below (stops, foundations, roofs);
// the up and down buttons show where it can go. It moves at a constant speed and stops exactly at its target,
// with its motor sound and winch clip running meanwhile.

#include "core/component.h"
#include "core/math.h"
#include "core/ref.h"

namespace tb {

class Animation;
class AudioSource;
class Rigidbody;

class Hoist : public Component {
    TB_COMPONENT(Hoist)
public:
    /// Metres a second.
    static constexpr float kSpeed = 1.2f;
    /// The stops' two layers: the ray up sees both, the ray down only the first.
    static constexpr int kStopLayer = 9, kPassedStopLayer = 16;

    /// On the same object; plays "HoistMove" while moving.
    Ref<Animation> animation;
    /// The moving platform (kinematic; the player standing on it rides along).
    Ref<Rigidbody> platform;
    Ref<GameObject> upButton, downButton;
    /// Probe point on the platform the rays start from.
    Ref<GameObject> raycast;
    /// Target; only its height is used.
    Vec3 pointPosition{0.0f};
    bool isMove = false;
    /// The motor.
    Ref<AudioSource> hoistSound;
    /// The up and down buttons' template (assets/ui/power.json), copied under a canvas on the platform (its
    /// second child, which the player's zone shows); without one the buttons are set by whoever builds it.
    Ref<GameObject> buttonsTemplate;

    void arrowUp();
    void arrowDown();
    /// Sends the platform to height `posY` (a call station's call); retargets a moving platform.
    void HoistCall(float posY);

    void CheckPlatformUp();
    void CheckPlatformDown();
    void GroundCHeck();

    /// The platform's height.
    float PlatformY() const;

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void RemapReferences(const CloneMap& m) override;

private:
    void SetClipSpeed(float speed);
    void Arrived();
};

}  // namespace tb
