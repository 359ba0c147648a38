#pragma once
// The retained interface: canvases, rect transforms, images, texts, buttons, sliders, layout containers, masks,
// pointer events and 2-D colliders, all as ordinary components on scene objects.
//
// Space: an interface object's world position is in window pixels with y up from the bottom-left corner (a
// root canvas sits at the window centre, scaled from its 1280x720 reference size). Its own units are canvas
// units: a canvas is always 720 units high at the reference aspect and wider or narrower with the window.
// The UiSystem (one per scene) lays out, dispatches pointer events and builds the renderer's draw list.
//
// Draw order is the hierarchy: parents before children, siblings in order, canvases by sortOrder.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/component.h"
#include "core/system_link.h"
#include "core/game_object.h"
#include "core/math.h"
#include "core/ref.h"
#include "core/scene.h"
#include "platform/ui_draw.h"
#include "platform/ui_pointer.h"

namespace tb {

class UiSystem;
class RectTransform;
namespace uidetail {
class Painter;
}

/// An axis-aligned rectangle: x, y is the lower-left corner.
struct UiRect {
    float x = 0, y = 0, width = 0, height = 0;
    Vec2 min() const { return {x, y}; }
    Vec2 max() const { return {x + width, y + height}; }
    Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool Contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
};

/// A picture in one of the interface's atlases. Valid while the UiSystem that made it lives.
struct Sprite {
    const UiImage* image = nullptr;
    Vec2 uvMin{0, 0}, uvMax{1, 1};  // uv of the lower-left and upper-right corner
    Vec2 size{0, 0};                // pixels in the atlas
    Vec4 border{0, 0, 0, 0};        // 9-slice borders in pixels: left, bottom, right, top
    explicit operator bool() const { return image != nullptr; }
    bool operator==(const Sprite& o) const { return image == o.image && uvMin == o.uvMin && uvMax == o.uvMax; }
};

enum class TextAnchor {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight
};

/// A list of handlers called in the order they were added. Copies of an object copy its handlers as they are.
template <class... Args>
class UiEvent {
public:
    using Fn = std::function<void(Args...)>;
    /// Returns an id for RemoveListener.
    int AddListener(Fn fn) {
        handlers_.push_back({++lastId_, std::move(fn)});
        return lastId_;
    }
    void RemoveListener(int id) {
        std::erase_if(handlers_, [id](const Entry& e) { return e.id == id; });
    }
    void RemoveAllListeners() { handlers_.clear(); }
    size_t listenerCount() const { return handlers_.size(); }
    void Invoke(Args... args) const {
        auto copy = handlers_;  // a handler may add or remove handlers
        for (auto& e : copy) e.fn(args...);
    }

private:
    struct Entry {
        int id;
        Fn fn;
    };
    std::vector<Entry> handlers_;
    int lastId_ = 0;
};

// ---------------------------------------------------------------------------------------------------------
// Layout

/// Where an object sits inside its parent's rectangle. The anchored position is the pivot's offset from the
/// anchor point; it survives window resizes. The object's Transform local position stays in step with it, so
/// moving the Transform (or re-parenting while keeping the world position) moves the rectangle too.
class RectTransform : public Component {
    TB_COMPONENT(RectTransform)
public:
    Vec2 anchorMin() const { return anchorMin_; }
    Vec2 anchorMax() const { return anchorMax_; }
    Vec2 pivot() const { return pivot_; }
    Vec2 sizeDelta() const { return sizeDelta_; }
    Vec2 anchoredPosition() const;
    void SetAnchorMin(Vec2 v);
    void SetAnchorMax(Vec2 v);
    void SetAnchors(Vec2 min, Vec2 max);
    void SetPivot(Vec2 v);
    void SetSizeDelta(Vec2 v);
    void SetAnchoredPosition(Vec2 v);
    /// Lower-left and upper-right corners relative to the anchors (stretched layouts).
    Vec2 offsetMin() const;
    Vec2 offsetMax() const;
    void SetOffsetMin(Vec2 v);
    void SetOffsetMax(Vec2 v);

