/*
 * Turns JSON descriptions of interface objects into scene objects. ParseLayout reads the text into
 * plain node descriptions, CheckLayout can compare their component and action names with the
 * game's tables without a scene, and BuildLayout creates the objects. Problems are collected as
 * LayoutError entries and reading goes on where it can, so one run can report several mistakes.
 * Parsing checks the structure that the builder then relies on. Button actions are connected
 * during the build when the hooks supply a table; otherwise they wait in the BuiltLayout until its
 * Bind is called.
 */
#include "platform/ui/layout.h"

#include <algorithm>
#include <utility>

#include "platform/files.h"
#include "platform/ui_scroll.h"

namespace tb::ui {

using json = nlohmann::json;

// An empty node means the problem concerns the whole file, and that part is then left out: "file:
// message" instead of "file: node: message".
std::string LayoutError::text() const {
    return node.empty() ? file + ": " + message : file + ": " + node + ": " + message;
}

namespace {

std::string Quote(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Names for the points of a rectangle, as anchors.
const std::pair<std::string_view, Vec2> kAnchors[] = {
    {"top-left", {0, 1}},    {"top", {0.5f, 1}},      {"top-right", {1, 1}},
    {"left", {0, 0.5f}},     {"center", {0.5f, 0.5f}}, {"right", {1, 0.5f}},
    {"bottom-left", {0, 0}}, {"bottom", {0.5f, 0}},   {"bottom-right", {1, 0}}};

// Shared by the alignment of a text and the childAlignment of a layout group.
const std::pair<std::string_view, TextAnchor> kAlignments[] = {
    {"upper-left", TextAnchor::UpperLeft},     {"upper-center", TextAnchor::UpperCenter},
    {"upper-right", TextAnchor::UpperRight},   {"middle-left", TextAnchor::MiddleLeft},
    {"middle-center", TextAnchor::MiddleCenter}, {"middle-right", TextAnchor::MiddleRight},
    {"lower-left", TextAnchor::LowerLeft},     {"lower-center", TextAnchor::LowerCenter},
    {"lower-right", TextAnchor::LowerRight}};

const std::pair<std::string_view, Image::Type> kImageTypes[] = {
    {"simple", Image::Type::Simple}, {"sliced", Image::Type::Sliced}, {"filled", Image::Type::Filled}};

const std::pair<std::string_view, Image::FillMethod> kFillMethods[] = {
    {"horizontal", Image::FillMethod::Horizontal},
    {"vertical", Image::FillMethod::Vertical},
    {"radial360", Image::FillMethod::Radial360}};

// Leaves out untouched when the name is not in the table, so the caller's default survives a bad
// value.
template <class T, size_t N>
bool Lookup(const std::pair<std::string_view, T> (&table)[N], std::string_view name, T& out) {
    for (auto& [n, v] : table)
        if (n == name) {
            out = v;
            return true;
        }
    return false;
}

// The length must match exactly and each element must be a number, which lets callers convert the
// elements to float without further tests.
bool IsVec(const json& v, size_t n) {
    if (!v.is_array() || v.size() != n) return false;
    return std::all_of(v.begin(), v.end(), [](const json& e) { return e.is_number(); });
}

// The problems of one file, and the path of the node being read.
struct ParseContext {
    // Both members are references: errors go straight to the caller's list, behind whatever it
    // already holds, and the file name must outlive the context.
    const std::string& file;
    std::vector<LayoutError>& errors;
};

// Reads the members of one JSON object, remembering which were asked for so that the rest can be reported
// as unknown (a misspelt field is an error, not a silent default).
class Fields {
public:
    // Keeps a reference to the JSON object, which must outlive the reader. The where text, such as
    // " in image", is placed behind a field's name in messages.
    Fields(const json& obj, ParseContext& ctx, std::string node, std::string where = {})
        : obj_(obj), ctx_(ctx), node_(std::move(node)), where_(std::move(where)) {}

    void Error(std::string message) { ctx_.errors.push_back({ctx_.file, node_, std::move(message)}); }
    const std::string& node() const { return node_; }
    // Does not mark the key as known. A field that is tested with Has must also be read through
    // Get or a typed reader, or Finish reports it as unknown.
    bool Has(std::string_view key) const { return obj_.contains(key); }

    // Marks the key before looking for it, so a field of the wrong type gets its type error and is
    // not reported as unknown as well. The typed readers all go through here.
    const json* Get(std::string_view key) {
        known_.emplace(key);
        auto it = obj_.find(key);
        return it == obj_.end() ? nullptr : &*it;
    }

    // A missing or mistyped field leaves out as it was, so defaults come from the description
    // structs. The other typed readers keep the same rule.
    template <class T>
    void Number(std::string_view key, T& out) {
        if (const json* v = Get(key)) {
            if (v->is_number())
                out = v->get<T>();
            else
                Error(Quote(key) + Where() + " must be a number");
        }
    }
    // A number written with a fraction is refused even when the fraction is zero: 3 passes, 3.0
    // does not.
    void Int(std::string_view key, int& out) {
        if (const json* v = Get(key)) {
            if (v->is_number_integer())
                out = v->get<int>();
            else
                Error(Quote(key) + Where() + " must be a whole number");
        }
    }
    void Bool(std::string_view key, bool& out) {
        if (const json* v = Get(key)) {
            if (v->is_boolean())
                out = v->get<bool>();
            else
                Error(Quote(key) + Where() + " must be true or false");
        }
    }
    void String(std::string_view key, std::string& out) {
        if (const json* v = Get(key)) {
            if (v->is_string())
                out = v->get<std::string>();
            else
                Error(Quote(key) + Where() + " must be a string");
        }
    }
    // A template so that it can fill a plain Vec2 as well as an optional one, where staying empty
    // records that the field was not written.
    template <class V>
    void Vector(std::string_view key, V& out) {
        if (const json* v = Get(key)) {
            if (IsVec(*v, 2))
                out = Vec2{(*v)[0].get<float>(), (*v)[1].get<float>()};
            else
                Error(Quote(key) + Where() + " must be two numbers");
        }
    }
    // One number for every side, or left, bottom, right, top.
    void Sides(std::string_view key, Vec4& out) {
        // A single 8 becomes {8, 8, 8, 8}. In the result x is left, y bottom, z right and w top,
        // the order ReadNode also uses for insets.
        if (const json* v = Get(key)) {
            if (v->is_number()) {
                float f = v->get<float>();
                out = {f, f, f, f};
            } else if (IsVec(*v, 4)) {
                out = {(*v)[0].get<float>(), (*v)[1].get<float>(), (*v)[2].get<float>(), (*v)[3].get<float>()};
            } else {
                Error(Quote(key) + Where() + " must be a number or four numbers (left, bottom, right, top)");
            }
        }
    }
    // Parses into a local colour first, so a malformed string cannot leave a half-read value in
    // out. It fills optional colours too.
    template <class C>
    void ColorField(std::string_view key, C& out) {
        if (const json* v = Get(key)) {
            Color c;
            if (v->is_string() && ParseHexColor(v->get<std::string>(), c))
                out = c;
            else
                Error("bad colour " + (v->is_string() ? Quote(v->get<std::string>()) : v->dump()) + Where() +
                      " (\"#RRGGBBAA\" expected)");
        }
    }
    // Lookup writes out itself, and does so only on a match. A value that is not a string is shown
    // in the message as raw JSON.
    template <class T, size_t N>
    void Enum(std::string_view key, const std::pair<std::string_view, T> (&table)[N], const char* what, T& out) {
        if (const json* v = Get(key)) {
            if (!v->is_string() || !Lookup(table, v->get<std::string>(), out))
                Error(std::string("unknown ") + what + " " + (v->is_string() ? Quote(v->get<std::string>()) : v->dump()));
        }
    }
    // An object member read by `read`, which gets the member's own Fields.
    template <class Fn>
    bool Object(std::string_view key, const char* where, Fn&& read) {
        // Returns false both when the member is missing and when it is not an object, and read
        // does not run in either case. True means that read ran, even if it reported errors.
        const json* v = Get(key);
        if (!v) return false;
        if (!v->is_object()) {
            Error(Quote(key) + " must be an object");
            return false;
        }
        // The sub-reader keeps its own set of known keys and has to be finished separately. It
        // shares the node's path, so its errors still name the node.
        Fields sub(*v, ctx_, node_, std::string(" in ") + where);
        read(sub);
        sub.Finish();
        return true;
    }

    // Call this after the last read of the object: a key not asked for by then counts as a
    // mistake.
    void Finish() {
        for (auto& [k, v] : obj_.items())
            if (!known_.count(k)) Error("unknown field " + Quote(k) + Where());
    }

private:
    std::string Where() const { return where_; }
    const json& obj_;
    ParseContext& ctx_;
    std::string node_, where_;
    std::set<std::string, std::less<>> known_;
};

// Reads a picture in one of two forms: a string names a built-in shape or a flag, and an object
// describes an icon. An unknown string leaves the kind as it was.
void ReadPicture(Fields& f, const json& v, PictureDesc& out, ParseContext& ctx) {
    if (v.is_string()) {
        std::string s = v.get<std::string>();
        if (s == "rounded") {
            out.kind = PictureDesc::Kind::Rounded;
        } else if (s == "circle") {
            out.kind = PictureDesc::Kind::Circle;
        } else if (s.rfind("flag:", 0) == 0 && s.size() > 5) {
            // "flag:fr" gives the flag "fr". The length test above refuses a bare "flag:" with no
            // language behind it.
            out.kind = PictureDesc::Kind::Flag;
            out.flag = s.substr(5);
        } else {
            f.Error("unknown picture " + Quote(s) + " (\"rounded\", \"circle\", \"flag:XX\" or an icon)");
        }
        return;
    }
    if (!v.is_object()) {
        f.Error("\"picture\" must be a name or an icon description");
        return;
    }
    out.kind = PictureDesc::Kind::Icon;
    Fields icon(v, ctx, f.node(), " in picture");
    if (const json* s = icon.Get("shape")) {
        if (!s->is_string() || !ParseIconShape(s->get<std::string>(), out.icon.shape))
            icon.Error("unknown icon shape " + (s->is_string() ? Quote(s->get<std::string>()) : s->dump()));
    } else {
        icon.Error("an icon needs a \"shape\"");
    }
    icon.ColorField("fg", out.icon.fg);
    icon.ColorField("bg", out.icon.bg);
    icon.String("symbol", out.icon.symbol);
    icon.Finish();
}

// The caller sets out.grid beforehand, as it decides which members are asked for. "columns" in a
// row is therefore reported as an unknown field, and so is "vertical" in a grid.
void ReadLayoutGroup(Fields& g, LayoutGroupDesc& out) {
    g.Vector("spacing", out.spacing);
    g.Sides("padding", out.padding);
    g.Enum("childAlignment", kAlignments, "alignment", out.childAlignment);
    g.Bool("fitToContent", out.fitToContent);
    if (out.grid) {
        g.Vector("cellSize", out.cellSize);
        g.Int("columns", out.columns);
    } else {
        g.Bool("vertical", out.vertical);
    }
}

// Tells ReadNode which keys belong to a node. "parent" and "canvas" are read for an Object and
// "path" for a Template; anywhere else Finish reports them as unknown.
enum class Role { Child, Object, Template };

// The name a copy of a repeated node gets.
std::string Expand(const std::string& name, int i) {
    // Replaces each occurrence, so "Slot{i}" with 3 becomes "Slot3". The 3 passed to replace is
    // the length of "{i}". The loop ends because the inserted digits cannot form another marker.
    std::string out = name;
    for (size_t at; (at = out.find("{i}")) != std::string::npos;) out.replace(at, 3, std::to_string(i));
    return out;
}

// Gives the names a node will have in the scene. "Slot{i}" with count 3 from 1 yields Slot1, Slot2
// and Slot3; a count of zero means the node is not repeated and keeps its name.
std::vector<std::string> Names(const LayoutNode& n) {
    if (!n.count) return {n.name};
    std::vector<std::string> out;
    for (int i = n.countFrom; i < n.countFrom + n.count; ++i) out.push_back(Expand(n.name, i));
    return out;
}

// Whether `path` ("Track/Fill") names a node below `n`.
bool InTree(const LayoutNode& n, std::string_view path) {
    // Takes one name off the path per level. "Track/Fill" looks for a child "Track" and then for
    // "Fill" below it. Expanded names are compared, so a reference can point into one particular
    // copy, such as "Slot2/Icon".
    size_t slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    for (const auto& c : n.children)
        for (const auto& name : Names(c))
            if (name == head) return slash == std::string_view::npos || InTree(c, path.substr(slash + 1));
    return false;
}

// Works on expanded names, so "Slot{i}" with copies 1 to 3 clashes with a sibling written as
// "Slot2". Empty names are passed over because ReadNode has already reported them.
void CheckUniqueNames(const std::vector<LayoutNode>& nodes, Fields& owner, const std::string& where) {
    std::set<std::string> seen;
    for (const auto& n : nodes)
        for (const auto& name : Names(n))
            if (!name.empty() && !seen.insert(name).second) owner.Error("two children named " + Quote(name) + where);
}

// Declared ahead because ReadNode and ReadChildren call each other.
LayoutNode ReadNode(const json& v, ParseContext& ctx, const std::string& parentPath, size_t position, Role role);

void ReadChildren(Fields& f, LayoutNode& n, ParseContext& ctx, const std::string& path) {
    const json* kids = f.Get("children");
    if (!kids) return;
    if (!kids->is_array()) {
        f.Error("\"children\" must be a list");
        return;
    }
    // The index is handed down so that a child without a usable name can still be identified in
    // errors by its place in the list.
    for (size_t i = 0; i < kids->size(); ++i) n.children.push_back(ReadNode((*kids)[i], ctx, path, i, Role::Child));
    CheckUniqueNames(n.children, f, "");
}

// Reads one node and, through ReadChildren, its subtree. Each part is kept only if its member is
// present, which is how the builder knows what to create. The order matters at the end: children
// come before the reference checks that search them, and Finish comes last. A node with errors is
// still returned so that reading can go on, and ParseLayout then reports failure.
LayoutNode ReadNode(const json& v, ParseContext& ctx, const std::string& parentPath, size_t position, Role role) {
    LayoutNode n;
    auto joined = [&](const std::string& name) { return parentPath.empty() ? name : parentPath + "/" + name; };
    if (!v.is_object()) {
        // Places are counted from one: the first entry below "Panel" is named "Panel/#1".
        ctx.errors.push_back({ctx.file, joined("#" + std::to_string(position + 1)), "a node must be an object"});
        return n;
    }
    // Errors name the node by its path in the file; a template by its resource path.
    std::string path;
    // The name is read directly here because the Fields reader needs the finished path for its
    // messages. The proper check of "name" follows once that reader exists.
    if (auto it = v.find("name"); it != v.end() && it->is_string()) n.name = it->get<std::string>();
    if (role == Role::Template) {
        if (auto it = v.find("path"); it != v.end()) {
            if (it->is_string()) path = it->get<std::string>();
            else if (it->is_array() && !it->empty() && (*it)[0].is_string()) path = (*it)[0].get<std::string>();
        }
    }
    // Reached by children and objects, and by a template whose path is missing or unusable; such a
    // template goes by its name.
    if (path.empty()) path = joined(n.name.empty() ? "#" + std::to_string(position + 1) : n.name);
    Fields f(v, ctx, path);

    if (const json* nm = f.Get("name"); !nm || !nm->is_string() || nm->get<std::string>().empty())
        f.Error("a node needs a \"name\" (a non-empty string)");
    else if (n.name.find('/') != std::string::npos)
        f.Error("a name cannot hold \"/\": paths are made of names");

    f.Int("count", n.count);
    f.Int("countFrom", n.countFrom);
    // Has separates a written zero from a missing count, since both leave n.count at zero.
    if (f.Has("count") && n.count < 1) f.Error("\"count\" must be at least 1");
    // The marker and the count need each other: without "{i}" the copies would share one name, and
    // without a count the marker would stay in the name as text.
    bool numbered = n.name.find("{i}") != std::string::npos;
    if (n.count && !numbered) f.Error("a repeated node needs \"{i}\" in its name");
    if (!n.count && numbered) f.Error("\"{i}\" in the name needs a \"count\"");
    if (f.Has("countFrom") && !f.Has("count")) f.Error("\"countFrom\" needs a \"count\"");

    f.String("tag", n.tag);
    f.Bool("active", n.active);
    if (f.Has("siblingIndex")) {
        // Goes through a local int because the node's index is optional and stays empty unless the
        // key is present.
        int i = 0;
        f.Int("siblingIndex", i);
        n.siblingIndex = i;
    }

    // The rectangle.
    RectDesc& r = n.rect;
    // There are three ways to describe the rectangle and a node may use one of them. "pos" and
    // "size" are outside this count, as anchored and free rectangles both accept them. With none
    // of the three the mode stays at its default.
    const bool anchored = f.Has("anchor"), stretched = f.Has("stretch");
    const bool free = f.Has("anchorMin") || f.Has("anchorMax") || f.Has("pivot");
    if (int(anchored) + int(stretched) + int(free) > 1)
        f.Error("\"anchor\", \"stretch\" and \"anchorMin\"/\"anchorMax\"/\"pivot\" do not go together");
    if (const json* a = f.Get("anchor")) {
        r.mode = RectDesc::Mode::Place;
        if (a->is_string()) {
            if (!Lookup(kAnchors, a->get<std::string>(), r.anchor)) f.Error("unknown anchor " + Quote(a->get<std::string>()));
        } else if (IsVec(*a, 2)) {
            r.anchor = {(*a)[0].get<float>(), (*a)[1].get<float>()};
        } else {
            f.Error("\"anchor\" must be a name or two numbers");
        }
        // "pos" may be left out, since ApplyRect then uses zero; the size has no such fallback in
        // the file format.
        if (!f.Has("size")) f.Error("an anchored node needs a \"size\"");
    }
    if (const json* s = f.Get("stretch")) {
        r.mode = RectDesc::Mode::Stretch;
        if (s->is_boolean()) {
            // False is refused: leaving the key out already says that the node does not stretch.
            // With true the insets keep their defaults.
            if (!s->get<bool>()) f.Error("\"stretch\" is true or four insets");
        } else if (IsVec(*s, 4)) {
            r.insets = {(*s)[0].get<float>(), (*s)[1].get<float>(), (*s)[2].get<float>(), (*s)[3].get<float>()};
        } else {
            f.Error("\"stretch\" must be true or four insets (left, bottom, right, top)");
        }
        if (f.Has("pos") || f.Has("size")) f.Error("a stretched node takes its size from its insets, not \"pos\" or \"size\"");
    }
    // These stay unset when not written, and ApplyRect then keeps what the created object already
    // has.
    f.Vector("anchorMin", r.anchorMin);
    f.Vector("anchorMax", r.anchorMax);
    f.Vector("pivot", r.pivot);
    f.Vector("pos", r.pos);
    f.Vector("size", r.size);

    // Graphics.
    f.Object("image", "image", [&](Fields& g) {
        // Filled locally and stored at the end, so n.image stays empty unless "image" is an
        // object. The text, layout, button and slider readers below follow the same pattern.
        ImageDesc d;
        g.ColorField("color", d.color);
        if (const json* p = g.Get("picture")) ReadPicture(g, *p, d.picture, ctx);
        Image::Type t = Image::Type::Simple;
        // The type is recorded only when written. The builder can then tell an explicit "simple"
        // from no choice, where a sprite with borders on a root is drawn sliced.
        if (g.Has("type")) {
            g.Enum("type", kImageTypes, "image type", t);
            d.type = t;
        }
        g.Enum("fillMethod", kFillMethods, "fill method", d.fillMethod);
        g.Number("fillAmount", d.fillAmount);
        g.Int("fillOrigin", d.fillOrigin);
        g.Bool("fillClockwise", d.fillClockwise);
        g.Bool("preserveAspect", d.preserveAspect);
        g.Bool("raycastTarget", d.raycastTarget);
        n.image = d;
    });
    f.Object("text", "text", [&](Fields& g) {
        TextDesc d;
        g.String("text", d.text);
        g.Number("fontSize", d.fontSize);
        g.ColorField("color", d.color);
        g.Enum("alignment", kAlignments, "alignment", d.alignment);
        g.Bool("wrap", d.wrap);
        g.Bool("bold", d.bold);
        g.Number("lineSpacing", d.lineSpacing);
        g.Bool("shadow", d.shadow);
        g.ColorField("shadowColor", d.shadowColor);
        g.Vector("shadowOffset", d.shadowOffset);
        g.Bool("raycastTarget", d.raycastTarget);
        n.text = d;
    });
    if (n.image && n.text) f.Error("a node has one graphic: \"image\" or \"text\"");
    f.String("textKey", n.textKey);
    // The builder fetches the Text component and writes through it without a test, so a key
    // without a text must be stopped here.
    if (!n.textKey.empty() && !n.text) f.Error("\"textKey\" needs a \"text\"");

    // Layout and controls.
    f.Object("row", "row", [&](Fields& g) {
        LayoutGroupDesc d;
        ReadLayoutGroup(g, d);
        n.layout = d;
    });
    f.Object("grid", "grid", [&](Fields& g) {
        LayoutGroupDesc d;
        // Must be set before ReadLayoutGroup, which uses it to choose between the grid's members
        // and the row's.
        d.grid = true;
        ReadLayoutGroup(g, d);
        // The row has been read by now, so a layout that is already present means the node holds
        // both.
        if (n.layout) f.Error("a node has one layout: \"row\" or \"grid\"");
        n.layout = d;
    });
    f.Bool("mask", n.mask);
    f.Object("button", "button", [&](Fields& g) {
        ButtonDesc d;
        g.Bool("interactable", d.interactable);
        g.ColorField("normalColor", d.normalColor);
        g.ColorField("highlightedColor", d.highlightedColor);
        g.ColorField("pressedColor", d.pressedColor);
        g.ColorField("disabledColor", d.disabledColor);
        g.String("targetGraphic", d.targetGraphic);
        n.button = d;
    });
    f.String("onClick", n.onClick);
    f.String("onDown", n.onDown);
    f.String("onUp", n.onUp);
    // The builder connects actions only for a node with a button, so a binding without one would
    // be dropped unnoticed.
    if ((!n.onClick.empty() || !n.onDown.empty() || !n.onUp.empty()) && !n.button)
        f.Error("a binding (\"onClick\", \"onDown\", \"onUp\") needs a \"button\"");
    f.Object("slider", "slider", [&](Fields& g) {
        SliderDesc d;
        g.Number("min", d.minValue);
        g.Number("max", d.maxValue);
        // The value is kept as optional: the builder sets it only if it was written and otherwise
        // leaves the slider's own starting value.
        if (g.Has("value")) {
            float x = 0;
            g.Number("value", x);
            d.value = x;
        }
        g.Bool("wholeNumbers", d.wholeNumbers);
        g.Bool("interactable", d.interactable);
        g.String("fill", d.fill);
        g.String("handle", d.handle);
        n.slider = d;
    });
    f.Object("scroll", "scroll", [&](Fields& g) {
        std::string content;
        g.String("content", content);
        if (content.empty()) g.Error("a scroll needs its \"content\" (a child's path)");
        n.scrollContent = content;
    });

    if (const json* cs = f.Get("components")) {
        if (!cs->is_array()) {
            f.Error("\"components\" must be a list");
        } else {
            // An entry is either a bare name or an object whose remaining members are parameters.
            // A malformed entry is reported and skipped, and the ones after it are still read.
            for (const auto& c : *cs) {
                ComponentDesc d;
                if (c.is_string()) {
                    d.type = c.get<std::string>();
                } else if (c.is_object() && c.contains("type") && c["type"].is_string()) {
                    d.type = c["type"].get<std::string>();
                    d.params = c;
                    // The component's builder does not ask for "type", so leaving it in would make
                    // ComponentParams::Problems report it as an unknown field.
                    d.params.erase("type");
                } else {
                    f.Error("a component is a name or an object with a \"type\"");
                    continue;
                }
                if (d.type.empty()) f.Error("a component needs a name");
                n.components.push_back(std::move(d));
            }
        }
    }

    // Roots.
    if (role == Role::Object) {
        // The parent is read before the canvas because the condition below tests both: Object
        // returns true for a canvas, and the parent must then be empty.
        f.String("parent", n.parent);
        if (f.Object("canvas", "canvas", [&](Fields& g) {
                CanvasDesc d;
                g.Int("sortOrder", d.sortOrder);
                g.Vector("referenceResolution", d.referenceResolution);
                g.Number("matchWidthOrHeight", d.matchWidthOrHeight);
                g.Bool("blocksPointer", d.blocksPointer);
                n.canvas = d;
            }) &&
            !n.parent.empty())
            f.Error("a canvas is a root: it cannot have a \"parent\"");
    }
    if (role == Role::Template) {
        const json* p = f.Get("path");
        // A template may be given under one path or several. The builder makes a separate object
        // for each path listed here.
        if (p && p->is_string() && !p->get<std::string>().empty()) {
            n.paths.push_back(p->get<std::string>());
        } else if (p && p->is_array() && !p->empty()) {
            for (const auto& e : *p)
                if (e.is_string() && !e.get<std::string>().empty())
                    n.paths.push_back(e.get<std::string>());
                else
                    f.Error("\"path\" must hold resource paths (strings)");
        } else {
            f.Error("a template needs a \"path\" (a resource path, or a list of them)");
        }
        // LayoutBuilder::Run makes templates without expanding names or passing an index, so a
        // count would have no effect there.
        if (n.count) f.Error("a template cannot repeat");
    }

    ReadChildren(f, n, ctx, path);

    // References below the node must name nodes that exist.
    auto below = [&](const std::string& p, const char* what) {
        // Empty references are optional parts that were not written. The rest are checked against
        // the file's own tree, which catches a misspelt path before anything is built.
        if (!p.empty() && !InTree(n, p)) f.Error(std::string(what) + " " + Quote(p) + " is not a node below this one");
    };
    if (n.button) below(n.button->targetGraphic, "targetGraphic");
    if (n.slider) {
        below(n.slider->fill, "slider fill");
        below(n.slider->handle, "slider handle");
    }
    if (n.scrollContent) below(*n.scrollContent, "scroll content");

    // Comes after the last read, so that what is left over really is unknown.
    f.Finish();
    return n;
}

}  // namespace

// Returns true if this call added no errors. The list may already hold problems from other files,
// so the result compares sizes and does not test for emptiness. After a failure out can hold
// partly read nodes.
bool ParseLayout(std::string_view text, const std::string& file, LayoutDocument& out, std::vector<LayoutError>& errors) {
    const size_t before = errors.size();
    // Clears what a reused document held, so that nodes of two files do not mix.
    out = LayoutDocument{};
    out.file = file;
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::parse_error& e) {
        // A syntax error ends the reading at once, as there is no tree to inspect. The parser's
        // own message is passed on.
        errors.push_back({file, "", std::string("is not JSON: ") + e.what()});
        return false;
    }
    ParseContext ctx{file, errors};
    if (!doc.is_object()) {
        errors.push_back({file, "", "must be an object with \"objects\" and/or \"templates\""});
        return false;
    }
    Fields top(doc, ctx, "");
    // The text is read and dropped. Asking for it makes "about" a known field, so a file can
    // describe itself.
    std::string about;
    top.String("about", about);
    auto list = [&](const char* key, Role role, std::vector<LayoutNode>& into) {
        const json* v = top.Get(key);
        if (!v) return;
        if (!v->is_array()) {
            top.Error(Quote(key) + " must be a list");
            return;
        }
        for (size_t i = 0; i < v->size(); ++i) into.push_back(ReadNode((*v)[i], ctx, "", i, role));
    };
    list("objects", Role::Object, out.objects);
    list("templates", Role::Template, out.templates);
    top.Finish();
    // Speaks up only if nothing else went wrong. A file whose one member is misspelt already has
    // an unknown field error, and a second message about missing objects would add nothing.
    if (out.objects.empty() && out.templates.empty() && errors.size() == before)
        top.Error("holds no \"objects\" and no \"templates\"");

