/*
 * Implements the canvas, button, slider and 2D box components, two text parsers and the helpers
 * that build ready-made UI objects. Pointer events change a control's state. Button turns that
 * state into a tint at each Update, while Slider moves its fill and handle as soon as its value is
 * set. Canvas and BoxCollider2D register with their system while enabled. The create helpers build
 * on one another, from a bare object with a RectTransform up to a labelled button.
 */
#include <cmath>
#include <cstdlib>

#include "platform/ui.h"

namespace tb {

// Canvas -----------------------------------------------------------------------------------------------------

void Canvas::Awake() {
    // CreateCanvas adds the RectTransform before the Canvas, so this adds one only for canvases
    // built in another way.
    if (!GetComponent<RectTransform>()) gameObject().AddComponent<RectTransform>();
}

void Canvas::OnEnable() { system_.Register(*this); }

void Canvas::OnDisable() { system_.Unregister(); }

void Canvas::OnDestroy() { OnDisable(); }

// Button -----------------------------------------------------------------------------------------------------

Graphic* Button::Target() const {
    if (Graphic* g = targetGraphic.get()) return g;
    return GetComponent<Graphic>();
}

void Button::OnPointerDown(PointerEvent&) {
    if (!interactable) return;
    pressed_ = true;
    onDown.Invoke();
}

void Button::OnPointerUp(PointerEvent&) {
    // onUp fires only for a press that OnPointerDown accepted, so a release without one is
    // ignored.
    if (!pressed_) return;
    pressed_ = false;
    onUp.Invoke();
}

void Button::OnPointerClick(PointerEvent&) {
    if (!interactable || !isActiveAndEnabled()) return;
    onClick.Invoke();
}

void Button::OnPointerEnter(PointerEvent&) { hovered_ = true; }
void Button::OnPointerExit(PointerEvent&) { hovered_ = false; }

void Button::Update() {
    // Losing interactable in mid-press drops the press, so the button does not look pressed when
    // it becomes interactable again.
    if (!interactable) pressed_ = false;
    // The order of the tests sets the priority: disabled beats pressed, and pressed beats hovered.
    if (Graphic* g = Target())
        g->SetTint(!interactable ? disabledColor : pressed_ ? pressedColor : hovered_ ? highlightedColor : normalColor);
}

void Button::OnDisable() {
    pressed_ = hovered_ = false;
    // Puts the normal colour back so that the graphic doesn't keep a pressed or highlighted tint.
    if (Graphic* g = Target()) g->SetTint(normalColor);
}

// Slider -----------------------------------------------------------------------------------------------------

float Slider::normalizedValue() const {
    // Equal limits would divide by zero and give 0 instead. A reversed range works too: from 10
    // down to 0, the value 2.5 gives (2.5 - 10) / (0 - 10) = 0.75.
    return maxValue == minValue ? 0.0f : math::Clamp01((value_ - minValue) / (maxValue - minValue));
}

void Slider::SetValueWithoutNotify(float v) {
    // The limits are sorted first because minValue may be the larger one, and a clamp needs them
    // in order.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = math::Clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    value_ = v;
    UpdateVisuals();
}

void Slider::SetValue(float v) {
    float before = value_;
    SetValueWithoutNotify(v);
    // Compares the stored values, not the requested one, so dragging beyond an end or within the
    // same whole number sends no event.
    if (value_ != before) onValueChanged.Invoke(value_);
}

void Slider::UpdateVisuals() {
    float t = normalizedValue();
    if (RectTransform* f = fillRect.get()) {
        // Only the x anchors follow the value and the y anchors are kept. The fill runs from 0 to
        // t, while both x anchors of the handle sit at t.
        f->SetAnchorMin({0, f->anchorMin().y});
        f->SetAnchorMax({t, f->anchorMax().y});
    }
    if (RectTransform* h = handleRect.get()) {
        h->SetAnchorMin({t, h->anchorMin().y});
        h->SetAnchorMax({t, h->anchorMax().y});
    }
}

void Slider::SetFromPointer(const PointerEvent& e) {
    auto* rt = GetComponent<RectTransform>();
    if (!rt || !interactable) return;
    // The fill area (the fill's parent) is where the value runs; else the slider's own rectangle.
    RectTransform* area = fillRect ? fillRect->parentRect() : nullptr;
    if (!area) area = rt;
    Vec3 local = area->gameObject().transform().InverseTransformPoint(e.worldPosition);
    UiRect r = area->rect();
    // A collapsed area gives no usable position and would divide by zero below, so the value stays
    // as it is.
    if (r.width <= 0) return;
    // With r.x -100, width 200 and local.x 50, t is 0.75. On a range of 0 to 10 that asks for 7.5,
    // which wholeNumbers turns into 8.
    float t = math::Clamp01((local.x - r.x) / r.width);
    SetValue(minValue + (maxValue - minValue) * t);
}

void Slider::OnPointerDown(PointerEvent& e) { SetFromPointer(e); }
void Slider::OnDrag(PointerEvent& e) { SetFromPointer(e); }

// BoxCollider2D ----------------------------------------------------------------------------------------------

void BoxCollider2D::GetWorldCorners(Vec2 out[4]) const {
    Vec2 sz = size, centre = offset;
    // A size of exactly zero means "take the rectangle's size". The rectangle's centre is added to
    // the offset, because its origin need not be in its middle. Without a RectTransform the box is
    // 1 x 1.
    if (sz == Vec2{0, 0}) {
        if (auto* rt = GetComponent<RectTransform>()) {
            UiRect r = rt->rect();
            sz = {r.width, r.height};
            centre += r.center();
        } else {
            sz = {1, 1};
        }
    }
    Mat4 m = gameObject().transform().localToWorldMatrix();
    Vec2 h = sz * 0.5f;
    // The corners go round the box, so neighbours in the array share an edge. Starting at (-x,
    // -y), the next one is (-x, +y).
    const Vec2 c[4] = {centre + Vec2{-h.x, -h.y}, centre + Vec2{-h.x, h.y}, centre + Vec2{h.x, h.y}, centre + Vec2{h.x, -h.y}};
    for (int i = 0; i < 4; ++i) {
        Vec4 w = m * Vec4(c[i].x, c[i].y, 0, 1);
        out[i] = {w.x, w.y};
    }
}

void BoxCollider2D::OnEnable() { system_.Register(*this); }

void BoxCollider2D::OnDisable() { system_.Unregister(); }

void BoxCollider2D::OnDestroy() { OnDisable(); }

// Parsing ----------------------------------------------------------------------------------------------------

bool ParseIconShape(std::string_view name, IconDesc::Shape& out) {
    using S = IconDesc::Shape;
    static const std::pair<std::string_view, S> names[] = {
        {"circle", S::Circle}, {"square", S::Square},   {"rounded", S::Rounded}, {"diamond", S::Diamond},
        {"triangle", S::Triangle}, {"hexagon", S::Hexagon}, {"drop", S::Drop}, {"star", S::Star},
        {"bar", S::Bar},       {"cross", S::Cross}};
    // The match is exact and case-sensitive, and out keeps its old value when no name fits.
    for (auto& [n, s] : names)
        if (n == name) {
            out = s;
            return true;
        }
    return false;
}

bool ParseHexColor(std::string_view t, Color& out) {
    // Accepts # with six digits, or with eight when alpha is given. On failure out is left
    // untouched.
    if (t.empty() || t[0] != '#' || (t.size() != 7 && t.size() != 9)) return false;
    unsigned v[4] = {0, 0, 0, 255};
    // Each step reads the two digits at i + 1 and i + 2 into v[i / 2]. "#FF8000" gives 255, 128
    // and 0, and alpha keeps its preset 255.
    for (size_t i = 0; i + 1 < t.size(); i += 2) {
        unsigned x = 0;
        for (int k = 1; k <= 2; ++k) {
            char c = t[i + k];
            int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
            if (d < 0) return false;
            x = x * 16 + unsigned(d);
        }
        v[i / 2] = x;
    }
    out = {v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f, v[3] / 255.0f};
    return true;
}

// Building helpers -------------------------------------------------------------------------------------------

namespace ui {

GameObject* CreateObject(Scene& scene, std::string name, GameObject* parent) {
    GameObject* o = scene.CreateObject(std::move(name), parent);
    o->SetLayer(5);
    o->AddComponent<RectTransform>();
    return o;
}

RectTransform& Rect(GameObject& o) {
    if (auto* rt = o.GetComponent<RectTransform>()) return *rt;
    return *o.AddComponent<RectTransform>();
}

GameObject* CreateCanvas(Scene& scene, std::string name, int sortOrder) {
    GameObject* o = scene.CreateObject(std::move(name));
    o->SetLayer(5);
    o->AddComponent<RectTransform>();
    o->AddComponent<Canvas>()->sortOrder = sortOrder;
    return o;
}

Image* CreateImage(GameObject* parent, std::string name, Color color, Sprite sprite) {
    GameObject* o = CreateObject(parent->scene(), std::move(name), parent);
    auto* img = o->AddComponent<Image>();
    img->color = color;
    img->sprite = sprite;
    // A sprite with a border is drawn sliced; others keep the component's default type.
    if (sprite && sprite.border != Vec4{0, 0, 0, 0}) img->type = Image::Type::Sliced;
    return img;
}

Text* CreateText(GameObject* parent, std::string name, std::string text, float fontSize, Color color,
                 TextAnchor alignment) {
    GameObject* o = CreateObject(parent->scene(), std::move(name), parent);
    auto* t = o->AddComponent<Text>();
    t->text = std::move(text);
    t->fontSize = fontSize;
    t->color = color;
    t->alignment = alignment;
    return t;
}

Button* CreateButton(GameObject* parent, std::string name, std::string label, Sprite sprite, Color color) {
    Image* img = CreateImage(parent, std::move(name), color, sprite);
    // The button sits on the image's own object, which is where Target() looks when no
    // targetGraphic is set.
    auto* b = img->gameObject().AddComponent<Button>();
    // An empty label creates no text child at all.
    if (!label.empty()) {
        Text* t = CreateText(&img->gameObject(), "Text", std::move(label), 26, Color{0.1f, 0.1f, 0.1f, 1});
        t->GetComponent<RectTransform>()->Stretch(8, 4, 8, 4);
    }
    return b;
}

}  // namespace ui
}  // namespace tb
