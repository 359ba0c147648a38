#include "ocean/fish_grant.h"

#include "core/prefs_store.h"
#include "items/grant.h"
#include "items/inventory.h"
#include "items/slot.h"

namespace tb {

bool GrantFish(Inventory& inventory, int n) {
    // The feed hears of every fish that lands, wherever its stack went: a silent catch reads as a lost one.
    return GrantItem(inventory, kRawFishId, kFishKey, n, "Fish", GrantSlots::HotbarFirst).granted;
}

bool RoomForFish(const Inventory& inventory) {
    if (PrefsStore::GetInt(kFishKey) > 0) return true;
    auto hotbar = inventory.HotbarSlots();
    // Position 0 is the hammer's.
    for (size_t i = 1; i < hotbar.size(); ++i)
        if (hotbar[i]->IsEmpty()) return true;
    for (Slot* s : inventory.GridSlots())
        if (s->IsEmpty()) return true;
    return false;
}

}  // namespace tb
