/*
 * Adds to a stored counter and, when that counter stood below 1, finds a slot for a new item
 * object, taking the counter back if none accepts it. The message and the refresh of the counts
 * come last, so a lost grant shows neither.
 */
#include "items/grant.h"

#include "core/prefs_store.h"
#include "items/inventory.h"
#include "items/message_array.h"
#include "quests/localization.h"

namespace tb {

GrantResult GrantItem(Inventory& inv, int id, const std::string& key, int n, const std::string& announceKey,
                      GrantSlots where, bool keepCounterWithoutSlot) {
    GrantResult r;
    int held = PrefsStore::GetInt(key);
    if (held < 1) {
        PrefsStore::SetInt(key, n);
        bool placed = where == GrantSlots::HotbarFirst && inv.AddNewToItemsPanel(id, n);
        if (!placed) placed = inv.AddNewItemInInventory(id, n);
        if (!placed) {
            if (!keepCounterWithoutSlot) {
                PrefsStore::DeleteKey(key);
                return r;
            }
        }
        r.placedNew = placed;
    } else {
        // Holding 3 and granting 2 stores 5 and touches no slot, so placedNew stays false.
        PrefsStore::SetInt(key, held + n);
    }
    r.granted = true;
    if (!announceKey.empty()) {
        std::string text(1, '+');
        text.append(std::to_string(n)).append(" ").append(Localization::GetText(announceKey));
        MessageArray::Post(std::move(text));
    }
    inv.dHandlerUpdate();
    return r;
}

}  // namespace tb