    /// Anchors and pivot at one point of the parent (0,0 lower left .. 1,1 upper right), then position and size.
    void Place(Vec2 anchor, Vec2 position, Vec2 size);
    /// Fills the parent with the given insets (left, bottom, right, top) in canvas units.
    void Stretch(float left = 0, float bottom = 0, float right = 0, float top = 0);

    /// Size in own units (sizeDelta plus the stretched share of the parent).
    Vec2 size() const;
    /// Sets sizeDelta so that size() becomes `s`.
    void SetSize(Vec2 s);
    /// The rectangle in own units, relative to the pivot.
    UiRect rect() const;
    /// World corners: lower left, upper left, upper right, lower right.
    void GetWorldCorners(Vec3 out[4]) const;
    Vec3 worldCenter() const;
    /// Whether a world point (window pixels, y up) lies inside the rectangle.
    bool ContainsWorldPoint(Vec2 p) const;
    /// The parent's RectTransform, or null.
    RectTransform* parentRect() const;

    /// Brings the Transform in line with the anchored position (the UiSystem does it each frame, top down).
    void Apply();

protected:
    void OnTransformParentChanged() override { synced_ = false; }

private:
    friend class UiSystem;
    Vec2 AnchorReference() const;
    void Sync() const;  // takes over a Transform moved by someone else

    Vec2 anchorMin_{0.5f, 0.5f}, anchorMax_{0.5f, 0.5f}, pivot_{0.5f, 0.5f};
    Vec2 sizeDelta_{100, 100};
    mutable Vec2 anchored_{0, 0};
    mutable Vec2 written_{0, 0};  // the local position last written or read
    mutable bool synced_ = false;
    Vec2 rootSize_{0, 0};         // set by the UiSystem on canvas roots
    bool isRoot_ = false;
};

/// The root of an interface tree. Its rectangle is the window, scaled from `referenceResolution`.
class Canvas : public Component {
    TB_COMPONENT(Canvas)
public:
    int sortOrder = 0;
    Vec2 referenceResolution{1280, 720};
    /// 0 keeps the reference width, 1 the reference height; between them a logarithmic blend.
    float matchWidthOrHeight = 0.5f;
    /// Whether its graphics catch pointer events.
    bool blocksPointer = true;

    /// Window pixels per canvas unit for the current window.
    float scaleFactor() const { return scale_; }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class UiSystem;
    float scale_ = 1.0f;
    SystemLink<UiSystem, Canvas> system_;
};

/// Clips the drawing and the pointer hits of every descendant to this object's rectangle.
class Mask : public Component {
    TB_COMPONENT(Mask)
};

/// Arranges the active children in order. Children keep their own size unless the layout says otherwise.
class LayoutGroup : public Component {
public:
    float paddingLeft = 0, paddingRight = 0, paddingTop = 0, paddingBottom = 0;
    Vec2 spacing{0, 0};
    TextAnchor childAlignment = TextAnchor::UpperLeft;
    /// Grow or shrink own size to the content along the layout direction (a strip whose length follows its
    /// children).
    bool fitToContent = false;

    /// Positions the children now (the UiSystem calls it each frame before drawing and hit tests).
    virtual void Arrange() = 0;

protected:
    std::vector<RectTransform*> LayoutChildren() const;
};

/// A row (or a column when `vertical`): the hotbar, a case strip.
class RowLayout : public LayoutGroup {
    TB_COMPONENT(RowLayout)
public:
    bool vertical = false;
    void Arrange() override;
};

/// Cells of one size, filled left to right and top to bottom: the inventory grid.
class GridLayout : public LayoutGroup {
    TB_COMPONENT(GridLayout)
public:
    Vec2 cellSize{100, 100};
    /// Columns; 0 fits as many as the width allows.
    int columns = 0;
    void Arrange() override;
};

// ---------------------------------------------------------------------------------------------------------
// Graphics

/// Something drawn in a rectangle: an image or a text.
class Graphic : public Component {
public:
    Color color = Color::White();
    /// Whether it catches pointer events (and hides what is behind it from them).
    bool raycastTarget = true;

    /// Colour multiplied in by a control (button states); not part of `color`.
    void SetTint(Color c) { tint_ = c; }
    Color tint() const { return tint_; }
    RectTransform* rectTransform() const;

