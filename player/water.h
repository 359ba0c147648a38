#pragma once
// The sea: a trigger volume under the surface that says whether the player swims. A swimmer is warned that
// the shark is coming, and after every three seconds in the water the shark is told to hunt the player; standing
// on ground out of the water calls it off. It also moves the sea material's wave layers.

#include <cstdint>
#include <functional>
#include <string>

#include "core/component.h"
#include "core/ref.h"
#include "platform/physics.h"
#include "platform/render.h"

namespace tb {

class Water : public Component {
    TB_COMPONENT(Water)
public:
    /// True while the player is in the sea volume.
    bool isWater = false;
    /// Seconds of swimming left before the shark is sent again.
    float timeLeft = 3.0f;
    Ref<CharacterController> controller;
    Ref<Renderer> renderer;

    /// The hand animation the sea last asked for ("Swimming" or "Idle"). The hand animation set plays it
    /// through `onHandAnimation` once it exists; until then nothing else listens.
    std::string handAnimation = "Idle";
    std::function<void(const std::string&)> onHandAnimation;

    /// "_WaveScale4" from "_WaveScale" s: (s, s, 0.4 s, 0.45 s).
    static Vec4 WaveScale4(float s);
    /// "_WaveOffset": each layer's travel, wrapped into -0.5..0.5, `seconds` after the level loaded.
    static Vec4 WaveOffset(const Vec4& waveSpeed, const Vec4& waveScale4, double seconds);

protected:
    void Awake() override;
    void Start() override { timeLeft = 3.0f; }
    void FixedUpdate() override;
    void Update() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
    void RemapReferences(const CloneMap& map) override;

private:
    void PlayerStays();
    void SetHandAnimation(const char* name);
    void AnimateWaves();

    bool playerInside_ = false;
    int64_t warnedFrame_ = -1;
};

}  // namespace tb
