/*
 * Pays a torn-down structure's materials into the inventory and then destroys it. The component
 * waits disabled until the delete button fills in the entry fields and enables it, which lets
 * Start run. The grants come before the entry is forgotten, because forgetting it also saves, and
 * that save must already hold the refund.
 */
#include "building/destroy_craft.h"

#include "building/save_manager.h"

#include <string>

#include "core/game_object.h"
#include "core/scene.h"
#include "items/grant.h"
#include "items/inventory.h"
#include "items/message_array.h"
#include "quests/localization.h"

namespace tb {

void DestroyCraft::Awake() {
    if (!inventoryManager) inventoryManager = Inventory::OfScene(scene());
}

void DestroyCraft::Start() {
    Inventory* inv = inventoryManager.get();
    struct Row {
        int amount;
        const char* key;
        int id;
        const char* text;
    };
    const Row rows[] = {{leaves, "Leaves", 5, "Leaves"}, {scrap, "Metal", 7, "Scrap"}, {log, "BigWood", 4, "Log"},
                        {ropes, "Ropes", 9, "ROPE"},     {wood, "Wood", 3, "Wood"}};
    bool lost = false;
    for (const Row& r : rows) {
        if (r.amount <= 0 || !inv) continue;
        // The |= does not short-circuit, so rows after a failed grant are still tried.
        lost |= !GrantItem(*inv, r.id, r.key, r.amount, r.text).granted;
    }
    // A refund with nowhere to go is lost, as for any pickup; the player is told rather than left guessing.
    if (lost) MessageArray::Post(Localization::GetText("SLOTS"));
    if (inv) inv->dHandlerUpdate();
    if (forgetEntry)
        if (SaveManager* sm = SaveManager::OfScene(scene())) sm->RemoveElementRefunded(entryName, entryAt);
    scene().Destroy(&gameObject());
}

}  // namespace tb
