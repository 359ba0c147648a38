#pragma once
// The one rule by which the game gives the player items: raise the counter, and place an item object only
// when the player held none.

#include <string>

namespace tb {

class Inventory;

enum class GrantSlots {
    Anywhere,     // hotbar, then grid
    HotbarFirst,  // hotbar alone first, then anywhere
};

struct GrantResult {
    bool granted = false;  // the counter was raised (and an object placed when one was needed)
    bool placedNew = false;
};

/// Gives `n` of item `id` counted under `key`. When the player held none and no slot takes the new object, the
/// grant is lost and the key deleted again (unless `keepCounterWithoutSlot`). On success posts
/// "+" n " " text (text = the localised `announceKey`; nothing when it is empty) and refreshes the shown counts.
GrantResult GrantItem(Inventory& inventory, int id, const std::string& key, int n, const std::string& announceKey,
                      GrantSlots where = GrantSlots::Anywhere, bool keepCounterWithoutSlot = false);

}  // namespace tb
