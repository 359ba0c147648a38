#pragma once
// The cannon: a placed structure that defends the raft on its own. Every second it picks the nearest enemy in
// range, turns its carriage towards it and, while it has cannonballs loaded, lobs one at it three seconds after
// it starts aiming and then every eight seconds. The player loads it from the cannonball counter in its panel;
// the load is kept under "Cannan" and the cannon's position.

#include <iosfwd>
#include <string>

#include "core/component.h"
#include "core/math.h"
#include "core/ref.h"
#include "core/routine.h"
#include "platform/ui.h"

namespace tb {

class AudioSource;
class Inventory;

class Cannon : public Component {
    TB_COMPONENT(Cannon)
public:
    static constexpr int kMaxCores = 10;
    /// The launch elevation the speed is worked out for (degrees).
    static constexpr float kLaunchAngle = 20.0f;
    /// The counter the cannonballs are loaded from, and its item.
    static constexpr const char* kCoreKey = "Core";
    static constexpr int kCoreItem = 51;

    /// Tag of what it shoots at.
    std::string enemyTag = "Enemy";
    /// The shark's hit box carries its own tag (what the rifle looks for); the cannon is there to drive it off,
    /// so it counts as an enemy too. Empty: animals and marked targets only.
    std::string sharkTag = "Shark";
    /// Turning rate factor: the fraction of the way turned each frame is frame time x turnSpeed.
    float turnSpeed = 10.0f;
    /// Targeting range (metres, from the cannon's position).
    float range = 15.0f;

    /// The part that turns towards the target (the carriage with the barrel) and the barrel, which tilts to the
    /// launch angle; the muzzle, where cannonballs appear.
    Ref<GameObject> GunPosition, barrel, spawnCore;
    Ref<AudioSource> gunSound;
    /// The cannonball template (tagged "Core") and the muzzle smoke template.
    Ref<GameObject> corePrefab, smokePrefab;

    bool shooting = false;
    /// Loaded cannonballs, 0 to 10.
    int coresCount = 0;
    Ref<GameObject> target;
    /// Load gauge and its "7 / 10" line.
    Ref<Image> progressUi;
    Ref<Text> countText;
    Ref<Inventory> inventoryManager;

    /// The zone button (first child of the cannon's second child) and the panel it opens, and the templates
    /// the cannon copies them from when it comes to life.
    Ref<GameObject> button, panel;
    Ref<GameObject> buttonTemplate, panelTemplate;

    /// Loads from the cannonball counter, up to 10 in all. Bound to the panel's load button.
    void ReloadGun();
    /// Picks the nearest enemy within range, or none. Run every second.
    void UpdateTarget();
    /// Launch velocity towards `destination` at an elevation of `angle` degrees, with the speed worked out from
    /// the distance between the cannon's own position and the destination.
    Vec3 BallisticVelocity(const Vec3& destination, float angle) const;
    /// The velocity a cannonball leaves `from` with to reach `destination`: the speed of BallisticVelocity, at
    /// the lower of the two elevations that reach the point from there (45 degrees when none does).
    Vec3 LaunchVelocity(const Vec3& from, const Vec3& destination) const;
    /// The gauge's fill for a load.
    static float GaugeFill(int count);

    /// "Cannan" + the position text.
    std::string StoreKey() const;
    void OpenPanel();
    void ClosePanel();
    bool PanelOpen() const;
    /// Cannonballs fired since the cannon came to life (for checks).
    int shots() const { return shots_; }

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
    void RemapReferences(const CloneMap& m) override;

private:
    void LockOnTarget();
    void SetReloadUI();
    void Store();
    bool IsEnemy(const GameObject& o) const;
    void Fire(GameObject& at);
    void BuildUi();
    Routine FireCannonAtPoint();

    int shots_ = 0;
};

/// `cannons count N`, then one line per cannon: load, target, aim, elevation, firing, shots, panel.
void DumpCannons(const Scene& scene, std::ostream& out);

}  // namespace tb
