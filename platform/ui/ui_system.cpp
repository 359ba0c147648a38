/*
 * Lays out the canvases, finds what lies under a pointer, sends pointer events to components and
 * builds the triangle list for a frame. UpdateLayout fits each outermost canvas to the window and
 * settles rectangles from parent to child. Hit testing and drawing then visit the same tree in the
 * same order, so an object drawn later wins the pointer over one drawn earlier. The device and the
 * script each own a pointer state, and both feed PointerAt, which turns positions and button
 * states into hover, press, drag, click and drop calls.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/input.h"
#include "platform/ui.h"
#include "platform/ui/font_engine.h"
#include "platform/ui/painter.h"
#include "platform/ui/pictures.h"

namespace tb {

// What PointerAt has to remember between calls. press and drag are picked when the button goes
// down and cleared on release; they are links because handlers may destroy the objects in between.
struct UiSystem::PointerState {
    int id = 0;
    bool down = false, dragging = false, eligibleForClick = false, hasPosition = false;
    Vec2 position{0, 0}, pressPosition{0, 0};
    Ref<GameObject> hover, press, drag;
};

struct UiSystem::Impl {
    uidetail::FontEngine fonts;
    uidetail::Pictures pictures{fonts};
    std::vector<Canvas*> canvases;
    std::vector<BoxCollider2D*> colliders;
    UiDrawList list;
    PointerState device, script;
    std::unordered_map<std::string, int> imageIds;  // 1 and 2 are the glyph and icon atlases
};

namespace {

bool Alive(const GameObject* o) { return o && !o->destroyed() && o->activeInHierarchy(); }

template <class T>
std::vector<Ref<Component>> HandlersOn(GameObject* o) {
    // Handlers are gathered before a call is made, because a handler may add or remove components
    // while they run.
    std::vector<Ref<Component>> out;
    if (!Alive(o)) return out;
    for (auto& c : o->components())
        if (dynamic_cast<T*>(c.get()) && c->isActiveAndEnabled() && !c->destroyed()) out.emplace_back(c.get());
    return out;
}

// The first object from `o` up through its parents with a handler of T.
template <class T>
GameObject* FindHandler(GameObject* o) {
    for (; o; o = o->parent())
        if (!HandlersOn<T>(o).empty()) return o;
    return nullptr;
}

template <class T, class F>
bool Execute(GameObject* o, F&& call) {
    // The result says whether handlers were found, even if an earlier one disabled the rest. Each
    // link is checked again before its call for that reason.
    auto hs = HandlersOn<T>(o);
    for (auto& r : hs)
        if (Component* c = r.get(); c && c->isActiveAndEnabled()) call(*dynamic_cast<T*>(c));
    return !hs.empty();
}

GameObject* CommonAncestor(GameObject* a, GameObject* b) {
    std::unordered_set<GameObject*> up;
    for (GameObject* o = a; o; o = o->parent()) up.insert(o);
    for (GameObject* o = b; o; o = o->parent())
        if (up.count(o)) return o;
    return nullptr;
}

// A rectangle with on unset means no limit. Disjoint ones, say x 0 to 100 against 150 to 200, give
// width 0 with on still set: an empty clip, not a missing one.
uidetail::ClipRect Intersect(const uidetail::ClipRect& a, const uidetail::ClipRect& b) {
    if (!a.on) return b;
    if (!b.on) return a;
    int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {true, x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

}  // namespace

UiSystem::UiSystem() : impl_(std::make_unique<Impl>()) { impl_->script.id = 1; }
// Components that outlive the system see its end through their links and no longer call back into it.
UiSystem::~UiSystem() { EndLife(); }

std::unique_ptr<UiSystem> CreateUiSystem() { return std::make_unique<UiSystem>(); }

void UiSystem::SetScreenSize(int w, int h) {
    // At least one pixel, as FitCanvas takes logarithms of these and divides by the resulting
    // scale.
    width_ = std::max(1, w);
    height_ = std::max(1, h);
}

// World units on the interface plane are window pixels with y flipped: in a window 600 high, 100
// from the top is world y 500.
Vec3 UiSystem::ScreenToWorld(Vec2 p) const { return {p.x, float(height_) - p.y, 0}; }
Vec2 UiSystem::WorldToScreen(Vec3 w) const { return {w.x, float(height_) - w.y}; }

void UiSystem::Attach(Canvas& c) {
    impl_->canvases.push_back(&c);
    FitCanvas(c);  // panels built right after see the window's size
}
void UiSystem::Detach(Canvas& c) { std::erase(impl_->canvases, &c); }
void UiSystem::Attach(BoxCollider2D& c) { impl_->colliders.push_back(&c); }
void UiSystem::Detach(BoxCollider2D& c) { std::erase(impl_->colliders, &c); }

bool UiSystem::hasFonts() const { return impl_->fonts.ok(); }
const UiImage& UiSystem::glyphAtlas() const { return impl_->fonts.atlas().image(); }
const UiImage& UiSystem::iconAtlas() const { return impl_->pictures.atlas().image(); }

int UiSystem::ImageId(std::string_view owner) {
    auto [it, added] = impl_->imageIds.try_emplace(std::string(owner), 0);
    if (added) it->second = 2 + static_cast<int>(impl_->imageIds.size());  // the first is 3
    return it->second;
}

// Layout -----------------------------------------------------------------------------------------------------

namespace {
void LayoutTree(GameObject* o) {
    if (!o->activeInHierarchy()) return;
    // Parents settle first, since a child's size and anchor point come from the parent's
    // rectangle; Arrange then places the children before the walk goes down to them.
    if (auto* rt = o->GetComponent<RectTransform>()) rt->Apply();
    for (auto* lg : o->GetComponents<LayoutGroup>())
        if (lg->enabled()) lg->Arrange();
    for (GameObject* ch : o->children()) LayoutTree(ch);
}
}  // namespace

void UiSystem::UpdateLayout() {
    auto& cs = impl_->canvases;
    // Sorted in place, because RaycastUi and BuildDrawList later go through this same order.
    // Canvases of equal sortOrder keep their present order.
    std::stable_sort(cs.begin(), cs.end(), [](Canvas* a, Canvas* b) { return a->sortOrder < b->sortOrder; });
    for (Canvas* c : cs) {
        GameObject& go = c->gameObject();
        if (!go.activeInHierarchy() || !go.GetComponent<RectTransform>()) continue;
        if (go.parent() && go.parent()->GetComponent<RectTransform>()) continue;  // nested: a plain rectangle
        FitCanvas(*c);
        for (GameObject* ch : go.children()) LayoutTree(ch);
    }
}

void UiSystem::FitCanvas(Canvas& c) {
    GameObject& go = c.gameObject();
    auto* rt = go.GetComponent<RectTransform>();
    if (!rt || (go.parent() && go.parent()->GetComponent<RectTransform>())) return;
    Vec2 ref = c.referenceResolution;
    // Blending logarithms gives a geometric mean: a 1600 by 900 window against a reference of 800
    // by 900 has ratios 2 and 1, and a match of 0.5 gives about 1.41, not 1.5.
    float lw = std::log2(width_ / std::max(1.0f, ref.x)), lh = std::log2(height_ / std::max(1.0f, ref.y));
    float s = std::exp2(lw + (lh - lw) * math::Clamp01(c.matchWidthOrHeight));
    c.scale_ = s;
    rt->isRoot_ = true;
    rt->rootSize_ = {width_ / s, height_ / s};
    rt->pivot_ = {0.5f, 0.5f};
    Transform& t = go.transform();
    Vec3 pos{width_ * 0.5f, height_ * 0.5f, 0};
    if (t.position() != pos) t.SetPosition(pos);
    if (t.rotation() != Quat{1, 0, 0, 0}) t.SetRotation(Quat{1, 0, 0, 0});
    if (t.localScale() != Vec3{s, s, 1}) t.SetLocalScale({s, s, 1});
    // Makes the next Sync adopt the position just set instead of comparing it with an old one.
    rt->synced_ = false;
}

// Hit tests --------------------------------------------------------------------------------------------------

namespace {
// Walks objects in drawing order and lets each later catch replace the earlier one, so the topmost
// object remains. With blocks false nothing is recorded.
struct HitWalk {
    Vec2 world;
    GameObject* hit = nullptr;
    void Walk(GameObject* o, bool blocks) {
        if (!o->activeInHierarchy() || o->destroyed()) return;
        // One pass over the components (this runs for every interface object every frame): the first
        // rectangle and the first mask count, as GetComponent would find them, and any graphic that catches.
        RectTransform* rt = nullptr;
        Mask* mask = nullptr;
        bool catches = false;
        for (auto& up : o->components()) {
            Component* c = up.get();
            if (c->destroyed()) continue;
            if (auto* g = dynamic_cast<Graphic*>(c)) {
                catches = catches || (g->raycastTarget && g->isActiveAndEnabled());
            } else if (!rt && (rt = dynamic_cast<RectTransform*>(c))) {
            } else if (!mask) {
                mask = dynamic_cast<Mask*>(c);
            }
        }
        bool inside = rt && rt->ContainsWorldPoint(world);
        if (blocks && inside && catches) hit = o;
        // A mask hides its descendants outside its rectangle from the pointer too.
        if (mask && mask->enabled() && !inside) return;
        for (GameObject* ch : o->children()) Walk(ch, blocks);
    }
};
}  // namespace

GameObject* UiSystem::RaycastUi(Vec2 windowPixels) {
    // One walker serves the whole loop, so a hit on a later canvas replaces one below it. A nested
    // canvas is reached through its outer one and goes by that one's blocksPointer.
    HitWalk w{Vec2(ScreenToWorld(windowPixels))};
    for (Canvas* c : impl_->canvases) {
        GameObject& go = c->gameObject();
        if (!go.activeInHierarchy() || (go.parent() && go.parent()->GetComponent<RectTransform>())) continue;
        w.Walk(&go, c->blocksPointer);
    }
    return w.hit;
}

RaycastHit2D UiSystem::Raycast2D(Vec2 origin, Vec2 direction, float distance) {
    RaycastHit2D best;
    float len = glm::length(direction);
    if (len <= 0) return best;
    Vec2 d = direction / len;
    float bestT = distance;
    for (BoxCollider2D* c : impl_->colliders) {
        if (!c->isActiveAndEnabled() || c->gameObject().destroyed()) continue;
        Vec2 q[4];
        c->GetWorldCorners(q);
        // Origin inside: a hit at distance 0.
        int pos = 0, neg = 0;
        for (int i = 0; i < 4; ++i) {
            Vec2 a = q[i], b = q[(i + 1) % 4];
            float cr = (b.x - a.x) * (origin.y - a.y) - (b.y - a.y) * (origin.x - a.x);
            if (cr > 1e-5f) ++pos;
            if (cr < -1e-5f) ++neg;
        }
        float t = -1;
        if (!(pos && neg)) {
            t = 0;
        } else {
            for (int i = 0; i < 4; ++i) {
                Vec2 a = q[i], e = q[(i + 1) % 4] - a;
                // Solves origin + d * tt = a + e * u: tt is the distance along the ray, u the
                // place on the edge from 0 to 1. From (0, 0) towards (1, 0), an edge from (5, -1)
                // to (5, 1) gives den 2, tt 5 and u 0.5. Parallel edges have den near 0 and are
                // skipped.
                float den = d.x * e.y - d.y * e.x;
                if (std::fabs(den) < 1e-9f) continue;
                Vec2 ao = a - origin;
                float tt = (ao.x * e.y - ao.y * e.x) / den;
                float u = (ao.x * d.y - ao.y * d.x) / den;
                if (tt >= 0 && u >= 0 && u <= 1 && (t < 0 || tt < t)) t = tt;
            }
        }
        // A hit exactly at the distance limit counts; between equally near boxes the one attached
        // first wins.
        if (t >= 0 && t <= bestT && (!best || t < bestT)) {
            bestT = t;
            best.collider = c;
            best.distance = t;
            best.point = origin + d * t;
        }
    }
    return best;
}

// Pointer dispatch -------------------------------------------------------------------------------------------

GameObject* UiSystem::PointerAt(PointerState& p, Vec2 pos, bool down, bool forceDrag) {
    // The order below matters: hover is settled first, then a press, then a drag, and a release
    // last. The object under the pointer is found once and used throughout, even if a handler
    // moves things meanwhile.
    GameObject* hit = RaycastUi(pos);
    PointerEvent e;
    e.pointerId = p.id;
    e.position = pos;
    e.delta = p.hasPosition ? pos - p.position : Vec2{0, 0};
    e.worldPosition = ScreenToWorld(pos);
    e.under = hit;
    // Refills the shared event from the pointer state before each call, so a handler sees the
    // links and flags as earlier handlers left them.
    auto ev = [&]() -> PointerEvent& {
        e.press = p.press.get();
        e.drag = p.drag.get();
        e.enter = p.hover.get();
        e.dragging = p.dragging;
        e.pressPosition = p.pressPosition;
        return e;
    };
    bool moved = !p.hasPosition || pos != p.position;
    p.position = pos;
    p.hasPosition = true;

    auto hoverTo = [&](GameObject* target) {
        // Exits run from the old object upwards, then enters from the new one upwards, both
        // stopping below the shared ancestor. Moving from a button to its sibling therefore sends
        // nothing to their panel.
        GameObject* old = p.hover.get();
        if (old == target) return;
        GameObject* common = CommonAncestor(old, target);
        for (GameObject* o = old; o && o != common; o = o->parent())
            Execute<UiPointerExitHandler>(o, [&](UiPointerExitHandler& h) { h.OnPointerExit(ev()); });
        p.hover = target;
        for (GameObject* o = target; o && o != common; o = o->parent())
            Execute<UiPointerEnterHandler>(o, [&](UiPointerEnterHandler& h) { h.OnPointerEnter(ev()); });
    };
    hoverTo(hit);

    if (down && !p.down) {
        p.down = true;
        p.dragging = false;
        p.eligibleForClick = true;
        p.pressPosition = pos;
        GameObject* press = FindHandler<UiPointerDownHandler>(hit);
        // An object that only handles clicks is still remembered as pressed, or the release could
        // not match it with the click target; it gets no pointer-down call.
        p.press = press ? press : FindHandler<UiPointerClickHandler>(hit);
        GameObject* drag = FindHandler<UiDragHandler>(hit);
        GameObject* begin = FindHandler<UiBeginDragHandler>(hit);
        // The nearer of the two, so an item's drag wins over a panel's.
        if (!drag || (begin && begin->IsChildOf(drag) && begin != drag)) drag = begin;
        p.drag = drag;
        if (press) Execute<UiPointerDownHandler>(press, [&](UiPointerDownHandler& h) { h.OnPointerDown(ev()); });
        // The jump to the press point is not a drag; one needs a later move or forceDrag.
        moved = false;
    }

    if (down && p.down && (moved || forceDrag) && p.drag) {
        if (!p.dragging && (forceDrag || glm::length(pos - p.pressPosition) >= dragThreshold)) {
            p.dragging = true;
            Execute<UiBeginDragHandler>(p.drag.get(), [&](UiBeginDragHandler& h) { h.OnBeginDrag(ev()); });
            // Once a different object takes the drag, the pressed one gets its pointer-up now and
            // loses its click. When both are the same object, the press is kept and a release over
            // it still clicks.
            if (p.press.get() != p.drag.get()) {
                if (GameObject* pr = p.press.get())
                    Execute<UiPointerUpHandler>(pr, [&](UiPointerUpHandler& h) { h.OnPointerUp(ev()); });
                p.press = nullptr;
                p.eligibleForClick = false;
            }
        }
        // The begin handler may have destroyed the dragged object, so the link is tested again.
        // The sample that begins a drag also sends the first OnDrag.
        if (p.dragging && p.drag)
            Execute<UiDragHandler>(p.drag.get(), [&](UiDragHandler& h) { h.OnDrag(ev()); });
    }

    if (!down && p.down) {
        GameObject* press = p.press.get();
        if (press) Execute<UiPointerUpHandler>(press, [&](UiPointerUpHandler& h) { h.OnPointerUp(ev()); });
        // A click needs the release over the same handler that was pressed: sliding off a button
        // and letting go sends it only the pointer-up.
        GameObject* clickTarget = FindHandler<UiPointerClickHandler>(hit);
        if (press && press == clickTarget && p.eligibleForClick)
            Execute<UiPointerClickHandler>(press, [&](UiPointerClickHandler& h) { h.OnPointerClick(ev()); });
        if (p.dragging) {
            // Drop goes to the object under the pointer first, then the drag ends.
            for (GameObject* o = hit; o; o = o->parent())
                if (Execute<UiDropHandler>(o, [&](UiDropHandler& h) { h.OnDrop(ev()); })) break;
            if (GameObject* dg = p.drag.get())
                Execute<UiEndDragHandler>(dg, [&](UiEndDragHandler& h) { h.OnEndDrag(ev()); });
        }
        p.down = p.dragging = p.eligibleForClick = false;
        p.press = nullptr;
        p.drag = nullptr;
        // A finger (or the script) leaves the screen: nothing stays under it.
        if (p.id != 0 || Input::touchCount() > 0 || touchReleased_) hoverTo(nullptr);
    }
    return hit;
}

void UiSystem::BeginFrame() {
    UpdateLayout();
    PointerState& p = impl_->device;
    p.id = 0;
    if (Input::pointerLocked()) {
        overUi_ = false;
        return;
    }
    bool touch = Input::touchCount() > 0;
    bool down = Input::GetKey(Key::MouseLeft) || touch;
    // On the frame the last finger lifts, touchCount is already 0; this flag lets PointerAt still
    // treat the release as a touch and clear the hover.
    touchReleased_ = lastTouch_ && !touch;
    lastTouch_ = touch;
    Vec2 pos = Input::mousePosition();
    bool wasDown = p.down;
    GameObject* hit = PointerAt(p, pos, down);
    // A press, a release or a drag may open, close or move what is under the pointer; hovering alone changes
    // no rectangle, so the walk PointerAt made still holds.
    overUi_ = (down == wasDown && !p.dragging) ? hit != nullptr : RaycastUi(pos) != nullptr;
}

void UiSystem::SceneUnloaded() {
    // The states are replaced without exit or pointer-up calls, so a button still held counts as a
    // new press on the next frame. The script's id is put back, as a fresh state has 0.
    impl_->device = PointerState{};
    impl_->script = PointerState{};
    impl_->script.id = 1;
}

void UiSystem::ObjectFreed(GameObject&) {}

// Script pointer ---------------------------------------------------------------------------------------------

bool UiSystem::CheckTarget(GameObject& target, Vec2& pos, std::string& error) {
    auto* rt = target.GetComponent<RectTransform>();
    if (!rt) {
        error = "\"" + target.name() + "\" is not an interface object";
        return false;
    }
    if (!target.activeInHierarchy()) {
        error = "\"" + target.name() + "\" is not shown";
        return false;
    }
    UpdateLayout();
    pos = WorldToScreen(rt->worldCenter());
    GameObject* hit = RaycastUi(pos);
    if (!hit) {
        error = "nothing catches the pointer at the centre of \"" + target.name() + "\"";
        return false;
    }
    // A hit on a child, such as a button's label, counts as the target, and so does one on a
    // parent when the target itself catches nothing.
    if (hit != &target && !hit->IsChildOf(&target) && !target.IsChildOf(hit)) {
        error = "\"" + target.name() + "\" is covered by \"" + hit->name() + "\"";
        return false;
    }
    return true;
}

bool UiSystem::PointerDown(GameObject& target, std::string& error) {
    PointerState& p = impl_->script;
    p.id = 1;
    if (p.down) {
        error = "the pointer is already down";
        return false;
    }
    Vec2 pos;
    if (!CheckTarget(target, pos, error)) return false;
    PointerAt(p, pos, true);
    return true;
}

bool UiSystem::PointerUp(GameObject& target, std::string& error) {
    PointerState& p = impl_->script;
    if (!p.down) {
        error = "the pointer is not down";
        return false;
    }
    auto* rt = target.GetComponent<RectTransform>();
    if (!rt) {
        error = "\"" + target.name() + "\" is not an interface object";
        return false;
    }
    // The release goes to the target's present centre without the covering check that PointerDown
    // makes, so it can land on whatever lies over it.
    UpdateLayout();
    PointerAt(p, WorldToScreen(rt->worldCenter()), false);
    return true;
}

bool UiSystem::Tap(GameObject& target, std::string& error) {
    if (!PointerDown(target, error)) return false;
    return PointerUp(target, error);
}

bool UiSystem::Drag(GameObject& from, GameObject& to, std::string& error) {
    auto* toRect = to.GetComponent<RectTransform>();
    // Checked before the press, so a bad destination does not leave the pointer down.
    if (!toRect || !to.activeInHierarchy()) {
        error = "\"" + to.name() + "\" is not a shown interface object";
        return false;
    }
    if (!PointerDown(from, error)) return false;
    PointerState& p = impl_->script;
    Vec2 a = p.position;
    const int steps = 8;
    for (int i = 1; i <= steps; ++i) {
        UpdateLayout();
        // The destination is measured again at each step, as drag handlers may move it. From x 100
        // to 180 the steps are 110, 120 and so on; the first forces the drag to begin even below
        // dragThreshold.
        Vec2 b = WorldToScreen(toRect->worldCenter());
        PointerAt(p, a + (b - a) * (float(i) / steps), true, i == 1);
    }
    UpdateLayout();
    PointerAt(p, WorldToScreen(toRect->worldCenter()), false);
    return true;
}

// Pictures and text ------------------------------------------------------------------------------------------

Sprite UiSystem::Icon(const IconDesc& d) { return impl_->pictures.Icon(d); }
Sprite UiSystem::Flag(std::string_view lang) { return impl_->pictures.Flag(lang); }
Sprite UiSystem::PictureFromPixels(const std::string& key, int w, int h, const std::vector<uint8_t>& rgba) {
    return impl_->pictures.Pixels(key, w, h, rgba);
}
Sprite UiSystem::RoundedSprite() { return impl_->pictures.Rounded(); }
Sprite UiSystem::CircleSprite() { return impl_->pictures.Circle(); }

std::vector<ShapedGlyph> UiSystem::ShapeText(std::string_view utf8, float pixelSize, bool bold) {
    std::vector<ShapedGlyph> out;
    std::vector<float> adv;
    auto gs = impl_->fonts.Shape(utf8, std::max(1, int(std::lround(pixelSize))), bold, &adv);

    int px = std::max(1, int(std::lround(pixelSize)));
    for (size_t i = 0; i < gs.size(); ++i) {
        ShapedGlyph g{gs[i].index, impl_->fonts.FaceFamily(gs[i].face), gs[i].cluster, gs[i].x, gs[i].y, adv[i]};
        std::vector<uint8_t> cov;
        int w = 0, h = 0, left = 0, top = 0;
        // Glyphs without ink, such as a space, keep the default ink box. y runs up here: with g.y
        // 0, top 12 and h 15 the ink goes from 12 down to -3.
        if (impl_->fonts.Rasterize(gs[i].face, gs[i].index, px, cov, w, h, left, top) && w > 0) {
            g.inkLeft = g.x + left;
            g.inkRight = g.inkLeft + w;
            g.inkTop = g.y + top;
            g.inkBottom = g.inkTop - h;
        }
        out.push_back(g);
    }
    return out;
}

Vec2 UiSystem::MeasureText(std::string_view utf8, float fontSize, float maxWidth, bool bold, float lineSpacing) {
    if (!impl_->fonts.ok()) return {0, 0};
    int px = std::max(1, int(std::lround(fontSize)));
    // Text is laid out at a whole pixel size and the result scaled back: font size 20.4 uses 20, k
    // is about 0.98, and a maxWidth of 100 becomes about 98.
    float k = px / fontSize;
    auto b = impl_->fonts.Layout(utf8, px, maxWidth * k, bold, lineSpacing);
    return {b.width / k, b.height() / k};
}

// Drawing ----------------------------------------------------------------------------------------------------

namespace {
// Draws a parent before its children, so children lie on top. The clip is passed by value: a mask
// narrows it for its descendants, while its own graphics and its siblings keep the incoming one.
struct DrawWalk {
    uidetail::Painter& painter;
    float screenH;
    void Walk(GameObject* o, uidetail::ClipRect clip) {
        if (!o->activeInHierarchy() || o->destroyed()) return;
        auto* rt = o->GetComponent<RectTransform>();
        if (rt) {
            painter.SetClip(clip);
            bool any = false;
            for (auto* g : o->GetComponents<Graphic>())
                if (g->isActiveAndEnabled()) {
                    if (!any) painter.Begin(o->transform().localToWorldMatrix());
                    any = true;
                    g->Populate(painter);
                }
            if (auto* m = o->GetComponent<Mask>(); m && m->enabled()) {
                Vec3 c[4];
                rt->GetWorldCorners(c);
                // Clip rectangles are upright, so a rotated mask clips to its bounding box,
                // whereas the hit test uses its true outline.
                float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
                for (auto& v : c) {
                    x0 = std::min(x0, v.x), x1 = std::max(x1, v.x);
                    y0 = std::min(y0, screenH - v.y), y1 = std::max(y1, screenH - v.y);
                }
                // Edges round outwards: 10.3 to 20.2 becomes x 10 with width 11, keeping partly
                // covered pixels.
                uidetail::ClipRect mine{true, int(std::floor(x0)), int(std::floor(y0)), int(std::ceil(x1) - std::floor(x0)),
                                        int(std::ceil(y1) - std::floor(y0))};
                clip = Intersect(clip, mine);
            }
        }
        for (GameObject* ch : o->children()) Walk(ch, clip);
    }
};
}  // namespace

const UiDrawList& UiSystem::BuildDrawList(int windowWidth, int windowHeight) {
    SetScreenSize(windowWidth, windowHeight);
    auto& fonts = impl_->fonts;
    // Done before the list is built, since a reset afterwards would leave its texture coordinates
    // pointing into an atlas that no longer matches.
    if (fonts.atlasOverflowed()) fonts.ResetAtlas();
    UpdateLayout();
    // A glyph atlas that grew while drawing moved every v: draw once more with the final size.
    for (int attempt = 0; attempt < 2; ++attempt) {
        int gen = fonts.atlas().generation();
        impl_->list.Clear();
        uidetail::Painter painter(impl_->list, &fonts, float(height_));
        DrawWalk w{painter, float(height_)};
        for (Canvas* c : impl_->canvases) {
            GameObject& go = c->gameObject();
            if (!go.activeInHierarchy() || (go.parent() && go.parent()->GetComponent<RectTransform>())) continue;
            w.Walk(&go, {});
        }
        if (fonts.atlas().generation() == gen) break;
    }
    std::erase_if(impl_->list.commands, [](const UiDrawCmd& c) { return c.indexCount == 0; });
    // Comes after drawing, because painting text can add glyphs to the atlas. The list returned is
    // the system's own and is cleared by the next call.
    fonts.atlas().Publish();
    impl_->pictures.atlas().Publish();
    return impl_->list;
}

}  // namespace tb
