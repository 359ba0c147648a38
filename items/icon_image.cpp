/*
 * Turns JSON drawings made of simple shapes into pictures, and pictures into icon descriptions and
 * sprites. FromJson gathers the named colours first and then gives each drawing to a
 * PictureReader; a faulty drawing is left out and its faults go to the caller's list. Shared holds
 * the one set that the item and interface icons look their pictures up in, while CheckItemIcons
 * loads a file afresh to compare its names with the items. IconImage puts the finished sprite on
 * its object's Image when it awakes.
 */
#include "items/icon_image.h"

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>

#include "items/model_icon.h"
#include "platform/files.h"

namespace tb {
namespace {

using json = nlohmann::json;
using Palette = std::map<std::string, Color, std::less<>>;

std::string Quote(const json& v) { return v.is_string() ? "\"" + v.get<std::string>() + "\"" : v.dump(); }

// assets/palette.json, when it exists: every string member that is a colour, nested objects named by their
// path ("wood.dark") and by their last part ("dark") when that is not taken.
Palette ReadPalette(const std::string& path) {
    Palette out;
    auto text = files::ReadFile(path);
    if (!text) return out;
    json root = json::parse(*text, nullptr, false);
    if (root.is_discarded()) return out;
    Palette leaves;
    // A lambda cannot name itself, so it receives itself as its first argument to go down into
    // nested objects. Members that are neither colours nor objects end the descent at once.
    auto walk = [&](auto& self, const json& node, const std::string& prefix) -> void {
        if (!node.is_object()) return;
        for (auto it = node.begin(); it != node.end(); ++it) {
            std::string name = prefix.empty() ? it.key() : prefix + "." + it.key();
            Color c;
            if (it->is_string() && ParseHexColor(it->get<std::string>(), c)) {
                out[name] = c;
                leaves.emplace(it.key(), c);
            } else {
                self(self, *it, name);
            }
        }
    };
    walk(walk, root, "");
    // Short names wait until the walk is over, so a full name wins wherever it stands in the file.
    // With "stone.dark" and "wood.dark" and no "dark" at the top, "dark" means stone's colour:
    // members come in key order and emplace keeps the first.
    for (auto& [k, c] : leaves) out.emplace(k, c);
    return out;
}

// Reads one picture; the first fault of each shape is reported and the picture dropped.
class PictureReader {
public:
    PictureReader(const std::string& where, const Palette& colours, std::vector<std::string>& errors)
        : where_(where), colours_(colours), errors_(errors) {}

    // Goes on after a faulty shape so that one run reports a fault for each of them, counted from
    // 0; a single fault is enough to drop the whole picture.
    std::shared_ptr<const IconPicture> Read(const json& shapes) {
        if (!shapes.is_array() || shapes.empty()) {
            errors_.push_back(where_ + ": a drawing is a non-empty list of shapes");
            return nullptr;
        }
        auto pic = std::make_shared<IconPicture>();
        bool ok = true;
        for (size_t i = 0; i < shapes.size(); ++i) {
            IconShape s;
            std::string fault = Shape(shapes[i], s);
            if (!fault.empty()) {
                errors_.push_back(where_ + ": shape " + std::to_string(i) + ": " + fault);
                ok = false;
            }
            pic->shapes.push_back(std::move(s));
        }
        return ok ? pic : nullptr;
    }

private:
    static constexpr float kMax = IconPicture::kCanvas;

    // Hex notation is tried before the names, so a colour whose name itself reads as hex is never
    // looked up.
    bool Colour(const json& v, Color& out) const {
        if (!v.is_string()) return false;
        const std::string t = v.get<std::string>();
        if (ParseHexColor(t, out)) return true;
        auto it = colours_.find(t);
        if (it == colours_.end()) return false;
        out = it->second;
        return true;
    }

    static bool Numbers(const json& v, std::vector<float>& out) {
        if (!v.is_array()) return false;
        for (const json& n : v) {
            if (!n.is_number()) return false;
            out.push_back(n.get<float>());
        }
        return true;
    }

    // The edges count as inside, so a shape may touch the border of the canvas.
    static bool OnCanvas(float x, float y) { return x >= 0 && y >= 0 && x <= kMax && y <= kMax; }

