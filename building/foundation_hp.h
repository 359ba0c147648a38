#pragma once
// Hit points of a raft structure the shark bites (foundations, traps). At 0 the structure is gone: its save
// entry is removed, and whatever stood on it is released to fall under the name that still finds its entry.

#include <string>

#include "core/component.h"
#include "core/math.h"
#include "core/ref.h"

namespace tb {

class SaveManager;

class FoundationHP : public Component {
    TB_COMPONENT(FoundationHP)
public:
    int hp = 100;
    Ref<SaveManager> sm;

    int HP() const { return hp; }
    void SetHP(int v) { hp = v; }

    /// "Wall|4|1.5|-2": the element name and the world position it was recorded at, '.' whatever the locale.
    static std::string ReleasedName(const std::string& element, Vec3 position);

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    // Damage shows as the wood darkening and reddening with the hit points lost.
    void ShowDamage();
    int shownHp_ = 100;
};

}  // namespace tb