    virtual void Populate(uidetail::Painter& p) const = 0;

private:
    Color tint_ = Color::White();
};

// Image lives in an inline namespace: code still names it tb::Image, but its symbols cannot merge with another
// tb::Image elsewhere in a program (a different type of that name would otherwise share its destructor).
inline namespace widgets {
class Image : public Graphic {
    TB_COMPONENT(Image)
public:
    enum class Type { Simple, Sliced, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial360 };
    Sprite sprite;  // none: a plain colour
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    /// 0..1, for Filled images.
    float fillAmount = 1.0f;
    /// Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial: 0 bottom, 1 right, 2 top, 3 left.
    int fillOrigin = 0;
    bool fillClockwise = true;
    /// Fit the sprite's aspect inside the rectangle.
    bool preserveAspect = false;

    void Populate(uidetail::Painter& p) const override;
};
}  // namespace widgets

class Text : public Graphic {
    TB_COMPONENT(Text)
public:
    /// UTF-8; "\n" starts a new line.
    std::string text;
    /// Line height basis in canvas units.
    float fontSize = 28;
    TextAnchor alignment = TextAnchor::UpperLeft;
    /// Wrap at the rectangle's width; otherwise lines run on past it.
    bool wrap = true;
    bool bold = false;
    float lineSpacing = 1.0f;
    /// A dark copy under the text, so it reads over the sea and the sky.
    bool shadow = false;
    Color shadowColor{0, 0, 0, 0.6f};
    Vec2 shadowOffset{2, -2};  // canvas units
    /// The shadow drawn all round the letters (eight copies, as far out as shadowOffset's larger part): an
    /// outline that reads on any picture, as counts over item icons need.
    bool outline = false;

    Text() { raycastTarget = false; }
    /// Size of the laid-out text in canvas units (wrapped at the current width when wrapping).
    Vec2 preferredSize() const;

    void Populate(uidetail::Painter& p) const override;

private:
    struct LayoutCache;
    mutable std::shared_ptr<LayoutCache> cache_;  // shared by copies until either changes
};

// ---------------------------------------------------------------------------------------------------------
// Pointer events

/// One pointer's event, handed to every handler of the object it goes to.
struct PointerEvent {
    int pointerId = 0;         // 0 the mouse or a finger, 1 the script runner
    Vec2 position{0, 0};       // window pixels, origin top left (as tb::Input)
    Vec2 delta{0, 0};          // since the last event of this pointer
    Vec2 pressPosition{0, 0};  // where it went down
    Vec3 worldPosition{0, 0, 0};  // interface world space: window pixels, y up; set an icon here to follow it
    bool dragging = false;

    /// The topmost object that catches pointer events under the pointer now (not bubbled), or null.
    GameObject* objectUnderPointer() const { return under.get(); }
    /// The object that took the pointer down, the one being dragged, the one the pointer last entered.
    GameObject* pointerPress() const { return press.get(); }
    GameObject* pointerDrag() const { return drag.get(); }
    GameObject* pointerEnter() const { return enter.get(); }

