#pragma once
// Item icons: the vector pictures of assets/items/icons.json (one per item, keyed by its name), the catalogue
// entry turned into the interface's icon description, and the component that draws an item's icon when a copy
// of the item first comes to life, so that the whole catalogue's pictures are not drawn at start (most are never
// shown in a session).
//
// icons.json: {"colours": {NAME: "#rrggbb", ...}, "icons": {ITEM: [SHAPE, ...], ...}} on a 64 x 64 canvas,
// x right, y down. A shape is an object with one of
//   "polygon": [x, y, x, y, ...]   at least three corners
//   "circle": [cx, cy, r]
//   "ellipse": [cx, cy, rx, ry]    "angle": degrees clockwise (optional)
//   "rect": [x, y, w, h]           "radius": corner radius, "angle" (both optional)
//   "line": [x, y, x, y, ...]      "width": stroke width (required), round caps and joins
// and "colour" (required), "outline" (optional colour) and "outline_width" (1.5 when left out). A colour is
// "#rrggbb", "#rrggbbaa", a name from "colours", or a name from assets/palette.json when that file is there.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/component.h"
#include "items/item_catalogue.h"
#include "platform/ui.h"

namespace tb {

/// The item pictures of one drawing file.
class ItemPictures {
public:
    /// Parses `json`. Every fault is appended to `errors` as "FILE: ITEM: shape N: what" (N counts from 0); a
    /// picture with a fault is left out. `palette` supplies colour names beyond the file's own "colours".
    static ItemPictures FromJson(std::string_view json, const std::string& fileName, std::vector<std::string>& errors,
                                 const std::map<std::string, Color, std::less<>>& palette = {});
    /// Reads the file at `path` (faults named by its file name), with assets/palette.json's names when it exists.
    static ItemPictures Load(const std::string& path, std::vector<std::string>& errors);
    /// The pictures of this run: assets/items/icons.json read at the first call and kept for the process. Its
    /// faults are printed once on stderr here; the items module's load step reports them through CheckItemIcons.
    static const ItemPictures& Shared();

    /// The picture drawn for item `name`, or null.
    std::shared_ptr<const IconPicture> Find(std::string_view name) const;
    /// A picture of the interface's own (the "interface" member: "Inventory", "Bin", "Close"), or null.
    std::shared_ptr<const IconPicture> FindInterface(std::string_view name) const;
    size_t size() const { return pictures_.size(); }
    const std::map<std::string, std::shared_ptr<const IconPicture>, std::less<>>& all() const { return pictures_; }

private:
    std::map<std::string, std::shared_ptr<const IconPicture>, std::less<>> pictures_;
    std::map<std::string, std::shared_ptr<const IconPicture>, std::less<>> interface_;
};

/// Every fault of the drawing file at `path` for a catalogue with these item names: bad shapes, an item without a
/// drawing, a drawing for no item. One line each, naming the file, the item and the shape; empty when all is well.
std::vector<std::string> CheckItemIcons(const std::string& path, const std::vector<std::string>& itemNames);

/// One of the interface's own pictures on a tile of `shape` and `bg`, painted at `pixels`; empty without one.
Sprite InterfacePicture(UiSystem& ui, std::string_view name, IconDesc::Shape shape, Color bg, int pixels);

/// The icon of a catalogue item: its picture (from ItemPictures::Shared) over a tile in its accent colour (the
/// entry's "bg"), painted at `pixels`, the size it is shown at. A structure piece shows its model instead
/// (items/model_icon.h) while that model can be drawn.
IconDesc ItemIconDesc(const ItemInfo& info, int pixels);

class IconImage : public Component {
    TB_COMPONENT(IconImage)
public:
    IconDesc desc;

protected:
    void Awake() override;
};

}  // namespace tb
