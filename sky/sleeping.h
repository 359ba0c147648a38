#pragma once
// Sleeping through the night in a bed: the clock runs fast until morning, the sleep view replaces the
// interface meanwhile.

#include "core/component.h"

namespace tb {

class SkyManager;
class Transform;

class Sleeping : public Component {
    TB_COMPONENT(Sleeping)
public:
    /// The view shown while sleeping.
    Ref<GameObject> sleepCamera;
    /// Root of the on-screen interface (tagged "UI"); its children 1, 2 and 4 are hidden while sleeping.
    Ref<GameObject> uInterface;
    Ref<SkyManager> skm;

    /// The bed's sleep button: accepted before 6:00 or after 18:00, otherwise the "Sleep" hint.
    void Sleep();
    /// Runs the clock fast, checking every 5 seconds, until the clock reads 6:00 to 16:00.
    Routine SleepTime();
    bool asleep() const { return asleep_; }

protected:
    void Awake() override;
    void Start() override;

private:
    void FindPartners();
    void ShowInterface(bool on);
    bool asleep_ = false;
};

}  // namespace tb
