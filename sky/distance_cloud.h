#pragma once
// A flattened dome of distant clouds around the world, tinted every frame with the sun's and the sky's
// current colours.

#include <memory>

#include "core/component.h"
#include "core/math.h"

namespace tb {

class Material;
class Mesh;
class SkyLight;
class SkyManager;

class DistanceCloud : public Component {
    TB_COMPONENT(DistanceCloud)
public:
    /// Render layer the dome is drawn on.
    int cloudLayer = 0;
    /// Least brightness at night (gamma space).
    static constexpr float NightBrightness = 0.25f;
    std::shared_ptr<Material> CloudMaterial;
    /// Built from "Hemisphere_Mesh" while enabled; null without that resource.
    std::shared_ptr<Mesh> skyDome;

    SkyManager* m_SM() const;
    SkyLight* m_SL() const;
    /// Writes "ShadeColorFromSun" and "ShadeColorFromSky" for the current hour.
    void UpdateCloudColors();

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override;

private:
    mutable Ref<SkyManager> sm_;
    mutable Ref<SkyLight> sl_;
};

/// sRGB gamma to linear, per channel; alpha is kept.
Color GammaToLinear(Color c);

}  // namespace tb
