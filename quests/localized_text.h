#pragma once
// A label that shows the text of a key and follows every language switch.

#include <string>

#include "core/component.h"

namespace tb {

class LocalizedText : public Component {
    TB_COMPONENT(LocalizedText)
public:
    std::string key;
    /// Re-reads the text (also when the language changes).
    void Refresh();

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    int ticket_ = 0;
};

}  // namespace tb
