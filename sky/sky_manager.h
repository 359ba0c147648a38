#pragma once
// The game clock and the sky material. One per scene, on the object tagged "SkyManager".
//
// The clock (`Timeline`, hours 0..24) advances by frame time x `daySpeed`, turns the sun light with the hour,
// rolls for rain once per game day at midnight and is stored under "Timeline" and "Playtime". The shading
// settings are pushed into the sky material as named properties every frame the clock runs.

#include <memory>

#include "core/component.h"
#include "core/math.h"
#include "sky/color_gradient.h"

namespace tb {

class AudioSource;
class Material;
class PlayerStats;

enum class NightModes { Off = 1, Static = 2, Rotation = 3 };

class SkyManager : public Component {
    TB_COMPONENT(SkyManager)
public:
    SkyManager();

    // Clock.
    /// When false the clock stands still and the sky is not refreshed.
    bool SkyUpdate = true;
    /// Game hours per real second.
    float daySpeed = 0.05f;
    /// Hour of day; brought back into 0..24 at the start of each frame.
    float Timeline = 7.0f;
    /// Yaw of the sun in degrees.
    float Longitude = 0.0f;
    Ref<GameObject> m_sunLight;
    NightModes NightSky = NightModes::Static;
    /// Hidden while it rains; must be set in the Rotation mode.
    Ref<GameObject> m_moonLight;
    /// The rain effect; its first child carries the rain sound. Inactive while dry.
    Ref<GameObject> skyStorm;
    bool isRain = false;
    Ref<AudioSource> rainAudio;
    /// Local rotation given to the sun: x pitch, y yaw, z roll.
    Vec3 euler{0.0f};
    /// Game hours played since the game began; never wraps.
    float playtime = 0.0f;
    Ref<PlayerStats> playerStats;
    /// The menu scene's sky: no saving, no rain, no player.
    bool isMenu = false;
    /// Steps of the running rain spell, and steps done (each step is 0.01 game hours).
    int rainTime = 0;
    int rainEnd = 0;

    // Shading.
    float Exposure = 1.0f;
    float RayleighScattering = 1.0f;
    float MieScattering = 1.0f;
    /// Mie phase asymmetry g.
    float SunAnisotropyFactor = 0.76f;
    float SunSize = 1.0f;
    /// Red, green and blue wavelengths, nanometres.
    Vec3 Wavelengths{680.0f, 550.0f, 440.0f};
    /// Shifts each wavelength by up to +-150 nm.
    Color SkyTint{0.5f, 0.5f, 0.5f, 1.0f};
    Color m_GroundColor{0.369f, 0.349f, 0.341f, 1.0f};
    ColorGradient NightZenithColor;
    Color NightHorizonColor{0.43f, 0.47f, 0.5f, 1.0f};
    float OuterSpaceIntensity = 0.25f;
    /// Alpha sets the tightness of each glow.
    Color MoonInnerCorona{1.0f, 1.0f, 1.0f, 0.5f};
    Color MoonOuterCorona{0.25f, 0.39f, 0.5f, 0.5f};
    float MoonSize = 0.15f;
    std::shared_ptr<Material> SkyboxMaterial;
    bool _AutoApplySkybox = true;
    bool LinearSpace = false;
    bool Tonemapping = false;
    /// Last moon matrix computed.
    Mat4 moon_wtl{0.0f};
    Vec3 BetaM{0.004f * 0.9f};

    // Derived clock values.
    float Timeline01() const { return Timeline / 24.0f; }
    /// Direction from the scene towards the sun.
    Vec3 SunDir() const;
    float uMuS() const;
    float DayTime() const { return math::Clamp01(uMuS()); }
    float NightTime() const { return 1.0f - DayTime(); }
    float SunsetTime() const;

    // Derived shading values.
    Vec3 variableRangeWavelengths() const;
    Vec3 BetaR() const;
    Vec3 betaR_RayleighOffset() const;
    Vec3 mieConst() const;
    Vec3 miePhase_g() const;
    Vec3 skyMultiplier() const;
    Vec3 bottomTint() const;
    Color getNightHorizonColor() const;
    Color getNightZenithColor() const;
    float moonCoronaFactor() const;
    Vec4 getMoonInnerCorona() const;
    Vec4 getMoonOuterCorona() const;
    Vec2 ColorCorrection() const;
    Mat4 getMoonMatrix();
    bool EnableNightSky() const { return NightSky != NightModes::Off; }

    bool AutoApplySkybox() const { return _AutoApplySkybox; }
    /// True makes the material the scene's sky (unless it already is); the flag is kept either way.
    void SetAutoApplySkybox(bool on);
    void detectColorSpace();

    /// Turns the sun light to the current hour.
    void InitSun();
    /// Turns the moon opposite the sun in the Rotation mode.
    void InitMoon();
    /// Writes every sky property into `material`.
    void InitMaterial(Material& material);
    /// Starts a rain spell (the clock does at midnight, one time in three).
    void StartRain();
    /// The rain spell: 150..399 steps of 0.01 game hours, the sound fading in and out.
    Routine Rain();

protected:
    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnApplicationQuit() override;
    void OnApplicationPause(bool paused) override;
    void OnDestroy() override;
    void RemapReferences(const CloneMap& map) override;

private:
    /// The PlayerStats of "Player", looked up again until found.
    void FindPlayerStats();
    /// Whether the clock may be written: not while a game-over choice leaves the game, nor after death unless
    /// `evenIfDead` (quitting stores the clock all the same).
    bool MayStore(bool evenIfDead);
    void StoreClock();
};

}  // namespace tb
