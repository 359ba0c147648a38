/*
 * Reads and validates the item catalogue and answers lookups by id or by name. FromJson takes the
 * data whole or not at all: the first bad entry throws. LoadDefault reads the file and leaves a
 * copy of the first result in Kept(), which Shared() hands out, loading it if needed. Ids equal
 * positions, so ById is a plain index, while IdOf and AnnounceOf rely on the linear search in
 * ByName.
 */
#include "items/item_catalogue.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>

#include "platform/files.h"

namespace tb {
namespace {

// An absent optional field gives an empty string, but one that is present with another type throws
// even when optional.
std::string Str(const nlohmann::json& e, const char* field, bool required, const std::string& where) {
    if (!e.contains(field)) {
        if (required) throw std::runtime_error(where + ": missing \"" + field + "\"");
        return {};
    }
    if (!e[field].is_string()) throw std::runtime_error(where + ": \"" + field + "\" must be a string");
    return e[field].get<std::string>();
}

// Accepts a hash sign and six hex digits in either case: "#1a2B3c" passes, "#fff" fails on its
// length.
bool IsColour(const std::string& s) {
    if (s.size() != 7 || s[0] != '#') return false;
    // The cast matters because isxdigit is undefined for negative values, which a plain char can
    // hold.
    for (size_t i = 1; i < 7; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

}  // namespace

ItemCatalogue ItemCatalogue::FromJson(std::string_view json, const std::string& file) {
    nlohmann::json root;
    try {
        // The parser's own error does not name the file, so it is rethrown with the path in front.
        root = nlohmann::json::parse(json);
    } catch (const std::exception& e) {
        throw std::runtime_error(file + ": does not parse: " + e.what());
    }
    if (!root.contains("items") || !root["items"].is_array()) throw std::runtime_error(file + ": missing \"items\" list");
    static const std::set<std::string> shapes = {"circle", "square", "rounded", "diamond", "triangle",
                                                 "hexagon", "drop",   "star",    "bar",     "cross"};
    ItemCatalogue cat;
    std::set<std::string> names;
    for (size_t i = 0; i < root["items"].size(); ++i) {
        const auto& e = root["items"][i];
        std::string where = file + ": item " + std::to_string(i);
        if (!e.is_object()) throw std::runtime_error(where + ": not an object");
        ItemInfo it;
        // ById indexes the list by id, so the third entry must carry id 2. Inserting or removing
        // an entry in the middle means renumbering those after it.
        if (!e.contains("id") || !e["id"].is_number_integer() || e["id"].get<int>() != static_cast<int>(i))
            throw std::runtime_error(where + ": \"id\" must equal its position " + std::to_string(i));
        it.id = static_cast<int>(i);
        it.name = Str(e, "name", true, where);
        where += " (" + it.name + ")";
        if (it.name.empty() || it.name.find('(') != std::string::npos)
            throw std::runtime_error(where + ": a name must be non-empty and hold no \"(\"");
        // ByName returns the first match, so a second entry of the same name could never be found
        // by it.
        if (!names.insert(it.name).second) throw std::runtime_error(where + ": name used twice");
        it.display = Str(e, "display", true, where);
        it.announce = Str(e, "announce", false, where);
        it.kind = Str(e, "kind", true, where);
        it.resource = Str(e, "resource", false, where);
        it.stationTag = Str(e, "station_tag", false, where);
        // Left out, the element keeps its default of -1, which stands for no building element.
        if (e.contains("element")) {
            if (!e["element"].is_number_integer()) throw std::runtime_error(where + ": \"element\" must be an int");
            it.element = e["element"].get<int>();
        }
        if (!e.contains("icon") || !e["icon"].is_object()) throw std::runtime_error(where + ": missing \"icon\"");
        const auto& ic = e["icon"];
        it.icon.shape = Str(ic, "shape", true, where + " icon");
        it.icon.fg = Str(ic, "fg", true, where + " icon");
        it.icon.bg = Str(ic, "bg", true, where + " icon");
        it.icon.symbol = Str(ic, "symbol", true, where + " icon");
        if (!shapes.count(it.icon.shape)) throw std::runtime_error(where + ": unknown icon shape \"" + it.icon.shape + "\"");
        if (!IsColour(it.icon.fg) || !IsColour(it.icon.bg))
            throw std::runtime_error(where + ": icon colours must be \"#rrggbb\"");
        cat.items_.push_back(std::move(it));
    }
    return cat;
}

namespace {

// The first catalogue read in this run, kept so that the game reads its data once; never replaced, so references
// handed out stay valid.
std::unique_ptr<const ItemCatalogue>& Kept() {
    static std::unique_ptr<const ItemCatalogue> kept;
    return kept;
}

}  // namespace

// Each call reads the file again and returns a catalogue of its own; only the first is also copied
// for Shared(). Throws if the file cannot be read or fails validation.
ItemCatalogue ItemCatalogue::LoadDefault() {
    std::string path = files::AssetPath("items/items.json");
    auto text = files::ReadFile(path);
    if (!text) throw std::runtime_error(path + ": cannot be read");
    ItemCatalogue cat = FromJson(*text, path);
    if (!Kept()) Kept() = std::make_unique<const ItemCatalogue>(cat);
    return cat;
}

// The first call may read the disk and throw; later ones just return the kept object.
const ItemCatalogue& ItemCatalogue::Shared() {
    if (!Kept()) LoadDefault();
    return *Kept();
}

const ItemInfo* ItemCatalogue::ById(int id) const {
    if (id < 0 || id >= size()) return nullptr;
    return &items_[static_cast<size_t>(id)];
}

// The pointer leads into this catalogue's own list, so it must not outlive the catalogue.
const ItemInfo* ItemCatalogue::ByName(std::string_view name) const {
    for (const auto& i : items_)
        if (i.name == name) return &i;
    return nullptr;
}

int ItemCatalogue::IdOf(std::string_view name) const {
    const ItemInfo* i = ByName(name);
    return i ? i->id : -1;
}

int ItemCatalogue::ElementOf(int id) const {
    const ItemInfo* i = ById(id);
    return i ? i->element : -1;
}

const std::string& ItemCatalogue::AnnounceOf(std::string_view name) const {
    // Static, so the returned reference stays valid when the name is unknown.
    static const std::string none;
    const ItemInfo* i = ByName(name);
    return i ? i->announce : none;
}

}  // namespace tb