    // Roots under the same parent share a namespace; so do template paths.
    std::map<std::string, std::vector<LayoutNode>> byParent;
    // Grouping by parent allows the same name in different places: two objects called "Clock" are
    // fine below "Left" and "Right", but not both below "Left".
    for (const auto& r : out.objects) byParent[r.parent].push_back(r);
    for (auto& [parent, nodes] : byParent)
        CheckUniqueNames(nodes, top, parent.empty() ? " among the roots" : " under " + Quote(parent));
    // One set covers all templates, so a path repeated within a single template's list is caught
    // as well.
    std::set<std::string> paths;
    for (const auto& t : out.templates)
        for (const auto& p : t.paths)
            if (!paths.insert(p).second) top.Error("two templates at " + Quote(p));
    return errors.size() == before;
}

// The relative name is used twice: AssetPath turns it into the place to read from, and errors show
// it as the file's name.
bool LoadLayout(std::string_view relative, LayoutDocument& out, std::vector<LayoutError>& errors) {
    std::string file(relative);
    auto text = files::ReadFile(files::AssetPath(relative));
    if (!text) {
        errors.push_back({file, "", "cannot be read"});
        return false;
    }
    return ParseLayout(*text, file, out, errors);
}

// ---------------------------------------------------------------------------------------------------------
// Component parameters, actions, components

namespace {
// Field takes a plain function pointer, so each JSON type test is wrapped in a function of its
// own.
bool JsonIsNumber(const json& v) { return v.is_number(); }
bool JsonIsInt(const json& v) { return v.is_number_integer(); }
bool JsonIsBool(const json& v) { return v.is_boolean(); }
bool JsonIsString(const json& v) { return v.is_string(); }
}  // namespace

// As in the layout reader, asking for presence does not count as using the key; Problems still
// reports it unless a getter reads it.
bool ComponentParams::Has(std::string_view key) const { return params_.contains(key); }

// Gives null both for a missing key and for a wrong type, and the getters then return their
// fallback. Only the wrong type is recorded as a problem. The key is marked as used in either
// case, so one mistake is not reported twice.
const json* ComponentParams::Field(std::string_view key, bool (*ok)(const json&), const char* kind) {
    used_.emplace(key);
    auto it = params_.find(key);
    if (it == params_.end()) return nullptr;
    if (!ok(*it)) {
        problems_.push_back(Quote(key) + " must be " + kind);
        return nullptr;
    }
    return &*it;
}

float ComponentParams::Number(std::string_view key, float fallback) {
    const json* v = Field(key, JsonIsNumber, "a number");
    return v ? v->get<float>() : fallback;
}
int ComponentParams::Int(std::string_view key, int fallback) {
    const json* v = Field(key, JsonIsInt, "a whole number");
    return v ? v->get<int>() : fallback;
}
bool ComponentParams::Flag(std::string_view key, bool fallback) {
    const json* v = Field(key, JsonIsBool, "true or false");
    return v ? v->get<bool>() : fallback;
}
std::string ComponentParams::String(std::string_view key, std::string fallback) {
    const json* v = Field(key, JsonIsString, "a string");
    return v ? v->get<std::string>() : fallback;
}
Color ComponentParams::ColorValue(std::string_view key, Color fallback) {
    const json* v = Field(key, JsonIsString, "a colour (\"#RRGGBBAA\")");
    if (!v) return fallback;
    Color c;
    if (ParseHexColor(v->get<std::string>(), c)) return c;
    // The value is a string but not a colour, which Field cannot detect; the fallback is returned
    // and the problem noted here.
    problems_.push_back("bad colour " + Quote(v->get<std::string>()) + " (\"#RRGGBBAA\" expected)");
    return fallback;
}

// Meaningful only after the component's builder has run, since each key it has not read counts as
// unknown. A builder should therefore read every key it accepts, including those that do not
// matter in the case at hand. Calling this changes nothing, so it can be repeated.
std::vector<std::string> ComponentParams::Problems() const {
    std::vector<std::string> out = problems_;
    for (auto& [k, v] : params_.items())
        if (!used_.count(k)) out.push_back("unknown field " + Quote(k));
    return out;
}

const ComponentBuilder* LayoutComponents::Find(std::string_view name) const {
    auto it = builders_.find(name);
    return it == builders_.end() ? nullptr : &it->second;
}

void LayoutActions::Add(std::string name, std::function<void()> fn) {
    // Wrapped to take an index and ignore it, so plain and indexed actions share one table and one
    // way of being called. Adding a name again replaces the earlier function.
    actions_[std::move(name)] = [fn = std::move(fn)](int) { fn(); };
}
void LayoutActions::AddIndexed(std::string name, std::function<void(int)> fn) { actions_[std::move(name)] = std::move(fn); }

const std::function<void(int)>* LayoutActions::Find(std::string_view name) const {
    auto it = actions_.find(name);
    return it == actions_.end() ? nullptr : &it->second;
}

namespace {
// The event numbers are 0 for click, 1 for down and anything else for up. LayoutBuilder::Make
// passes the same numbers, and pending bindings store them, so the mapping must change in both
// places together.
UiEvent<>& EventOf(Button& b, int event) { return event == 0 ? b.onClick : event == 1 ? b.onDown : b.onUp; }
}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Checking against the game's names

namespace {

// Runs each component's builder on its parameters without a scene, so that names and parameters
// can be checked without creating objects. It keeps references to its arguments and lives only for
// one CheckLayout call.
class LayoutChecker {
public:
    LayoutChecker(const LayoutDocument& doc, const LayoutHooks& hooks, std::vector<LayoutError>& errors)
        : doc_(doc), hooks_(hooks), errors_(errors) {}

