#pragma once
// The hotbar and the inventory grid: places item objects in free slots, takes them out, refreshes their counts
// from the item counters, saves which item sits where on pause and quit, restores it at start, and gives the
// starting kit on a new game. Lives on the object named "GameController".

#include <memory>
#include <vector>

#include "building/building.h"
#include "core/class_wide.h"
#include "core/component.h"
#include "core/ref.h"

namespace tb {

class Crafting;
struct Sprite;
class Scene;
class Hook;
class DialogueManager;
class DragHandler;
class PlayerStats;
class Slot;
class Water;

class Inventory : public Component {
    TB_COMPONENT(Inventory)
public:
    // Panels (scene).
    Ref<GameObject> inventoryPanel, buttonsPanel, statsPanel, craftsPanel, pausePanel;
    /// The hotbar: its children in order are the slots; position 0 holds the hammer and is never touched here.
    Ref<GameObject> itemPanel;
    /// The grid: its children in order are the slots, numbered from 0.
    Ref<GameObject> slotsPanel;
    /// Item templates by id.
    std::vector<Ref<GameObject>> itemTemplates;

    bool added = false;
    bool checkWater = false;
    Ref<Crafting> craftingManager;
    Ref<PlayerStats> playerStats;
    /// The sea, which tells whether the player swims.
    Ref<Water> waterScript;
    Ref<DialogueManager> dialogManager;
    /// The live item object of each id that registered last.
    std::vector<Ref<DragHandler>> dHandler;

    // Using items (item_use.cpp). Buttons and hand models are shown and hidden; any may be missing.
    Ref<GameObject> hookButton, hammerButton, crowbarButton, axeButton, spearButton, rifleButton, tvButton,
        knifeButton, unlockerButton, doorButton, engineButton, generatorButton, binocularButton;
    Ref<GameObject> hammerObject, crowbarObject, axeObject, spearObject, spearBooObject, glassObject, fishObject,
        fishRodObject, torchObject, rifleObject, boat_lObject, boat_rObject, knife_lObject, knife_rObject;
    /// The pictures the hook and spear buttons show for each kind (held by pointer so that this header stays
    /// free of the interface's).
    std::shared_ptr<Sprite> spearDefault, spearHalloween, hookDefault, hookHalloween;
    /// 0: no spear in hand, 1: the spear, 2: the second spear.
    int spearIndex = 0;
    /// 0: the ordinary hook, 1: the second hook.
    int hookType = 0;
    /// The hook in front of the player; choosing a hook sets its kind.
    Ref<Hook> hookController;
    /// The camera whose forward the bottle and the rod look along.
    Ref<GameObject> cam;
    /// Building mode: the one class-wide flag of Building, which places the structures.
    static inline ClassWide<bool>& isBuilding = Building::isBuilding;
    /// The placement on the player; found when a structure piece is first chosen.
    Ref<Building> buildManager;

    /// Uses the item in hotbar position `slotID`.
    void ItemPanelSelect(int slotID);
    /// Puts away everything in hand.
    void ResetButtons();
    /// Gives back the hook when the player has none.
    void AddHook();
    /// Back to the crafting window from building mode.
    void HammerClick();
    /// The spear and axe buttons: a strike straight ahead.
    void SpearAttack();
    void AxeAttack();
    /// One strike along the camera's forward (weapon_attack.cpp): the shark, else an animal, else a palm.
    void WeaponAttack(int dmg);
    /// The chip decal left on a trunk, the splinters of a stroke and the blood of a hit (templates; any may be
    /// missing).
    Ref<GameObject> woodHit, woodSparks, blood;
    /// The building element a structure item selects, or -1.
    static int BuildingIndexOf(int itemId);

    /// Puts a new item object of `id` in the first free hotbar position from 1, else in the first free grid slot
    /// the crafting check allows. `count` is not used: the shown number is the counter.
    bool AddNewItemInInventory(int id, int count);
    /// The same, hotbar only.
    bool AddNewToItemsPanel(int id, int count);
    /// Takes every item object of `id` out of the grid and the hotbar (from position 1).
    void RemoveItem(int id);
    /// Whether an item object of `id` sits in the grid or the hotbar (from position 1).
    bool ItemAvaliable(int id) const;
    /// Refreshes every registered item object's count.
    void dHandlerUpdate();

    void SaveInventory();
    void SaveItemsPanel();
    void LoadInventory();
    void LoadItemsPanel();

    void OpenInventory();
    void CloseInventory();
    void OpenCrafts();
    void CloseCrafts();

    /// Registers a live item object as the one of its id (item objects call it when created).
    void Register(DragHandler* d);
    void Unregister(DragHandler* d);

    /// The inventory on the object named "GameController", active or not yet; null without one.
    static Inventory* OfScene(const Scene& scene);

    /// Hotbar positions and grid slots in order.
    std::vector<Slot*> HotbarSlots() const;
    std::vector<Slot*> GridSlots() const;
    /// Counter key of an id ("" outside the template list).
    std::string KeyOf(int id) const;
    /// Places an item object for every item held (counter above 0) that has none, while there is room.
    void GiveHomelessItems();

protected:
    void Awake() override;
    void Start() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
    void Update() override;

private:
    bool givingHomeless_ = false;
    bool Swimming();
    /// The pickup trigger's station button goes before every selection.
    void HideZoneButton();
    void Post(const char* key);
    void Take(const std::string& key);
    void ReportQuest(int n);
    bool Exchange(int gainId, const std::string& gainKey, const std::string& loseKey);
    void RawFood(const std::string& key, float worth);
    void FoodAndDrink(const std::string& key, float hunger, float thirst, const char* sound);
    void LookAtWaterWith(float distance, bool rod);
    /// Eats or drinks one of `key` when `wanted` (raising the vitals, playing `sound`, reporting `quest`), or
    /// posts `refusal` (and plays `refusalSound`); `alwaysSound` plays either way.
    void Consume(const std::string& key, bool wanted, float hunger, float thirst, const char* sound,
                 const char* refusal, const char* refusalSound = nullptr, int quest = -1,
                 const char* alwaysSound = nullptr);
    void Place(int id, Slot* slot);
    void SaveAll();
};

}  // namespace tb
