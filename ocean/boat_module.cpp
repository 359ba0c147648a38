// The boat and the pier on the placed structures' templates: the boat's seat, zone, wake and sounds, the two
// zone buttons, the rowing buttons, and the script command that shows where the boat is and what it does.

#include <cmath>
#include <iostream>
#include <optional>
#include <string>
#include <ostream>
#include <vector>

#include "building/building.h"
#include "building/foundation_hp.h"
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
#include "player/first_person_controller.h"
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

// Held fast by a piece of the raft (a foundation, a floor, a trap on the water, what stands on them), not by an
// island or by debris: moored where the deck is a step away.
bool AtRaft(const Boat& b) {
    for (const Ref<Collider>& c : b.obstacles())
        if (const Collider* col = c.get())
            for (const GameObject* o = &col->gameObject(); o; o = o->parent())
                if (o->layer() == kStructureLayer || o->GetComponent<FoundationHP>()) return true;
    return false;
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
            << (wake ? wake->sampleCount() : 0) << " raft " << YesNo(AtRaft(*b)) << "\n";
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
        cmds.Add("place player beside boat", "place player beside boat D", [](Scene& scene, const std::vector<std::string>& args,
                                                                             std::ostream&, std::string& error) {
            // For pictures: the rower steps off onto a spot D metres to the boat's right and 2 up, looking at it.
            GameObject* o = scene.FindWithTag("Boat");
            Boat* b = o ? o->GetComponent<Boat>() : nullptr;
            GameObject* player = scene.FindWithTag("Player");
            GameObject* cam = scene.FindWithTag("MainCamera");
            float d = 0.0f;
            if (args.size() != 1 || !ParseFloat(args[0], d)) {
                error = "place player beside boat D";
                return false;
            }
            if (!b || !player || !cam) {
                error = "no boat or no player in this scene";
                return false;
            }
            b->Leave();
            const Vec3 f = b->Heading();
            const Vec3 at = b->transform().position();
            player->transform().SetPosition(at + Vec3{f.z, 0.0f, -f.x} * d + Vec3{0.0f, 2.0f, 0.0f});
            const Vec3 look = at - cam->transform().position();
            const float yaw = math::kRad2Deg * std::atan2(look.x, look.z);
            const float pitch = -math::kRad2Deg * std::atan2(look.y, std::sqrt(look.x * look.x + look.z * look.z));
            player->transform().SetLocalRotation(math::Euler(0.0f, yaw, 0.0f));
            cam->transform().SetLocalRotation(math::Euler(pitch, 0.0f, 0.0f));
            if (auto* fpc = player->GetComponent<FirstPersonController>()) fpc->m_MouseLook.Init(player->transform(), cam->transform());
            return true;
        });
        cmds.Add("dump boat", "dump boat", [](Scene& scene, const std::vector<std::string>&, std::ostream& out,
                                              std::string&) {
            DumpBoat(scene, out);
            return true;
        });
    };
    return m;
}
