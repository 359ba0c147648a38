#pragma once
// A structure the player can tear down: enabled by the delete button, it gives back part of its materials once
// and removes the structure.

#include <string>

#include "core/component.h"
#include "core/math.h"
#include "core/ref.h"

namespace tb {

class Inventory;

class DestroyCraft : public Component {
    TB_COMPONENT(DestroyCraft)
public:
    int leaves = 0, scrap = 0, log = 0, ropes = 0, wood = 0;
    Ref<Inventory> inventoryManager;
    /// Set by the delete button: the entry forgotten once the refund is in (name and position as recorded).
    bool forgetEntry = false;
    std::string entryName;
    Vec3 entryAt{};

protected:
    void Awake() override;
    void Start() override;
};

}  // namespace tb
