#pragma once
// The shark as the scene holds it: the template "Prefabs/Shark" (the replacement after a death) and the fresh
// shark of every scene load; the shark's clips and models are checked when the game's content is read.

#include <string>
#include <vector>

#include "core/math.h"
#include "platform/animation.h"

namespace tb {

class ContentErrors;
class GameObject;
class Scene;

/// The clips "Idle", "Attack" and "SharkDie" of assets/animations/shark.json and the bell's "Bell".
struct SharkContent {
    std::vector<AnimationClip> clips;
    AnimationClip bell;
};

/// Reads the clips and checks the models; faults go to `errors`, naming the file and the entry.
SharkContent LoadSharkContent(ContentErrors& errors);

/// Registers "Prefabs/Shark": root "Shark" (SharkAI, kinematic body, body trigger, clip player, splash source)
/// with children "Head" (SharkHeadTrigger and its trigger), "Body" (the model: "Tail", "Jaw", "Fin"), "Hit"
/// (layer 12, tag "Shark") and "WoodChips" (the gnawing splinters, hidden), and "Wake" (foam at the fin).
GameObject* BuildSharkTemplate(Scene& scene, const SharkContent& content);
/// A copy of the template at `position`, heading along +z.
GameObject* SpawnShark(Scene& scene, const Vec3& position);

/// Gives "Prefabs/SharkBell" and "Prefabs/Defense" their behaviour, where those templates exist, and the
/// starting raft's foundations their tag and hit points.
void LinkSharkStructures(Scene& scene, const SharkContent& content);

}  // namespace tb