    void Run() {
        // A template is named by its first path, the same choice ReadNode makes for its errors.
        for (const auto& t : doc_.templates) Node(t, t.paths.empty() ? t.name : t.paths.front());
        for (const auto& r : doc_.objects) Node(r, r.name);
    }

private:
    void Node(const LayoutNode& n, const std::string& node) {
        // A repeated node is checked as its first copy: the builders see the same parameters for each.
        const int index = n.count ? n.countFrom : -1;
        for (const auto& c : n.components) {
            // Without a component table each component counts as unknown. This differs from
            // actions, which are not checked at all when their table is missing.
            const ComponentBuilder* b = hooks_.components ? hooks_.components->Find(c.type) : nullptr;
            if (!b) {
                errors_.push_back({doc_.file, node, "unknown component " + Quote(c.type)});
                continue;
            }
            // The builder is run for the sake of its reads: they mark keys as used and record
            // wrong types. The adder it returns is dropped, so nothing is attached to an object.
            ComponentParams params(c.params, index);
            (*b)(params);
            for (const auto& p : params.Problems()) errors_.push_back({doc_.file, node, "component " + Quote(c.type) + ": " + p});
        }
        // Without a table the names are left alone, since a built layout can still receive its
        // actions later through Bind.
        if (hooks_.actions)
            for (const std::string* a : {&n.onClick, &n.onDown, &n.onUp})
                if (!a->empty() && !hooks_.actions->Find(*a))
                    errors_.push_back({doc_.file, node, "unknown action " + Quote(*a)});
        // Children are named with the marker unexpanded, as in "Bar/Slot{i}", matching the names
        // the builder uses in its errors.
        for (const auto& c : n.children) Node(c, node + "/" + c.name);
    }

