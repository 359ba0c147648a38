#pragma once
// The island animals as the scene holds them: one template per entry of assets/creatures/animals.json
// ("Prefabs/Bear", "Prefabs/Boar", ...), the generator on the object tagged "Map" with its spawn points, the
// player's butchering and unlocking bound to the knife and unlocker buttons, and the chests' memory.

#include <iosfwd>
#include <string>
#include <vector>

#include "core/math.h"
#include "platform/animation.h"

namespace tb {

class ContentErrors;
class GameObject;
class Scene;
class ScriptCommands;

struct AnimalPart {
    std::string name, model;
    Vec3 at{0.0f};
};

struct AnimalKind {
    std::string name;
    int animalClass = 0;
    float health = 100.0f, walkSpeed = 1.0f, runSpeed = 2.0f;
    bool canAttack = true;
    float attackRadius = 5.0f, attackDistance = 2.0f, damage = 10.0f;
    bool shakeEffect = false;
    std::vector<std::string> attackSounds;
    std::string runSound, deathSound;
    Vec3 box{1.0f};
    float scale = 1.0f;
    Color tint{1.0f, 1.0f, 1.0f, 1.0f};
    std::vector<AnimalPart> parts;
};

struct AnimalContent {
    float spawnTimePause = 60.0f;
    std::vector<AnimalKind> kinds;
    std::vector<AnimationClip> clips;
};

/// Parses the animals' table; throws std::runtime_error naming `file` and the entry at fault.
AnimalContent ParseAnimalContent(const std::string& jsonText, const std::string& file);
/// Reads the table, the clips (all eight named ones) and the models; faults go to `errors`.
AnimalContent LoadAnimalContent(ContentErrors& errors);

/// Registers "Prefabs/<name>" for every kind.
void BuildAnimalTemplates(Scene& scene, const AnimalContent& content);
/// The generator on "Map" with its spawn points, the player's AnimalCraft and its buttons, the chests' locks.
void LinkAnimals(Scene& scene, const AnimalContent& content);

/// "dump animals" and "dump chests".
void AddAnimalCommands(ScriptCommands& cmds);
void DumpAnimals(Scene& scene, std::ostream& out);
void DumpChests(Scene& scene, std::ostream& out);

}  // namespace tb
