#pragma once
// The authored sky: clock, shading, lighting, clouds, rain and sleep values, read from assets/sky/sky.json.

#include <string>

#include "core/math.h"
#include "sky/color_gradient.h"
#include "sky/sky_light.h"
#include "sky/sky_manager.h"

namespace tb {

struct SkySettings {
    SkyManager manager;  // clock and shading fields only
    SkyLight light;      // lighting fields only
    bool gradientAmbient = true;
    int cloudLayer = 0;
    std::string rainClip = "Rain";
    float rainVolume = 0.3f;
    float rainHeight = 12.0f;
    float rainExposureFactor = 0.55f;
    float rainFogFactor = 3.0f;
    float rainAmbientFactor = 0.6f;
    Vec3 sleepCameraOffset{0.0f, 0.45f, 0.0f};
    float sleepCameraPitch = -70.0f;

    /// Reads the file; throws std::runtime_error "PATH: ENTRY: what is wrong" on bad content.
    static SkySettings Load(const std::string& path);

    /// Copies the authored clock and shading fields (not references or state).
    void ApplyTo(SkyManager& m) const;
    void ApplyTo(SkyLight& l) const;
};

}  // namespace tb
