#include "building/crafting.h"

#include "items/message_array.h"
#include "items/resource_update.h"
#include "items/slot.h"
#include "quests/localization.h"

namespace tb {

bool Crafting::AvaliableSlot() {
    for (auto& s : slots)
        if (s && s->IsEmpty()) return true;
    MessageArray::Post(Localization::GetText("SLOTS"));
    return false;
}

void Crafting::UpdateResourcesCount() {
    for (auto& r : resourcesUpdate)
        if (r) r->NeedUpdate();
}

}  // namespace tb
