#pragma once
#include "core/component.h"
#include "core/ref.h"
#include "platform/ui.h"

namespace tb {

/// The label of one crafting resource: held / needed, red while too few are held.
class ResourceUpdate : public Component {
    TB_COMPONENT(ResourceUpdate)
public:
    enum class ResourceType { LEAVES = 0, ROPE = 1, SCRAP = 2, WOOD = 3, LEG = 4, PALM = 5, ANTENN = 6, SKIN = 7 };
    int current = 0;
    int count = 0;
    ResourceType resourceType = ResourceType::LEAVES;

    /// The counter key of a resource type ("" for a value outside the list).
    static const char* KeyOf(ResourceType t);
    void NeedUpdate();

protected:
    void Awake() override;

private:
    Ref<Text> info;
};

}  // namespace tb