    const LayoutDocument& doc_;
    const LayoutHooks& hooks_;
    std::vector<LayoutError>& errors_;
};

}  // namespace

// Like ParseLayout, judges by the errors this call added and not by what the list already held.
bool CheckLayout(const LayoutDocument& doc, const LayoutHooks& hooks, std::vector<LayoutError>& errors) {
    const size_t before = errors.size();
    LayoutChecker(doc, hooks, errors).Run();
    return errors.size() == before;
}

// ---------------------------------------------------------------------------------------------------------
// The built result

GameObject* BuiltLayout::Find(std::string_view path) const {
    // Paths use the expanded names of the scene, such as "Bar/Slot2". The result can be null for a
    // known path too, if its handle no longer gives an object.
    auto it = byPath_.find(path);
    return it == byPath_.end() ? nullptr : it->second.get();
}

GameObject* BuiltLayout::Template(std::string_view resourcePath) const {
    auto it = templates_.find(resourcePath);
    return it == templates_.end() ? nullptr : it->second.get();
}

// Handles that no longer give an object are left out, so the list can be shorter than the number
// of roots built.
std::vector<GameObject*> BuiltLayout::roots() const {
    std::vector<GameObject*> out;
    for (const auto& r : roots_)
        if (GameObject* o = r.get()) out.push_back(o);
    return out;
}

// Adds to the listeners already present and does not replace them. False means that the path is
// unknown or that the object there has no button.
bool BuiltLayout::OnClick(std::string_view path, std::function<void()> fn) const {
    GameObject* o = Find(path);
    Button* b = o ? o->GetComponent<Button>() : nullptr;
    if (!b) return false;
    b->onClick.AddListener(std::move(fn));
    return true;
}

// Connects the bindings that were queued because the build had no action table. An unknown name is
// recorded and the others are still connected. A binding whose button no longer exists is passed
// over without an error.
bool BuiltLayout::Bind(const LayoutActions& actions) {
    bool ok = true;
    for (const Pending& p : pending_) {
        const std::function<void(int)>* fn = actions.Find(p.action);
        if (!fn) {
            errors_.push_back({file_, p.node, "unknown action " + Quote(p.action)});
            ok = false;
            continue;
        }
        // The listener holds its own copy of the function and index, so the action table need not
        // outlive this call.
        if (Button* b = p.button.get()) EventOf(*b, p.event).AddListener([fn = *fn, index = p.index] { fn(index); });
    }
    // Emptied even after unknown names: a second call cannot connect a button twice, nor does it
    // retry the ones that failed.
    pending_.clear();
    return ok;
}

std::string BuiltLayout::ErrorText() const {
    std::string out;
    for (const auto& e : errors_) out += e.text() + "\n";
    return out;
}

// ---------------------------------------------------------------------------------------------------------
// Building

class LayoutBuilder {
public:
    // Holds references to the scene, document, hooks and result, so a builder is meant for one Run
    // while all of them are alive.
    LayoutBuilder(Scene& scene, const LayoutDocument& doc, const LayoutHooks& hooks, BuiltLayout& out)
        : scene_(scene), doc_(doc), hooks_(hooks), out_(out), ui_(scene.GetSystem<UiSystem>()) {}

