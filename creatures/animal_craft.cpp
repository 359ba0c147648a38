/*
 * Runs two timed actions on whatever the player looks at: cutting a carcass for meat and skin, and
 * opening a locked chest. A press finds its target with LookedAt, freezes the controller and
 * starts a routine, which fills the gauge step by step, hands out the gain and gives control back.
 * The counts live in PrefsStore, and the inventory is told to refresh once they have changed.
 */
#include "creatures/animal_craft.h"

#include "core/prefs_store.h"
#include "core/scene.h"
#include "creatures/animal_ai.h"
#include "creatures/chest_lock.h"
#include "items/inventory.h"
#include "items/message_array.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "player/animation_manager.h"
#include "player/first_person_controller.h"
#include "quests/dialogue_manager.h"
#include "quests/localization.h"

namespace tb {
namespace {

// The object itself counts as being within its root.
bool Within(const GameObject* o, const GameObject* root) {
    for (; o; o = o->parent())
        if (o == root) return true;
    return false;
}

bool IsCarcass(const GameObject& o) { return o.CompareTag("EnemyDeath"); }
bool IsLockedChest(const GameObject& o) { return o.CompareTag("LockChest") || o.CompareTag("KeyChest"); }

void SetGauge(const Ref<Image>& g, float v) {
    if (Image* img = g.get()) img->fillAmount = v;
}

void Show(const Ref<GameObject>& o, bool on) {
    if (GameObject* g = o.get()) g->SetActive(on);
}

}  // namespace

// Only references still empty are looked up, so anything assigned beforehand is kept.
void AnimalCraft::Awake() {
    useKnife = useUnlocker = false;
    if (!animationManager) animationManager = GetComponent<AnimationManager>();
    if (!controller) controller = GetComponent<FirstPersonController>();
    if (!inventory) inventory = Inventory::OfScene(scene());
}

// Returns the ancestor that satisfies `wanted`, which may be above the object whose collider was
// hit.
GameObject* AnimalCraft::LookedAt(bool (*wanted)(const GameObject&)) const {
    GameObject* cam = cameraObject.get();
    if (!cam) cam = scene().FindWithTag("MainCamera");
    if (!cam) return nullptr;
    // The camera stands inside the player's own body and pickup zone: the first thing beyond them counts.
    for (const RaycastHit& h : Physics::RaycastAll(scene(), cam->transform().position(), cam->transform().forward(),
                                                   kReach, kDefaultRaycastLayers, QueryTriggerInteraction::Ignore)) {
        GameObject* o = h.gameObject();
        if (!o || Within(o, &gameObject())) continue;
        // A collider on a part of the animal or chest stands for the whole.
        for (GameObject* up = o; up; up = up->parent())
            if (wanted(*up)) return up;
        // The first foreign hit decides: a wall in front of a carcass ends the search and hides
        // it.
        return nullptr;
    }
    return nullptr;
}

void AnimalCraft::Freeze(bool frozen) {
    if (FirstPersonController* c = controller.get()) c->SetEnabled(!frozen);
}

void AnimalCraft::Hands(bool knife) {
    if (AnimationManager* am = animationManager.get())
        am->animationState = knife ? &AnimationManager::Knife : &AnimationManager::Idle;
}

void AnimalCraft::UseKnife() {
    // Must come before the resets below, since the running routine still needs `animal` and
    // `meatCount`.
    if (useKnife) return;
    meatCount = 1;
    animal = nullptr;
    GameObject* body = LookedAt(IsCarcass);
    if (!body) return;
    if (auto* ai = body->GetComponent<AnimalAI>(); ai && ai->dropCount == 2) meatCount = 2;
    SetGauge(progressKnife, 0.0f);
    Show(leftKnife, true);
    Show(rightKnife, true);
    Freeze(true);
    animal = body;
    // Claimed at once, so that a second press (or the zone) cannot start another cut of the same body.
    body->SetTag("EnemyCut");
    StartRoutine(Cutting());
}

Routine AnimalCraft::Cutting() {
    useKnife = true;
    float gauge = 0.0f;
    for (;;) {
        // Set again on every step, so a change of the hands' state made elsewhere during the wait
        // does not last.
        Hands(true);
        gauge += kStep;
        SetGauge(progressKnife, gauge);
        co_await WaitForSeconds(kStepSeconds);
        // Repeated float additions drift, and the small tolerance absorbs that. With a step of
        // 0.05, for example, the nineteenth sum may land just under 0.95 and would otherwise cost
        // one more step.
        if (gauge >= 0.95f - 1e-4f) break;
    }
    useKnife = false;
    Grant("AnimalMeat", kMeatId, "MEAT", meatCount);
    Grant("AnimalSkin", kSkinId, "SKIN", meatCount);
    // Refreshed after both grants, so that one update shows the meat and the skin together.
    if (Inventory* inv = inventory.get()) inv->dHandlerUpdate();
    // The body may have vanished during the cut, so it is looked up again; the yield is granted
    // either way.
    if (GameObject* body = animal.get()) scene().Destroy(body, 1.0f);
    animal = nullptr;
    Show(leftKnife, false);
    Show(rightKnife, false);
    Show(buttonKnife, false);
    Freeze(false);
    Hands(false);
    SetGauge(progressKnife, 0.0f);
}

// A first gain needs a place for a new stack, while a later one only raises the count: with 3 held
// and n = 2, 5 is stored and "+2" is posted.
void AnimalCraft::Grant(const char* key, int id, const char* text, int n) {
    const int held = PrefsStore::GetInt(key);
    if (held <= 0) {
        PrefsStore::SetInt(key, n);
        Inventory* inv = inventory.get();
        if (inv && inv->AddNewToItemsPanel(id, n)) return;  // the new stack in the hotbar is its own news
        // With neither a panel nor an inventory place, the count just stored is removed again, so
        // that it does not stand for an item the player lacks. No message is posted then.
        if (!inv || !inv->AddNewItemInInventory(id, n)) {
            PrefsStore::DeleteKey(key);
            return;
        }
    } else {
        PrefsStore::SetInt(key, held + n);
    }
    MessageArray::Post("+" + std::to_string(n) + " " + Localization::GetText(text));
}

void AnimalCraft::UseUnlocker() {
    chest = nullptr;
    if (useUnlocker || PrefsStore::GetInt("Unlocker") <= 0) return;
    GameObject* box = LookedAt(IsLockedChest);
    if (!box) return;
    SetGauge(progressUnlocker, 0.0f);
    Freeze(true);
    // Copied before the routine opens the chest, because opening may change the tag, and the tag
    // decides the reward at the end.
    std::string tag = box->tag();
    chest = box;
    StartRoutine(Unlocking(std::move(tag)));
}

// Takes the tag by value: the routine goes on after UseUnlocker has returned, when a reference to
// its local string would dangle.
Routine AnimalCraft::Unlocking(std::string tag) {
    useUnlocker = true;
    PrefsStore::SetInt("Unlocker", PrefsStore::GetInt("Unlocker") - 1);
    if (GameObject* box = chest.get()) {
        // Stored now: a restart in the middle finds the chest open rather than the unlocker spent for nothing
        // and the loot there again.
        if (auto* lock = box->GetComponent<ChestLock>()) lock->MarkOpened();
        else box->SetTag("Untagged");
    }
    float gauge = 0.0f;
    for (;;) {
        Hands(true);
        gauge += kStep;
        SetGauge(progressUnlocker, gauge);
        co_await WaitForSeconds(kStepSeconds);
        if (gauge >= 0.95f - 1e-4f) break;
    }
    useUnlocker = false;
    if (tag == "KeyChest") {
        PrefsStore::SetInt("OldKey", PrefsStore::GetInt("OldKey") + 1);
        // The quest moves only from exactly 26 to 27; at any other progress the key is still
        // counted.
        if (auto* dm = DialogueManager::instance.get(); dm && dm->QuestProgress() == 26) dm->SetQuestProgress(27);
        MessageArray::Post("+1 " + Localization::GetText("OLDKEY"));
    } else {
        MessageArray::Post(Localization::GetText("CHESTEMPTY"));
    }
    Show(buttonUnlocker, false);
    Freeze(false);
    Hands(false);
    SetGauge(progressUnlocker, 0.0f);
    if (GameObject* box = chest.get()) scene().Destroy(box, 0.5f);
    chest = nullptr;
    if (Inventory* inv = inventory.get()) inv->dHandlerUpdate();
}

}  // namespace tb
