#pragma once
// Moving through a menu without a pointer: the arrow keys or a stick move the focus, Enter or the gamepad's
// south button activates, left and right change a slider or a choice, Escape or the east button goes back.
// Only a menu that is shown listens, and not in the frame it was shown (the key that opened it is not its own).

#include <functional>
#include <vector>

#include "core/component.h"
#include "core/ref.h"
#include "platform/ui.h"

namespace tb {

class MenuFocus : public Component {
    TB_COMPONENT(MenuFocus)
public:
    struct Item {
        Ref<GameObject> object;  // carries a Button or a Slider
        /// Left (-1) or right (+1); unset: a slider steps a twentieth of its range, anything else nothing.
        std::function<void(int)> adjust;
        /// What lights up when focused (a settings row); unset: the object itself.
        Ref<GameObject> highlight;
    };
    std::vector<Item> items;
    /// The background of the focused item takes this colour, its texts the other.
    Color focusColor{0.886f, 0.784f, 0.565f, 1.0f};
    Color focusTextColor{0.043f, 0.176f, 0.267f, 1.0f};
    /// Escape, the east or the start button.
    std::function<void()> onBack;
    /// While set (a key being captured), the menu ignores its keys.
    bool locked = false;

    int focused() const { return focused_; }
    GameObject* focusedObject() const;
    /// Moves by `delta` items, skipping hidden and disabled ones, wrapping at the ends.
    void Move(int delta);
    void Focus(int index);
    void Activate();
    void Adjust(int direction);
    /// Takes the item's colour back (before the items change).
    void Clear();

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    bool Usable(int i) const;
    void Show(int i, bool on);
    int focused_ = 0;
    int shownFrom_ = -1;   // frame the menu was shown
    float repeat_ = 0.0f;  // seconds until a held stick moves again
    int stickDir_ = 0;
    bool pendingFirst_ = false;
    Ref<Image> paintedImage_;
    Color paintedColor_{};
    struct PaintedText {
        Ref<Text> text;
        Color color;
        bool shadow;
    };
    std::vector<PaintedText> paintedTexts_;
};

}  // namespace tb
