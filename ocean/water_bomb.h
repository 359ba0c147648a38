#pragma once
// Water bombs: floating mines that drift with the debris (a Float with itBomb) and go off against a raft
// foundation or trap, the player, a cannonball, or a rifle shot. The blast takes 100 hit points from the
// structure it touched and 45 health from the player; the bomb stays a live trigger for the 1.5 s its
// explosion shows, so whatever else touches it then is hit too.

#include <ostream>
#include <vector>

#include "core/component.h"
#include "core/math.h"
#include "core/ref.h"
#include "platform/audio.h"

namespace tb {

class Light;
class MeshRenderer;
class PlayerStats;
class Scene;
class ScriptCommands;

class WaterBomb : public Component {
    TB_COMPONENT(WaterBomb)
public:
    /// Hit points a blast takes from the foundation or trap it touched.
    static constexpr int kStructureDamage = 100;
    /// Health a blast takes from the player it touched.
    static constexpr float kPlayerDamage = 45.0f;
    /// Seconds from the blast until the bomb is gone.
    static constexpr float kFxLifetime = 1.5f;

    /// The bomb's visible mesh, hidden by the blast.
    Ref<MeshRenderer> meshBomb;
    /// The explosion (a flash and spray), hidden until the blast.
    Ref<GameObject> bombFx;
    Ref<PlayerStats> playerStats;
    /// Heard where the bomb goes off.
    AudioClip blastSound;

    /// The explosion: a camera shake, the effect shown, the mesh hidden, the bomb destroyed 1.5 s later.
    void FxShow();
    bool exploding() const { return exploding_; }

protected:
    void Awake() override;
    void OnTriggerEnter(Collider& other) override;
    void RemapReferences(const CloneMap& map) override;

private:
    bool exploding_ = false;
};

/// The explosion's look over its first second: a flash ball that swells and fades with the light it throws, a
/// column of water that rises and falls apart, a ring of foam spreading on the sea, and drops thrown up and out
/// that fall back. Starts when its object is shown.
class BombBlast : public Component {
    TB_COMPONENT(BombBlast)
public:
    /// Seconds the flash takes to swell to `flashSize` and fade out.
    float flashTime = 0.45f;
    /// Diameter of the flash at its largest, metres.
    float flashSize = 3.2f;
    /// Seconds until the spray has fallen and shrunk away.
    float sprayTime = 1.2f;
    /// Metres the column rises to; metres across the foam ring at its widest.
    float plumeHeight = 3.8f, ringSize = 5.0f;
    Ref<GameObject> flash, plume, ring;
    /// Its children are the drops.
    Ref<GameObject> spray;
    Ref<Light> light;

    float age() const { return age_; }

protected:
    void OnEnable() override;
    void Update() override;
    void RemapReferences(const CloneMap& map) override;

private:
    struct Drop {
        Vec3 velocity{0.0f};
        Vec3 scale{1.0f};
        Vec3 start{0.0f};
    };
    std::vector<Drop> drops_;
    float age_ = 0.0f;
    void Pose();
};

/// Makes the registered debris kind "FloatItems/Bomb" a water bomb: Float.itBomb, a trigger collider tagged
/// "WaterBomb", the WaterBomb component and its explosion. Without that template, nothing happens.
void DressBombTemplate(Scene& scene);
/// A bomb afloat at `at` (for pictures and checks); null without the template.
GameObject* SpawnBomb(Scene& scene, const Vec3& at);
/// One line per bomb in the scene: "bomb (x, y, z) exploding yes|no".
void DumpBombs(const Scene& scene, std::ostream& out);
/// "bomb X Y Z": a bomb afloat there.
void AddBombCommands(ScriptCommands& cmds);

}  // namespace tb
