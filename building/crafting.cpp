/*
 * Builds one window entry per listed recipe and carries out the crafting behind its buttons. Start
 * runs BuildPanel, so recipes, templates and panels must be in place by then. The create button
 * and the finished video both end in Grant, which checks everything before it writes an item's
 * counter and takes the price; the hook has its own path in HookCraft. Counts live in PrefsStore
 * under text keys, apart from what the inventory shows, so CheckItem exists to bring the two back
 * together. Button handlers and label maps keep a recipe's index in `crafts`, so that list must
 * keep its order once the panel is built.
 */
#include "building/crafting.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "core/json_file.h"
#include "core/prefs_store.h"
#include "core/scene.h"
#include "feedback/audios_manager.h"
#include "items/icon_image.h"
#include "items/inventory.h"
#include "items/message_array.h"
#include "items/resource_update.h"
#include "items/slot.h"
#include "quests/dialogue_manager.h"
#include "quests/localization.h"
#include "services/mediation_manager.h"

namespace tb {
namespace {

// Counter keys in cost order. The index k is shared with Cost(k), kCostFields, resourceSprites and
// the ResourceType cast in BuildPanel, so reordering one of them alone would charge or show the
// wrong resource.
constexpr std::array<const char*, 8> kResourceKeys = {"Leaves", "Ropes", "Metal", "Wood",
                                                      "BigWood", "PalmBob", "Antenna", "AnimalSkin"};
// Names accepted under "costs" in the recipe file, at the same indexes as the keys above: "scrap"
// is paid from "Metal" and "leg" from "BigWood".
constexpr std::array<const char*, 8> kCostFields = {"leaves", "ropes", "scrap", "wood", "leg", "palm", "antenn", "skin"};

// The numbers are positions in `crafts`, counting recipes that get no entry, so inserting a recipe
// in the middle of the list shifts which ones lose their video.
bool VideoSwitchedOff(int i) {
    static const int off[] = {25, 27, 29, 31, 33, 35, 37, 38, 39, 47, 52, 54, 60};
    return std::find(std::begin(off), std::end(off), i) != std::end(off);
}

// For these tags the counter alone decides in AlreadyHeld; the boat, portal and generator have
// rules of their own there.
bool IsPlainUnique(const std::string& tag) {
    static const char* tags[] = {"Axe", "Spear", "Rifle", "Knife", "Binocular", "Crowbar", "DevilHook", "SpearBoo",
                                 "FishRog"};
    return std::find_if(std::begin(tags), std::end(tags), [&](const char* t) { return tag == t; }) != std::end(tags);
}

void Post(const std::string& text) { MessageArray::Post(text); }

}  // namespace

// An index outside 0 to 7 costs 0, which callers read as "not needed".
int CraftItem::Cost(int r) const {
    switch (r) {
        case 0: return leavesCount;
        case 1: return ropesCount;
        case 2: return scrapCount;
        case 3: return woodCount;
        case 4: return legCount;
        case 5: return palmCount;
        case 6: return antennCount;
        case 7: return skinCount;
        default: return 0;
    }
}

// The first bad recipe throws, so a caller gets the full list or none of it.
std::vector<CraftItem> Crafting::LoadRecipes(const std::string& path) {
    nlohmann::json j = ReadJsonFile(path);
    if (!j.contains("recipes") || !j["recipes"].is_array()) throw std::runtime_error(path + ": missing \"recipes\"");
    std::vector<CraftItem> out;
    for (size_t i = 0; i < j["recipes"].size(); ++i) {
        const auto& e = j["recipes"][i];
        std::string where = path + ": recipe " + std::to_string(i);
        CraftItem r;
        try {
            r.name = e.at("name").get<std::string>();
            r.prefsTag = e.at("prefsTag").get<std::string>();
            r.inventoryID = e.at("inventoryID").get<int>();
            std::string tab = e.at("itemType").get<std::string>();
            if (tab == "COMPONENTS") r.itemType = CraftType::COMPONENTS;
            else if (tab == "TOOLS") r.itemType = CraftType::TOOLS;
            else if (tab == "UPGRADES") r.itemType = CraftType::UPGRADES;
            else throw std::runtime_error("unknown itemType \"" + tab + "\"");
            r.includeToCrafts = e.value("includeToCrafts", true);
            // Same order as kCostFields, so a name's position there picks the member: "wood" is
            // found at 3 and writes woodCount. Costs left out of the file stay 0.
            int* fields[] = {&r.leavesCount, &r.ropesCount, &r.scrapCount, &r.woodCount,
                             &r.legCount,    &r.palmCount,  &r.antennCount, &r.skinCount};
            if (e.contains("costs")) {
                for (auto& [k, v] : e["costs"].items()) {
                    auto f = std::find(kCostFields.begin(), kCostFields.end(), k);
                    if (f == kCostFields.end()) throw std::runtime_error("unknown cost \"" + k + "\"");
                    // Without the integer test, a cost of 1.5 would be cut to 1 instead of
                    // refused.
                    if (!v.is_number_integer() || v.get<int>() < 0) throw std::runtime_error("cost \"" + k + "\" must be >= 0");
                    *fields[f - kCostFields.begin()] = v.get<int>();
                }
            }
        } catch (const std::exception& ex) {
            // Adds the file and the recipe's index, counted from 0, to the errors thrown above and
            // to those of the JSON library, such as a missing key.
            throw std::runtime_error(where + ": " + ex.what());
        }
        out.push_back(std::move(r));
    }
    return out;
}

// The GameController's inventory comes before one on this object. Neither may exist, so later uses
// test for null.
void Crafting::Awake() {
    if (GameObject* gc = scene().Find("GameController")) inventoryManager = gc->GetComponent<Inventory>();
    if (!inventoryManager) inventoryManager = GetComponent<Inventory>();
    ticket_ = Localization::Subscribe([this] { TranslateUpdate(); });
}

// The subscribed callback captures `this`, so it must not outlive the component.
void Crafting::OnDestroy() { Localization::Unsubscribe(ticket_); }

void Crafting::Start() { BuildPanel(); }

void Crafting::BuildPanel() {
    const std::string create = Localization::GetText("CREATE");
    for (int i = 0; i < static_cast<int>(crafts.size()); ++i) {
        const CraftItem& r = crafts[static_cast<size_t>(i)];
        if (!r.includeToCrafts) continue;
        // Tools and upgrades share one entry template and differ only in the panel they go to.
        GameObject* tpl = r.itemType == CraftType::COMPONENTS ? componentEntryTemplate.get() : toolEntryTemplate.get();
        GameObject* parent = r.itemType == CraftType::COMPONENTS ? componentsPanel.get()
                             : r.itemType == CraftType::TOOLS    ? toolsPanel.get()
                                                                 : upgradesPanel.get();
        // Children 0 to 4 are used below without another count check.
        if (!tpl || !parent || tpl->childCount() < 5) continue;
        GameObject* entry = scene().Instantiate(*tpl, parent, false);
        entry->SetActive(true);
        entry->transform().SetLocalPosition(Vec3{0.0f});
        item = entry;
        // The recipe's own sprite wins; the icon description at the same index is used only when
        // there is none.
        if (auto* img = entry->GetChild(0)->GetComponent<Image>()) {
            img->sprite = r.itemSprite;
            if (!r.itemSprite && i < static_cast<int>(itemIcons.size()))
                entry->GetChild(0)->AddConfigured<IconImage>([&](IconImage& ic) { ic.desc = itemIcons[static_cast<size_t>(i)]; });
        }
        if (auto* label = entry->GetChild(1)->GetComponent<Text>()) {
            label->text = Localization::GetText(r.name);
            // Keyed by recipe index, so TranslateUpdate can look the name up again and the "craft
            // video" command can reach the entry through the label's parent.
            textUpdate[i] = label;
        }
        GameObject* createButton = entry->GetChild(3);
        if (GameObject* cap = createButton->GetChild(0))
            if (auto* t = cap->GetComponent<Text>()) {
                t->text = create;
                createText.emplace_back(t);
            }
        // Captures the index, not the recipe; Grant checks its range and looks the recipe up at
        // the time of the tap.
        if (auto* b = createButton->GetComponent<Button>()) b->onClick.AddListener([this, i] { Craft(i); });
        if (auto* video = entry->GetChild(4)->GetComponent<Button>()) {
            if (VideoSwitchedOff(i))
                video->interactable = false;
            else
                video->onClick.AddListener([this, i] { ShowRewardAd(i); });
        }
        GameObject* costs = entry->GetChild(2);
        // Free resources get no icon: with 2 ropes and 3 wood, only k = 1 and k = 3 make one.
        for (int k = 0; k < 8; ++k) {
            int cost = r.Cost(k);
            if (cost <= 0 || !costIconTemplate) continue;
            GameObject* icon = scene().Instantiate(*costIconTemplate, costs, false);
            icon->SetActive(true);
            icon->transform().SetLocalPosition(Vec3{0.0f});
            if (auto* img = icon->GetComponent<Image>(); img && k < static_cast<int>(resourceSprites.size()))
                img->sprite = resourceSprites[static_cast<size_t>(k)];
            if (GameObject* labelObj = icon->GetChild(0))
                if (auto* ru = labelObj->GetComponent<ResourceUpdate>()) {
                    // Relies on ResourceType having its values in cost order.
                    ru->resourceType = static_cast<ResourceUpdate::ResourceType>(k);
                    ru->count = cost;
                    resourcesUpdate.emplace_back(ru);
                }
        }
    }
}

// The boat goes by "BoatPosition" rather than its own counter, while a portal or generator counts
// as held by its counter or by a tagged object in the scene. Other recipes fall through to false
// and can be made repeatedly.
bool Crafting::AlreadyHeld(const CraftItem& r) const {
    const std::string& tag = r.prefsTag;
    if (IsPlainUnique(tag)) return PrefsStore::GetInt(tag) >= 1;
    if (tag == "Boat") return PrefsStore::GetInt("BoatPosition") >= 1;
    if (tag == "Portal") return PrefsStore::GetInt("Portal") >= 1 || scene().FindWithTag("PortalRaft");
    if (tag == "Generator") return PrefsStore::GetInt("Generator") >= 1 || scene().FindWithTag("Generator");
    return false;
}

// Leaves out the portal and generator counters that AlreadyHeld accepts: a counted portal with no
// "PortalRaft" in the scene is held but not in the world, so Grant may restore it. For the boat
// both tests read the same key, so Grant never gives one back.
bool Crafting::InWorld(const CraftItem& r) const {
    const std::string& tag = r.prefsTag;
    if (tag == "Boat") return PrefsStore::GetInt("BoatPosition") >= 1;
    if (tag == "Portal") return scene().FindWithTag("PortalRaft") != nullptr;
    if (tag == "Generator") return scene().FindWithTag("Generator") != nullptr;
    return false;
}

// Advances only when the current quest and the progress both equal n. A rifle made at quest 16
// with progress 16 sets 17, and a second call then changes nothing. Any tag containing "ScareCrow"
// counts for quest 19.
void Crafting::QuestObjective(const CraftItem& r) {
    auto* dm = DialogueManager::instance.get();
    if (!dm) return;
    const std::string& tag = r.prefsTag;
    int q = dm->CurrentQuest();
    int n = -1;
    if (tag == "Spear" && q == 10) n = 10;
    else if (tag == "Rifle" && q == 16) n = 16;
    else if (tag == "Binocular" && q == 18) n = 18;
    else if (tag.find("ScareCrow") != std::string::npos && q == 19) n = 19;
    if (n >= 0 && dm->QuestProgress() == n) dm->SetQuestProgress(n + 1);
}

void Crafting::Grant(int i, bool spend) {
    if (i < 0 || i >= static_cast<int>(crafts.size())) return;
    const CraftItem& r = crafts[static_cast<size_t>(i)];
    Inventory* inv = inventoryManager.get();
    int held = PrefsStore::GetInt(r.prefsTag);
    // Only a first copy needs a free slot, as further ones just raise the counter. AvaliableSlot
    // tells the player itself when there is none.
    if (held <= 0 && !AvaliableSlot()) return;
    if (AlreadyHeld(r)) {
        // Still reported, so an item made before its quest began can complete the objective.
        QuestObjective(r);
        // One standing in the world is not "vanished from the inventory": giving it back would be a free copy.
        if (!InWorld(r)) CheckItem(i);
        Post(Localization::GetText("HaveOne"));
        return;
    }
    // All eight costs are checked before any is taken, so running short of the last one leaves the
    // others untouched.
    if (spend)
        for (int k = 0; k < 8; ++k)
            if (PrefsStore::GetInt(kResourceKeys[static_cast<size_t>(k)]) < r.Cost(k)) return;
    // Bullets come in fours: none held gives 4, and 3 held gives 7.
    int amount = r.prefsTag == "Bullets" ? 4 : 1;
    bool wasHeld = held >= 1;
    if (!wasHeld) {
        PrefsStore::SetInt(r.prefsTag, amount);
        if (inv) inv->AddNewItemInInventory(r.inventoryID, 1);
    } else {
        PrefsStore::SetInt(r.prefsTag, held + amount);
    }
    if (spend)
        for (int k = 0; k < 8; ++k)
            if (int c = r.Cost(k); c > 0) {
                const char* key = kResourceKeys[static_cast<size_t>(k)];
                PrefsStore::SetInt(key, PrefsStore::GetInt(key) - c);
            }
    // Comes after the deduction, so the cost labels refresh from the reduced counts.
    UpdateResourcesCount();
    if (inv) inv->dHandlerUpdate();
    // A video that adds to an item already held does not advance the quest.
    if (spend || !wasHeld) QuestObjective(r);
    AudiosManager::Play("Craft");
    Post("+1 " + Localization::GetText(r.name));
}

void Crafting::Craft(int i) { Grant(i, true); }

// Skips only the price; the slot and held-item checks in Grant still apply.
void Crafting::RewardCraft(int i) { Grant(i, false); }

void Crafting::ShowRewardAd(int id) {
    auto* m = MediationManager::instance.get();
    if (!m) return;
    // The video may end after this component is gone; the Ref then gives null and the reward is
    // dropped.
    Ref<Crafting> self(this);
    m->ShowRewarded([self, id] {
        if (auto* c = self.get()) c->RewardCraft(id);
    });
}

// Does nothing while the inventory still has the item. Otherwise the counter is set to 1 to match
// the single copy put back.
void Crafting::CheckItem(int id) {
    if (id < 0 || id >= static_cast<int>(crafts.size())) return;
    const CraftItem& r = crafts[static_cast<size_t>(id)];
    Inventory* inv = inventoryManager.get();
    if (!inv || inv->ItemAvaliable(r.inventoryID)) return;
    PrefsStore::SetInt(r.prefsTag, 1);
    inv->AddNewItemInInventory(r.inventoryID, 1);
}

// The hook is no recipe: it costs nothing and uses inventory id 0 directly. A counted hook missing
// from the inventory is put back, without the free-slot check a new one must pass.
void Crafting::HookCraft() {
    Inventory* inv = inventoryManager.get();
    if (PrefsStore::GetInt("Hook") > 0) {
        if (inv && !inv->ItemAvaliable(0)) {
            PrefsStore::SetInt("Hook", 1);
            inv->AddNewItemInInventory(0, 1);
        }
        Post(Localization::GetText("HaveOne"));
        return;
    }
    if (!AvaliableSlot()) return;
    PrefsStore::SetInt("Hook", 1);
    if (inv) {
        inv->AddNewItemInInventory(0, 1);
        inv->dHandlerUpdate();
    }
    AudiosManager::Play("Craft");
    Post("+1 " + Localization::GetText("Hook"));
}

// Posts a message when it fails, so call it only when a slot is really needed. An empty `slots`
// list also counts as full.
bool Crafting::AvaliableSlot() {
    for (auto& s : slots)
        if (s && s->IsEmpty()) return true;
    Post(Localization::GetText("SLOTS"));
    return false;
}

void Crafting::UpdateResourcesCount() {
    for (auto& r : resourcesUpdate)
        if (r) r->NeedUpdate();
}

// Indexes `crafts` without a range check, so the list must not shrink after the panel is built.
// Before that, both label lists are empty and nothing happens.
void Crafting::TranslateUpdate() {
    for (auto& [i, label] : textUpdate)
        if (auto* t = label.get()) t->text = Localization::GetText(crafts[static_cast<size_t>(i)].name);
    const std::string create = Localization::GetText("CREATE");
    for (auto& t : createText)
        if (t) t->text = create;
}

void Crafting::RemapReferences(const CloneMap& m) {
    m.Remap(componentsPanel);
    m.Remap(toolsPanel);
    m.Remap(upgradesPanel);
    m.Remap(componentEntryTemplate);
    m.Remap(toolEntryTemplate);
    m.Remap(costIconTemplate);
}

}  // namespace tb
