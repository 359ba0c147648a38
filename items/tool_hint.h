#pragma once
// A short line above the hotbar saying how the tool in hand is used, in the player's language; hidden when the
// hands are empty or a window covers the view.

#include <string>
#include <utility>
#include <vector>

#include "core/component.h"
#include "core/ref.h"

namespace tb {

class Text;

class ToolHint : public Component {
    TB_COMPONENT(ToolHint)
public:
    /// Each tool's action button and the text key of its hint, first shown button wins.
    std::vector<std::pair<Ref<GameObject>, std::string>> hints;
    /// Windows over the view: while one is open the hint keeps out of the way.
    Ref<GameObject> panels;
    Ref<Text> text;

    /// The key shown now, or "".
    const std::string& shownKey() const { return shown_; }

protected:
    void Update() override;
    void RemapReferences(const CloneMap& map) override;

private:
    std::string shown_;
};

}  // namespace tb