    Ref<GameObject> under, press, drag, enter;
};

// A component implements the interfaces of the events it wants. An event goes to the first object, from the
// one under the pointer up through its parents, that has an enabled component implementing it, and there to
// every such component. Enter and exit go to each object along the way to the common parent.
class UiPointerDownHandler { public: virtual ~UiPointerDownHandler() = default; virtual void OnPointerDown(PointerEvent&) = 0; };
class UiPointerUpHandler { public: virtual ~UiPointerUpHandler() = default; virtual void OnPointerUp(PointerEvent&) = 0; };
/// Down and up over the same object with no drag in between.
class UiPointerClickHandler { public: virtual ~UiPointerClickHandler() = default; virtual void OnPointerClick(PointerEvent&) = 0; };
class UiPointerEnterHandler { public: virtual ~UiPointerEnterHandler() = default; virtual void OnPointerEnter(PointerEvent&) = 0; };
class UiPointerExitHandler { public: virtual ~UiPointerExitHandler() = default; virtual void OnPointerExit(PointerEvent&) = 0; };
/// Drags go to the object under the press that implements UiDragHandler or UiBeginDragHandler.
class UiBeginDragHandler { public: virtual ~UiBeginDragHandler() = default; virtual void OnBeginDrag(PointerEvent&) = 0; };
class UiDragHandler { public: virtual ~UiDragHandler() = default; virtual void OnDrag(PointerEvent&) = 0; };
class UiEndDragHandler { public: virtual ~UiEndDragHandler() = default; virtual void OnEndDrag(PointerEvent&) = 0; };
/// Raised on the object under the pointer when a drag ends, before the dragged object's end drag.
class UiDropHandler { public: virtual ~UiDropHandler() = default; virtual void OnDrop(PointerEvent&) = 0; };

// ---------------------------------------------------------------------------------------------------------
// Controls

/// A pressable control. Tints its graphic (its own Image unless `targetGraphic` is set) by state.
class Button : public Component,
               public UiPointerDownHandler,
               public UiPointerUpHandler,
               public UiPointerClickHandler,
               public UiPointerEnterHandler,
               public UiPointerExitHandler {
    TB_COMPONENT(Button)
public:
    bool interactable = true;
    Ref<Graphic> targetGraphic;
    Color normalColor{1, 1, 1, 1}, highlightedColor{0.93f, 0.93f, 0.93f, 1}, pressedColor{0.75f, 0.75f, 0.75f, 1},
        disabledColor{0.7f, 0.7f, 0.7f, 0.5f};
    /// Down and up over the button: the usual binding.
    UiEvent<> onClick;
    /// The pointer went down on it / came up after going down on it (hold-to-charge buttons).
    UiEvent<> onDown;
    UiEvent<> onUp;

    /// Held down right now.
    bool pressed() const { return pressed_; }

    void OnPointerDown(PointerEvent&) override;
    void OnPointerUp(PointerEvent&) override;
    void OnPointerClick(PointerEvent&) override;
    void OnPointerEnter(PointerEvent&) override;
    void OnPointerExit(PointerEvent&) override;

protected:
    void Update() override;
    void OnDisable() override;
    void RemapReferences(const CloneMap& m) override { m.Remap(targetGraphic); }

private:
    Graphic* Target() const;
    bool pressed_ = false, hovered_ = false;
};

/// A value between minValue and maxValue set by dragging along its rectangle (left to right).
/// `fillRect` (anchors 0..value) and `handleRect` (anchored at value) show it.
class Slider : public Component, public UiPointerDownHandler, public UiDragHandler {
    TB_COMPONENT(Slider)
public:
    bool interactable = true;
    float minValue = 0, maxValue = 1;
    bool wholeNumbers = false;
    Ref<RectTransform> fillRect, handleRect;
    UiEvent<float> onValueChanged;

    float value() const { return value_; }
    float normalizedValue() const;
    /// Clamps (and rounds for whole numbers); raises onValueChanged when the value changes.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);

