#pragma once
// What a weapon calls on an island animal it strikes. The animals implement it on their component, so that the
// strike needs nothing else of them.

namespace tb {

class Damageable {
public:
    /// Takes `dmg` hit points.
    virtual void SetDamage(int dmg) = 0;

protected:
    ~Damageable() = default;
};

}  // namespace tb