    // "" when the shape is good, else what is wrong with it.
    std::string Shape(const json& e, IconShape& s) const {
        if (!e.is_object()) return "not an object";
        static const std::pair<const char*, IconShape::Kind> kinds[] = {
            {"polygon", IconShape::Kind::Polygon}, {"circle", IconShape::Kind::Circle},
            {"ellipse", IconShape::Kind::Ellipse}, {"rect", IconShape::Kind::Rect}, {"line", IconShape::Kind::Line}};
        static const std::set<std::string, std::less<>> fields = {"colour", "outline", "outline_width", "width",
                                                                  "radius", "angle"};
        const char* kindName = nullptr;
        // Held back until the loop ends, because its wording depends on whether a kind was found:
        // "hexagon" beside "colour" is an unknown shape, but "glow" beside "circle" is an unknown
        // field. Only the first unknown key is kept.
        std::string unknown;
        for (auto it = e.begin(); it != e.end(); ++it) {
            bool isKind = false;
            for (auto& [n, k] : kinds)
                if (it.key() == n) {
                    if (kindName) return std::string("two shapes in one: \"") + kindName + "\" and \"" + n + "\"";
                    kindName = n, s.kind = k, isKind = true;
                }
            if (!isKind && !fields.count(it.key()) && unknown.empty()) unknown = it.key();
        }
        if (!kindName) return unknown.empty() ? "no shape (polygon, circle, ellipse, rect or line)"
                                              : "unknown shape \"" + unknown + "\"";
        if (!unknown.empty()) return "unknown field \"" + unknown + "\"";

        std::vector<float> v;
        if (!Numbers(e[kindName], v)) return std::string("\"") + kindName + "\" must be a list of numbers";
        using K = IconShape::Kind;
        auto need = [&](size_t n) { return v.size() == n; };
        switch (s.kind) {
            case K::Polygon:
            case K::Line: {
                size_t least = s.kind == K::Polygon ? 3 : 2;
                // Checked before the points are counted, so that halving is exact and the loop
                // below can read v[i + 1]. Four numbers for a polygon pass here and then fail as 2
                // points of at least 3.
                if (v.size() % 2) return std::string("\"") + kindName + "\" needs x, y pairs";
                if (v.size() / 2 < least)
                    return std::string("too few points for a ") + kindName + ": " + std::to_string(v.size() / 2) +
                           " (at least " + std::to_string(least) + ")";
                for (size_t i = 0; i < v.size(); i += 2) s.points.push_back({v[i], v[i + 1]});
                break;
            }
            case K::Circle:
                if (!need(3)) return "\"circle\" is [cx, cy, r]";
                s.points = {{v[0], v[1]}};
                s.radii = {v[2], v[2]};
                break;
            case K::Ellipse:
                if (!need(4)) return "\"ellipse\" is [cx, cy, rx, ry]";
                s.points = {{v[0], v[1]}};
                s.radii = {v[2], v[3]};
                break;
            case K::Rect:
                if (!need(4)) return "\"rect\" is [x, y, w, h]";
                // Stored like a circle or ellipse, as a centre and half sizes: [10, 20, 30, 8]
                // becomes centre (25, 24) and radii (15, 4). The corners are tested as written,
                // before any "angle" is read.
                s.points = {{v[0] + v[2] * 0.5f, v[1] + v[3] * 0.5f}};
                s.radii = {v[2] * 0.5f, v[3] * 0.5f};
                if (!OnCanvas(v[0], v[1]) || !OnCanvas(v[0] + v[2], v[1] + v[3]))
                    return "a corner lies outside the 64 x 64 canvas";
                break;
        }
        // For circles and ellipses this holds only the centre to the canvas; the rim may pass the
        // edge, as with [60, 32, 10], which reaches x = 70.
        for (Vec2 p : s.points)
            if (!OnCanvas(p.x, p.y)) {
                char b[96];
                std::snprintf(b, sizeof b, "point (%g, %g) lies outside the 64 x 64 canvas", p.x, p.y);
                return b;
            }
        // Also catches a rect with negative sides, whose corners can both lie on the canvas: [40,
        // 40, -10, -10] gets this far with radii of -5.
        if ((s.kind == K::Circle || s.kind == K::Ellipse || s.kind == K::Rect) && !(s.radii.x > 0 && s.radii.y > 0))
            return "a size must be above 0";

        // An absent key is no fault and leaves the value already in `out`, so the defaults have to
        // be set before the call.
        auto number = [&](const char* key, float& out) -> std::string {
            if (!e.contains(key)) return {};
            if (!e[key].is_number()) return std::string("\"") + key + "\" must be a number";
            out = e[key].get<float>();
            return {};
        };
        std::string f;
        if (!(f = number("width", s.width)).empty()) return f;
        if (!(f = number("radius", s.corner)).empty()) return f;
        if (!(f = number("angle", s.angle)).empty()) return f;
        if (s.kind == K::Line && !(s.width > 0)) return "a line needs a \"width\" above 0";
        // These tests ask whether the key is present, not what it holds, so a circle with a
        // "width" of 0 is refused too.
        if (s.kind != K::Line && e.contains("width")) return "\"width\" belongs to lines";
        if (s.kind != K::Rect && e.contains("radius")) return "\"radius\" belongs to rects";
        if (s.kind != K::Rect && s.kind != K::Ellipse && e.contains("angle")) return "\"angle\" belongs to rects and ellipses";
        if (s.corner < 0) return "\"radius\" must not be negative";

        if (!e.contains("colour")) return "missing \"colour\"";
        if (!Colour(e["colour"], s.colour)) return "bad colour " + Quote(e["colour"]);
        if (e.contains("outline")) {
            if (!Colour(e["outline"], s.outline)) return "bad outline colour " + Quote(e["outline"]);
            // The width for an outline that names none; it is set first because number()
            // overwrites it only when "outline_width" is given.
            s.outlineWidth = 1.5f;
            if (!(f = number("outline_width", s.outlineWidth)).empty()) return f;
            if (!(s.outlineWidth > 0)) return "\"outline_width\" must be above 0";
        } else if (e.contains("outline_width")) {
            return "\"outline_width\" without an \"outline\"";
        }
        return {};
    }

