/*
 * Turns the sky's JSON file into a checked SkySettings and copies the authored values onto live
 * components. Load wraps each section in a Reader, whose calls leave their target alone when a key
 * is absent, so the defaults set in the types survive. The first bad entry throws, so a caller
 * gets either complete settings or none. The two ApplyTo overloads then copy field by field, which
 * means a new clock, shading or light value needs a line in Load and another in ApplyTo. Values
 * kept directly in SkySettings, such as those for rain and sleep, are not copied by either
 * overload.
 */
#include "sky/sky_settings.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "core/json_file.h"

namespace tb {
namespace {

using nlohmann::json;

// Each reader takes the section, the key and the place for error messages; absent keys keep the default.
struct Reader {
    // Held by reference, so the JSON must outlive the reader. In Load it belongs either to root,
    // which lives until the function returns, or to the static empty object in Section.
    const json& section;
    std::string where;

    // Null means the key is absent. A key written with the JSON value null is present, and so
    // fails the type checks of the readers below.
    const json* Get(const char* key) const {
        auto it = section.find(key);
        return it == section.end() ? nullptr : &*it;
    }
    // With where set to "PATH: clock", a bad daySpeed reads "PATH: clock.daySpeed: expected a
    // number".
    [[noreturn]] void Fail(const char* key, const std::string& what) const {
        throw std::runtime_error(where + "." + key + ": " + what);
    }
    // Whole numbers such as 3 pass as well as 3.5, and both bounds are inclusive. The target is
    // written last, so a rejected value never reaches it.
    void Number(const char* key, float& out, float lo = -1e30f, float hi = 1e30f) const {
        const json* v = Get(key);
        if (!v) return;
        if (!v->is_number()) Fail(key, "expected a number");
        float f = v->get<float>();
        if (f < lo || f > hi) Fail(key, "out of range " + std::to_string(lo) + ".." + std::to_string(hi));
        out = f;
    }
    void Int(const char* key, int& out, int lo, int hi) const {
        const json* v = Get(key);
        if (!v) return;
        // A number written as 3.0 is refused, because the JSON library stores it as floating
        // point. The type test comes first so that the range tests read a real integer.
        if (!v->is_number_integer() || v->get<int>() < lo || v->get<int>() > hi)
            Fail(key, "expected an integer " + std::to_string(lo) + ".." + std::to_string(hi));
        out = v->get<int>();
    }
    void Bool(const char* key, bool& out) const {
        const json* v = Get(key);
        if (!v) return;
        if (!v->is_boolean()) Fail(key, "expected true or false");
        out = v->get<bool>();
    }
    void String(const char* key, std::string& out) const {
        const json* v = Get(key);
        if (!v) return;
        // Refusing empty text lets a caller start with an empty string and take "still empty" to
        // mean that the key was absent, as Load does for NightSky.
        if (!v->is_string() || v->get<std::string>().empty()) Fail(key, "expected a non-empty text");
        out = v->get<std::string>();
    }
    // N must match the size of the caller's array. Elements are written as they are checked, so a
    // bad third entry leaves the first two already changed; Vector and Colour therefore pass a
    // temporary array.
    template <int N>
    void Floats(const char* key, float* out) const {
        const json* v = Get(key);
        if (!v) return;
        if (!v->is_array() || v->size() != N) Fail(key, "expected " + std::to_string(N) + " numbers");
        for (int i = 0; i < N; ++i) {
            if (!(*v)[i].is_number()) Fail(key, "expected " + std::to_string(N) + " numbers");
            out[i] = (*v)[i].get<float>();
        }
    }
    void Vector(const char* key, Vec3& out) const {
        // Filled with the current value first, because Floats leaves the array alone when the key
        // is absent and the line after it writes all three back regardless.
        float f[3] = {out.x, out.y, out.z};
        Floats<3>(key, f);
        out = {f[0], f[1], f[2]};
    }
    void Colour(const char* key, Color& out) const {
        float f[4] = {out.r, out.g, out.b, out.a};
        Floats<4>(key, f);
        out = {f[0], f[1], f[2], f[3]};
    }
    void Gradient(const char* key, ColorGradient& out) const {
        // The gradient parser gets the full place of the entry, so that its messages can name it
        // like those of the other readers.
        if (const json* v = Get(key)) out = ColorGradient::FromJson(*v, where + "." + key);
    }
};

const json& Section(const json& root, const char* name, const std::string& path) {
    // Stands in for an absent section: each lookup in it finds nothing, so all its defaults stay.
    // It is static because a reference to it is returned.
    static const json empty = json::object();
    auto it = root.find(name);
    if (it == root.end()) return empty;
    if (!it->is_object()) throw std::runtime_error(path + ": " + name + ": expected an object");
    return *it;
}

}  // namespace

SkySettings SkySettings::Load(const std::string& path) {
    json root = ReadJsonFile(path);
    if (!root.is_object()) throw std::runtime_error(path + ": expected an object");
    SkySettings s;
    // The manager here serves as a plain holder of values. Writing through this alias fills s
    // directly.
    SkyManager& m = s.manager;

    Reader clock{Section(root, "clock", path), path + ": clock"};
    clock.Number("daySpeed", m.daySpeed, 0.0f, 24.0f);
    clock.Number("Longitude", m.Longitude, -360.0f, 360.0f);
    clock.Bool("SkyUpdate", m.SkyUpdate);
    std::string mode;
    clock.String("NightSky", mode);
    // The match is exact, including case: "static" is an error. An absent key leaves mode empty
    // and keeps the default.
    if (mode == "Off") m.NightSky = NightModes::Off;
    else if (mode == "Static") m.NightSky = NightModes::Static;
    else if (mode == "Rotation") m.NightSky = NightModes::Rotation;
    else if (!mode.empty()) clock.Fail("NightSky", "expected \"Off\", \"Static\" or \"Rotation\"");

    Reader sh{Section(root, "shading", path), path + ": shading"};
    sh.Number("Exposure", m.Exposure, 0.0f, 8.0f);
    sh.Number("RayleighScattering", m.RayleighScattering, 0.0f, 5.0f);
    sh.Number("MieScattering", m.MieScattering, 0.0f, 5.0f);
    sh.Number("SunAnisotropyFactor", m.SunAnisotropyFactor, 0.0f, 0.9999f);
    sh.Number("SunSize", m.SunSize, 0.001f, 100.0f);
    sh.Vector("Wavelengths", m.Wavelengths);
    // Floats checks the count and the type but no range, so the limits are applied here. The loop
    // looks at the resulting values, so it covers the defaults as well when the key is absent.
    for (int i = 0; i < 3; ++i)
        if (m.Wavelengths[i] < 200.0f || m.Wavelengths[i] > 1000.0f) sh.Fail("Wavelengths", "each 200..1000 nm");
    sh.Colour("SkyTint", m.SkyTint);
    sh.Colour("m_GroundColor", m.m_GroundColor);
    // Alpha is left out of the test, since the limit concerns the three colour channels. A pure
    // black ground is refused; a very dark one such as 0.01 passes.
    if (m.m_GroundColor.r <= 0.0f || m.m_GroundColor.g <= 0.0f || m.m_GroundColor.b <= 0.0f)
        sh.Fail("m_GroundColor", "channels must be above 0 (the sky divides by them)");
    sh.Gradient("NightZenithColor", m.NightZenithColor);
    sh.Colour("NightHorizonColor", m.NightHorizonColor);
    sh.Number("OuterSpaceIntensity", m.OuterSpaceIntensity, 0.0f, 10.0f);
    sh.Colour("MoonInnerCorona", m.MoonInnerCorona);
    sh.Colour("MoonOuterCorona", m.MoonOuterCorona);
    if (m.MoonInnerCorona.a <= 0.0f) sh.Fail("MoonInnerCorona", "alpha must be above 0");
    if (m.MoonOuterCorona.a <= 0.0f) sh.Fail("MoonOuterCorona", "alpha must be above 0");
    sh.Number("MoonSize", m.MoonSize, 0.0f, 10.0f);
    sh.Bool("AutoApplySkybox", m._AutoApplySkybox);
    sh.Bool("LinearSpace", m.LinearSpace);
    sh.Bool("Tonemapping", m.Tonemapping);

    Reader li{Section(root, "light", path), path + ": light"};
    SkyLight& l = s.light;
    li.Number("SunIntensity", l.SunIntensity, 0.0f, 100.0f);
    li.Number("MoonIntensity", l.MoonIntensity, 0.0f, 100.0f);
    li.Bool("EnableMoonLighting", l.EnableMoonLighting);
    // This switch sits in SkySettings itself and not in SkyLight, so ApplyTo does not carry it
    // over; whoever builds the lighting has to read it from the settings.
    li.Bool("gradientAmbient", s.gradientAmbient);
    li.Gradient("LightColor", l.LightColor);
    li.Gradient("SkyColor", l.Ambient.SkyColor);
    li.Gradient("EquatorColor", l.Ambient.EquatorColor);
    li.Gradient("GroundColor", l.Ambient.GroundColor);

    Reader cl{Section(root, "clouds", path), path + ": clouds"};
    cl.Int("cloudLayer", s.cloudLayer, 0, 31);

    Reader ra{Section(root, "rain", path), path + ": rain"};
    ra.String("clip", s.rainClip);
    ra.Number("volume", s.rainVolume, 0.0f, 1.0f);
    ra.Number("heightAbovePlayer", s.rainHeight, 0.0f, 1000.0f);
    ra.Number("exposureFactor", s.rainExposureFactor, 0.0f, 1.0f);
    ra.Number("fogFactor", s.rainFogFactor, 0.0f, 100.0f);
    ra.Number("ambientFactor", s.rainAmbientFactor, 0.0f, 1.0f);

    Reader sl{Section(root, "sleep", path), path + ": sleep"};
    sl.Vector("cameraOffset", s.sleepCameraOffset);
    sl.Number("cameraPitch", s.sleepCameraPitch, -90.0f, 90.0f);
    return s;
}

// Copied one by one instead of assigning the whole manager, which would also overwrite running
// state such as Timeline and isRain and the references to the sun and moon lights.
void SkySettings::ApplyTo(SkyManager& m) const {
    const SkyManager& a = manager;
    m.SkyUpdate = a.SkyUpdate;
    m.daySpeed = a.daySpeed;
    m.Longitude = a.Longitude;
    m.NightSky = a.NightSky;
    m.Exposure = a.Exposure;
    m.RayleighScattering = a.RayleighScattering;
    m.MieScattering = a.MieScattering;
    m.SunAnisotropyFactor = a.SunAnisotropyFactor;
    m.SunSize = a.SunSize;
    m.Wavelengths = a.Wavelengths;
    m.SkyTint = a.SkyTint;
    m.m_GroundColor = a.m_GroundColor;
    m.NightZenithColor = a.NightZenithColor;
    m.NightHorizonColor = a.NightHorizonColor;
    m.OuterSpaceIntensity = a.OuterSpaceIntensity;
    m.MoonInnerCorona = a.MoonInnerCorona;
    m.MoonOuterCorona = a.MoonOuterCorona;
    m.MoonSize = a.MoonSize;
    m._AutoApplySkybox = a._AutoApplySkybox;
    m.LinearSpace = a.LinearSpace;
    m.Tonemapping = a.Tonemapping;
}

void SkySettings::ApplyTo(SkyLight& l) const {
    l.SunIntensity = light.SunIntensity;
    l.LightColor = light.LightColor;
    l.EnableMoonLighting = light.EnableMoonLighting;
    l.MoonIntensity = light.MoonIntensity;
    // The ambient block is copied whole, so its three gradients need no lines of their own.
    l.Ambient = light.Ambient;
}

}  // namespace tb
