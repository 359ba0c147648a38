/*
 * Counts up to spawnTimer, then copies the template of a randomly drawn kind to a randomly drawn
 * spawn point.
 */
#include "ocean/float_item_spawner.h"

#include "core/game_object.h"
#include "core/random.h"
#include "core/scene.h"
#include "core/time.h"
#include "sky/sky_manager.h"

namespace tb {

void FloatItemSpawner::Awake() {
    GameObject* sky = scene().FindWithTag("SkyManager");
    skm = sky ? sky->GetComponent<SkyManager>() : nullptr;
}

void FloatItemSpawner::Update() {
    if (spawnTimer <= sTime)
        SpawningProcess();
    else
        sTime += Time::deltaTime;
}

void FloatItemSpawner::SpawningProcess() {
    // Reset before the checks, so a spawn that fails waits a full interval instead of retrying
    // each frame.
    sTime = 0.0f;
    if (items.empty() || spawnpoints.empty()) return;
    int index = Random::Range(0, static_cast<int>(items.size()));
    const SkyManager* sky = skm.get();
    // Index 6 exists whenever 8 was drawn. With 9 kinds, kind 6 comes up 2 times in 9 until the
    // hours are reached.
    if (index == 8 && (sky ? sky->playtime : 0.0f) < kRareKindHours) index = 6;
    GameObject* kind = items[static_cast<size_t>(index)].get();
    GameObject* original = kind ? scene().LoadTemplate("FloatItems/" + TemplateName(kind->name())) : nullptr;
    GameObject* point = spawnpoints[static_cast<size_t>(Random::Range(0, static_cast<int>(spawnpoints.size())))].get();
    if (!original || !point) return;
    scene().Instantiate(*original, point->transform().position(), Quat{1, 0, 0, 0});
}

void FloatItemSpawner::RemapReferences(const CloneMap& map) {
    for (auto& p : spawnpoints) map.Remap(p);
}

}  // namespace tb
