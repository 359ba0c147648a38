// The boat and the pier on the placed structures' templates: the boat's seat, zone, wake and sounds, the two
// zone buttons, the rowing buttons, and the script command that shows where the boat is and what it does.

#include <iostream>
#include <optional>
#include <string>
#include <ostream>
#include <vector>

#include "core/game_module.h"
#include "core/position_text.h"
#include "core/scene.h"
#include "core/text.h"
#include "ocean/boat.h"
#include "ocean/boat_assembly.h"
#include "ocean/boat_wake.h"
#include "ocean/pier.h"
#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "quests/game_layouts.h"

namespace tb {
namespace {

struct BoatLayout {
    ui::LayoutDocument doc;
};

constexpr const char* kLayoutFile = "ui/boat.json";

// The rowing buttons act on the boat that is in the scene when they are pressed.
ui::LayoutActions BoatActions(Scene* scene) {
    auto on = [scene](void (Boat::*fn)()) {
        return [scene, fn] {
            GameObject* o = scene ? scene->FindWithTag("Boat") : nullptr;
            if (Boat* b = o ? o->GetComponent<Boat>() : nullptr) (b->*fn)();
        };
    };
    ui::LayoutActions a;
    a.Add("LeftBoatDown", on(&Boat::LeftBoatDown));
    a.Add("LeftBoatUp", on(&Boat::LeftBoatUp));
    a.Add("RightBoatDown", on(&Boat::RightBoatDown));
    a.Add("RightBoatUp", on(&Boat::RightBoatUp));
    return a;
}

void LinkBoat(Scene& scene, const BoatLayout& layout) {
    ui::BuiltLayout built = BuildGameLayout(scene, layout.doc, {});
    BindGameLayout(built, BoatActions(&scene));
    BoatParts parts;
    parts.left = built.Find("BoatControls/BoatLeft");
    parts.right = built.Find("BoatControls/BoatRight");
    parts.boatButton = built.Template("Boat/Button");
    parts.pierButton = built.Template("Pier/Button");
    if (GameObject* t = scene.LoadTemplate("Prefabs/Boat"))
        OutfitBoat(scene, *t, parts);
    else
        std::cerr << "boat: no template \"Prefabs/Boat\": a placed boat cannot be rowed\n";
    if (GameObject* t = scene.LoadTemplate("Prefabs/Pier"))
        OutfitPier(scene, *t, parts);
    else
        std::cerr << "boat: no template \"Prefabs/Pier\": a pier cannot fetch the boat\n";
}
const char* YesNo(bool b) { return b ? "yes" : "no"; }

// "2 (Foundation,Quest Island)", "0".
std::string Obstacles(const Boat& b) {
    std::string names;
    int n = 0;
    for (const Ref<Collider>& c : b.obstacles())
        if (const Collider* col = c.get()) names += (n++ ? "," : "") + col->gameObject().name();
    return n ? std::to_string(n) + " (" + names + ")" : "0";
}

void DumpBoat(Scene& scene, std::ostream& out) {
    GameObject* o = scene.FindWithTag("Boat");
    Boat* b = o ? o->GetComponent<Boat>() : nullptr;
    if (!b) {
        out << "boat none\n";
    } else {
        const BoatWake* wake = o->GetComponentInChildren<BoatWake>();
        const GameObject* button = b->button.get();
        out << "boat " << PositionText(o->transform().position()) << " ry " << FormatFixed(b->HeadingDegrees(), 1)
            << " boarded " << YesNo(b->seated()) << " blocked " << YesNo(b->collDetacted) << " rowing "
            << YesNo(b->inBoat) << " obstacles " << Obstacles(*b) << " left " << YesNo(b->lPressed)
            << " right " << YesNo(b->rPressed) << " button "
            << (button && button->activeInHierarchy() ? "shown" : "hidden") << " wake "
            << (wake ? wake->sampleCount() : 0) << "\n";
    }
    for (Pier* p : scene.FindObjectsOfType<Pier>()) {
        const GameObject* button = p->button.get();
        out << "pier " << PositionText(p->transform().position()) << " button "
            << (button && button->activeInHierarchy() ? "shown" : "hidden") << "\n";
    }
}

}  // namespace
}  // namespace tb

TB_GAME_MODULE(boat) {
    GameModule m{"boat"};
    m.after = {"building", "items", "player"};
    m.load = [](ContentContext& c) {
        if (auto d = LoadGameLayout(kLayoutFile, {}, BoatActions(nullptr), c.errors)) c.content.Put(BoatLayout{std::move(*d)});
    };
    // The structures' templates are the building module's; the boat's parts go on once it has built them.
    m.link = [](Scene& s, const Content& c) {
        if (const auto* layout = c.Get<BoatLayout>()) LinkBoat(s, *layout);
    };
    m.commands = [](ScriptCommands& cmds) {
        cmds.Add("dump boat", "dump boat", [](Scene& scene, const std::vector<std::string>&, std::ostream& out,
                                              std::string&) {
            DumpBoat(scene, out);
            return true;
        });
    };
    return m;
}
