#pragma once
// The authored item catalogue (assets/items/items.json): one entry per item id, validated at load.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tb {

struct ItemIcon {
    std::string shape;   // circle, square, rounded, diamond, triangle, hexagon, drop, star, bar, cross
    std::string fg, bg;  // "#rrggbb"
    std::string symbol;  // one to three letters
};

struct ItemInfo {
    int id = -1;
    std::string name;        // template object name = counter key
    std::string display;     // text key of the shown name
    std::string announce;    // text key used when granted ("" = none)
    std::string kind;        // tool, weapon, resource, material, food, drink, healing, container, ammo, key, structure
    std::string resource;    // crafting resource kind ("" = none)
    std::string stationTag;  // scene tag that station slots recognise ("" = none)
    int element = -1;        // building element selected from the hotbar (-1 = none)
    ItemIcon icon;
};

class ItemCatalogue {
public:
    /// Parses and validates the catalogue; throws std::runtime_error naming the file and the entry.
    static ItemCatalogue FromJson(std::string_view json, const std::string& fileName = "items.json");
    /// Loads assets/items/items.json. The first catalogue loaded is kept as the run's Shared() one.
    static ItemCatalogue LoadDefault();
    /// The catalogue of this run (the first LoadDefault, made by this call if none was), so that components look
    /// up ids, building elements and announcements in the data instead of repeating them.
    static const ItemCatalogue& Shared();

    const std::vector<ItemInfo>& items() const { return items_; }
    int size() const { return static_cast<int>(items_.size()); }
    const ItemInfo* ById(int id) const;
    const ItemInfo* ByName(std::string_view name) const;
    /// The id whose counter key is `name`, or -1.
    int IdOf(std::string_view name) const;
    /// The building element that selecting item `id` in the hotbar starts, or -1 (not a structure piece).
    int ElementOf(int id) const;
    /// The text key under which the item counted by `name` is announced when granted ("" = none or unknown).
    const std::string& AnnounceOf(std::string_view name) const;

private:
    std::vector<ItemInfo> items_;
};

}  // namespace tb
