#pragma once
// Pictures drawn in code into the icon atlas: item icons from their descriptions, language flags, panel shapes.

#include <map>
#include <string>

#include "platform/ui.h"
#include "platform/ui/atlas.h"
#include "platform/ui/font_engine.h"

namespace tb::uidetail {

class Pictures {
public:
    explicit Pictures(FontEngine& fonts);
    Sprite Icon(const IconDesc& d);
    Sprite Flag(std::string_view language);
    Sprite Rounded();
    Sprite Circle();
    /// A picture the caller painted (RGBA, rows from the top), kept under `key`: a second call with the same
    /// key returns the first picture.
    Sprite Pixels(const std::string& key, int w, int h, const std::vector<uint8_t>& rgba);
    Atlas& atlas() { return atlas_; }

    static constexpr int kIconSize = 128;

private:
    Sprite Store(const std::string& key, int w, int h, const std::vector<uint8_t>& rgba, Vec4 border = {});
    FontEngine& fonts_;
    Atlas atlas_;
    std::map<std::string, Sprite, std::less<>> cache_;
};

}  // namespace tb::uidetail
