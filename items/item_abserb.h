#pragma once
// The player's pickup trigger: loose items that reach it become resources, barrels give a random mix (one in a
// series is offered doubled for a video), and station and object zones show their button while the player is
// inside. Sits on the second child of the object tagged "Player".

#include <string>
#include <vector>

#include "core/class_wide.h"
#include "core/component.h"
#include "core/ref.h"

namespace tb {

class Crafting;
class Inventory;

/// Whether an object of this tag is a station whose zone shows a button of its own (the pickup zone's table).
bool IsStationTag(const std::string& tag);

class ItemAbserb : public Component {
    TB_COMPONENT(ItemAbserb)
public:
    Ref<Inventory> inventoryManager;
    Ref<Crafting> craftingManager;
    /// The double-barrel offer: child 0 the "No" button, child 1 the "Yes" button, each labelled on its first child.
    Ref<GameObject> barrelPanel;
    Ref<GameObject> craftsPanel;
    Ref<GameObject> tvButton, cutAnimalButton, unlockerButton, doorButton, engineButton, generatorButton, chestButton;
    /// The station button shown last by entering a station zone.
    Ref<GameObject> currButtonTrigered;

    /// Pickups happen only while set (the hands clear it while busy).
    static inline ClassWide<bool> canAbserb{true};
    /// Barrels gathered in the current series.
    static inline ClassWide<int> barrelCount{0};
    int palmCount = 0;

    void HideButton();
    /// The "Yes" of the barrel offer: a video for doubled contents.
    void ShowVideoAd();
    /// The "No" of the barrel offer.
    void DropBarrel();
    /// A barrel's contents, multiplied by `index` (1 or 2).
    void GetBarrelItems(int index);

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
    void OnDisable() override;
    void RemapReferences(const CloneMap& m) override;

private:
    /// A loose item, barrel or felled trunk by its tag; anything else is left alone.
    void TakeLoose(GameObject& obj, const std::string& tag);
    void Pickup(GameObject& obj, const std::string& tag);
    void Barrel(GameObject& obj);
    /// A felled palm trunk: logs and leaves, a new sapling in its place, and the palm quest's count.
    void Trunk(GameObject& obj);
    /// Grants `n` counted under `key`, its id and announcement taken from the item catalogue.
    bool Grant(const std::string& key, int n);
    void ReportQuest(int n);
    void ShowZoneButton(const Ref<GameObject>& button, bool resetHands);
    /// Of the station zones the player stands in, shows the nearest one's button alone and remembers it.
    void ShowNearestStation();

    // Station zones the player stands in. Their buttons sit at one place on screen: with two shown, a tap would
    // open whichever is drawn last, so only the nearer station's shows.
    std::vector<Ref<GameObject>> stationZones_;
};

}  // namespace tb
