#pragma once
// The case: a video buys one roll of a strip of 50 random cards thrown sideways; it slows under a fixed marker
// line and the card that stops there is granted, shown large for two seconds, and the strip is cleared.

#include <array>
#include <functional>
#include <string>

#include "core/class_wide.h"
#include "core/component.h"
#include "core/ref.h"
#include "platform/ui.h"

namespace tb {

class AudioSource;
class Inventory;

/// One card of the strip.
class CaseItem : public Component {
    TB_COMPONENT(CaseItem)
public:
    bool isResource = true;
    std::string prefsTag;
    int id = 0;
    int count = 1;
    Ref<Text> countText;

protected:
    void Awake() override;
    void RemapReferences(const CloneMap& m) override { m.Remap(countText); }
};

/// Moves the strip by the shared speed.
class Roll : public Component {
    TB_COMPONENT(Roll)
protected:
    void Update() override;
};

/// The card kind of one draw `d` (0..999). `pick(lo, hi)` draws the kind among several (hi excluded);
/// `previous` is the last card's kind, repeated by the middle band.
int CaseKind(int d, int previous, const std::function<int(int, int)>& pick);

class Cases : public Component {
    TB_COMPONENT(Cases)
public:
    static inline ClassWide<float> rollSpeed{0.0f};
    static constexpr int kCards = 50;
    static constexpr float kStartX = 4431.0f;

    Ref<GameObject> casesPanel, buttonsPanel, dropPanel, rollPanel, lineChecker;
    std::string roll = "CaseTick", drop = "CaseWin";
    float rollPower = 30.0f;
    int itemIndex = 0;
    Ref<GameObject> checkSprite;
    std::array<Ref<GameObject>, 13> casesUI;
    bool soundCheck = false;
    std::string indexCheck;
    Ref<Inventory> inventoryManager;

    /// The open button: a video buys one roll.
    void OpenCase();
    /// The reward of the video.
    void OpenCaseCallback();
    void CasesRandom();
    void CloseCases();

    /// The won card while it is shown, else null.
    GameObject* wonCard() const { return won_.get(); }
    int ticks() const { return ticks_; }

protected:
    void Awake() override;
    void Update() override;
    void RemapReferences(const CloneMap& m) override;

private:
    void Win(GameObject* card);
    void Play(const std::string& cue);
    Ref<GameObject> won_;
    int ticks_ = 0;
};

}  // namespace tb