    // References, not copies: the strings, colours and error list must outlive the reader.
    // FromJson keeps to this by using each reader within a single expression.
    const std::string& where_;
    const Palette& colours_;
    std::vector<std::string>& errors_;
};

}  // namespace

ItemPictures ItemPictures::FromJson(std::string_view text, const std::string& file, std::vector<std::string>& errors,
                                    const Palette& palette) {
    ItemPictures out;
    json root = json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        errors.push_back(file + ": does not parse as a JSON object");
        return out;
    }
    for (auto it = root.begin(); it != root.end(); ++it)
        if (it.key() != "colours" && it.key() != "icons" && it.key() != "interface")
            errors.push_back(file + ": unknown member \"" + it.key() + "\"");
    // A copy, so that the file's own colours can replace palette entries without changing the
    // caller's. It has to be complete before the first drawing is read, since names are resolved
    // during reading.
    Palette colours = palette;
    if (root.contains("colours")) {
        const json& c = root["colours"];
        if (!c.is_object()) errors.push_back(file + ": \"colours\" must be an object");
        else
            for (auto it = c.begin(); it != c.end(); ++it) {
                Color col;
                if (it->is_string() && ParseHexColor(it->get<std::string>(), col))
                    colours[it.key()] = col;  // the file's own names come before the palette's
                else
                    errors.push_back(file + ": colour \"" + it.key() + "\": bad colour " + Quote(*it));
            }
    }
    // Without "icons" the result is empty, and "interface" is not read either.
    if (!root.contains("icons") || !root["icons"].is_object()) {
        errors.push_back(file + ": missing \"icons\" object");
        return out;
    }
    for (auto it = root["icons"].begin(); it != root["icons"].end(); ++it) {
        // Opens each message about this drawing: a third shape without a colour in "Plank" of
        // icons.json reads "icons.json: Plank: shape 2: missing "colour"".
        std::string where = file + ": " + it.key();
        if (auto pic = PictureReader(where, colours, errors).Read(*it)) out.pictures_[it.key()] = std::move(pic);
    }
    // The interface's own buttons (the bag, the bin, the close cross), drawn like the items.
    if (root.contains("interface")) {
        const json& ui = root["interface"];
        if (!ui.is_object()) errors.push_back(file + ": \"interface\" must be an object");
        else
            for (auto it = ui.begin(); it != ui.end(); ++it) {
                std::string where = file + ": interface " + it.key();
                if (auto pic = PictureReader(where, colours, errors).Read(*it)) out.interface_[it.key()] = std::move(pic);
            }
    }
    return out;
}

// Null both for a name that was not drawn and for one whose drawing was dropped for a fault.
std::shared_ptr<const IconPicture> ItemPictures::FindInterface(std::string_view name) const {
    auto it = interface_.find(name);
    return it == interface_.end() ? nullptr : it->second;
}

