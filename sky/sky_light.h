#pragma once
// Lighting from the clock: sun and moon strength, colour and which of the two shines, and the three ambient
// colours when the scene uses gradient ambient light. Sits on the SkyManager's object and runs once per frame
// after drawing, so the next frame is lit for the hour just reached.

#include "core/component.h"
#include "sky/color_gradient.h"

namespace tb {

class Light;
class SkyManager;

/// The three ambient gradients over the day.
struct SkyAmbient {
    SkyAmbient();
    ColorGradient SkyColor;
    ColorGradient EquatorColor;
    ColorGradient GroundColor;
};

class SkyLight : public Component {
    TB_COMPONENT(SkyLight)
public:
    SkyLight();

    /// Sun light strength at full day.
    float SunIntensity = 1.0f;
    /// Colour of the sun and moon light over the day.
    ColorGradient LightColor;
    bool EnableMoonLighting = true;
    /// Moon light strength at full night.
    float MoonIntensity = 0.4f;
    SkyAmbient Ambient;

    // Read from the SkyManager; the stated defaults without one.
    float currentTime() const;
    float dayTime() const;
    float nightTime() const;
    float sunsetTime() const;
    float exposure() const;
    float rayleighSlider() const;

    Color CurrentLightColor() const { return LightColor.Evaluate(currentTime()); }
    Color CurrentSkyColor() const;
    Color CurrentEquatorColor() const;
    Color CurrentGroundColor() const;

    void SunAndMoonLightUpdate();
    void AmbientGradientUpdate();
    /// Keeps the sun on (faintly) when no moon lights the night.
    void forceSunEnableAtNight();
    /// Tints a gradient colour by the sky's scattering settings.
    Color colorOffset(Color c, float offsetRange, float rayleighOffsetRange, bool IsGround) const;

    SkyManager* SM() const;

protected:
    void Awake() override;

private:
    Routine InitUpdate();
    Light* sun_Light() const;
    Light* moon_Light() const;
    GameObject* moonLightObj() const;

    mutable Ref<SkyManager> sm_;
    mutable bool smLooked_ = false;
    mutable Ref<Light> sunCache_, moonCache_;
};

}  // namespace tb
