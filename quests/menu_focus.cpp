/*
 * Keeps one item of a menu in focus and lets keys, gamepad and stick move the focus, press the
 * item or change its value. OnEnable only asks for a first focus; Update grants it once there are
 * items, then reads back, confirm, arrows and stick in that order. Moves end in Focus, which has
 * Show undo the old paint before it saves and changes the colours of the new item.
 */
#include "quests/menu_focus.h"

#include <cmath>

#include "core/time.h"
#include "platform/input.h"

namespace tb {
namespace {

Image* Background(GameObject* o) {
    if (!o) return nullptr;
    if (auto* b = o->GetComponent<Button>())
        if (auto* g = dynamic_cast<Image*>(b->targetGraphic.get())) return g;
    return o->GetComponent<Image>();
}

// Seconds of real time: a held stick acts at about 0, 0.4, 0.56, 0.72 and so on.
constexpr float kFirstRepeat = 0.4f, kRepeat = 0.16f;

}  // namespace

GameObject* MenuFocus::focusedObject() const {
    if (focused_ < 0 || focused_ >= static_cast<int>(items.size())) return nullptr;
    return items[static_cast<size_t>(focused_)].object.get();
}

// The index must be in range. An object with neither Button nor Slider is never usable, even if
// its item has an adjust function.
bool MenuFocus::Usable(int i) const {
    GameObject* o = items[static_cast<size_t>(i)].object.get();
    if (!o || !o->activeInHierarchy()) return false;
    if (auto* b = o->GetComponent<Button>()) return b->interactable;
    if (auto* s = o->GetComponent<Slider>()) return s->interactable;
    return false;
}

void MenuFocus::Show(int i, bool on) {
    if (!on) {
        // Undoing works from the saved state alone and ignores the index, so it still fits after
        // items has changed.
        if (Image* img = paintedImage_.get()) img->color = paintedColor_;
        for (auto& painted : paintedTexts_)
            if (Text* p = painted.text.get()) {
                p->color = painted.color;
                p->shadow = painted.shadow;
            }
        paintedImage_ = nullptr;
        paintedTexts_.clear();
        return;
    }
    GameObject* o = nullptr;
    if (i >= 0 && i < static_cast<int>(items.size())) {
        const Item& item = items[static_cast<size_t>(i)];
        o = item.highlight ? item.highlight.get() : item.object.get();
    }
    Image* img = Background(o);
    if (!img) return;
    paintedImage_ = img;
    paintedColor_ = img->color;
    // The larger alpha wins, so a see-through background still shows the focus.
    img->color = Color{focusColor.r, focusColor.g, focusColor.b, std::max(img->color.a, focusColor.a)};
    // Light text on the light focus would not read: the item's own texts go dark while it is focused.
    for (GameObject* c : o->children())
        if (auto* t = c->GetComponent<Text>()) {
            paintedTexts_.push_back({t, t->color, t->shadow});
            t->color = Color{focusTextColor.r, focusTextColor.g, focusTextColor.b, t->color.a};
            t->shadow = false;
        }
}

void MenuFocus::Clear() { Show(focused_, false); }

void MenuFocus::Focus(int index) {
    pendingFirst_ = false;
    Show(focused_, false);
    focused_ = index;
    Show(focused_, true);
}

void MenuFocus::Move(int delta) {
    const int n = static_cast<int>(items.size());
    if (n == 0) return;
    int i = focused_;
    for (int step = 0; step < n; ++step) {
        // Adding n before the second remainder keeps the index from going negative: with 5 items,
        // -1 from 0 gives -1, then 4.
        i = ((i + delta) % n + n) % n;
        if (Usable(i)) {
            Focus(i);
            return;
        }
    }
}

void MenuFocus::Activate() {
    GameObject* o = focusedObject();
    if (!o || !Usable(focused_)) return;
    if (auto* b = o->GetComponent<Button>()) b->onClick.Invoke();
}

void MenuFocus::Adjust(int direction) {
    if (focused_ < 0 || focused_ >= static_cast<int>(items.size()) || !Usable(focused_)) return;
    Item& item = items[static_cast<size_t>(focused_)];
    if (item.adjust) {
        item.adjust(direction);
        return;
    }
    // A twentieth of the range per press: a slider from 50 to 90 moves by 2.
    if (GameObject* o = item.object.get())
        if (auto* s = o->GetComponent<Slider>()) s->SetValue(s->value() + direction * (s->maxValue - s->minValue) / 20.0f);
}

void MenuFocus::OnEnable() {
    shownFrom_ = static_cast<int>(Time::frameCount);
    stickDir_ = 0;
    // The first item that can be used, once the items themselves are active (at the first frame shown).
    pendingFirst_ = true;
}

void MenuFocus::OnDisable() { Show(focused_, false); }

void MenuFocus::Update() {
    if (pendingFirst_ && !items.empty()) {
        pendingFirst_ = false;
        Show(focused_, false);
        // Starting on the last item makes Move(1) wrap round and try item 0 first.
        focused_ = static_cast<int>(items.size()) - 1;
        Move(1);
    }
    // Skipping the frame of enabling keeps the key press that opened this menu from acting in it
    // too.
    if (locked || static_cast<int>(Time::frameCount) == shownFrom_) return;
    if (Input::GetKeyDown(Key::Escape) || Input::GetKeyDown(Key::GamepadEast)) {
        // onBack may close this menu, so no more input is read this frame.
        if (onBack) onBack();
        return;
    }
    if (Input::GetKeyDown(Key::Enter) || Input::GetKeyDown(Key::GamepadSouth)) {
        Activate();
        return;
    }
    if (Input::GetKeyDown(Key::Up)) Move(-1);
    if (Input::GetKeyDown(Key::Down)) Move(1);
    if (Input::GetKeyDown(Key::Left)) Adjust(-1);
    if (Input::GetKeyDown(Key::Right)) Adjust(1);
    // The stick (the arrows feed it too, so it waits while an arrow is held): a push moves once, holding it
    // repeats. Menus run while the game is paused: real time.
    bool arrows = Input::GetKey(Key::Up) || Input::GetKey(Key::Down) || Input::GetKey(Key::Left) || Input::GetKey(Key::Right);
    Vec2 stick = arrows ? Vec2{0.0f} : Input::GetAxis2("Joystick");
    int dir = 0;
    // Up and down win over the sides on a diagonal push.
    if (stick.y > 0.5f) dir = 1;
    else if (stick.y < -0.5f) dir = 2;
    else if (stick.x < -0.5f) dir = 3;
    else if (stick.x > 0.5f) dir = 4;
    // Letting go also comes through here: dir 0 is stored and the switch does nothing, so the next
    // push counts as new.
    if (dir != stickDir_) {
        stickDir_ = dir;
        repeat_ = kFirstRepeat;
    } else if (dir != 0) {
        repeat_ -= Time::unscaledDeltaTime;
        if (repeat_ > 0.0f) return;
        repeat_ = kRepeat;
    } else {
        return;
    }
    switch (dir) {
        case 1: Move(-1); break;
        case 2: Move(1); break;
        case 3: Adjust(-1); break;
        case 4: Adjust(1); break;
        default: break;
    }
}

}  // namespace tb
