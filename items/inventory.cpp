/*
 * Keeps one item object per held item in the hotbar and grid slots, while the number held stays in
 * PrefsStore under the name of the item's template. The add methods pick a free slot and hand it
 * to Place, which copies the template into it and refreshes the registered handlers. A refresh
 * ends in GiveHomelessItems, which may add again, so the flags added and givingHomeless_ stop the
 * calls from nesting without end. Saving writes slot number to item id; Start reads the hotbar,
 * then the grid, and only then looks for items without an object.
 */
#include "items/inventory.h"

#include "building/crafting.h"
#include "core/prefs_store.h"
#include "core/scene.h"
#include "items/drag_handler.h"
#include "items/slot.h"
#include "player/player_stats.h"
#include "quests/dialogue_manager.h"

namespace tb {
namespace {

// Children without a Slot are skipped, so an index into the result counts slots, not children.
// Saved layouts use these indexes, so reordering the slots in the scene moves saved items. A
// missing panel gives an empty list.
std::vector<Slot*> SlotsOf(GameObject* panel) {
    std::vector<Slot*> out;
    if (!panel) return out;
    for (auto* c : panel->children())
        if (auto* s = c->GetComponent<Slot>()) out.push_back(s);
    return out;
}

void Show(const Ref<GameObject>& o, bool on) {
    if (auto* g = o.get()) g->SetActive(on);
}

// Prefixes of the layout keys: the slot index is appended, as in "ItemsPanelSlot3" or
// "Inventory0". Layouts already stored are found only while these stay the same.
const std::string kHotbarKey = "ItemsPanelSlot";
const std::string kGridKey = "Inventory";

}  // namespace

Inventory* Inventory::OfScene(const Scene& scene) {
    // Asked by every structure made: the named object first, not every object's components.
    if (GameObject* o = scene.Find("GameController"))
        if (auto* inv = o->GetComponent<Inventory>()) return inv;
    // Reached when the lookup by name gives no object, or one without an Inventory.
    for (Inventory* inv : scene.FindObjectsOfType<Inventory>(true))
        if (inv->gameObject().name() == "GameController") return inv;
    return nullptr;
}

void Inventory::Awake() {
    craftingManager = GetComponent<Crafting>();
    dialogManager = scene().FindObjectOfType<DialogueManager>();
    // One empty entry per template; Register grows the list when an id lies beyond it.
    dHandler.assign(itemTemplates.size(), Ref<DragHandler>{});
}

std::vector<Slot*> Inventory::HotbarSlots() const { return SlotsOf(itemPanel.get()); }
std::vector<Slot*> Inventory::GridSlots() const { return SlotsOf(slotsPanel.get()); }

// The key is the template object's name, so renaming a template cuts the item off from its stored
// count. The loaders also use the empty result as their test that an id may index itemTemplates.
std::string Inventory::KeyOf(int id) const {
    if (id < 0 || id >= static_cast<int>(itemTemplates.size()) || !itemTemplates[static_cast<size_t>(id)]) return {};
    return itemTemplates[static_cast<size_t>(id)]->name();
}

void Inventory::Register(DragHandler* d) {
    if (d->itemID < 0) return;
    size_t id = static_cast<size_t>(d->itemID);
    // With 10 templates and id 12 the list grows to max(10, 13) = 13 entries.
    if (id >= dHandler.size()) dHandler.resize(std::max(itemTemplates.size(), id + 1));
    dHandler[id] = d;
}

// Clears the entry only if it still points to `d`: an older object going away must not wipe out a
// newer one of the same id.
void Inventory::Unregister(DragHandler* d) {
    if (d->itemID >= 0 && d->itemID < static_cast<int>(dHandler.size()) && dHandler[static_cast<size_t>(d->itemID)] == d)
        dHandler[static_cast<size_t>(d->itemID)] = nullptr;
}

// Checks nothing itself: callers must pass an id with a template and a free slot.
void Inventory::Place(int id, Slot* slot) {
    GameObject* tpl = itemTemplates[static_cast<size_t>(id)].get();
    GameObject* obj = scene().Instantiate(*tpl, &slot->gameObject(), false);
    obj->transform().SetLocalScale(Vec3{1.0f});
    slot->SetBackgroundState(true);
    dHandlerUpdate();
}

bool Inventory::AddNewItemInInventory(int id, int /*count*/) {
    if (added) return false;
    if (id < 0 || id >= static_cast<int>(itemTemplates.size()) || !itemTemplates[static_cast<size_t>(id)]) return false;
    // Held until Place returns, because its refresh can call this method again through
    // GiveHomelessItems; that inner call gives up at the first line.
    added = true;
    Slot* target = nullptr;
    auto hotbar = HotbarSlots();
    for (size_t i = 1; i < hotbar.size() && !target; ++i)
        if (hotbar[i]->IsEmpty()) target = hotbar[i];
    if (!target) {
        for (Slot* s : GridSlots()) {
            if (!s->IsEmpty()) continue;
            Crafting* c = craftingManager.get();
            // Without a Crafting component the first free grid slot is taken.
            if (!c || c->AvaliableSlot()) {
                target = s;
                break;
            }
        }
    }
    if (!target) {
        added = false;
        return false;
    }
    Place(id, target);
    added = false;
    return true;
}

bool Inventory::AddNewToItemsPanel(int id, int /*count*/) {
    if (id < 0 || id >= static_cast<int>(itemTemplates.size()) || !itemTemplates[static_cast<size_t>(id)]) return false;
    auto hotbar = HotbarSlots();
    for (size_t i = 1; i < hotbar.size(); ++i)
        if (hotbar[i]->IsEmpty()) {
            Place(id, hotbar[i]);
            return true;
        }
    return false;
}

// The counter is left alone here. The refresh after each removal runs GiveHomelessItems, which can
// place an object again for an id whose counter is still above 0.
void Inventory::RemoveItem(int id) {
    auto takeOut = [&](Slot* s, const std::string& key) {
        PrefsStore::DeleteKey(key);
        s->SetBackgroundState(false);
        scene().Destroy(s->item());
        // Emptied before the refresh, so that the object just destroyed is not asked to update.
        if (id >= 0 && id < static_cast<int>(dHandler.size())) dHandler[static_cast<size_t>(id)] = nullptr;
        dHandlerUpdate();
    };
    auto grid = GridSlots();
    for (size_t i = 0; i < grid.size(); ++i)
        if (grid[i]->ID() == id) takeOut(grid[i], kGridKey + std::to_string(i));
    auto hotbar = HotbarSlots();
    for (size_t i = 1; i < hotbar.size(); ++i)
        if (hotbar[i]->ID() == id) takeOut(hotbar[i], kHotbarKey + std::to_string(i));
}

// Looks at the slots, not the counters: an item that is held but has no object gives false, which
// is how GiveHomelessItems finds it.
bool Inventory::ItemAvaliable(int id) const {
    for (Slot* s : GridSlots())
        if (s->ID() == id) return true;
    auto hotbar = HotbarSlots();
    for (size_t i = 1; i < hotbar.size(); ++i)
        if (hotbar[i]->ID() == id) return true;
    return false;
}

void Inventory::dHandlerUpdate() {
    // A refresh can remove items (and so change the registry): walk a copy.
    std::vector<Ref<DragHandler>> copy = dHandler;
    for (auto& d : copy)
        if (auto* h = d.get(); h && !h->gameObject().destroyed()) h->UpdateInfo();
    // Comes after the walk, since items removed there may have freed a slot.
    GiveHomelessItems();
}

void Inventory::GiveHomelessItems() {
    // Units held with no item object (there was no room when they came) would be out of reach for good: they get
    // an object as soon as a place is free. The hammer's own place is position 0, which no search counts.
    if (givingHomeless_) return;
    givingHomeless_ = true;
    for (size_t id = 0; id < itemTemplates.size(); ++id) {
        const int i = static_cast<int>(id);
        if (i == 1 || !itemTemplates[id]) continue;
        const std::string key = KeyOf(i);
        if (key.empty() || PrefsStore::GetInt(key) < 1 || ItemAvaliable(i)) continue;
        // Also false while an outer add is under way; the remaining items then wait for a later
        // refresh.
        if (!AddNewItemInInventory(i, PrefsStore::GetInt(key))) break;  // no room left for anything
    }
    givingHomeless_ = false;
}

void Inventory::SaveInventory() {
    auto grid = GridSlots();
    for (size_t i = 0; i < grid.size(); ++i) {
        std::string key = kGridKey + std::to_string(i);
        // Dropping the key of an empty slot keeps a moved item from being restored in its old
        // place too.
        if (grid[i]->IsEmpty())
            PrefsStore::DeleteKey(key);
        else
            PrefsStore::SetInt(key, grid[i]->ID());
    }
}

void Inventory::SaveItemsPanel() {
    auto hotbar = HotbarSlots();
    for (size_t i = 1; i < hotbar.size(); ++i) {
        std::string key = kHotbarKey + std::to_string(i);
        if (hotbar[i]->IsEmpty())
            PrefsStore::DeleteKey(key);
        else
            PrefsStore::SetInt(key, hotbar[i]->ID());
    }
}

void Inventory::LoadItemsPanel() {
    auto hotbar = HotbarSlots();
    for (size_t i = 1; i < hotbar.size(); ++i) {
        std::string key = kHotbarKey + std::to_string(i);
        if (!PrefsStore::HasKey(key)) continue;
        int id = PrefsStore::GetInt(key, -1);
        if (KeyOf(id).empty()) continue;  // an id outside the template list
        // Place would not do here: its refresh would take items still waiting to be loaded for
        // homeless and put them in other slots.
        GameObject* obj = scene().Instantiate(*itemTemplates[static_cast<size_t>(id)], &hotbar[i]->gameObject(), false);
        obj->transform().SetLocalScale(Vec3{1.0f});
        // The slots coloured themselves before the store filled them.
        hotbar[i]->SetBackgroundState(true);
    }
}

void Inventory::LoadInventory() {
    auto grid = GridSlots();
    for (size_t i = 0; i < grid.size(); ++i) {
        std::string key = kGridKey + std::to_string(i);
        if (!PrefsStore::HasKey(key) || !grid[i]->IsEmpty()) continue;
        int id = PrefsStore::GetInt(key, -1);
        if (KeyOf(id).empty()) continue;
        GameObject* obj = scene().Instantiate(*itemTemplates[static_cast<size_t>(id)], &grid[i]->gameObject(), false);
        obj->transform().SetLocalScale(Vec3{1.0f});
        grid[i]->SetBackgroundState(true);
    }
}

void Inventory::Start() {
    if (GameObject* p = scene().FindWithTag("Player")) playerStats = p->GetComponent<PlayerStats>();
    // The hammer's counter doubles as the new game mark: 0 means the starting kit has not been
    // given. Counters are set before the objects are added, so the refresh in Place finds them
    // filled.
    if (PrefsStore::GetInt("Hammer") == 0) {
        PrefsStore::SetInt("Hammer", 1);
        PrefsStore::SetInt("Leaves", 15);
        PrefsStore::SetInt("Wood", 20);
        PrefsStore::SetInt("BigWood", 5);
        PrefsStore::SetInt("Metal", 5);
        PrefsStore::SetInt("Ropes", 3);
        for (int id : {3, 4, 5, 7, 9}) AddNewItemInInventory(id, 1);
    }
    LoadItemsPanel();
    LoadInventory();
    // Must follow both loads, or items with a saved slot would get a second object.
    GiveHomelessItems();
    checkWater = false;
}

void Inventory::SaveAll() {
    if (!PlayerStats::MayStore(playerStats.get())) return;
    SaveItemsPanel();
    SaveInventory();
}

void Inventory::OnApplicationPause(bool paused) {
    if (paused) SaveAll();
}

void Inventory::OnApplicationQuit() { SaveAll(); }

void Inventory::OpenInventory() {
    // Ended first: closing the talk brings back the buttons and bars that this window hides.
    if (auto* d = dialogManager.get()) d->EndDialogue();
    Show(buttonsPanel, false);
    Show(statsPanel, false);
    Show(craftsPanel, false);
    Show(inventoryPanel, true);
    dHandlerUpdate();
}

void Inventory::CloseInventory() {
    Show(inventoryPanel, false);
    Show(craftsPanel, false);
    Show(buttonsPanel, true);
    Show(statsPanel, true);
}

// Unlike OpenInventory this hides the hotbar as well; CloseCrafts shows it again, CloseInventory
// does not.
void Inventory::OpenCrafts() {
    if (auto* d = dialogManager.get()) d->EndDialogue();
    Show(itemPanel, false);
    Show(buttonsPanel, false);
    Show(statsPanel, false);
    Show(craftsPanel, true);
    Show(inventoryPanel, false);
    if (auto* c = craftingManager.get()) c->UpdateResourcesCount();
}

void Inventory::CloseCrafts() {
    Show(itemPanel, true);
    Show(inventoryPanel, false);
    Show(craftsPanel, false);
    Show(buttonsPanel, true);
    Show(statsPanel, true);
    // Brings the shown counts in line with counters that changed while the window was open.
    dHandlerUpdate();
}

}  // namespace tb
