#pragma once
// Stand-ins for previews and render tests: a fixed-hour sky, moving waves and a walker that stays on the raft,
// without the game's sky manager, water or player controller. The game itself never uses them.

#include <memory>

#include "core/component.h"
#include "core/math.h"
#include "core/ref.h"
#include "platform/render.h"

namespace tb {

class Scene;

struct WorldOptions {
    /// Hour of day, 0..24 (the stored clock is read by the sky manager later; until then the caller's).
    float hour = 11.0f;
    /// Game hours per real second; 0 keeps the hour.
    float hoursPerSecond = 0.0f;
};

/// BuildWorld followed by AddStandIns: the first scene as a preview shows it.
void BuildPreviewWorld(Scene& scene, const WorldOptions& options = {});

/// Drives the sky material, the sun and moon lights, the ambient colours and the cloud dome from an hour
/// with the default shading settings. A stand-in until the sky manager takes over the same properties.
class SkyAtHour : public Component {
    TB_COMPONENT(SkyAtHour)
public:
    float hour = 11.0f;
    float hoursPerSecond = 0.0f;
    std::shared_ptr<Material> skyMaterial;
    std::shared_ptr<Material> cloudMaterial;
    std::shared_ptr<Mesh> cloudDome;
    Ref<GameObject> sun, moon;
    int cloudLayer = 0;

    /// Writes every sky property for the current hour.
    void Apply();

protected:
    void Start() override { Apply(); }
    void Update() override;
    void RemapReferences(const CloneMap& map) override;
};

/// Moves the sea's wave layers: "_WaveScale4" and "_WaveOffset" from "WaveSpeed" and "_WaveScale".
class WaveAnimation : public Component {
    TB_COMPONENT(WaveAnimation)
protected:
    void Update() override;
};

class RaftWalker : public Component {
    TB_COMPONENT(RaftWalker)
public:
    /// The camera object (a child): it pitches, the walker's own object yaws.
    Ref<GameObject> head;
    float walkSpeed = 2.2f;       // metres per second
    float sensitivity = 1.0f;     // Touchpad units x 15 degrees
    float minPitch = -85.0f, maxPitch = 85.0f;
    /// The walkable square: centre, half size, and its turn about y in degrees.
    Vec3 areaCentre{0.0f};
    float areaHalfSize = 1.25f;
    float areaYaw = 45.0f;
    /// Height of the walker's feet (the deck).
    float floorHeight = 0.2f;

    float pitch() const { return pitch_; }
    float yaw() const { return yaw_; }

protected:
    void Start() override;
    void Update() override;
    void RemapReferences(const CloneMap& map) override;

private:
    float yaw_ = 0.0f, pitch_ = 0.0f;
};

/// Puts the stand-ins on the objects BuildWorld made: SkyAtHour on "Sky", WaveAnimation on "Sea" and a
/// RaftWalker on "Player".
void AddStandIns(Scene& scene, const WorldOptions& options = {});

}  // namespace tb
