#pragma once
// Interface layouts as authored data: panels, windows and templates read from assets/ui/*.json.
//
// A file is read into a typed tree first, checked as a whole (every problem is collected, each naming the file
// and the node: "ui/inventory.json: InventoryPanel/Grid: unknown anchor \"middle\""), then built into scene
// objects with the toolkit's own helpers. The game supplies what the interface cannot know: the components
// behind names ("Slot"), the actions behind button bindings ("CloseInventory") and the text-key hook.
// The format is described in assets/ui/FORMAT.md.

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/ref.h"
#include "platform/ui.h"

namespace tb::ui {

/// One problem in a layout file.
struct LayoutError {
    std::string file;     // as named to the loader: "ui/inventory.json"
    std::string node;     // path of names inside the file ("InventoryPanel/Grid"); empty for the whole file
    std::string message;  // "unknown anchor \"middle\""
    /// "file: node: message" (or "file: message").
    std::string text() const;
};

// ---------------------------------------------------------------------------------------------------------
// The typed tree

/// What an image shows.
struct PictureDesc {
    enum class Kind { None, Rounded, Circle, Flag, Icon };
    Kind kind = Kind::None;
    std::string flag;  // language code, for Kind::Flag
    IconDesc icon;     // for Kind::Icon
};

/// How the rectangle is set. Place pins anchors and pivot to one point; Stretch fills the parent with insets;
/// Free sets only the parts given (anchors, pivot, size, position), in that order.
struct RectDesc {
    enum class Mode { Free, Place, Stretch };
    Mode mode = Mode::Free;
    Vec2 anchor{0.5f, 0.5f};
    std::optional<Vec2> anchorMin, anchorMax, pivot, pos, size;
    Vec4 insets{0, 0, 0, 0};  // left, bottom, right, top
};

struct ImageDesc {
    Color color = Color::White();
    PictureDesc picture;
    std::optional<Image::Type> type;  // unset: sliced for a sprite with borders, else simple (as CreateImage)
    Image::FillMethod fillMethod = Image::FillMethod::Horizontal;
    float fillAmount = 1.0f;
    int fillOrigin = 0;
    bool fillClockwise = true;
    bool preserveAspect = false;
    bool raycastTarget = true;
};

struct TextDesc {
    std::string text;
    float fontSize = 28;
    Color color = Color::White();
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool wrap = true, bold = false, shadow = false, raycastTarget = false;
    float lineSpacing = 1.0f;
    Color shadowColor{0, 0, 0, 0.6f};
    Vec2 shadowOffset{2, -2};
};

/// A RowLayout or a GridLayout.
struct LayoutGroupDesc {
    bool grid = false;
    bool vertical = false;      // row only
    Vec2 cellSize{100, 100};    // grid only
    int columns = 0;            // grid only
    Vec2 spacing{0, 0};
    Vec4 padding{0, 0, 0, 0};   // left, bottom, right, top
    TextAnchor childAlignment = TextAnchor::UpperLeft;
    bool fitToContent = false;
};

struct ButtonDesc {
    bool interactable = true;
    std::optional<Color> normalColor, highlightedColor, pressedColor, disabledColor;
    std::string targetGraphic;  // path below the node; empty: its own graphic
};

struct SliderDesc {
    float minValue = 0, maxValue = 1;
    std::optional<float> value;
    bool wholeNumbers = false, interactable = true;
    std::string fill, handle;  // paths below the node
};

/// A named component the game builds, with the parameters written beside its name.
struct ComponentDesc {
    std::string type;
    nlohmann::json params = nlohmann::json::object();
};

struct CanvasDesc {
    int sortOrder = 0;
    Vec2 referenceResolution{1280, 720};
    float matchWidthOrHeight = 0.5f;
    bool blocksPointer = true;
};

struct LayoutNode {
    std::string name;     // with "{i}" when repeated
    int count = 0;        // 0: one object; N: N copies named with i = countFrom .. countFrom + N - 1
    int countFrom = 0;
    std::string tag;
    bool active = true;
    std::optional<int> siblingIndex;  // moved there among the parent's children once made
    RectDesc rect;
    std::optional<ImageDesc> image;
    std::optional<TextDesc> text;
    std::string textKey;
    std::optional<LayoutGroupDesc> layout;
    bool mask = false;
    std::optional<ButtonDesc> button;
    std::string onClick, onDown, onUp;  // action names
    std::optional<SliderDesc> slider;
    std::optional<std::string> scrollContent;  // a ScrollRect moving this child
    std::vector<ComponentDesc> components;
    std::vector<LayoutNode> children;

