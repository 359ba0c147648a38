// The portals between the raft and Quest Island, and Gate Island's gate with the gun platform facing it: their
// outfits on the structure template and the islands' places, and the script commands that show them.

#include <ostream>
#include <string>

#include "core/game_module.h"
#include "core/position_text.h"
#include "core/scene.h"
#include "ocean/gate.h"
#include "ocean/gate_assembly.h"
#include "ocean/portal.h"
#include "ocean/portal_assembly.h"
#include "platform/render.h"
#include "quests/dialogue_manager.h"

namespace tb {
namespace {

// Prefixed with the parent's name when there is one, as in "Raft/Portal" and then the position; an
// unset reference prints as "none".
std::string Named(const GameObject* o) {
    if (!o) return "none";
    return (o->parent() ? o->parent()->name() + "/" : std::string()) + o->name() + " " + PositionText(o->transform().position());
}

// Asks the islands in child order and returns the first match, so a place name should be used on
// one island only. Null when the root or the place is missing.
GameObject* IslandPlace(Scene& scene, const char* name) {
    GameObject* root = scene.Find("Islands");
    if (!root) return nullptr;
    for (int i = 0; i < root->childCount(); ++i)
        if (GameObject* o = root->GetChild(i)->FindChild(name)) return o;
    return nullptr;
}

void DumpPortals(Scene& scene, std::ostream& out) {
    int n = 0;
    // Prints and counts together, so the closing total matches the lines above it.
    auto line = [&](const Portal& p) {
        ++n;
        const GameObject& o = p.gameObject();
        out << "portal " << (p.islandPortal ? "island" : "raft") << " " << PositionText(o.transform().position())
            << " " << (o.activeInHierarchy() ? "on" : "off") << " spawn " << Named(p.spawn.get()) << " crossings "
            << p.crossings() << "\n";
    };
    // Island portals are passed over here because the lookup below prints that one; without the
    // test it would appear twice while it is switched on.
    for (Portal* p : scene.FindObjectsOfType<Portal>())
        if (!p->islandPortal) line(*p);
    // The island portal is off (inactive) until a raft portal stands: look for it under its place.
    if (GameObject* evil = scene.FindWithTag("Evil"))
        if (GameObject* island = evil->GetChild(0))
            if (auto* p = island->GetComponent<Portal>()) line(*p);
    out << "portals " << n << "\n";
}

// Everything goes on one line. The gate itself is required; the mark reads "none" when it is
// missing, and the platform and quest parts are dropped when their objects are.
void DumpGate(Scene& scene, std::ostream& out) {
    GameObject* gate = IslandPlace(scene, "Gate");
    if (!gate) {
        out << "gate none\n";
        return;
    }
    GameObject* broken = IslandPlace(scene, "GateBroken");
    GameObject* mark = gate->FindChild("GateTarget");
    // A missing wreck object also reads as hidden.
    out << "gate " << (GateTrigger::Broken(*gate) ? "broken" : "standing") << " at "
        << PositionText(gate->transform().position()) << " wreck " << (broken && broken->activeSelf() ? "shown" : "hidden")
        << " mark " << (mark ? PositionText(mark->transform().position()) : std::string("none"));
    if (GameObject* deck = IslandPlace(scene, "GunPlatform"))
        if (GameObject* d = deck->FindChild("GunPlatformDeck")) out << " platform " << PositionText(d->transform().position());
    if (auto* dm = DialogueManager::instance.get()) out << " quest " << dm->CurrentQuest() << " progress " << dm->QuestProgress();
    out << "\n";
}

}  // namespace
}  // namespace tb

TB_GAME_MODULE(portal) {
    GameModule m{"portal"};
    m.after = {"ocean", "building", "quests"};
    m.load = [](ContentContext& c) {
        // Loaded early so that a missing model is reported by file name: AddRing quietly skips a
        // mesh it cannot load.
        for (const char* model : {"structure_portal", "structure_part_b_portal_glow", "portal_swirl", "world_gun_platform"}) {
            std::string error;
            if (!LoadMesh(model, &error)) c.errors.Add(std::string("models/") + model + ".json", "", error);
        }
    };
    // The structure's template comes from the building module, the places from the islands.
    m.link = [](Scene& s, const Content&) {
        // The two ends are fitted independently, so a scene without the template or without the
        // "Evil" place still gets the other one.
        if (GameObject* t = s.LoadTemplate("Prefabs/Portal")) OutfitRaftPortal(s, *t);
        if (GameObject* evil = s.FindWithTag("Evil")) OutfitIslandPortal(s, *evil);
        OutfitGate(s);
        BuildGunPlatform(s);
    };
    m.commands = [](ScriptCommands& cmds) {
        // Arguments are ignored; a scene with no portals still succeeds and prints "portals 0".
        cmds.Add("dump portals", "dump portals", [](Scene& scene, const std::vector<std::string>&, std::ostream& out,
                                                    std::string&) {
            DumpPortals(scene, out);
            return true;
        });
        cmds.Add("dump gate", "dump gate", [](Scene& scene, const std::vector<std::string>&, std::ostream& out,
                                              std::string&) {
            DumpGate(scene, out);
            return true;
        });
    };
    return m;
}
