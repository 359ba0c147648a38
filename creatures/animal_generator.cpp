/*
 * Creating an animal takes two stages: GenerateAnimals picks a prefab and a point for the class at
 * once, then the Spawn routine waits and creates the animal there. The wait is whatever spawnTime
 * holds at the call, so Start can fill the islands without delay and leave later calls with the
 * pause.
 */
#include "creatures/animal_generator.h"

#include "core/random.h"
#include "core/scene.h"
#include "creatures/animal_ai.h"

namespace tb {
namespace {

template <class T>
const T* Pick(const std::vector<T>& from) {
    if (from.empty()) return nullptr;
    return &from[static_cast<size_t>(Random::Range(0, static_cast<int>(from.size())))];
}

}  // namespace

void AnimalGenerator::Start() {
    spawnTime = 0.0f;
    GenerateAnimals(static_cast<int>(AnimalClass::bear));
    for (int round = 0; round < 5; ++round) {
        GenerateAnimals(static_cast<int>(AnimalClass::boar));
        GenerateAnimals(static_cast<int>(AnimalClass::spider));
        if (round < 2) {
            GenerateAnimals(static_cast<int>(AnimalClass::rabbit));
            GenerateAnimals(static_cast<int>(AnimalClass::stag));
        }
    }
    // Set only after the loop: the calls above passed the zero on by value, so up to 15 animals (1
    // bear, 5 boars, 5 spiders, 2 rabbits, 2 stags) come without a pause.
    spawnTime = spawnTimePause;
}

void AnimalGenerator::GenerateAnimals(int id) {
    const Ref<GameObject>* prefab = nullptr;
    const std::vector<Ref<GameObject>>* points = nullptr;
    switch (static_cast<AnimalClass>(id)) {
        case AnimalClass::bear: prefab = &bearPrefab, points = &bearSpawnPoint; break;
        case AnimalClass::boar: prefab = &boarPrefab, points = &boarSpawnPoint; break;
        case AnimalClass::rabbit: prefab = &rabbitPrefab, points = &frienlySpawnPoint; break;
        case AnimalClass::stag: prefab = &stagPrefab, points = &boarSpawnPoint; break;
        case AnimalClass::spider: prefab = Pick(spidersPrefab), points = &spiderSpawnPoint; break;
        default: return;
    }
    const Ref<GameObject>* point = Pick(*points);
    // An empty list makes Pick return null, and an unassigned slot is an empty reference; either
    // way nothing is spawned.
    if (!prefab || !*prefab || !point || !*point) return;
    StartRoutine(Spawn(*prefab, (*point)->transform().position(), spawnTime));
}

Routine AnimalGenerator::Spawn(Ref<GameObject> prefab, Vec3 at, float delay) {
    co_await WaitForSeconds(delay);
    if (GameObject* t = prefab.get()) scene().Instantiate(*t, at, Quat{1, 0, 0, 0});
}

void AnimalGenerator::RemapReferences(const CloneMap& map) {
    for (auto* list : {&bearSpawnPoint, &boarSpawnPoint, &frienlySpawnPoint, &spiderSpawnPoint})
        for (auto& p : *list) map.Remap(p);
}

}  // namespace tb
