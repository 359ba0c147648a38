#pragma once
// A hoist call station on a floor: while the player stands in its zone (which enables it) its call button
// shows when the hoist's platform is above or below it, and a press brings the platform to its height.

#include "core/component.h"
#include "core/ref.h"

namespace tb {

class Hoist;

class HoistCall : public Component {
    TB_COMPONENT(HoistCall)
public:
    /// Probe point the rays start from; its height is where the platform is called to.
    Ref<GameObject> raycast;
    Ref<GameObject> callButton;
    /// The call button's template (assets/ui/power.json), copied under a canvas of the station's own.
    Ref<GameObject> buttonTemplate;

    void CallElevator();

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void RemapReferences(const CloneMap& m) override;

private:
    /// The hoist that the ray up (index 0) or down (1) meets, when its platform is more than a metre away.
    Hoist* Found(int ray) const;
};

}  // namespace tb
