#pragma once
// The raft's generator: a switch starts and stops it; while it runs its engine turns and hums and every lamp
// on the raft is lit. Whether it runs is kept in "iLight" and survives a restart.

#include "core/component.h"
#include "core/ref.h"

namespace tb {

class Animation;
class AudioSource;

class Generator : public Component {
    TB_COMPONENT(Generator)
public:
    /// On the same object: "Switcher" (the lever) and "Rotate" (the running engine).
    Ref<Animation> animationComponent;
    /// On the same object: the engine's sound.
    Ref<AudioSource> aSource;
    /// Running, and the lamps are lit.
    bool iLight = false;
    /// The switch's template (assets/ui/power.json), copied under a canvas of the generator's own and shown by
    /// the generator's zone; without one the switch is the scene's object tagged "Switch".
    Ref<GameObject> switchTemplate;
    /// The switch in use (tagged "Switch"; its first child takes the press).
    Ref<GameObject> switchButton;

    /// Starts or stops the generator (a press on the switch).
    void SwitcherGenerator();
    /// Lights or darkens every lamp (objects tagged "Light": their child 0) and sets `iLight`.
    void SwitchLight(bool state);

    /// The generator standing on the raft (the object tagged "GeneratorTrigger"), or null.
    static Generator* Find(const Scene& scene);

protected:
    void Awake() override;
    void Start() override;
    void RemapReferences(const CloneMap& m) override;

private:
    void PlayClip(const char* clip, float speed);
};

}  // namespace tb
