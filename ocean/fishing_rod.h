#pragma once
// The fishing rod in the player's hand. Choosing it while looking at the sea casts a float on a line; 20 s
// later a fish bites and the catch button shows for 3 s: pressed in time it lands one raw fish, too late the
// fish gets away. Walking 8 m from the float or putting the rod away loses the float.
//
//   FishingRod  on the rod in hand: cast, wait, bite, catch, the line from the rod tip;
//   Bobber      on the float: keeps it on the sea and dips it while a fish pulls;
//   ReeledFish  the catch coming up the line to the rod tip (looks only).

#include "core/class_wide.h"
#include "core/component.h"
#include "core/math.h"
#include "core/ref.h"

namespace tb {

class AnimationManager;
class Inventory;
class LineRenderer;

class FishingRod : public Component {
    TB_COMPONENT(FishingRod)
public:
    /// A cast is wanted: set when the rod is chosen at the sea (and when the rod first starts), cleared by the cast.
    static inline ClassWide<bool> fishing{false};

    static constexpr float kBiteAt = 20.0f;    // seconds after the cast
    static constexpr float kDipAt = 21.0f;     // the float is pulled under from here
    static constexpr float kEscapeAt = 23.0f;  // too late
    static constexpr float kSnapDistance = 8.0f;
    static constexpr float kCastImpulse = 7.0f;

    Ref<GameObject> floatPrefab;
    /// The rod's tip, where the line starts.
    Ref<GameObject> rodPoint;
    Ref<GameObject> fishButton;
    /// The float on the sea, or none.
    Ref<GameObject> fl;
    /// Seconds since the cast.
    float timer = 0.0f;
    Ref<LineRenderer> line;
    Ref<GameObject> player;
    Ref<AnimationManager> animationManager;
    Ref<Inventory> inventory;
    /// The fish shown coming up the line after a catch; may be missing.
    Ref<GameObject> catchPrefab;

    /// The catch button: lands one fish while a fish is biting.
    void CatchFish();
    /// "Idle", "Cast" (the float is out, no bite yet) or "Bite".
    const char* StateName() const;
    /// Whether a fish is on now (the catch button's time).
    bool Biting() const;

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;
    void RemapReferences(const CloneMap& map) override;

private:
    void Cast();
    void Hands();
    void LoseFloat();
    void ShowButton(bool on);
    bool ButtonShown() const;
    Ref<GameObject> reeled_;
};

/// Buoyancy for the float: a spring towards its waterline and drag while wet. The model (first child) rides a
/// little swell and dips with the fish's pull; the ripple (second child, optional) rings it on the water then.
class Bobber : public Component {
    TB_COMPONENT(Bobber)
public:
    /// Metres; the float's half height.
    float radius = 0.06f;
    /// Share of the float under water at rest.
    float restDepth = 0.35f;
    /// Velocity damping per second while fully wet.
    float waterDrag = 4.0f;
    /// 0 calm, 1 the fish pulls hard: how far the model is drawn under.
    float pull = 0.0f;
    /// Set on the first touch of the sea.
    bool landed = false;

protected:
    void FixedUpdate() override;
    void LateUpdate() override;
};

/// Moves towards `target` and is gone when it gets there.
class ReeledFish : public Component {
    TB_COMPONENT(ReeledFish)
public:
    Ref<GameObject> target;
    float seconds = 0.6f;

protected:
    void Start() override;
    void Update() override;
    void RemapReferences(const CloneMap& map) override;

private:
    Vec3 from_{0.0f};
    float t_ = 0.0f;
};

}  // namespace tb