    static void Fail(BuiltLayout& out, std::vector<LayoutError> errors) { out.errors_ = std::move(errors); }

    void Run() {
        out_.file_ = doc_.file;
        for (const auto& t : doc_.templates)
            for (const auto& path : t.paths) {
                // Each path gets its own object. The path serves as the lookup key, as the name in
                // errors and as the template path, so Find reaches a template, and its children
                // below it, as well as Template does.
                GameObject* o = Make(t, nullptr, t.name, -1, path, path, path);
                if (o) out_.templates_[path] = o;
            }
        for (const auto& r : doc_.objects) BuildRoot(r);
    }

private:
    void Error(const std::string& node, std::string message) {
        LayoutError e{doc_.file, node, std::move(message)};
        // A repeated node reports a problem once, not once per copy.
        if (reported_.insert(e.text()).second) out_.errors_.push_back(std::move(e));
    }

    // An existing object by scene path, inactive ones included (windows are built hidden).
    GameObject* FindExisting(std::string_view path) const {
        size_t slash = path.find('/');
        std::string_view head = path.substr(0, slash);
        // Considers live root objects by the first name and lets FindChild resolve the rest. If
        // several roots share that name, one without the wanted child does not end the search.
        for (GameObject* o : scene_.objects()) {
            if (o->parent() || o->destroyed() || o->name() != head) continue;
            if (slash == std::string_view::npos) return o;
            if (GameObject* f = o->FindChild(path.substr(slash + 1))) return f;
        }
        return nullptr;
    }

