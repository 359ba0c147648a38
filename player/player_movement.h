#pragma once
// Puts the player's body and the sea's volume into the scene: the character controller, the first-person
// controller and its sounds on "Player", and on the sea (tag "Water") the swimming volume, the floor a swimmer
// is held up by and the Water component. Tuning comes from assets/player/controller.json.

#include <string>
#include <vector>

namespace tb {

class Scene;

/// Layer of the invisible floor that holds a swimmer at the surface; it touches only the player's layer (0).
constexpr int kSwimFloorLayer = 21;

struct MovementTuning {
    float walkSpeed = 2.5f, runSpeed = 5.0f, runstepLenghten = 0.7f;
    float jumpSpeed = 8.5f, stickToGroundForce = 10.0f, gravityMultiplier = 2.0f;
    float radius = 0.3f, height = 1.8f, stepOffset = 0.3f;
    /// Metres below the surface the swimmer's feet rest.
    float swimDepth = 1.3f;
    std::vector<std::string> footstepSounds;
    std::string waterSound, jumpSound, waterJumpSound, landSound;
};

/// Parses the tuning; throws std::runtime_error naming `file` and the entry at fault.
MovementTuning ParseMovementTuning(const std::string& jsonText, const std::string& file);
/// Reads assets/player/controller.json.
MovementTuning LoadMovementTuning();

/// Needs the objects tagged "Player" (with the child tagged "MainCamera") and "Water". Without them it does
/// nothing. Clip names are checked against the audio system's bank when there is one.
void BuildPlayerMovement(Scene& scene, const MovementTuning& tuning);
void BuildPlayerMovement(Scene& scene);

}  // namespace tb