    void OnPointerDown(PointerEvent&) override;
    void OnDrag(PointerEvent&) override;

protected:
    void OnEnable() override { UpdateVisuals(); }
    void RemapReferences(const CloneMap& m) override {
        m.Remap(fillRect);
        m.Remap(handleRect);
    }

private:
    void SetFromPointer(const PointerEvent& e);
    void UpdateVisuals();
    float value_ = 0;
};

// ---------------------------------------------------------------------------------------------------------
// 2-D colliders

/// A box on an interface object for 2-D ray casts. A zero size follows the object's rectangle.
class BoxCollider2D : public Component {
    TB_COMPONENT(BoxCollider2D)
public:
    Vec2 size{0, 0};
    Vec2 offset{0, 0};
    /// World corners (lower left, upper left, upper right, lower right).
    void GetWorldCorners(Vec2 out[4]) const;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class UiSystem;
    SystemLink<UiSystem, BoxCollider2D> system_;
};

struct RaycastHit2D {
    BoxCollider2D* collider = nullptr;
    Vec2 point{0, 0};
    float distance = 0;
    GameObject* gameObject() const { return collider ? &collider->gameObject() : nullptr; }
    explicit operator bool() const { return collider != nullptr; }
};

// ---------------------------------------------------------------------------------------------------------
// Pictures

/// One shape of an item picture, in units of a 64 x 64 canvas (x right, y down, origin top left).
struct IconShape {
    enum class Kind { Polygon, Circle, Ellipse, Rect, Line };
    Kind kind = Kind::Polygon;
    std::vector<Vec2> points;  // polygon corners or line points (at least 3 and 2); the centre of the others
    Vec2 radii{};              // circle (x only), ellipse: radii; rect: half width and half height
    float corner = 0;          // rect corner radius
    float width = 0;           // line width (round caps and joins)
    float angle = 0;           // degrees clockwise about the centre (ellipse, rect)
    Color colour = Color::White();
    Color outline = Color::Clear();  // drawn around the shape when not clear
    float outlineWidth = 0;
};

/// A vector picture: shapes painted in order over the tile.
struct IconPicture {
    static constexpr float kCanvas = 64;
    std::vector<IconShape> shapes;
};

/// Pixels an owner painted itself: RGBA8, rows from the top, straight alpha.
struct IconPixels {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

/// A picture its owner paints on demand at the size it is shown: `draw(pixels)` returns at most pixels x pixels
/// (centred on the tile), or null when it cannot (the vector picture is drawn instead). Equal keys, equal pictures.
struct IconImageSource {
    std::string key;
    std::function<std::shared_ptr<const IconPixels>(int pixels)> draw;
};

/// An item icon drawn from data. With a picture: a dark rounded tile with `bg` as its accent and the picture
/// over it (`shape`, `fg` and `symbol` are not drawn). Without one: a filled shape in `bg` with a rim, and 1-3
/// letters in `fg` (interface buttons).
struct IconDesc {
    enum class Shape { Circle, Square, Rounded, Diamond, Triangle, Hexagon, Drop, Star, Bar, Cross };
    Shape shape = Shape::Rounded;
    Color fg = Color::White();
    Color bg{0.3f, 0.3f, 0.3f, 1};
    std::string symbol;
    std::shared_ptr<const IconPicture> picture;
    /// Painted over the tile in place of `picture` when it draws.
    std::shared_ptr<const IconImageSource> image;
    /// Pixels a picture is painted at: the size it is shown at (0 = 128), so that small icons stay sharp.
    int pixels = 0;
};

/// Reads "circle" ... "cross"; false for an unknown name.
bool ParseIconShape(std::string_view name, IconDesc::Shape& out);
/// Reads "#rrggbb" (or "#rrggbbaa"); false when malformed.
bool ParseHexColor(std::string_view text, Color& out);

/// One glyph of shaped text, for checks and tools.
struct ShapedGlyph {
    uint32_t glyph = 0;  // 0 is the font's missing-glyph box
    std::string font;    // family name
    uint32_t cluster = 0;  // byte offset in the UTF-8 text
    float x = 0, y = 0, advance = 0;  // pixels
    float inkLeft = 0, inkRight = 0, inkBottom = 0, inkTop = 0;  // drawn pixels on the line (y up), 0 for blanks
};

// ---------------------------------------------------------------------------------------------------------
// The system

class UiSystem : public EngineSystem, public UiDrawSource, public UiPointerInjector, public Lifetime {
public:
    UiSystem();
    ~UiSystem() override;

    /// The window size in pixels (the renderer's draw calls set it too; 1280x720 until told otherwise).
    void SetScreenSize(int width, int height);
    int screenWidth() const { return width_; }
    int screenHeight() const { return height_; }
    /// Window pixels (origin top left) to interface world space (y up) and back.
    Vec3 ScreenToWorld(Vec2 windowPixels) const;
    Vec2 WorldToScreen(Vec3 world) const;

    /// Brings canvases, rectangles and layouts up to date (done each frame; call after building panels if
    /// you need positions at once).
    void UpdateLayout();
    /// The topmost object catching pointer events at a window point, or null.
    GameObject* RaycastUi(Vec2 windowPixels);
    /// Whether the device pointer is over something that catches pointer events.
    bool IsPointerOverUi() const { return overUi_; }
    /// First collider along a ray in interface world space (window pixels, y up); an origin inside a box hits it
    /// at distance 0.
    RaycastHit2D Raycast2D(Vec2 origin, Vec2 direction, float distance = 1e9f);

