#pragma once
// The sky of scene 0: the clock, the lights, the sky material, the cloud dome, rain and sleeping, added to the
// objects the world builder made ("Directional Light", "Moon Light", "Sky" tagged "SkyManager").

namespace tb {

class Scene;
struct SkySettings;

/// Call after BuildWorld. Replaces the world's fixed-hour sky with the SkyManager, SkyLight and DistanceCloud
/// on "Sky" (values from assets/sky/sky.json), adds the rain effect "Rain" (inactive, its child "RainSound"
/// plays the "Rain" clip), the sleep view "Sleep Camera" under "Player" and the object "Sleeping" whose
/// Sleeping.Sleep() is the bed's sleep button. Throws std::runtime_error on bad sky data.
void BuildSky(Scene& scene);
/// The same with settings already read.
void BuildSky(Scene& scene, SkySettings settings);

}  // namespace tb