    void BuildRoot(const LayoutNode& r) {
        GameObject* parent = nullptr;
        if (!r.parent.empty()) {
            parent = FindExisting(r.parent);
            // Without its parent the whole subtree is skipped, and the remaining roots are still
            // built.
            if (!parent) {
                Error(r.name, "parent " + Quote(r.parent) + " is not in the scene");
                return;
            }
        }
        // Repeated and single nodes go through the same loop below; an index of -1 marks an object
        // that is not a numbered copy.
        std::vector<std::pair<std::string, int>> copies;
        if (r.count)
            for (int i = r.countFrom; i < r.countFrom + r.count; ++i) copies.emplace_back(Expand(r.name, i), i);
        else
            copies.emplace_back(r.name, -1);
        for (auto& [name, index] : copies) {
            // Paths are looked up by name: a second object of the same name would hide one of them.
            bool taken = parent ? parent->FindChild(name) != nullptr : FindExisting(name) != nullptr;
            if (taken) {
                Error(r.name, (parent ? Quote(r.parent) + " already has a child " : std::string("the scene already has a root ")) +
                                  Quote(name));
                // Only the clashing copy is left out; the others are still made.
                continue;
            }
            std::string scenePath = r.parent.empty() ? name : r.parent + "/" + name;
            // Errors carry the name as written, "Slot{i}", while the lookup path has the expanded
            // one. That lets Error recognise the same problem in several copies. The empty last
            // argument says this is not a template.
            if (GameObject* o = Make(r, parent, name, index, scenePath, r.name, {})) out_.roots_.emplace_back(o);
        }
    }

