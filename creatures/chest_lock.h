#pragma once
// Remembers that a chest has been opened, so that it is gone at every later start instead of giving its loot
// again. The flag is a store key of its own per chest, cleared with the rest of the store by a new game.

#include <string>

#include "core/component.h"

namespace tb {

class ChestLock : public Component {
    TB_COMPONENT(ChestLock)
public:
    /// Store key of the chest named `name`.
    static std::string Key(const std::string& name);
    static bool Opened(const std::string& name);
    /// Marks this chest opened: it is not offered again, now or after a restart.
    void MarkOpened();

protected:
    void Start() override;
};

}  // namespace tb
