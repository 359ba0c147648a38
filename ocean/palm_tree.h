#pragma once
// A palm: grows from a sapling to full size (the growth is kept under "Tree" + its position object's position),
// hangs one coconut at a time while full-grown, and comes down after five axe strokes. The felled trunk floats
// away as debris; collected, it makes way for a new sapling on the same spot.
//
//   position object (a PalmSpawner, a palm stand) / Tree [PalmTree, MeshCollider, Rigidbody, Float (off)]
//                                                 / Crown (swaying fronds) / CoconutPoint

#include <array>
#include <vector>
#include <memory>
#include <string>

#include "core/component.h"
#include "core/math.h"
#include "core/ref.h"
#include "platform/audio.h"

namespace tb {

class Float;
class Mesh;
class MeshCollider;
class MeshRenderer;
class Rigidbody;

class PalmTree : public Component {
    TB_COMPONENT(PalmTree)
public:
    /// Hit points a stroke takes; a full tree has 100, so the fifth stroke fells it.
    static constexpr int kStrokeDamage = 22;

    /// Growth rate: each second the scale closes treeSpeed ÷ 100 of its gap to 1.
    float treeSpeed = 1.0f;
    /// Seconds a coconut hangs before it falls, and the countdown of the hanging one.
    float coconutTimer = 10.0f;
    float _coconutTimer = 10.0f;
    /// Horizontal random offset range of a new coconut, metres.
    float coconutSpawnRange = 0.3f;
    /// Starts without gravity and untagged, so that a hanging coconut stays up and cannot be collected.
    Ref<GameObject> coconutPrefab;
    Ref<GameObject> coconutSpawnPoint;
    bool needCoconut = true;
    bool isCompleted = false;
    /// No coconut hangs: one grows next frame.
    bool coconutDropped = true;
    std::array<Ref<GameObject>, 1> coconuts;
    /// While this many of its fallen coconuts still lie about uncollected, the tree grows no new one.
    int maxFallenCoconuts = 3;
    /// Fallen coconuts not yet collected.
    int FallenCoconuts();
    int hpTree = 100;
    AudioClip chopping, treeFall;
    /// The torn wood at the foot of the trunk, shown once it is felled.
    Ref<GameObject> breakEnd;

    // The tree's own parts, found when it is created.
    Ref<AudioSource> audioSource;
    Ref<MeshCollider> meshCollider;
    Ref<Float> floatScript;
    Ref<Rigidbody> rb;

    /// One axe stroke.
    void TreeChop();
    /// On a felled trunk that has been collected: plants a sapling where the tree stood and removes the trunk.
    void SpawnNewTree();

    /// "Tree" + the position text of the position object.
    std::string Key() const;
    /// Felled by the axe (tagged "TreeItem" since), wherever the trunk has drifted.
    bool felled() const;
    /// Strokes that took hit points (a sapling's do not).
    int strokes() const { return strokes_; }
    /// The object whose position keys the tree: its parent when it started.
    GameObject* home() const { return home_.get(); }

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
    void OnDestroy() override;
    void RemapReferences(const CloneMap& map) override;

private:
    void Grow(float dt);
    void Coconuts(float dt);
    void ReleaseCoconut();
    void StoreGrowth() const;
    Vec3 HomePosition() const;

    // The position object and the tree's spot under it, kept because a trunk on the hook changes parent.
    Ref<GameObject> home_;
    Vec3 spot_{0.0f};
    // Where the hanging coconut sits in the spawn point's frame.
    Vec3 hangOffset_{0.0f};
    std::vector<Ref<GameObject>> fallen_;
    int strokes_ = 0;
};

}  // namespace tb
