/*
 * Shows one text and fades it out, destroying its object once curTime passes lifetime.
 */
#include "items/message_block.h"

#include "core/math.h"
#include "core/time.h"

namespace tb {

void MessageBlock::Awake() { _text = GetComponentInChildren<Text>(true); }

void MessageBlock::Start() {
    if (auto* t = _text.get()) {
        clearColor = t->color;
        clearColor.a = 0.0f;
        t->text = message;
    }
}

void MessageBlock::LateUpdate() {
    if (auto* t = _text.get()) {
        // With lifetime 5 and curTime 2, alpha is 0.6; a lifetime of zero skips the division and
        // stays clear.
        float alpha = lifetime > 0.0f ? math::PingPong(1.0f - curTime / lifetime, 1.0f) : 0.0f;
        t->color = Color{clearColor.r, clearColor.g, clearColor.b, alpha};
    }
    curTime += Time::deltaTime;
    if (curTime > lifetime) scene().Destroy(&gameObject());
}

}  // namespace tb
