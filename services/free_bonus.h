#pragma once
// Free bundles of resources or food offered for a rewarded video: each offer button asks for a video, and the
// reward grants that offer's bundle once.

#include <string>
#include <vector>

#include "core/component.h"
#include "core/ref.h"
#include "platform/ui.h"

namespace tb {

class Inventory;
class PlayerStats;
class Scene;
class Content;
struct ContentContext;
class ScriptCommands;

/// One free bonus.
struct FreeBonus {
    const char* key;  // counter key; null for a vital
    int id;           // item id, or -1
    int amount;
    const char* announce;  // the announcement's text key; null for a vital
};

/// The bonus of `currentItem` (0..7), or null for any other.
const FreeBonus* FindFreeBonus(int currentItem);
constexpr int kFreeBonusCount = 8;

class IAPManager : public Component {
    TB_COMPONENT(IAPManager)
public:
    Ref<Inventory> inventoryManager;
    Ref<PlayerStats> playerStats;
    /// The offers' labels by bonus, kept in the current language.
    std::vector<Ref<Text>> offerLabels;

    /// An offer's button: a video for bonus `itemID`.
    void ShowRewardedAd(int itemID);
    /// Grants one bonus; false when nothing was given (unknown bonus, no room for a new resource).
    bool RewardBonus(int currentItem);

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void RemapReferences(const CloneMap& m) override;

private:
    void Relabel();
    int ticket_ = 0;
};

/// The offers' panel (assets/ui/bonus.json): checked in the services module's load step, built with the manager
/// in its link step; "dump bonuses".
void LoadBonusPanel(ContentContext& c);
void LinkBonusPanel(Scene& scene, const Content& c);
void AddBonusCommands(ScriptCommands& cmds);

}  // namespace tb
