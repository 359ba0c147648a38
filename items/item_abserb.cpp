/*
 * Turns what touches the player's trigger into inventory counters and shows the button of the zone
 * the player stands in. OnTriggerEnter first offers the object to TakeLoose, then reads its tag as
 * a zone; OnTriggerExit undoes the zone part. Station zones go into a list from which
 * ShowNearestStation picks one button, while other zones switch a fixed button. Gains go through
 * Grant, which finds ids in the item catalogue, except for scrap and potatoes, which
 * GetBarrelItems counts itself. Counters live in PrefsStore, so quest counts saved there can be
 * taken up again in Start.
 */
#include "items/item_abserb.h"

#include <vector>

#include "core/math.h"

#include "building/crafting.h"
#include "core/prefs_store.h"
#include "core/random.h"
#include "core/scene.h"
#include "items/grant.h"
#include "items/inventory.h"
#include "items/item_catalogue.h"
#include "items/message_array.h"
#include "ocean/palm_tree.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "player/first_person_controller.h"
#include "quests/dialogue_manager.h"
#include "quests/localization.h"
#include "services/mediation_manager.h"
#include "stations/hoist_call.h"
#include "stations/station.h"

namespace tb {
namespace {

void Show(const Ref<GameObject>& o, bool on) {
    if (auto* g = o.get()) g->SetActive(on);
}

void Post(const char* key) { MessageArray::Post(Localization::GetText(key)); }

// A station's button: the first child of its second child.
GameObject* StationButton(GameObject& station) {
    GameObject* second = station.GetChild(1);
    return second ? second->GetChild(0) : nullptr;
}

}  // namespace

// The match is exact and case-sensitive, so "HoistCall" is not a station although "Hoist" is.
bool IsStationTag(const std::string& t) {
    static const char* tags[] = {"WaterFilter", "Cooking", "Mill", "Stove", "FishTrap", "Hoist",
                                 "Gun",         "Bed",     "Sawmill", "Boat", "Pier"};
    for (const char* s : tags)
        if (t == s) return true;
    return false;
}

void ItemAbserb::Awake() {
    currButtonTrigered = nullptr;
    canAbserb = true;
    for (const auto* b : {&barrelPanel, &tvButton, &cutAnimalButton, &unlockerButton, &doorButton, &generatorButton,
                          &engineButton})
        Show(*b, false);
    // Without a GameController both references stay as they were; the methods below test them for
    // null before use.
    if (GameObject* gc = scene().Find("GameController")) {
        inventoryManager = gc->GetComponent<Inventory>();
        craftingManager = gc->GetComponent<Crafting>();
    }
    // Advancing into quest 7 or 23 starts the barrel count again.
    DialogueManager::onBarrelCountReset = [] { barrelCount = 0; };
}

// The key "CV" holds one number for two purposes: the current quest decides whether it is read as
// palms (quest 2) or barrels (quests 0, 7 and 23). In any other quest, or without a
// DialogueManager (q is -1), both saved counts are ignored.
void ItemAbserb::Start() {
    if (auto* p = barrelPanel.get()) {
        auto label = [](GameObject* button, const char* key) {
            if (!button || !button->GetChild(0)) return;
            if (auto* t = button->GetChild(0)->GetComponent<Text>()) t->text = Localization::GetText(key);
        };
        label(p->GetChild(1), "Yes");
        label(p->GetChild(0), "No");
    }
    // The count belongs to the class, not to this instance, so it is cleared before a saved value
    // may replace it.
    barrelCount = 0;
    auto* dm = DialogueManager::instance.get();
    int q = dm ? dm->CurrentQuest() : -1;
    if (q == 2)
        palmCount = PrefsStore::GetInt("CV");
    else if (q == 0 || q == 7 || q == 23)
        barrelCount = PrefsStore::GetInt("CV");
}

// Moves progress from n to n + 1 only when the current quest and its progress both equal n. With n
// = 14 a report turns 14 into 15; reporting again at 15 does nothing, so callers may repeat it
// freely.
void ItemAbserb::ReportQuest(int n) {
    if (auto* dm = DialogueManager::instance.get(); dm && dm->CurrentQuest() == n && dm->QuestProgress() == n)
        dm->SetQuestProgress(n + 1);
}

// Returns false without an inventory or when GrantItem grants nothing. A key the catalogue does
// not know is passed on with id -1 and an empty announcement.
bool ItemAbserb::Grant(const std::string& key, int n) {
    Inventory* inv = inventoryManager.get();
    if (!inv) return false;
    const ItemCatalogue& items = ItemCatalogue::Shared();
    return GrantItem(*inv, items.IdOf(key), key, n, items.AnnounceOf(key)).granted;
}

void ItemAbserb::TakeLoose(GameObject& obj, const std::string& tag) {
    if (tag == "Wood" || tag == "BigWood" || tag == "Leaves" || tag == "Coconut" || tag == "Rom" || tag == "Egg" ||
        tag == "SharkMeat")
        Pickup(obj, tag);
    else if (tag == "Box")
        Barrel(obj);
    else if (tag == "TreeItem")
        Trunk(obj);
}

void ItemAbserb::Pickup(GameObject& obj, const std::string& tag) {
    // A loose item's tag is its counter key; a coconut counts two.
    int before = PrefsStore::GetInt(tag);
    Grant(tag, tag == "Coconut" ? 2 : 1);
    // The count read before the grant decides: with 2 "Rom" held this is the third and reports
    // quest 17, with 29 "Egg" held it is the thirtieth and reports quest 12.
    if (before >= 1) {
        if (tag == "Rom" && before >= 2) ReportQuest(17);
        if (tag == "Egg" && before >= 29) ReportQuest(12);
    }
    scene().Destroy(&obj);
}

void ItemAbserb::Trunk(GameObject& obj) {
    // A small tree gives one log; a grown one one or two, and twice as many leaves.
    const int n = obj.transform().localScale().y < 0.7f ? 1 : Random::Range(1, 3);
    Grant("BigWood", n);
    Grant("Leaves", 2 * n);
    // A trunk with a PalmTree is left to SpawnNewTree and not destroyed here.
    if (auto* tree = obj.GetComponent<PalmTree>())
        tree->SpawnNewTree();
    else
        scene().Destroy(&obj);
    auto* dm = DialogueManager::instance.get();
    if (dm && dm->CurrentQuest() == 2) {
        palmCount += 1;
        // Saved at each trunk so that Start can resume the count; the test for exactly 5 makes the
        // fifth palm the one that reports.
        PrefsStore::SetInt("CV", palmCount);
        if (palmCount == 5) ReportQuest(2);
    }
}

void ItemAbserb::GetBarrelItems(int index) {
    // The upper bound of Range is excluded, so a is 1 to 3 times index: 1, 2 or 3 for a plain
    // barrel, 2, 4 or 6 for a doubled one. Likewise m and c are 0 or 1, and b is 1 to 3.
    int a = Random::Range(1, 4) * index;
    int m = Random::Range(0, 2);
    int b = Random::Range(1, 4);
    int c = Random::Range(0, 2);
    Grant("Wood", a);
    Grant("BigWood", a);
    Grant("Leaves", b * index);
    // A plain barrel needs b = 3 for this, a doubled one b = 2 or 3; the gift itself stays at one.
    if (b * index > 2) Grant("PalmBob", 1);
    Inventory* inv = inventoryManager.get();
    const ItemCatalogue& items = ItemCatalogue::Shared();
    // Writing a counter directly bypasses GrantItem, so those paths build their own message, such
    // as "+2 " and the item's text.
    auto announce = [&](int n, const char* key) {
        std::string text(1, '+');
        text.append(std::to_string(n)).append(" ").append(Localization::GetText(items.AnnounceOf(key)));
        MessageArray::Post(std::move(text));
    };
    // Scrap and potatoes have rules of their own: a held scrap counter grows even by 0, potatoes are never doubled.
    int n = m * index;
    if (PrefsStore::GetInt("Metal") > 0) {
        PrefsStore::SetInt("Metal", PrefsStore::GetInt("Metal") + n);
        if (n > 0) announce(n, "Metal");
    } else if (n > 0 && inv) {
        GrantItem(*inv, items.IdOf("Metal"), "Metal", n, items.AnnounceOf("Metal"));
    }
    // A first potato needs a slot. The counter is written before the slot is asked for and deleted
    // again if none is found, so no count is left behind without an item.
    if (PrefsStore::GetInt("Potato") < 1) {
        if (c == 0 || !inv) return;
        PrefsStore::SetInt("Potato", c);
        if (!inv->AddNewItemInInventory(items.IdOf("Potato"), c)) {
            PrefsStore::DeleteKey("Potato");
            return;
        }
    } else {
        // Leaves before the message, which would otherwise announce "+0".
        if (c == 0) return;
        PrefsStore::SetInt("Potato", PrefsStore::GetInt("Potato") + c);
    }
    announce(c, "Potato");
}

void ItemAbserb::Barrel(GameObject& obj) {
    // The count is tested before it grows, so 5 means the sixth barrel of the series. Its contents
    // are not given here: they come from GetBarrelItems(2) if the video is watched. The barrel is
    // still counted and destroyed below.
    if (barrelCount == 5) {
        Post("Barrel");
        Show(barrelPanel, true);
    } else {
        GetBarrelItems(1);
    }
    barrelCount += 1;
    auto* dm = DialogueManager::instance.get();
    int q = dm ? dm->CurrentQuest() : -1;
    // Barrels wanted by the quest: 3 in quest 0, 10 in quest 7, 15 in quest 23; -1 marks a quest
    // that counts none.
    int target = q == 0 ? 3 : q == 7 ? 10 : q == 23 ? 15 : -1;
    if (target < 0) {
        // Outside those quests the sixteenth barrel sets the count back to 0, so a series is 16
        // long and makes the offer once.
        if (barrelCount > 15) barrelCount = 0;
    } else {
        PrefsStore::SetInt("CV", barrelCount);
        // A target of 0 or more implies that dm was found, hence no null test. Equality lets the
        // step happen once, on the barrel that reaches the target.
        if (barrelCount == target && dm->QuestProgress() == q) dm->SetQuestProgress(q + 1);
    }
    scene().Destroy(&obj);
}

void ItemAbserb::ShowZoneButton(const Ref<GameObject>& button, bool resetHands) {
    // The reset has to come first: ResetButtons hides the inventory's own list of buttons, and run
    // afterwards it could hide the one just shown.
    if (resetHands)
        if (auto* inv = inventoryManager.get()) inv->ResetButtons();
    Show(button, true);
}

void ItemAbserb::OnTriggerEnter(Collider& other) {
    GameObject& obj = other.gameObject();
    // Held by value, so the zone tests below use the tag the object had on entry, whatever
    // TakeLoose did with it.
    const std::string tag = obj.tag();
    // A catch taken with its hook may still touch the trigger in the same frame: once is enough.
    if (canAbserb && !obj.destroyed()) {
        // The children are walked from last to first, so one that leaves the hook does not shift
        // the indices still to come.
        if (tag == "Hook") {
            // What hangs on the hook comes in with it: a catch smaller than the hook (a bottle) would touch the
            // trigger only after the hook, which takes it along when it goes at the end of this frame.
            for (int i = obj.childCount() - 1; i >= 0; --i)
                if (GameObject* c = obj.GetChild(i); c && !c->destroyed()) TakeLoose(*c, c->tag());
            scene().Destroy(&obj);
        } else {
            TakeLoose(obj, tag);
        }
    }
    // Zones respond even while canAbserb is false; that flag governs pickups and the refresh at
    // the end.
    if (IsStationTag(tag)) {
        if (tag != "Hoist")
            if (auto* inv = inventoryManager.get()) inv->ResetButtons();
        // A station without a button never enters the list, which is why ShowNearestStation can
        // use the nearest one's button without a null test.
        if (StationButton(obj)) {
            bool known = false;
            // A zone entered again while listed keeps its single entry.
            for (const Ref<GameObject>& z : stationZones_) known = known || z.get() == &obj;
            if (!known) stationZones_.emplace_back(&obj);
            ShowNearestStation();
        }
    } else if (tag == "HoistCall") {
        if (auto* call = obj.GetComponent<HoistCall>()) call->SetEnabled(true);
    } else if (tag == "TV") {
        ShowZoneButton(tvButton, true);
    } else if (tag == "Chest") {
        ShowZoneButton(chestButton, true);
    } else if (tag == "GeneratorTrigger") {
        ShowZoneButton(generatorButton, true);
    } else if (tag == "Island") {
        FirstPersonController::isIsland = true;
    } else if (tag == "QIsland") {
        ReportQuest(14);
    } else if (tag == "EnemyDeath") {
        if (PrefsStore::GetInt("Knife") < 1)
            Post("NEED_KNIFE");
        else
            ShowZoneButton(cutAnimalButton, true);
    } else if (tag.find("Door") != std::string::npos) {
        if (PrefsStore::GetInt("OldKey") < 1)
            Post("NEED_KEY");
        else
            ShowZoneButton(doorButton, true);
    } else if (tag == "LockChest" || tag == "KeyChest") {
        if (PrefsStore::GetInt("Unlocker") < 1)
            Post("NEED_UNLOCKER");
        else
            ShowZoneButton(unlockerButton, true);
    }
    // Something may just have been picked up, so an open crafting panel and the hotbar are brought
    // up to date.
    if (canAbserb) {
        if (craftsPanel && craftsPanel->activeSelf())
            if (auto* c = craftingManager.get()) c->UpdateResourcesCount();
        if (auto* inv = inventoryManager.get()) inv->dHandlerUpdate();
    }
}

void ItemAbserb::OnTriggerExit(Collider& other) {
    GameObject& obj = other.gameObject();
    const std::string& tag = obj.tag();
    if (IsStationTag(tag)) {
        // The zone has to leave the list before ShowNearestStation runs, or the station being left
        // could be chosen again. Entries whose object is gone are dropped too.
        std::erase_if(stationZones_, [&obj](const Ref<GameObject>& z) { return !z || z.get() == &obj; });
        if (GameObject* button = StationButton(obj)) {
            button->SetActive(false);
            // Still in another station's zone: its button comes back.
            if (currButtonTrigered.get() == button) {
                currButtonTrigered = nullptr;
                ShowNearestStation();
            }
        }
        // Walking away from a station closes its window as well.
        if (auto* station = obj.GetComponent<Station>()) station->ClosePanel();
    } else if (tag == "HoistCall") {
        if (auto* call = obj.GetComponent<HoistCall>()) call->SetEnabled(false);
    } else if (tag == "TV") {
        Show(tvButton, false);
    } else if (tag == "Chest") {
        Show(chestButton, false);
    } else if (tag == "GeneratorTrigger") {
        Show(generatorButton, false);
    } else if (tag == "Island") {
        FirstPersonController::isIsland = false;
    } else if (tag == "EnemyDeath") {
        Show(cutAnimalButton, false);
    } else if (tag.find("Door") != std::string::npos) {
        Show(doorButton, false);
    } else if (tag == "LockChest" || tag == "KeyChest") {
        Show(unlockerButton, false);
    } else if (tag == "Engine") {
        if (engineButton && engineButton->activeSelf()) Show(engineButton, false);
    }
}

// Switched off (rowing hides the zone where the player sat down), the zone hears of no station left after
// that: the buttons of those it stood in go now, or one would stay up wherever the boat goes.
void ItemAbserb::OnDisable() {
    for (const Ref<GameObject>& z : stationZones_)
        if (z)
            if (GameObject* b = StationButton(*z.get())) b->SetActive(false);
    stationZones_.clear();
    currButtonTrigered = nullptr;
}

void ItemAbserb::Update() {
    // Walking from one station to the next within both zones hands the button over; not once the hotbar hid it.
    if (stationZones_.size() > 1 && currButtonTrigered) ShowNearestStation();
}

void ItemAbserb::ShowNearestStation() {
    std::erase_if(stationZones_, [](const Ref<GameObject>& z) { return !z || z->destroyed(); });
    const Vec3 at = transform().position();
    GameObject* nearest = nullptr;
    float best = 0.0f;
    for (const Ref<GameObject>& z : stationZones_) {
        const float d = math::Distance(z->transform().position(), at);
        // The strict comparison lets the earlier entry win a tie: at distances 3, 2 and 2 the
        // second zone is chosen.
        if (!nearest || d < best) {
            nearest = z.get();
            best = d;
        }
    }
    for (const Ref<GameObject>& z : stationZones_)
        if (GameObject* b = StationButton(*z); b && z.get() != nearest && b->activeSelf()) b->SetActive(false);
    if (!nearest) return;
    GameObject* b = StationButton(*nearest);
    // Update calls this each frame while zones overlap, so the button is touched only when its
    // state has to change.
    if (!b->activeSelf()) b->SetActive(true);
    currButtonTrigered = b;
}

// The zone stays listed, but with the reference cleared neither Update nor leaving a zone brings a
// button back; entering a station zone does.
void ItemAbserb::HideButton() {
    if (auto* b = currButtonTrigered.get()) b->SetActive(false);
    currButtonTrigered = nullptr;
}

void ItemAbserb::ShowVideoAd() {
    Show(barrelPanel, false);
    // The reward may arrive after this component is gone, so the callback holds a Ref and tests it
    // instead of capturing this. Without a MediationManager the offer closes and nothing is
    // granted.
    Ref<ItemAbserb> self(this);
    if (auto* m = MediationManager::instance.get())
        m->ShowRewarded([self] {
            if (auto* a = self.get()) a->GetBarrelItems(2);
        });
}

void ItemAbserb::DropBarrel() { Show(barrelPanel, false); }

void ItemAbserb::RemapReferences(const CloneMap& m) {
    m.Remap(barrelPanel);
    m.Remap(tvButton);
    m.Remap(cutAnimalButton);
    m.Remap(unlockerButton);
    m.Remap(doorButton);
    m.Remap(engineButton);
    m.Remap(generatorButton);
    m.Remap(chestButton);
}

}  // namespace tb
