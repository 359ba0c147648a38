#pragma once
// The hook: hold the hook button to charge a throw, release to throw it on a line, hold again to reel the landed
// hook in. Debris that touches the landed hook comes home with it (Float).
//
//   Hook        on the throwing point in front of the player: charge, throw, line, the hook in the water;
//   HookHandler on the hook button: its presses become the shared `Hook::hooking`;
//   HookLevel   on the upgrade panel: the ordinary hook's maximum throw power (8, 9, 10), raised for a video.

#include "core/class_wide.h"
#include "core/component.h"
#include "core/ref.h"
#include "platform/ui.h"

namespace tb {

class AnimationManager;
class LineRenderer;

class Hook : public Component {
    TB_COMPONENT(Hook)
public:
    /// The hook button is held. Written only by HookHandler.
    static inline ClassWide<bool> hooking{false};

    /// 0 ordinary hook, 1 the second (devil) hook; set by the hotbar selection.
    int hookType = 0;
    Ref<GameObject> hookPrefab, hookDevil;
    Ref<GameObject> hookInstance;
    float hookPower = 0.0f;
    Ref<LineRenderer> line;
    Ref<AnimationManager> animationManager;
    Ref<Image> powerImage;
    Ref<GameObject> cameraObject;
    /// A throw was made and the cycle is not closed yet: no charging.
    bool cantHook = false;
    Ref<GameObject> hookButton;

    /// Charge rate, power per second, and the smallest throw.
    static constexpr float kChargeRate = 7.0f;
    static constexpr float kMinPower = 2.0f;
    /// Pull-in speed of a landed hook while the button is held.
    static constexpr int kReelSpeed = 7;

    /// "Ready", "Out" or "Closing".
    const char* StateName() const;

protected:
    void Awake() override;
    void Update() override;
    void RemapReferences(const CloneMap& map) override;

private:
    float MaxPower() const;
    void SetGauge(float fill);
};

class HookHandler : public Component, public UiPointerDownHandler, public UiPointerUpHandler {
    TB_COMPONENT(HookHandler)
public:
    void OnPointerDown(PointerEvent&) override;
    void OnPointerUp(PointerEvent&) override;
};

class HookLevel : public Component {
    TB_COMPONENT(HookLevel)
public:
    /// Maximum throw power of the ordinary hook: 8, 9 or 10; 0 until a panel has set up.
    static inline ClassWide<int> lvl{0};
    int currentLevel = 1;
    Ref<GameObject> videoButton;
    Ref<Text> levelText, infoText;

    /// Shows a rewarded video; its reward runs Result().
    void VideoUp();
    /// One upgrade.
    void Result();
    /// Recomputes `lvl` and both texts.
    void GetDistance();

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void RemapReferences(const CloneMap& map) override;

private:
    int ticket_ = 0;
};

}  // namespace tb
