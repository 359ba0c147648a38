#pragma once
// Draws an item's icon when a copy of the item first comes to life, so that the whole catalogue's pictures
// are not drawn at start (most are never shown in a session).

#include "core/component.h"
#include "platform/ui.h"

namespace tb {

class IconImage : public Component {
    TB_COMPONENT(IconImage)
public:
    IconDesc desc;

protected:
    void Awake() override;
};

}  // namespace tb
