// The ocean: the world's ground truth (sea, raft, player body, lights, sky object) and the debris on the current.

#include <optional>
#include <ostream>
#include <vector>

#include "core/game_module.h"
#include "core/position_text.h"
#include "core/scene.h"
#include "ocean/debris_assembly.h"
#include "ocean/float.h"
#include "ocean/world.h"

TB_GAME_MODULE(ocean) {
    GameModule m{"ocean"};
    m.load = [](ContentContext& c) {
        if (auto d = c.errors.Load("ocean/debris.json", [] { return std::optional(LoadDebrisData()); }))
            c.content.Put(std::move(*d));
    };
    m.build = [](Scene& s, const Content& c) {
        BuildWorld(s);
        if (const auto* debris = c.Get<DebrisData>()) BuildDebris(s, *debris);
    };
    m.commands = [](ScriptCommands& cmds) {
        cmds.Add("dump debris", "dump debris", [](Scene& scene, const std::vector<std::string>&, std::ostream& out,
                                                  std::string&) {
            // Pieces on a hook have their Float switched off; the hook itself is not debris.
            std::vector<Float*> pieces;
            for (Float* f : scene.FindObjectsOfType<Float>())
                if (f->enabled() && !f->itHook && !f->gameObject().destroyed()) pieces.push_back(f);
            out << "debris count " << pieces.size() << "\n";
            for (Float* f : pieces)
                out << "debris " << TemplateName(f->gameObject().name()) << " " << PositionText(f->transform().position())
                    << "\n";
            return true;
        });
    };
    return m;
}