    // Gives an empty sprite when the scene has no UiSystem or no picture was asked for.
    Sprite SpriteOf(const PictureDesc& p, const std::string& node) {
        if (!ui_) return {};
        switch (p.kind) {
            case PictureDesc::Kind::None: return {};
            case PictureDesc::Kind::Rounded: return ui_->RoundedSprite();
            case PictureDesc::Kind::Circle: return ui_->CircleSprite();
            case PictureDesc::Kind::Icon: return ui_->Icon(p.icon);
            case PictureDesc::Kind::Flag: {
                Sprite s = ui_->Flag(p.flag);
                // The object is still made, with an image that has no sprite, so a missing flag
                // does not cost the rest of the layout.
                if (!s) Error(node, "no flag for language " + Quote(p.flag));
                return s;
            }
        }
        return {};
    }

    // Carries out the one mode that ReadNode chose. Values that were not written fall back to what
    // the rectangle already has, except the position in Place mode, which falls back to zero.
    static void ApplyRect(RectTransform& rt, const RectDesc& r) {
        switch (r.mode) {
            case RectDesc::Mode::Place:
                rt.Place(r.anchor, r.pos.value_or(Vec2{0, 0}), r.size.value_or(rt.sizeDelta()));
                break;
            case RectDesc::Mode::Stretch:
                rt.Stretch(r.insets.x, r.insets.y, r.insets.z, r.insets.w);
                break;
            case RectDesc::Mode::Free:
                // SetAnchors takes both corners at once, so if just one was written the other is
                // filled in with its present value.
                if (r.anchorMin || r.anchorMax) rt.SetAnchors(r.anchorMin.value_or(rt.anchorMin()), r.anchorMax.value_or(rt.anchorMax()));
                if (r.pivot) rt.SetPivot(*r.pivot);
                if (r.size) rt.SetSizeDelta(*r.size);
                if (r.pos) rt.SetAnchoredPosition(*r.pos);
                break;
        }
    }

    // An empty action means no binding. Without an action table the binding is queued for
    // BuiltLayout::Bind; with one it is connected now, or reported if the name is unknown.
    void Bind(Button& button, int event, const std::string& action, int index, const std::string& node) {
        if (action.empty()) return;
        if (!hooks_.actions) {
            out_.pending_.push_back({&button, event, action, node, index});
            return;
        }
        const std::function<void(int)>* fn = hooks_.actions->Find(action);
        if (!fn) {
            Error(node, "unknown action " + Quote(action));
            return;
        }
        EventOf(button, event).AddListener([fn = *fn, index] { fn(index); });
    }

