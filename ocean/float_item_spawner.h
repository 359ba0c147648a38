#pragma once
// FloatItemSpawner: every `spawnTimer` seconds releases one random kind of debris at a random spawn point
// upstream of the raft; the current then carries it past the player.

#include <vector>

#include "core/component.h"
#include "core/ref.h"

namespace tb {

class SkyManager;

class FloatItemSpawner : public Component {
    TB_COMPONENT(FloatItemSpawner)
public:
    /// Debris kinds; only each one's template name is used, the copy comes from "FloatItems/" + name.
    std::vector<Ref<GameObject>> items;
    std::vector<Ref<GameObject>> spawnpoints;
    /// Seconds between two spawns.
    float spawnTimer = 25.0f;
    /// Seconds since the last spawn.
    float sTime = 0.0f;
    /// The clock on the object tagged "SkyManager", found at creation; only its `playtime` (game hours played)
    /// is read. Without one, no hours have been played.
    Ref<SkyManager> skm;

    /// Kind 8 is held back (kind 6 comes instead) until this many hours have been played.
    static constexpr float kRareKindHours = 80.0f;

    /// Creates one piece of debris and restarts the count.
    void SpawningProcess();

protected:
    void Awake() override;
    void Update() override;
    void RemapReferences(const CloneMap& map) override;
};

}  // namespace tb
