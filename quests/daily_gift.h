#pragma once
// The daily gift: one claim per calendar day along a row of day cards, dated by the time service (never the
// device clock, which a player can turn). A broken run starts again at the first card.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/component.h"
#include "core/ref.h"
#include "core/routine.h"
#include "platform/ui.h"

namespace tb {

class Inventory;
class RatePrompt;
class Scene;
class Content;
struct ContentContext;
class ScriptCommands;

/// A calendar day, as the player's local clock names it.
struct CivilDate {
    int year = 0, month = 0, day = 0;
    bool operator==(const CivilDate&) const = default;
    auto operator<=>(const CivilDate&) const = default;
};

/// The day after or before (`days` may be negative).
CivilDate AddDays(CivilDate d, int days);

/// The time service's answer read as the local day: the body split at every '"' must have at least 8 pieces and
/// piece 7 must be an ISO date-time ("2024-05-01T10:00Z", seconds and fractions allowed); a trailing Z (or an
/// offset) is UTC and turned into local time. Anything else is no answer.
std::optional<CivilDate> ParseTimeAnswer(std::string_view body);

/// "playinfo" text: one fixed form whatever the device's culture ("Wednesday, 01 May 2024").
std::string StoredDateText(CivilDate d);
/// Reads "playinfo": the fixed form, and the older culture-bound English forms ("Wednesday, May 1, 2024",
/// "1 May 2024") and ISO "2024-05-01". Nullopt for anything else.
std::optional<CivilDate> ParseStoredDate(std::string_view text);

enum class GiftDay {
    Continue,      // last claim was yesterday: the next card
    ClaimedToday,  // nothing to give
    Restart,       // a gap, a first launch or a clock turned back: card 0
};
GiftDay DecideGiftDay(std::optional<CivilDate> lastClaim, CivilDate today);

/// One card of the row.
struct DaySetting {
    int day = 1;
    Ref<Button> checker;
    int rewardID = 3;
    Ref<Image> rewardImage;
    Sprite rewardSprite;
    Ref<Text> rewardInfo;
    int rewardCount = 1;
    Ref<Button> takeReward;
    Ref<Text> takeRewardText;
    Ref<Text> dayInfo;
};

/// A day card's authored reward, read by the gift when it is built.
class GiftCard : public Component {
    TB_COMPONENT(GiftCard)
public:
    int day = 1, rewardID = 3, rewardCount = 1;
};

class DailyGift : public Component {
    TB_COMPONENT(DailyGift)
public:
    int dayCount = 0;
    std::vector<DaySetting> giftDays;
    std::optional<CivilDate> lastGiftDateTime;
    std::optional<CivilDate> today;  // only the time service sets it
    bool gifted = false;
    /// Set once the date check has answered: connected or not.
    enum class State { Checking, NotConnected, NoGift, WindowOpen, Claimed } state = State::Checking;

    Ref<GameObject> giftPanel, statsPanel, buttonPanel, bottomPanel, cameraUI, blurOptimized;
    /// Shown while offline: the gift needs the time service.
    Ref<GameObject> offlineNotice;
    Ref<RatePrompt> rateGame;

    /// Bound to the current card's button.
    void Claim();
    /// The HUD's gift button: the window while a gift waits, the row to look at once claimed, the notice offline.
    void Open();
    /// Closes the row opened only to look at it (a waiting gift closes by claiming).
    void CloseView();
    /// Shown to look at, with its close button: no claim waits.
    Ref<GameObject> claimButton, closeButton;

    /// The counter key a reward id is kept under.
    static std::string RewardKey(int rewardID);

    static constexpr const char* kChannelId = "channel_id";

protected:
    void Awake() override;
    void Start() override;
    void RemapReferences(const CloneMap& m) override;

private:
    Routine CheckInternetConnection(std::function<void(bool)> action);
    void Decide(bool connected);
    void CheckGift();
    void ShowWindow(bool on);
    void ShowOffline();
    void CreateNotificationChannel();
    void ShowNotification();
    void Init();
    Inventory* inventory_ = nullptr;
};

/// The gift, case and rating panels: read and checked in the quests module's load step, built and bound in its
/// link step (they need the inventory, the canvas and the video wrapper), and their script commands.
void LoadGiftPanels(ContentContext& c);
void LinkGiftPanels(Scene& scene, const Content& c);
void AddGiftCommands(ScriptCommands& cmds);

}  // namespace tb
