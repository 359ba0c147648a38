#pragma once
// Lives on the object tagged "Map": creates the islands' first animals and, after every death, a replacement of
// the same class at one of that class's spawn points.

#include <vector>

#include "core/component.h"
#include "core/math.h"
#include "core/ref.h"
#include "core/routine.h"

namespace tb {

class AnimalGenerator : public Component {
    TB_COMPONENT(AnimalGenerator)
public:
    Ref<GameObject> bearPrefab, boarPrefab, rabbitPrefab, stagPrefab;
    /// Spider variants; one is chosen at random.
    std::vector<Ref<GameObject>> spidersPrefab;
    /// Bears at the bear points, boars and stags at the boar points, rabbits at the friendly ones.
    std::vector<Ref<GameObject>> bearSpawnPoint, boarSpawnPoint, frienlySpawnPoint, spiderSpawnPoint;
    /// Seconds from a death to its replacement.
    float spawnTimePause = 60.0f;
    /// The delay of spawns started now: 0 for the first population, spawnTimePause afterwards.
    float spawnTime = 0.0f;

    /// Starts the delayed creation of one animal of class `id` (AnimalClass); another id does nothing.
    void GenerateAnimals(int id);

protected:
    void Start() override;
    void RemapReferences(const CloneMap& map) override;

private:
    Routine Spawn(Ref<GameObject> prefab, Vec3 at, float delay);
};

}  // namespace tb
