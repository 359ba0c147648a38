/*
 * Turns a rewarded video into items or a refilled vital. An offer's index passes through
 * ShowRewardedAd to MediationManager, which hands it back to RewardBonus when the reward is
 * reported. That same index picks the row of kBonuses, the "Bonus N" object of the layout and the
 * entry of offerLabels, so the three must keep one order. LoadBonusPanel has to store the layout
 * before LinkBonusPanel can build the panel, create the manager and bind the buttons.
 */
#include "services/free_bonus.h"

#include <algorithm>
#include <ostream>

#include "core/game_module.h"
#include "core/game_object.h"
#include "core/prefs_store.h"
#include "core/script_commands.h"
#include "core/scene.h"
#include "items/grant.h"
#include "items/inventory.h"
#include "items/message_array.h"
#include "player/player_stats.h"
#include "quests/game_layouts.h"
#include "quests/localization.h"
#include "services/mediation_manager.h"

namespace tb {
namespace {

// The position in the table is the bonus number. Rows 6 (thirst) and 7 (hunger) have no key, which
// sends them down the vital branch; code below tests for 6 by number, so moving these rows means
// changing those tests too.
constexpr FreeBonus kBonuses[kFreeBonusCount] = {
    {"Leaves", 5, 20, "Leaves"}, {"Ropes", 9, 5, "ROPE"},        {"Metal", 7, 5, "Scrap"},
    {"BigWood", 4, 5, "Log"},    {"Wood", 3, 5, "Wood"},         {"Bandage", 75, 1, "Bandage"},
    {nullptr, -1, 35, nullptr},   {nullptr, -1, 25, nullptr},
};

struct BonusLayout {
    ui::LayoutDocument doc;
};

// Used twice: with null pointers while loading, when neither manager nor panel exists yet, and
// with the real ones when linking. The null checks keep the first set harmless if called.
ui::LayoutActions BonusActions(IAPManager* iap, GameObject* panel) {
    ui::LayoutActions a;
    a.AddIndexed("ShowRewardedAd", [iap](int i) { if (iap) iap->ShowRewardedAd(i); });
    a.Add("CloseBonuses", [panel] { if (panel) panel->SetActive(false); });
    return a;
}

// Bonus 0 gives "+20 " followed by the translated "Leaves"; a vital shows its own text without an
// amount, and an unknown index gives an empty label.
std::string OfferLabel(int item) {
    const FreeBonus* b = FindFreeBonus(item);
    if (!b) return {};
    if (!b->key) return Localization::GetText(item == 6 ? "BonusThirst" : "BonusHunger");
    return "+" + std::to_string(b->amount) + " " + Localization::GetText(b->announce);
}

}  // namespace

const FreeBonus* FindFreeBonus(int currentItem) {
    if (currentItem < 0 || currentItem >= kFreeBonusCount) return nullptr;
    return &kBonuses[currentItem];
}

void IAPManager::Awake() {
    if (!inventoryManager)
        if (GameObject* gc = scene().Find("GameController")) inventoryManager = gc->GetComponent<Inventory>();
}

void IAPManager::Start() {
    if (!playerStats)
        if (GameObject* p = scene().FindWithTag("Player")) playerStats = p->GetComponent<PlayerStats>();
    Relabel();
    // The subscription captures this manager, so OnDestroy has to give the ticket back.
    ticket_ = Localization::Subscribe([this] { Relabel(); });
}

void IAPManager::OnDestroy() {
    if (ticket_) Localization::Unsubscribe(ticket_);
    ticket_ = 0;
}

void IAPManager::Relabel() {
    for (size_t i = 0; i < offerLabels.size(); ++i)
        if (Text* t = offerLabels[i].get()) t->text = OfferLabel(int(i));
}

void IAPManager::ShowRewardedAd(int itemID) {
    if (auto* m = MediationManager::instance.get()) m->ShowRewarded([this, itemID] { RewardBonus(itemID); });
}

bool IAPManager::RewardBonus(int currentItem) {
    const FreeBonus* b = FindFreeBonus(currentItem);
    if (!b) return false;
    if (!b->key) {
        PlayerStats* ps = playerStats.get();
        if (!ps) return false;
        float& v = currentItem == 6 ? ps->currentThirst : ps->currentHungry;
        // The sum is capped at maxValue: with a maximum of 100, hunger at 90 plus 25 ends at 100,
        // and the surplus is lost.
        v = std::min(v + float(b->amount), ps->maxValue);
        return true;
    }
    if (!inventoryManager) return false;
    GrantResult r = GrantItem(*inventoryManager, b->id, b->key, b->amount, b->announce);
    // A new resource with every slot taken is lost; say why instead of letting the video seem wasted silently.
    if (!r.granted) MessageArray::Post(Localization::GetText("SLOTS"));
    return r.granted;
}

void LoadBonusPanel(ContentContext& c) {
    // A layout that fails to load stores nothing, and LinkBonusPanel then returns without making a
    // panel or a manager.
    if (auto d = LoadGameLayout("ui/bonus.json", {}, BonusActions(nullptr, nullptr), c.errors))
        c.content.Put(BonusLayout{std::move(*d)});
}

void LinkBonusPanel(Scene& scene, const Content& c) {
    const auto* layout = c.Get<BonusLayout>();
    if (!layout) return;
    ui::BuiltLayout built = BuildGameLayout(scene, layout->doc, {});
    GameObject* panel = built.Find("Canvas/Panels/BonusPanel");
    auto* iap = scene.CreateObject("IAPManager")->AddConfigured<IAPManager>([&](IAPManager& m) {
        for (int i = 0; i < kFreeBonusCount; ++i) {
            GameObject* o = built.Find("Canvas/Panels/BonusPanel/Offers/Bonus " + std::to_string(i) + "/Label");
            // A missing label still adds a null entry, so later labels keep their index; Relabel
            // skips the null ones.
            m.offerLabels.emplace_back(o ? o->GetComponent<Text>() : nullptr);
        }
    });
    // Binding comes last because the actions capture the manager and the panel, which must both
    // exist by now.
    BindGameLayout(built, BonusActions(iap, panel));
}

void AddBonusCommands(ScriptCommands& cmds) {
    cmds.Add("dump bonuses", "dump bonuses", [](Scene& scene, const std::vector<std::string>&, std::ostream& out,
                                                std::string& error) {
        if (!scene.FindObjectOfType<IAPManager>(true)) {
            error = "this scene has no free bonuses";
            return false;
        }
        for (int i = 0; i < kFreeBonusCount; ++i) {
            const FreeBonus* b = FindFreeBonus(i);
            out << "bonus " << i << " ";
            if (b->key)
                out << b->key << " +" << b->amount << " held " << PrefsStore::GetInt(b->key) << "\n";
            else
                out << (i == 6 ? "thirst" : "hunger") << " +" << b->amount << "\n";
        }
        return true;
    });
}

void IAPManager::RemapReferences(const CloneMap& m) {
    m.Remap(inventoryManager);
    m.Remap(playerStats);
    for (auto& l : offerLabels) m.Remap(l);
}

}  // namespace tb
