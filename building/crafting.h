#pragma once
// The crafting window: one entry per recipe, in three tabs, each with the item's picture and name, a cost icon
// per resource, a create button and a video button. Creating spends the resources and grants one item (four
// bullets); the video grants it for free. Tools and the other unique things are made once only.

#include <map>
#include <string>
#include <vector>

#include "core/component.h"
#include "core/ref.h"
#include "platform/ui.h"

namespace tb {

class Inventory;
class ResourceUpdate;
class Slot;

/// One recipe.
struct CraftItem {
    enum class CraftType { COMPONENTS = 0, TOOLS = 1, UPGRADES = 2 };
    std::string name;  // text key of the item's name
    CraftType itemType = CraftType::COMPONENTS;
    Sprite itemSprite;
    int inventoryID = -1;
    std::string prefsTag;  // counter key of the crafted item
    int leavesCount = 0, ropesCount = 0, scrapCount = 0, woodCount = 0, legCount = 0, palmCount = 0, antennCount = 0,
        skinCount = 0;
    bool includeToCrafts = true;

    /// The eight costs in the fixed order leaves, ropes, scrap, wood, logs, palm, antenna, skin.
    int Cost(int resource) const;
};

class Crafting : public Component {
    TB_COMPONENT(Crafting)
public:
    using CraftType = CraftItem::CraftType;

    std::vector<CraftItem> crafts;
    Ref<GameObject> componentsPanel, toolsPanel, upgradesPanel;
    /// Entry layouts: children 0 picture, 1 name, 2 cost icons, 3 create button (child 0 its caption), 4 video.
    Ref<GameObject> componentEntryTemplate, toolEntryTemplate;
    /// One cost icon: an image whose child 0 carries a ResourceUpdate.
    Ref<GameObject> costIconTemplate;
    /// Pictures drawn for each recipe's entry when it first shows (used where itemSprite is empty).
    std::vector<IconDesc> itemIcons;
    /// Pictures of the eight resources, in cost order.
    std::vector<Sprite> resourceSprites;
    Ref<Inventory> inventoryManager;
    Ref<GameObject> item;
    std::vector<Ref<ResourceUpdate>> resourcesUpdate;
    std::map<int, Ref<Text>> textUpdate;
    std::vector<Ref<Text>> createText;
    /// The inventory places searched for a free one (scene).
    std::vector<Ref<Slot>> slots;

    void Craft(int i);
    void ShowRewardAd(int id);
    void RewardCraft(int i);
    void HookCraft();
    /// The same as Craft(2): recipe 2 is the hammer.
    void UnlockHammer() { Craft(2); }
    /// Gives back a unique item that the inventory no longer shows.
    void CheckItem(int id);
    /// True at the first empty place; otherwise posts "SLOTS" to the feed and returns false.
    bool AvaliableSlot();
    /// Refreshes every cost label.
    void UpdateResourcesCount();
    /// Re-labels the window (on every language switch).
    void TranslateUpdate();
    /// Whether a recipe is for a unique thing the player already has.
    bool AlreadyHeld(const CraftItem& r) const;
    /// Whether a unique thing of this recipe stands in the world (the boat, a placed portal or generator).
    bool InWorld(const CraftItem& r) const;

    /// Recipes authored in assets/building/recipes.json; throws naming the file and the recipe.
    static std::vector<CraftItem> LoadRecipes(const std::string& path);

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void RemapReferences(const CloneMap& m) override;

private:
    void BuildPanel();
    void QuestObjective(const CraftItem& r);
    void Grant(int i, bool spend);
    int ticket_ = 0;
};

}  // namespace tb
