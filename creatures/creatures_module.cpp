// The creatures: the shark (a fresh one at every scene load), and the bell and defence structures that answer
// it.

#include <ostream>

#include "core/game_module.h"
#include "core/position_text.h"
#include "core/random.h"
#include "core/scene.h"
#include "core/text.h"
#include "creatures/animal_assembly.h"
#include "creatures/defense.h"
#include "creatures/defense_commands.h"
#include "creatures/door_assembly.h"
#include "creatures/shark_ai.h"
#include "creatures/shark_assembly.h"
#include "creatures/shark_bell.h"
#include "creatures/shark_head_trigger.h"
#include "platform/render.h"

namespace tb {
namespace {

// The live shark (not one that is dying and about to be replaced, when a replacement exists).
SharkAI* CurrentShark(Scene& scene) {
    SharkAI* found = nullptr;
    for (SharkAI* s : scene.FindObjectsOfType<SharkAI>())
        if (!found || (found->respawning() && !s->respawning())) found = s;
    return found;
}

const char* YesNo(bool b) { return b ? "yes" : "no"; }

// The defence structure's turning clip.
struct DefenseContent {
    AnimationClip spin;
};

bool NeedShark(Scene& scene, SharkAI*& shark, std::string& error) {
    shark = CurrentShark(scene);
    if (!shark) error = "no shark in this scene";
    return shark != nullptr;
}

}  // namespace
}  // namespace tb

TB_GAME_MODULE(creatures) {
    GameModule m{"creatures"};
    // The raft, the player and the debris templates (the shark meat) come first.
    m.after = {"ocean", "player"};
    m.load = [](ContentContext& c) {
        c.content.Put(LoadSharkContent(c.errors));
        c.content.Put(LoadAnimalContent(c.errors));
        c.content.Put(LoadDoorContent(c.errors));
        DefenseContent defense;
        c.errors.Load("animations/defense.json", [&] {
            defense.spin = LoadAnimationClip("defense", "Spin");
            return 0;
        });
        for (const char* model : {"defense_roller", "shark_bell_frame", "shark_bell_swing", "shark_bell_clapper"}) {
            std::string error;
            if (!LoadMesh(model, &error)) c.errors.Add(std::string("models/") + model + ".json", "", error);
        }
        c.content.Put(std::move(defense));
    };
    m.build = [](Scene& s, const Content& c) {
        if (const auto* animals = c.Get<AnimalContent>()) BuildAnimalTemplates(s, *animals);
        const auto* content = c.Get<SharkContent>();
        if (!content) return;
        BuildSharkTemplate(s, *content);
    };
    // The shark finds the player's vitals and the blood splat when it is created: it comes once they exist.
    m.link = [](Scene& s, const Content& c) {
        if (const auto* animals = c.Get<AnimalContent>()) LinkAnimals(s, *animals);
        if (const auto* doors = c.Get<DoorContent>()) LinkDoors(s, *doors);
        const auto* content = c.Get<SharkContent>();
        if (!content) return;
        // The bell swings and the defence turns on clip players of their own, made before their behaviour is.
        if (GameObject* bell = s.LoadTemplate("Prefabs/SharkBell")) SharkBell::OutfitTemplate(s, *bell);
        if (GameObject* defense = s.LoadTemplate("Prefabs/Defense"))
            if (const auto* d = c.Get<DefenseContent>()) Defense::OutfitTemplate(s, *defense, d->spin);
        LinkSharkStructures(s, *content);
        // Out of sight and deep, where a dead shark's replacement comes from; it swims in.
        SpawnShark(s, {static_cast<float>(Random::Range(20, 40)), -2.5f, static_cast<float>(Random::Range(20, 40))});
    };
    m.commands = [](ScriptCommands& cmds) {
        AddAnimalCommands(cmds);
        AddDefenseCommands(cmds);
        cmds.Add("dump doors", "dump doors", [](Scene& scene, const std::vector<std::string>&, std::ostream& out, std::string&) {
            DumpDoors(scene, out);
            return true;
        });
        cmds.Add("dump shark", "dump shark", [](Scene& scene, const std::vector<std::string>&, std::ostream& out,
                                                std::string& error) {
            SharkAI* shark = nullptr;
            if (!NeedShark(scene, shark, error)) return false;
            const auto* head = shark->gameObject().GetComponentInChildren<SharkHeadTrigger>(true);
            out << "shark state " << SharkAI::StateName(shark->sharkState) << " at "
                << PositionText(shark->transform().position()) << " health " << static_cast<int>(SharkAI::health)
                << " spearCount " << static_cast<int>(SharkAI::spearCount) << " obstacle "
                << YesNo(SharkAI::isObstacle) << " attack " << YesNo(SharkAI::isAttack) << " attackPlayer "
                << YesNo(SharkAI::isAttackPlayer) << " canAttack " << YesNo(SharkHeadTrigger::canAttack)
                << " cooldown " << FormatFixed(head ? head->attckTimer : 0.0f, 1) << " waypoint "
                << PositionText(shark->newWaypointlocation) << "\n";
            return true;
        });
        cmds.Add("place shark", "place shark X Y Z (heading for the player; for pictures and checks, not play-throughs)",
                 [](Scene& scene, const std::vector<std::string>& args, std::ostream&, std::string& error) {
                     SharkAI* shark = nullptr;
                     if (!NeedShark(scene, shark, error)) return false;
                     Vec3 p;
                     if (args.size() != 3 || !ParseFloat(args[0], p.x) || !ParseFloat(args[1], p.y) ||
                         !ParseFloat(args[2], p.z)) {
                         error = "expected three numbers";
                         return false;
                     }
                     // Heading for where the player is now, as it would on a pass by the raft.
                     Vec3 to = p;
                     if (GameObject* pl = scene.FindWithTag("Player")) to = pl->transform().position();
                     to.y = -0.25f;
                     const Vec3 flat{to.x - p.x, 0.0f, to.z - p.z};
                     shark->transform().SetPositionAndRotation(
                         p, math::SqrMagnitude(flat) > 1e-6f ? math::LookRotation(flat) : Quat{1, 0, 0, 0});
                     shark->newWaypointlocation = to;
                     shark->waypointTimer = 15.0f;
                     return true;
                 });
        cmds.Add("shark ready", "shark ready (test-only: ends the raft-attack cooldown now; not for play-throughs)",
                 [](Scene& scene, const std::vector<std::string>&, std::ostream&, std::string&) {
                     SharkHeadTrigger::canAttack = true;
                     for (SharkHeadTrigger* h : scene.FindObjectsOfType<SharkHeadTrigger>()) h->attckTimer = 0.0f;
                     return true;
                 });
    };
    return m;
}
