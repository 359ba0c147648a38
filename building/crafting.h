#pragma once
// The crafting panel's owner. So far the parts that the inventory relies on: the free-place check over the
// inventory's places and the refresh of the cost labels; the recipes arrive with their own step.

#include <vector>

#include "core/component.h"
#include "core/ref.h"

namespace tb {

class ResourceUpdate;
class Slot;

class Crafting : public Component {
    TB_COMPONENT(Crafting)
public:
    /// The inventory places searched for a free one (scene).
    std::vector<Ref<Slot>> slots;
    /// Every cost icon's counter label, in creation order.
    std::vector<Ref<ResourceUpdate>> resourcesUpdate;

    /// True at the first empty place; otherwise posts "SLOTS" to the feed and returns false.
    bool AvaliableSlot();
    /// Refreshes every cost label.
    void UpdateResourcesCount();
};

}  // namespace tb