    // Roots only.
    std::string parent;                 // an existing object's scene path to build under ("Canvas/Panels")
    std::optional<CanvasDesc> canvas;   // a root canvas
    std::vector<std::string> paths;     // templates: the resource paths it is registered under
};

/// A parsed layout file.
struct LayoutDocument {
    std::string file;
    std::vector<LayoutNode> objects;    // live objects, built in file order
    std::vector<LayoutNode> templates;  // registered with Scene::CreateTemplate
};

/// Parses layout JSON text. `file` names it in errors. Returns false (errors appended) when anything is wrong;
/// the document is then not to be built.
bool ParseLayout(std::string_view json, const std::string& file, LayoutDocument& out, std::vector<LayoutError>& errors);
/// Reads assets/`relative` ("ui/inventory.json") and parses it.
bool LoadLayout(std::string_view relative, LayoutDocument& out, std::vector<LayoutError>& errors);

// ---------------------------------------------------------------------------------------------------------
// Building

/// The parameters of one named component, read by its builder. Reading a field marks it used; a field the
/// builder never reads, or one of the wrong type, is reported as an error naming the file and the node.
class ComponentParams {
public:
    ComponentParams(const nlohmann::json& params, int index) : params_(params), index_(index) {}
    /// The copy's index for a repeated node ("Slot {i}"), else -1.
    int index() const { return index_; }
    bool Has(std::string_view key) const;
    float Number(std::string_view key, float fallback);
    int Int(std::string_view key, int fallback);
    bool Flag(std::string_view key, bool fallback);
    std::string String(std::string_view key, std::string fallback = {});
    /// "#RRGGBB" or "#RRGGBBAA".
    Color ColorValue(std::string_view key, Color fallback);
    /// Reports a problem of the builder's own.
    void Fail(std::string message) { problems_.push_back(std::move(message)); }

    /// Problems found so far, with the fields nobody read.
    std::vector<std::string> Problems() const;

private:
    const nlohmann::json* Field(std::string_view key, bool (*ok)(const nlohmann::json&), const char* kind);
    const nlohmann::json& params_;
    int index_;
    std::set<std::string, std::less<>> used_;
    std::vector<std::string> problems_;
};

/// Adds a named component, set up as its parameters said, to a built object (after its children are built).
using ComponentAdder = std::function<void(GameObject&)>;
/// Reads one use of a named component: its parameters (problems go through `params`) and what adds it. Called
/// when a file is checked (the result is dropped) and again for every object built, so it must not reach into
/// the scene: that is the adder's work.
using ComponentBuilder = std::function<ComponentAdder(ComponentParams&)>;

/// The game's named component builders.
class LayoutComponents {
public:
    void Add(std::string name, ComponentBuilder builder) { builders_[std::move(name)] = std::move(builder); }
    const ComponentBuilder* Find(std::string_view name) const;

private:
    std::map<std::string, ComponentBuilder, std::less<>> builders_;
};

/// Named actions for button bindings.
class LayoutActions {
public:
    void Add(std::string name, std::function<void()> fn);
    /// For bindings on repeated nodes: called with the copy's index (-1 on a single node).
    void AddIndexed(std::string name, std::function<void(int)> fn);
    const std::function<void(int)>* Find(std::string_view name) const;

private:
    std::map<std::string, std::function<void(int)>, std::less<>> actions_;
};

/// What the game hands to a build. Every member may be left empty.
struct LayoutHooks {
    const LayoutComponents* components = nullptr;
    /// The actions for button bindings. Left empty, the bindings wait for BuiltLayout::Bind: the partners a
    /// window's buttons act on are often made after the window.
    const LayoutActions* actions = nullptr;
    /// Called for each text with a "textKey" (the game adds its localised-text component). Without it the text
    /// shows the key itself.
    std::function<void(Text&, const std::string& key)> textKey;
};

/// Checks a parsed document against the game's names before anything is built: every named component must be
/// known and take the parameters written beside it, and every binding must name an action (when `hooks.actions`
/// is given). Problems are appended to `errors`; false when there were any.
bool CheckLayout(const LayoutDocument& doc, const LayoutHooks& hooks, std::vector<LayoutError>& errors);

/// The objects a build made, by path, and the problems it met.
class BuiltLayout {
public:
    /// A built object by its scene path ("Canvas/Panels/InventoryPanel/Title") or, in a template, by the
    /// resource path and the names below it ("UI/CostIcon/Count"). Null when not built or destroyed since.
    GameObject* Find(std::string_view path) const;
    /// The template registered under `resourcePath` by this build.
    GameObject* Template(std::string_view resourcePath) const;
    /// The live roots built, in file order (repeated roots once per copy).
    std::vector<GameObject*> roots() const;
    /// Binds a button after the build: false when `path` is not a built object with a Button.
    bool OnClick(std::string_view path, std::function<void()> fn) const;
    /// Binds the bindings left waiting by a build without actions. An unknown action name is added to the
    /// errors (false); bindings of objects destroyed since are skipped. Each binding is bound once.
    bool Bind(const LayoutActions& actions);

    const std::vector<LayoutError>& errors() const { return errors_; }
    bool ok() const { return errors_.empty(); }
    /// Every error as its text, one a line.
    std::string ErrorText() const;

private:
    friend class LayoutBuilder;
    std::map<std::string, Ref<GameObject>, std::less<>> byPath_;
    std::map<std::string, Ref<GameObject>, std::less<>> templates_;
    std::vector<Ref<GameObject>> roots_;
    std::vector<LayoutError> errors_;
    struct Pending {
        Ref<Button> button;
        int event;  // 0 click, 1 down, 2 up
        std::string action, node;
        int index;
    };
    std::vector<Pending> pending_;
    std::string file_;
};

/// Builds a parsed document into the scene. Sprites come from the scene's UiSystem (plain rectangles without
/// one). A root whose parent is missing (hidden parents count), an unknown component or action, or a name
/// already taken under an existing parent is reported and skipped; the rest is built.
BuiltLayout BuildLayout(Scene& scene, const LayoutDocument& doc, const LayoutHooks& hooks = {});
/// LoadLayout and BuildLayout in one; nothing is built when the file has errors (they are in the result).
BuiltLayout LoadAndBuildLayout(Scene& scene, std::string_view relative, const LayoutHooks& hooks = {});

}  // namespace tb::ui