// Gives a default Sprite when the shared set has no such picture, so the caller has to allow for
// an empty result.
Sprite InterfacePicture(UiSystem& ui, std::string_view name, IconDesc::Shape shape, Color bg, int pixels) {
    auto pic = ItemPictures::Shared().FindInterface(name);
    if (!pic) return {};
    IconDesc d;
    d.shape = shape;
    d.bg = bg;
    d.picture = std::move(pic);
    d.pixels = pixels;
    return ui.Icon(d);
}

ItemPictures ItemPictures::Load(const std::string& path, std::vector<std::string>& errors) {
    const std::string file = std::filesystem::path(path).filename().string();
    auto text = files::ReadFile(path);
    if (!text) {
        errors.push_back(file + ": cannot be read (" + path + ")");
        return {};
    }
    // The palette comes from the assets folder whatever `path` is, so a file checked from
    // elsewhere resolves its colour names as the game does.
    return FromJson(*text, file, errors, ReadPalette(files::AssetPath("palette.json")));
}

const ItemPictures& ItemPictures::Shared() {
    // Filled on the first call and kept until the program ends, so faults are printed once and
    // later edits to the file are not seen.
    static const ItemPictures shared = [] {
        std::vector<std::string> errors;
        ItemPictures p = Load(files::AssetPath("items/icons.json"), errors);
        for (const std::string& e : errors) std::fprintf(stderr, "items: %s\n", e.c_str());
        return p;
    }();
    return shared;
}

std::shared_ptr<const IconPicture> ItemPictures::Find(std::string_view name) const {
    auto it = pictures_.find(name);
    return it == pictures_.end() ? nullptr : it->second;
}

std::vector<std::string> CheckItemIcons(const std::string& path, const std::vector<std::string>& itemNames) {
    std::vector<std::string> errors;
    // Drawings with faults are left out of the set, so look for the names in the file itself as well: an item
    // whose drawing is broken has one fault, not two.
    ItemPictures pics = ItemPictures::Load(path, errors);
    const std::string file = std::filesystem::path(path).filename().string();
    std::set<std::string, std::less<>> drawn;
    if (auto text = files::ReadFile(path)) {
        json root = json::parse(*text, nullptr, false);
        if (!root.is_discarded() && root.is_object() && root.contains("icons") && root["icons"].is_object())
            for (auto it = root["icons"].begin(); it != root["icons"].end(); ++it) drawn.insert(it.key());
        else
            return errors;
    } else {
        // Load has already reported the unreadable file; going on would add a missing drawing for
        // every item.
        return errors;
    }
    std::set<std::string, std::less<>> items(itemNames.begin(), itemNames.end());
    // The names are compared both ways: with items Axe and Rope and drawings Rope and Lamp, Axe
    // lacks a drawing and Lamp belongs to no item.
    for (const std::string& n : itemNames)
        if (!drawn.count(n)) errors.push_back(file + ": " + n + ": no drawing for this item");
    for (const std::string& n : drawn)
        if (!items.count(n)) errors.push_back(file + ": " + n + ": a drawing for no item in the catalogue");
    return errors;
}

// Only describes the icon; the sprite is made when the description reaches UiSystem::Icon. An
// `element` of 0 already counts as a structure piece, and only negative values mean none.
IconDesc ItemIconDesc(const ItemInfo& info, int pixels) {
    IconDesc d;
    ParseIconShape(info.icon.shape, d.shape);
    ParseHexColor(info.icon.fg, d.fg);
    ParseHexColor(info.icon.bg, d.bg);
    d.symbol = info.icon.symbol;  // drawn only if the picture is missing (its fault was reported at load)
    d.picture = ItemPictures::Shared().Find(info.name);
    // A structure piece shows its model, so that the icon follows the art; the drawing stays as the fallback.
    if (info.element >= 0) d.image = StructureIconSource(info.element);
    d.pixels = pixels;
    return d;
}

void IconImage::Awake() {
    auto* img = GetComponent<Image>();
    auto* ui = scene().GetSystem<UiSystem>();
    // An Image that already has a sprite keeps it. `desc` must be filled in before this runs, as
    // Awake reads it only here.
    if (!img || !ui || img->sprite) return;
    img->sprite = ui->Icon(desc);  // cached by the interface after the first copy
}

}  // namespace tb
