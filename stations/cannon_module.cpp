// The cannon: its panel layout, the cannonball and smoke templates, the outfit of the placed cannon's template and
// the script command that shows what every cannon is doing.

#include <cmath>
#include <optional>
#include <ostream>

#include "core/game_module.h"
#include "core/position_text.h"
#include "core/scene.h"
#include "core/text.h"
#include "platform/render.h"
#include "quests/game_layouts.h"
#include "stations/cannon.h"
#include "stations/cannon_assembly.h"

namespace tb {
namespace {

// Carries the parsed layout from the load step to the link step, which looks it up by this type.
struct CannonContent {
    ui::LayoutDocument layout;
};

// The parent's name goes in front because a target may be a part of something larger: "Body" under
// "Shark" gives "Shark/Body".
std::string TargetName(const GameObject* t) {
    if (!t) return "none";
    return t->parent() ? t->parent()->name() + "/" + t->name() : t->name();
}

}  // namespace

void DumpCannons(const Scene& scene, std::ostream& out) {
    auto list = scene.FindObjectsOfType<Cannon>();
    out << "cannons count " << list.size() << "\n";
    for (Cannon* c : list) {
        // Aim is read from the gun's world rotation, elevation from the barrel's rotation relative
        // to the gun. Each stays 0 when its object is gone.
        float aim = 0.0f, elevation = 0.0f;
        if (GameObject* g = c->GunPosition.get()) aim = math::EulerAngles(g->transform().rotation()).y;
        if (GameObject* b = c->barrel.get()) {
            // A negative turn about x raises a barrel that points along +z, so the sign is flipped
            // to make upward positive. The two lines below bring the result into -180 to 180: an
            // angle of 340 becomes -340, then 20.
            elevation = -math::EulerAngles(b->transform().localRotation()).x;
            if (elevation < -180.0f) elevation += 360.0f;
            if (elevation > 180.0f) elevation -= 360.0f;
        }
        out << "cannon " << PositionText(c->transform().position()) << " loaded " << c->coresCount
            << " target " << TargetName(c->target.get()) << " aim " << FormatFixed(aim, 1) << " elevation "
            << FormatFixed(elevation, 1) << " firing " << (c->shooting ? "yes" : "no") << " shots "
            << c->shots() << " panel " << (c->PanelOpen() ? "open" : "closed") << "\n";
    }
}

}  // namespace tb

TB_GAME_MODULE(cannon) {
    GameModule m{"cannon"};
    m.after = {"building", "items", "creatures"};
    m.load = [](ContentContext& c) {
        // The meshes are not kept here; loading them reports a broken or absent model under its
        // own path during the load step.
        for (const char* model : {"cannonball", "structure_cannon", "structure_part_b_cannon_barrel"}) {
            std::string error;
            if (!LoadMesh(model, &error)) c.errors.Add(std::string("models/") + model + ".json", "", error);
        }
        if (auto layout = LoadGameLayout("ui/cannon.json", {}, {}, c.errors))
            c.content.Put(CannonContent{std::move(*layout)});
    };
    // The structure's template is made by the building module; the cannon is added once it has built.
    m.link = [](Scene& s, const Content& c) {
        // There is no content when the layout failed to load, and then the structure's template
        // stays without a Cannon.
        const auto* content = c.Get<CannonContent>();
        GameObject* t = s.LoadTemplate("Prefabs/Cannon");
        if (!content || !t) return;
        OutfitCannon(s, *t, BuildCannonKit(s, content->layout));
    };
    m.commands = [](ScriptCommands& cmds) {
        cmds.Add("dump cannons", "dump cannons", [](Scene& scene, const std::vector<std::string>&, std::ostream& out,
                                                    std::string&) {
            DumpCannons(scene, out);
            return true;
        });
    };
    return m;
}
