// Using the item in a hotbar position: eating, drinking, healing, taking tools in hand, filling the bottle.
#include <string>

#include "core/prefs_store.h"
#include "core/scene.h"
#include "feedback/audios_manager.h"
#include "ocean/fishing_rod.h"
#include "items/inventory.h"
#include "ocean/hook.h"
#include "items/item_abserb.h"
#include "items/item_catalogue.h"
#include "items/message_array.h"
#include "items/slot.h"
#include "platform/physics.h"
#include "player/animation_manager.h"
#include "player/player_stats.h"
#include "player/water.h"
#include "quests/dialogue_manager.h"
#include "quests/localization.h"

namespace tb {
namespace {

void Show(const Ref<GameObject>& o, bool on) {
    if (auto* g = o.get()) g->SetActive(on);
}
bool Shown(const Ref<GameObject>& o) { return o && o->activeSelf(); }

// What the hands do next; a scene without the player's hands has nothing to animate.
void Hands(Scene& scene, AnimationManager::AnimationHandle action) {
    GameObject* player = scene.FindWithTag("Player");
    if (auto* am = player ? player->GetComponent<AnimationManager>() : nullptr) am->animationState = action;
}

// The picture sits on the button's "Icon" child (the first child of a plain button; the hook's gauge comes first).
void ButtonPicture(const Ref<GameObject>& button, const std::shared_ptr<Sprite>& picture) {
    GameObject* b = button.get();
    // Without a loaded picture the button keeps the one it has.
    if (!b || !picture || !picture->image) return;
    for (GameObject* c : b->children())
        if (c->name() == "Icon")
            if (auto* img = c->GetComponent<Image>()) img->sprite = *picture;
}

}  // namespace

// Gives -1 for an item that is no building piece; ItemPanelSelect relies on that in its default
// case.
int Inventory::BuildingIndexOf(int id) { return ItemCatalogue::Shared().ElementOf(id); }

// The water is searched for until found and then remembered; a scene without it counts as dry.
bool Inventory::Swimming() {
    if (!waterScript)
        if (GameObject* w = scene().FindWithTag("Water")) waterScript = w->GetComponent<Water>();
    return waterScript && waterScript->isWater;
}

void Inventory::Post(const char* key) { MessageArray::Post(Localization::GetText(key)); }

// Does not look at the count first: with 0 held it would write -1, so test before calling.
void Inventory::Take(const std::string& key) { PrefsStore::SetInt(key, PrefsStore::GetInt(key) - 1); }

// Progress moves only from n to n + 1 while quest n is current, so repeated reports have no
// further effect.
void Inventory::ReportQuest(int n) {
    if (auto* dm = DialogueManager::instance.get(); dm && dm->CurrentQuest() == n && dm->QuestProgress() == n)
        dm->SetQuestProgress(n + 1);
}

// Swaps one loseKey item for one gainKey item. If none of the gained kind is held it needs a slot,
// in the hotbar first and then in the inventory; if both refuse, its counter is deleted, the other
// item is kept and the result is false. If one is already held, only the counters change: 2 and 1
// become 1 and 2.
bool Inventory::Exchange(int gainId, const std::string& gainKey, const std::string& loseKey) {
    if (PrefsStore::GetInt(gainKey) < 1) {
        PrefsStore::SetInt(gainKey, 1);
        if (AddNewToItemsPanel(gainId, 1) || AddNewItemInInventory(gainId, 1)) {
            Take(loseKey);
            return true;
        }
        PrefsStore::DeleteKey(gainKey);
        return false;
    }
    Take(loseKey);
    PrefsStore::SetInt(gainKey, PrefsStore::GetInt(gainKey) + 1);
    return true;
}

// A higher currentHungry means better fed: eating adds to it, and from 90 on the food is refused
// and kept.
void Inventory::RawFood(const std::string& key, float worth) {
    PlayerStats* ps = playerStats.get();
    if (PrefsStore::GetInt(key) < 1 || !ps) return;
    if (ps->currentHungry < 90.0f) {
        Take(key);
        ps->currentHungry += worth;
        AudiosManager::Play("Eat");
        Post("NeedCook");
    } else {
        Post("Hungry");
    }
}

// One need below 90 is enough, and both then rise: item 24 at hunger 95 and thirst 60 gives 100
// and 75.
void Inventory::FoodAndDrink(const std::string& key, float hunger, float thirst, const char* sound) {
    PlayerStats* ps = playerStats.get();
    if (PrefsStore::GetInt(key) <= 0 || !ps) return;
    if (ps->currentHungry < 90.0f || ps->currentThirst < 90.0f) {
        Take(key);
        ps->currentHungry += hunger;
        ps->currentThirst += thirst;
        AudiosManager::Play(sound);
    } else {
        Post("Hungry");
    }
}

// The caller decides in wanted whether the item is used or refused. A refusal costs nothing and
// posts its message; a negative quest reports none, and null sounds are skipped. alwaysSound plays
// in both cases, but nothing at all happens when none is held.
void Inventory::Consume(const std::string& key, bool wanted, float hunger, float thirst, const char* sound,
                        const char* refusal, const char* refusalSound, int quest, const char* alwaysSound) {
    PlayerStats* ps = playerStats.get();
    if (!ps || PrefsStore::GetInt(key) <= 0) return;
    if (wanted) {
        Take(key);
        ps->currentHungry += hunger;
        ps->currentThirst += thirst;
        if (sound) AudiosManager::Play(sound);
        if (quest >= 0) ReportQuest(quest);
    } else {
        Post(refusal);
        if (refusalSound) AudiosManager::Play(refusalSound);
    }
    if (alwaysSound) AudiosManager::Play(alwaysSound);
}

void Inventory::LookAtWaterWith(float distance, bool rod) {
    GameObject* c = cam.get();
    if (!c) c = scene().FindWithTag("MainCamera");
    if (!c) return;
    RaycastHit hit;
    // 1 << 11 sets bit 11 alone and the complement sets all the others, so the ray passes through
    // objects on layer 11.
    const int everyLayerBut11 = ~(1 << 11);
    // Hitting nothing within reach asks the player to look at the water; hitting something other
    // than water ends silently just below.
    if (!Physics::Raycast(scene(), c->transform().position(), c->transform().forward(), &hit, distance,
                          everyLayerBut11)) {
        Post("WaterLook");
        return;
    }
    if (!hit.collider || !hit.collider->gameObject().CompareTag("Water")) return;
    // The rod only starts fishing here and returns, so the bottle exchange below is for the glass
    // alone.
    if (rod) {
        Show(fishRodObject, true);
        FishingRod::fishing = true;
        Hands(scene(), &AnimationManager::Fishing);
        return;
    }
    if (PrefsStore::GetInt("WaterBob") > 0) {
        Hands(scene(), &AnimationManager::GetWater);
        // When the sea water finds no slot, Exchange leaves the "WaterBob" count untouched.
        Exchange(25, "WaterSea", "WaterBob");
    }
}

void Inventory::ResetButtons() {
    // In water the hands keep their current animation; the objects and buttons below are hidden
    // either way.
    if (!Swimming()) Hands(scene(), &AnimationManager::Idle);
    for (const auto* o : {&hookButton, &axeButton, &spearButton, &hammerObject, &crowbarButton, &crowbarObject,
                          &tvButton, &rifleButton, &rifleObject, &axeObject, &glassObject, &fishObject,
                          &fishRodObject, &spearObject, &spearBooObject, &torchObject, &boat_lObject, &boat_rObject,
                          &knife_lObject, &knife_rObject, &generatorButton, &knifeButton, &unlockerButton,
                          &doorButton, &engineButton, &binocularButton})
        Show(*o, false);
    // With no spear chosen SpearAttack strikes nothing, and with isBuilding cleared the next
    // Update hides the hammer button.
    spearIndex = 0;
    isBuilding = false;
}

void Inventory::ItemPanelSelect(int slotID) {
    // While the knife or unlocker button shows, the tap is ignored, so the ResetButtons call below
    // cannot take that button away.
    if (Shown(knifeButton) || Shown(unlockerButton)) return;
    auto hotbar = HotbarSlots();
    // An empty or out-of-range position changes nothing in hand and only refreshes the hotbar.
    if (slotID < 0 || slotID >= static_cast<int>(hotbar.size()) || hotbar[static_cast<size_t>(slotID)]->IsEmpty()) {
        dHandlerUpdate();
        return;
    }
    if (Swimming()) {
        Post("CantUse");
        dHandlerUpdate();
        return;
    }
    HideZoneButton();
    const int id = hotbar[static_cast<size_t>(slotID)]->ID();
    const std::string key = KeyOf(id);
    PlayerStats* ps = playerStats.get();
    // Must run before the switch: it hides what was in hand and clears spearIndex and isBuilding,
    // which the cases below set anew.
    ResetButtons();
    switch (id) {
        case 0:
        case 44:
            Show(hookButton, true);
            hookType = id == 0 ? 0 : 1;
            ButtonPicture(hookButton, id == 0 ? hookDefault : hookHalloween);
            // The Hook component keeps its own copy of the type, which has to follow the one
            // chosen here.
            if (Hook* h = hookController.get()) h->hookType = hookType;
            break;
        case 1: OpenCrafts(); Show(pausePanel, false); break;
        case 2: Show(axeButton, true); Show(axeObject, true); break;
        // The spear is in hand from the start: a player expects to see what the button will thrust.
        case 11:
            spearIndex = 1;
            ButtonPicture(spearButton, spearDefault);
            Show(spearButton, true);
            Show(spearObject, true);
            break;
        case 42:
            spearIndex = 2;
            ButtonPicture(spearButton, spearHalloween);
            Show(spearButton, true);
            Show(spearBooObject, true);
            break;
        case 62: Show(crowbarButton, true); Show(crowbarObject, true); break;
        case 63:
            Show(rifleButton, true);
            Show(rifleObject, true);
            Hands(scene(), &AnimationManager::PistolTake);
            break;
        case 81: Show(binocularButton, true); break;
        case 32:
            // With no torch counted, the slot leaves the hands empty.
            if (PrefsStore::GetInt("Torch") > 0) {
                Hands(scene(), &AnimationManager::Torch);
                Show(torchObject, true);
            }
            break;
        // The glass reaches water up to 7 away, the rod below up to 15.
        case 10: Show(glassObject, true); LookAtWaterWith(7.0f, false); break;
        case 12: LookAtWaterWith(15.0f, true); break;
        case 8: RawFood(key, 5.0f); break;
        case 30: RawFood(key, 20.0f); break;
        case 72: RawFood(key, 10.0f); break;
        case 24: FoodAndDrink(key, 5.0f, 15.0f, "Drink"); break;
        case 31: FoodAndDrink(key, 40.0f, 10.0f, "Eat"); break;
        case 73:
            if (ps) Consume(key, ps->currentHungry < 90.0f || ps->currentThirst < 90.0f, 40, 0, "Eat", "Hungry");
            break;
        case 28:
            Show(fishObject, true);
            // Tested before Consume, which takes the fish and raises hunger: with one fish held,
            // the same test afterwards would find 0 and the hands would not move.
            if (ps && ps->currentHungry < 90.0f && PrefsStore::GetInt(key) > 0) Hands(scene(), &AnimationManager::TakeFish);
            if (ps) Consume(key, ps->currentHungry < 90.0f, 15, 0, "Eat", "Hungry", nullptr, 4);
            break;
        case 29:
            if (ps) Consume(key, ps->currentHungry < 90.0f, 10, 0, "Eat", "Hungry");
            break;
        case 55:
            if (ps) Consume(key, ps->currentHungry < 90.0f, 15, 0, "Eat", "Hungry", nullptr, 21);
            break;
        case 112:
            if (ps) Consume(key, ps->currentHungry < 90.0f, 35, 0, nullptr, "Hungry", nullptr, -1, "Eat");
            break;
        case 26:
            if (PrefsStore::GetInt(key) > 0 && ps) {
                // The test comes before the exchange, so a player who is not thirsty keeps the
                // drink.
                if (ps->currentThirst >= 90.0f) {
                    Post("Thirst");
                } else {
                    // The drink is spent whether or not the empty bottle finds a place; else water never ran out.
                    if (!Exchange(10, "WaterBob", "WaterClear")) Take("WaterClear");
                    ps->currentThirst += 40.0f;
                    AudiosManager::Play("Drink");
                    ReportQuest(5);
                }
            }
            break;
        case 111:
            if (ps) Consume(key, ps->currentThirst < 90.0f, 0, 35, "Drink", "Thirst", "Rom");
            break;
        case 75:
            // At a health of 85 or more nothing is spent, and no message is posted.
            if (PrefsStore::GetInt(key) > 0 && ps && ps->currentHealth < 85.0f) {
                Take(key);
                ps->currentHealth += 20.0f;
                ps->ClearSplat();
            }
            break;
        default:
            // Items without a case of their own land here; those with a building element start
            // building, and the rest just refresh the hotbar.
            if (BuildingIndexOf(id) >= 0) {
                Show(hammerObject, true);
                isBuilding = true;
                // Looked up on the first building item and remembered for later ones.
                if (!buildManager)
                    if (GameObject* p = scene().FindWithTag("Player")) buildManager = p->GetComponent<Building>();
                if (Building* b = buildManager.get()) b->ChangeCurrentBuilding(BuildingIndexOf(id));
            }
            break;
    }
    // The cases above may have changed counters or slots, so the hotbar is redrawn last.
    dHandlerUpdate();
}

// Gives a hook only when item 0 is not available. The counter is written before the slot is asked
// for, the same order as in Exchange.
void Inventory::AddHook() {
    if (ItemAvaliable(0)) {
        Post("HaveOne");
        return;
    }
    PrefsStore::SetInt("Hook", 1);
    AddNewToItemsPanel(0, 1);
}

// The pickup trigger sits on the player's second child; if the player, that child or the component
// is absent, nothing happens.
void Inventory::HideZoneButton() {
    GameObject* player = scene().FindWithTag("Player");
    GameObject* second = player ? player->GetChild(1) : nullptr;
    if (auto* a = second ? second->GetComponent<ItemAbserb>() : nullptr) a->HideButton();
}

// ResetButtons ends building before the crafting window opens, so the hammer button disappears on
// the next Update.
void Inventory::HammerClick() {
    HideZoneButton();
    ResetButtons();
    OpenCrafts();
    Show(pausePanel, false);
}

void Inventory::Update() {
    // A shown hook button takes precedence over building and ends it.
    if (Shown(hookButton) || !isBuilding) {
        Show(hammerButton, false);
        isBuilding = false;
    } else {
        Show(hammerButton, true);
    }
    bool inWater = Swimming();
    // checkWater remembers the last state, so the hands are emptied once on entering the water and
    // not on each frame in it.
    if (inWater && !checkWater) {
        ResetButtons();
        checkWater = true;
    } else if (!inWater && checkWater) {
        checkWater = false;
    }
}

// spearIndex comes from ItemPanelSelect: 2 strikes with 20, 1 with 15, and 0 after a reset with
// nothing. The spear is shown again if something hid it in the meantime.
void Inventory::SpearAttack() {
    if (spearIndex == 2) {
        if (!Shown(spearBooObject)) Show(spearBooObject, true);
        WeaponAttack(20);
    } else if (spearIndex == 1) {
        if (!Shown(spearObject)) Show(spearObject, true);
        WeaponAttack(15);
    }
    // The hands thrust even with no spear to strike with.
    Hands(scene(), &AnimationManager::Spear);
}

// The axe borrows the hammer's animation and strikes with 8, less than either spear.
void Inventory::AxeAttack() {
    Hands(scene(), &AnimationManager::HammerBuild);
    WeaponAttack(8);
}

}  // namespace tb