    // Makes one object and its subtree. `scenePath` is where Find looks it up, `node` how errors name it.
    GameObject* Make(const LayoutNode& n, GameObject* parent, const std::string& name, int index,
                     const std::string& scenePath, const std::string& node, const std::string& templatePath) {
        // Works from the outside in and back: create the object and its graphic, record its path,
        // apply its own settings, make the children, and then add the parts that refer to them.
        // Components, bindings and the inactive state come last. A problem in one part is reported
        // and the rest of the node is still built.
        GameObject* o = nullptr;
        Graphic* graphic = nullptr;
        const bool root = parent == nullptr;
        // Resolved before the object exists because CreateImage takes the sprite as an argument.
        Sprite sprite = n.image ? SpriteOf(n.image->picture, node) : Sprite{};
        // A root gets its graphic added as a component after creation, whereas below a parent the
        // create functions return object and graphic together.
        if (root) {
            if (!templatePath.empty())
                o = scene_.CreateTemplate(templatePath, name);
            else if (n.canvas)
                o = ui::CreateCanvas(scene_, name, n.canvas->sortOrder);
            else
                o = ui::CreateObject(scene_, name, nullptr);
            ui::Rect(*o);
            if (n.image) {
                auto* img = o->AddComponent<Image>();
                img->color = n.image->color;
                img->sprite = sprite;
                // A default for sprites with borders; a type written in the file replaces it
                // further down.
                if (sprite && sprite.border != Vec4{0, 0, 0, 0}) img->type = Image::Type::Sliced;
                graphic = img;
            } else if (n.text) {
                auto* t = o->AddComponent<Text>();
                t->text = n.text->text;
                t->fontSize = n.text->fontSize;
                t->color = n.text->color;
                t->alignment = n.text->alignment;
                graphic = t;
            }
        } else if (n.image) {
            graphic = ui::CreateImage(parent, name, n.image->color, sprite);
            o = &graphic->gameObject();
        } else if (n.text) {
            graphic = ui::CreateText(parent, name, n.text->text, n.text->fontSize, n.text->color, n.text->alignment);
            o = &graphic->gameObject();
        } else {
            o = ui::CreateObject(scene_, name, parent);
        }
        out_.byPath_[scenePath] = o;

        if (n.canvas) {
            // Used without a null test: parsing reads a canvas only for scene objects and refuses
            // one with a parent, so this node was made by CreateCanvas above.
            auto* c = o->GetComponent<Canvas>();
            c->referenceResolution = n.canvas->referenceResolution;
            c->matchWidthOrHeight = n.canvas->matchWidthOrHeight;
            c->blocksPointer = n.canvas->blocksPointer;
        }
        if (!n.tag.empty()) o->SetTag(n.tag);
        if (n.siblingIndex) o->SetSiblingIndex(*n.siblingIndex);
        ApplyRect(ui::Rect(*o), n.rect);

        // The cast gives null for a node without a graphic, so such a node passes through both
        // branches untouched.
        if (auto* img = dynamic_cast<Image*>(graphic)) {
            const ImageDesc& d = *n.image;
            if (d.type) img->type = *d.type;
            img->fillMethod = d.fillMethod;
            img->fillAmount = d.fillAmount;
            img->fillOrigin = d.fillOrigin;
            img->fillClockwise = d.fillClockwise;
            img->preserveAspect = d.preserveAspect;
            img->raycastTarget = d.raycastTarget;
        } else if (auto* t = dynamic_cast<Text*>(graphic)) {
            const TextDesc& d = *n.text;
            t->wrap = d.wrap;
            t->bold = d.bold;
            t->lineSpacing = d.lineSpacing;
            t->shadow = d.shadow;
            t->shadowColor = d.shadowColor;
            t->shadowOffset = d.shadowOffset;
            t->raycastTarget = d.raycastTarget;
        }

        if (n.layout) {
            const LayoutGroupDesc& d = *n.layout;
            LayoutGroup* g = nullptr;
            if (d.grid) {
                auto* grid = o->AddComponent<GridLayout>();
                grid->cellSize = d.cellSize;
                grid->columns = d.columns;
                g = grid;
            } else {
                auto* row = o->AddComponent<RowLayout>();
                row->vertical = d.vertical;
                g = row;
            }
            g->spacing = d.spacing;
            // Follows the order in which Fields::Sides fills the vector: left, bottom, right, top.
            g->paddingLeft = d.padding.x;
            g->paddingBottom = d.padding.y;
            g->paddingRight = d.padding.z;
            g->paddingTop = d.padding.w;
            g->childAlignment = d.childAlignment;
            g->fitToContent = d.fitToContent;
        }
        if (n.mask) o->AddComponent<Mask>();
        Button* button = nullptr;
        if (n.button) {
            button = o->AddComponent<Button>();
            const ButtonDesc& d = *n.button;
            button->interactable = d.interactable;
            // Colours that were not written keep the component's own defaults.
            if (d.normalColor) button->normalColor = *d.normalColor;
            if (d.highlightedColor) button->highlightedColor = *d.highlightedColor;
            if (d.pressedColor) button->pressedColor = *d.pressedColor;
            if (d.disabledColor) button->disabledColor = *d.disabledColor;
        }

        for (const auto& c : n.children) {
            // Two names run side by side: for copy 2 the error name stays "Bar/Slot{i}" while the
            // scene path becomes "Bar/Slot2".
            std::string childNode = node + "/" + c.name;
            if (c.count) {
                for (int i = c.countFrom; i < c.countFrom + c.count; ++i) {
                    std::string nm = Expand(c.name, i);
                    Make(c, o, nm, i, scenePath + "/" + nm, childNode, {});
                }
            } else {
                // A child that is not repeated inherits the index. A button inside "Slot2"
                // therefore calls its action with 2, while a repeated child passes on its own
                // number.
                Make(c, o, c.name, index, scenePath + "/" + c.name, childNode, {});
            }
        }

        // Parts that refer to the children.
        auto rectBelow = [&](const std::string& p) -> RectTransform* {
            // Gives null for an empty path, a missing child or a child without a RectTransform.
            GameObject* c = p.empty() ? nullptr : o->FindChild(p);
            return c ? c->GetComponent<RectTransform>() : nullptr;
        };
        // The button was added before the children, but its target can only be found now that they
        // exist. If none was written, the button keeps its own setting.
        if (button && !n.button->targetGraphic.empty()) {
            GameObject* c = o->FindChild(n.button->targetGraphic);
            button->targetGraphic = c ? c->GetComponent<Graphic>() : nullptr;
            if (!button->targetGraphic) Error(node, "targetGraphic " + Quote(n.button->targetGraphic) + " has no image or text");
        }
        if (n.slider) {
            const SliderDesc& d = *n.slider;
            // Both parts are looked up first and handed over inside the callback together with the
            // range.
            RectTransform* fill = rectBelow(d.fill);
            RectTransform* handle = rectBelow(d.handle);
            o->AddConfigured<Slider>([&](Slider& s) {
                s.minValue = d.minValue;
                s.maxValue = d.maxValue;
                s.wholeNumbers = d.wholeNumbers;
                s.interactable = d.interactable;
                s.fillRect = fill;
                s.handleRect = handle;
            });
            // Set once the range is in place.
            if (d.value) o->GetComponent<Slider>()->SetValueWithoutNotify(*d.value);
        }
        if (n.scrollContent) {
            RectTransform* content = rectBelow(*n.scrollContent);
            o->AddConfigured<ScrollRect>([&](ScrollRect& s) { s.content = content; });
        }
        if (!n.textKey.empty()) {
            auto* t = o->GetComponent<Text>();
            // Without a hook for keys the key itself becomes the visible text.
            if (hooks_.textKey)
                hooks_.textKey(*t, n.textKey);
            else
                t->text = n.textKey;
        }
        for (const auto& c : n.components) {
            const ComponentBuilder* b = hooks_.components ? hooks_.components->Find(c.type) : nullptr;
            if (!b) {
                Error(node, "unknown component " + Quote(c.type));
                continue;
            }
            // Fresh parameters for each copy: the used keys are tracked anew and the builder can
            // see this copy's index.
            ComponentParams params(c.params, index);
            ComponentAdder add = (*b)(params);
            std::vector<std::string> problems = params.Problems();
            for (const auto& p : problems) Error(node, "component " + Quote(c.type) + ": " + p);
            // The builder above only reads parameters and returns the function that attaches the
            // component. With any problem that function is not called, so an object does not
            // receive a component with doubtful settings.
            if (add && problems.empty()) add(*o);
        }
        if (button) {
            // The numbers must match those in EventOf.
            Bind(*button, 0, n.onClick, index, node);
            Bind(*button, 1, n.onDown, index, node);
            Bind(*button, 2, n.onUp, index, node);
        }
        // Done last, after children, components and bindings are attached.
        if (!n.active) o->SetActive(false);
        return o;
    }

    Scene& scene_;
    const LayoutDocument& doc_;
    const LayoutHooks& hooks_;
    BuiltLayout& out_;
    // Null when the scene has no such system; SpriteOf tests for this.
    UiSystem* ui_;
    std::set<std::string> reported_;
};

// Errors do not stop the build, so the result may be partial and its errors should be looked at.
// Listeners hold copies of the action functions, and the result keeps no reference to doc or
// hooks.
BuiltLayout BuildLayout(Scene& scene, const LayoutDocument& doc, const LayoutHooks& hooks) {
    BuiltLayout out;
    LayoutBuilder(scene, doc, hooks, out).Run();
    return out;
}

BuiltLayout LoadAndBuildLayout(Scene& scene, std::string_view relative, const LayoutHooks& hooks) {
    LayoutDocument doc;
    std::vector<LayoutError> errors;
    // If the file cannot be read or parsed, nothing is created and the result carries just the
    // errors. Problems found later, while building, leave the objects made so far in the scene.
    if (!LoadLayout(relative, doc, errors)) {
        BuiltLayout out;
        LayoutBuilder::Fail(out, std::move(errors));
        return out;
    }
    return BuildLayout(scene, doc, hooks);
}

}  // namespace tb::ui