    // Pictures.
    /// The icon of a description (made once, then cached).
    Sprite Icon(const IconDesc& d);
    /// The flag of a language code ("EN", "DE", "CN", "PT", "FR", "UA", "RU", "SP", "TR", "TH"); none for others.
    Sprite Flag(std::string_view language);
    /// A picture painted by the caller (w x h RGBA, rows from the top), kept under `key`; none for a wrong size.
    Sprite PictureFromPixels(const std::string& key, int w, int h, const std::vector<uint8_t>& rgba);
    /// A white rounded rectangle with 9-slice borders for panels and buttons (tint with Image::color).
    Sprite RoundedSprite();
    /// A white disc.
    Sprite CircleSprite();
    /// The id for a UiImage its owner fills itself (a video frame), by a name that stays the same across scene
    /// loads, so that the renderer keeps reusing one texture for it. Never one of the atlases' ids.
    int ImageId(std::string_view owner);

    // Text.
    /// Shapes one line of text at a pixel size: what the renderer would draw.
    std::vector<ShapedGlyph> ShapeText(std::string_view utf8, float pixelSize, bool bold = false);
    /// Laid-out size in canvas units of a text at `fontSize` (wrapping at maxWidth when > 0).
    Vec2 MeasureText(std::string_view utf8, float fontSize, float maxWidth, bool bold = false,
                     float lineSpacing = 1.0f);
    /// Whether FreeType found the fonts; without them texts are not drawn (logged once).
    bool hasFonts() const;
    const UiImage& glyphAtlas() const;
    const UiImage& iconAtlas() const;

    // EngineSystem.
    void BeginFrame() override;
    void SceneUnloaded() override;
    void ObjectFreed(GameObject& o) override;

    // UiDrawSource.
    const UiDrawList& BuildDrawList(int windowWidth, int windowHeight) override;

    // UiPointerInjector: the script pointer (id 1), separate from the mouse.
    bool PointerDown(GameObject& target, std::string& error) override;
    bool PointerUp(GameObject& target, std::string& error) override;
    bool Tap(GameObject& target, std::string& error) override;
    bool Drag(GameObject& from, GameObject& to, std::string& error) override;

    /// Pixels the pointer must move while down before a drag begins.
    float dragThreshold = 10.0f;

private:
    friend class Canvas;
    friend class BoxCollider2D;
    friend class Text;
    struct Impl;
    struct PointerState;
    friend class SystemLink<UiSystem, Canvas>;
    friend class SystemLink<UiSystem, BoxCollider2D>;
    void Attach(Canvas& c);
    void Detach(Canvas& c);
    void FitCanvas(Canvas& c);
    void Attach(BoxCollider2D& c);
    void Detach(BoxCollider2D& c);
    /// Dispatches one pointer sample; returns what was under it before any handler ran.
    GameObject* PointerAt(PointerState& p, Vec2 pos, bool down, bool forceDrag = false);
    bool CheckTarget(GameObject& target, Vec2& pos, std::string& error);

    std::unique_ptr<Impl> impl_;
    int width_ = 1280, height_ = 720;
    bool overUi_ = false;
    bool lastTouch_ = false, touchReleased_ = false;
};

/// Makes the interface system (fonts through fontconfig; a missing font is logged and its texts are not drawn).
std::unique_ptr<UiSystem> CreateUiSystem();

// ---------------------------------------------------------------------------------------------------------
// Building helpers

namespace ui {
/// A new interface object with a RectTransform under `parent` (which should be an interface object).
GameObject* CreateObject(Scene& scene, std::string name, GameObject* parent);
/// The object's RectTransform, added when missing.
RectTransform& Rect(GameObject& o);
/// A root canvas object.
GameObject* CreateCanvas(Scene& scene, std::string name, int sortOrder = 0);
Image* CreateImage(GameObject* parent, std::string name, Color color, Sprite sprite = {});
Text* CreateText(GameObject* parent, std::string name, std::string text, float fontSize,
                 Color color = Color::White(), TextAnchor alignment = TextAnchor::MiddleCenter);
/// An image with a Button and, when `label` is not empty, a centred Text child named "Text".
Button* CreateButton(GameObject* parent, std::string name, std::string label, Sprite sprite = {},
                     Color color = Color::White());
}  // namespace ui

}  // namespace tb
