#pragma once
#include <string>

#include "core/component.h"
#include "core/ref.h"
#include "platform/ui.h"

namespace tb {

/// One shown text: fades from opaque to clear over its lifetime, then goes.
class MessageBlock : public Component {
    TB_COMPONENT(MessageBlock)
public:
    std::string message;
    float lifetime = 5.0f;
    float curTime = 0.0f;

protected:
    void Awake() override;
    void Start() override;
    void LateUpdate() override;

private:
    Ref<Text> _text;
    Color clearColor{1, 1, 1, 0};
};

}  // namespace tb
