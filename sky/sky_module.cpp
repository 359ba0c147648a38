// The sky: the clock, the lights, rain and sleeping, driven by the sky manager.

#include <cstdio>
#include <optional>
#include <ostream>
#include <string>

#include "core/prefs_store.h"
#include "core/game_module.h"
#include "core/scene.h"
#include "core/text.h"
#include "platform/files.h"
#include "platform/render.h"
#include "sky/bed_assembly.h"
#include "sky/sky_assembly.h"
#include "sky/sky_manager.h"
#include "sky/sky_settings.h"
#include "sky/sleeping.h"

namespace tb {
namespace {


// Looks the manager up afresh on each call, by tag and then by component, so no command holds a
// pointer between runs. Null comes back together with a filled error, which lets callers simply
// return false.
SkyManager* Sky(Scene& scene, std::string& error) {
    GameObject* o = scene.FindWithTag("SkyManager");
    SkyManager* m = o ? o->GetComponent<SkyManager>() : nullptr;
    if (!m) error = "no sky manager in this scene";
    return m;
}

// Appends one piece such as " sun on 0.850". A missing object or light reads "off 0.000", while a
// light that is present but disabled still shows its intensity.
void LightText(std::string& out, const char* name, GameObject* o) {
    Light* l = o ? o->GetComponent<Light>() : nullptr;
    char buf[64];
    std::snprintf(buf, sizeof buf, " %s %s %.3f", name, l && l->isActiveAndEnabled() ? "on" : "off", l ? l->intensity : 0.0f);
    out += buf;
}


// Each handler checks its arguments before it touches the scene, and sets error on the paths that
// return false.
void AddCommands(ScriptCommands& cmds) {
    cmds.Add("hour", "hour H (0..24)", [](Scene& scene, const std::vector<std::string>& args, std::ostream&,
                                          std::string& error) {
        float h = 0.0f;
        // The count is tested first so that args[0] exists. Both ends are allowed: 0 and 24 pass,
        // 24.5 fails.
        if (args.size() != 1 || !ParseFloat(args[0], h) || h < 0.0f || h > 24.0f) {
            error = "hour H (0..24)";
            return false;
        }
        SkyManager* m = Sky(scene, error);
        if (!m) return false;
        m->Timeline = h;
        // Given in the first frame, the sky has not started yet and would read its stored clock over this.
        PrefsStore::SetFloat("Timeline", h);
        return true;
    });
    cmds.Add("speed", "speed HOURS_PER_SECOND", [](Scene& scene, const std::vector<std::string>& args, std::ostream&,
                                           std::string& error) {
        float s = 0.0f;
        // Zero is accepted and there is no upper limit here, whereas the settings file stops at
        // 24.
        if (args.size() != 1 || !ParseFloat(args[0], s) || s < 0.0f) {
            error = "speed HOURS_PER_SECOND";
            return false;
        }
        SkyManager* m = Sky(scene, error);
        if (!m) return false;
        m->daySpeed = s;
        return true;
    });
    cmds.Add("rain", "rain", [](Scene& scene, const std::vector<std::string>&, std::ostream&,
                                          std::string& error) {
        SkyManager* m = Sky(scene, error);
        if (!m) return false;
        // Repeating the command while it rains still succeeds, but does not start the rain a
        // second time.
        if (!m->isRain) m->StartRain();
        return true;
    });
    cmds.Add("sleep", "sleep", [](Scene& scene, const std::vector<std::string>&, std::ostream&,
                                           std::string& error) {
        auto* s = scene.FindObjectOfType<Sleeping>();
        if (!s) {
            error = "nothing to sleep in here";
            return false;
        }
        // Sleep returns nothing and decides by the hour itself, so true here means the request was
        // passed on, not that anyone fell asleep.
        s->Sleep();
        return true;
    });
    cmds.Add("dump sky", "dump sky", [](Scene& scene, const std::vector<std::string>&, std::ostream& out,
                                              std::string& error) {
        SkyManager* m = Sky(scene, error);
        if (!m) return false;
        // A scene without a bed is no error for the dump: it prints "asleep no".
        auto* s = scene.FindObjectOfType<Sleeping>();
        char buf[160];
        std::snprintf(buf, sizeof buf, "sky hour %.2f playtime %.2f speed %.3f day %.3f rain %s asleep %s", m->Timeline,
                      m->playtime, m->daySpeed, m->DayTime(), m->isRain ? "yes" : "no",
                      s && s->asleep() ? "yes" : "no");
        std::string line = buf;
        LightText(line, "sun", m->m_sunLight.get());
        LightText(line, "moon", m->m_moonLight.get());
        out << line << "\n";
        return true;
    });
}

}  // namespace
}  // namespace tb

TB_GAME_MODULE(sky) {
    GameModule m{"sky"};
    m.after = {"ocean"};
    m.load = [](ContentContext& c) {
        // SkySettings::Load throws on bad content. The result is stored only if the optional holds
        // a value, so the build step has to cope with missing settings.
        if (auto s = c.errors.Load("sky/sky.json", [] { return std::optional(SkySettings::Load(files::AssetPath("sky/sky.json"))); }))
            c.content.Put(std::move(*s));
    };
    m.build = [](Scene& s, const Content& c) {
        // Without settings no sky is built at all, rather than one with default values.
        if (const auto* settings = c.Get<SkySettings>()) BuildSky(s, *settings);
    };
    // The bed's structure is made by the building module.
    m.link = [](Scene& s, const Content&) {
        // This works on the bed template, not on a placed bed, so the template must exist by the
        // time this step runs. If it does not, the step does nothing.
        if (GameObject* bed = s.LoadTemplate("Prefabs/Bed")) OutfitBed(s, *bed);
    };
    m.commands = AddCommands;
    return m;
}
