#pragma once
// The first visible scene: the sky at an hour, the sea to the horizon, a raft of four foundations at the
// origin and a first-person camera that looks around and walks on the raft.

#include <memory>

#include "core/component.h"
#include "platform/render.h"

namespace tb {

class Scene;

/// Centre of the raft: under the point where a first start puts the player.
constexpr Vec3 kRaftPosition{-6.0f, 0.0f, 5.0f};

struct WorldOptions {
    /// Hour of day, 0..24 (the stored clock is read by the sky manager later; until then the caller's).
    float hour = 11.0f;
    /// Game hours per real second; 0 keeps the hour.
    float hoursPerSecond = 0.0f;
};

/// Builds the scene's objects: "Directional Light" (sun), "Moon Light", "Sky" (its material is the scene's
/// sky), "Sea" (tag "Water", layer 4), "Raft" with four "Foundation" children (layer 9), and "Player" with
/// the child "Main Camera" (tag "MainCamera"). The player walks with the stand-in RaftWalker and the sea moves
/// with WaveAnimation; BuildPlayerMovement (player/) swaps both for the real ones and gives the raft its
/// colliders.
void BuildWorld(Scene& scene, const WorldOptions& options = {});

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

}  // namespace tb
