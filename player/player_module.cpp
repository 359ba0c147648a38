// The player: the body that walks and swims, and the vitals with the game-over window.

#include <optional>
#include <ostream>

#include "core/game_module.h"
#include "core/json_file.h"
#include "core/scene.h"
#include "core/text.h"
#include "creatures/shark_ai.h"
#include "items/inventory.h"
#include "items/item_catalogue.h"
#include "platform/files.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "player/first_person_controller.h"
#include "player/hands_rig.h"
#include "player/mouse_look.h"
#include "player/player_movement.h"
#include "player/player_stats.h"
#include "player/rifle.h"
#include "player/tool_buttons.h"
#include "player/torch.h"
#include "player/vitals_window.h"
#include "player/water.h"

namespace tb {
namespace {

// Null means that `error` is set, so a command can return false at once. A player without
// PlayerStats gets the same message as no player.
PlayerStats* Stats(Scene& scene, std::string& error) {
    GameObject* player = scene.FindWithTag("Player");
    auto* ps = player ? player->GetComponent<PlayerStats>() : nullptr;
    if (!ps) error = "no player in this scene";
    return ps;
}

const char* YesNo(bool b) { return b ? "yes" : "no"; }

// Each handler here returns true when done, or false after setting `error`; for wrong arguments
// the error is the usage text.
void AddCommands(ScriptCommands& cmds) {
    AddRifleCommands(cmds);
    cmds.Add("vitals", "vitals HEALTH HUNGER THIRST",
             [](Scene& scene, const std::vector<std::string>& args, std::ostream&, std::string& error) {
                 PlayerStats* ps = Stats(scene, error);
                 float v[3];
                 if (!ps) return false;
                 // All three numbers are parsed before the first is stored, so a bad third
                 // argument leaves the vitals as they were.
                 if (args.size() != 3 || !ParseFloat(args[0], v[0]) || !ParseFloat(args[1], v[1]) ||
                     !ParseFloat(args[2], v[2])) {
                     error = "vitals HEALTH HUNGER THIRST";
                     return false;
                 }
                 ps->currentHealth = v[0];
                 ps->currentHungry = v[1];
                 ps->currentThirst = v[2];
                 return true;
             });
    cmds.Add("dump vitals", "dump vitals", [](Scene& scene, const std::vector<std::string>&, std::ostream& out,
                                              std::string& error) {
        PlayerStats* ps = Stats(scene, error);
        if (!ps) return false;
        out << "vitals health " << FormatFixed(ps->currentHealth, 1) << " hunger " << FormatFixed(ps->currentHungry, 1)
            << " thirst " << FormatFixed(ps->currentThirst, 1) << (ps->gameOver ? " game over" : "") << "\n";
        return true;
    });
    cmds.Add("dump player", "dump player", [](Scene& scene, const std::vector<std::string>&, std::ostream& out,
                                              std::string& error) {
        GameObject* player = scene.FindWithTag("Player");
        // Only the player is required. Without a character controller or a sea the answers are
        // "no", and without a camera the pitch prints as 0.0.
        if (!player) {
            error = "no player in this scene";
            return false;
        }
        const auto* cc = player->GetComponent<CharacterController>();
        GameObject* sea = scene.FindWithTag("Water");
        const Water* water = sea ? sea->GetComponent<Water>() : nullptr;
        Vec3 p = player->transform().position();
        GameObject* cam = scene.FindWithTag("MainCamera");
        float pitch = cam ? cam->transform().localEulerAngles().x : 0.0f;
        // Brings angles above 180 to the signed form: 350 becomes -10, a view tilted up, while 20
        // stays 20, a view tilted down.
        if (pitch > 180.0f) pitch -= 360.0f;
        out << "player position " << FormatFixed(p.x, 2) << " " << FormatFixed(p.y, 2) << " " << FormatFixed(p.z, 2)
            << " grounded " << YesNo(cc && cc->isGrounded()) << " swimming " << YesNo(water && water->isWater)
            << " shark " << YesNo(SharkAI::isAttackPlayer) << " yaw " << FormatFixed(player->transform().eulerAngles().y, 1)
            << " pitch " << FormatFixed(pitch, 1) << "\n";
        return true;
    });
    cmds.Add("place player", "place player X Y Z",
             [](Scene& scene, const std::vector<std::string>& args, std::ostream&, std::string& error) {
                 GameObject* player = scene.FindWithTag("Player");
                 Vec3 p;
                 if (!player) {
                     error = "no player in this scene";
                     return false;
                 }
                 // The parsing may fill part of `p` before it fails, but the player is moved only
                 // after all three have passed.
                 if (args.size() != 3 || !ParseFloat(args[0], p.x) || !ParseFloat(args[1], p.y) ||
                     !ParseFloat(args[2], p.z)) {
                     error = "place player X Y Z";
                     return false;
                 }
                 // Sets the position alone; the body's yaw and the camera's pitch stay as they
                 // are.
                 player->transform().SetPosition(p);
                 return true;
             });
}

}  // namespace
}  // namespace tb

// The stages pass data through Content by type: load puts the tunings, layouts, rig and clips
// there, and build and link ask for them again. A type that was not put comes back null and its
// part is skipped or takes defaults, so a fault in one file need not stop the rest.
TB_GAME_MODULE(player) {
    GameModule m{"player"};
    m.after = {"ocean", "items", "building"};
    m.load = [](ContentContext& c) {
        // The optional tells a failed load, which leaves it empty, from real tuning; a plain
        // struct would come back with its defaults and look loaded.
        if (auto t = c.errors.Load("player/controller.json", [] { return std::optional(LoadMovementTuning()); }))
            c.content.Put(std::move(*t));
        if (auto v = c.errors.Load("player/vitals.json", [] { return std::optional(LoadVitalsTuning()); }))
            c.content.Put(std::move(*v));
        if (auto l = LoadVitalsLayout(c.errors)) c.content.Put(std::move(*l));
        // Put without a test, unlike the tunings and layouts: the rig and the clips go in even
        // when faults were reported, so link finds both and builds hands from whatever was read.
        c.content.Put(LoadHandsRig(c.errors));
        c.content.Put(LoadHandClips(c.errors));
        if (auto t = LoadToolsLayout(c.errors)) c.content.Put(std::move(*t));
    };
    // Movement has no fallback: without its tuning this step builds nothing.
    m.build = [](Scene& s, const Content& c) {
        if (const auto* t = c.Get<MovementTuning>()) BuildPlayerMovement(s, *t);
    };
    // The vitals find the inventory when they wake, so they come once the GameController is alive.
    m.link = [](Scene& s, const Content& c) {
        const auto* v = c.Get<VitalsTuning>();
        // The layout decides whether the vitals are built at all, while missing tuning is replaced
        // by the defaults of VitalsTuning.
        if (const auto* l = c.Get<VitalsLayout>()) BuildVitals(s, v ? *v : VitalsTuning{}, *l);
        // The tools' buttons come first: the hands hold the binoculars while their button shows.
        if (const auto* tools = c.Get<ToolsLayout>()) BuildToolButtons(s, *tools, c.Get<ItemCatalogue>());
        // The hands fill the inventory's hand models and find the hook, so they too wait for the GameController.
        if (const auto* rig = c.Get<HandsRigData>())
            if (const auto* clips = c.Get<HandClips>()) BuildHandsRig(s, *rig, *clips);
        BuildRifle(s);
        // Must follow BuildHandsRig, which creates the torch model and fills torchObject; before
        // that the Inventory would have no such object from the rig to put the Torch on. If the
        // reference is empty, no Torch is added.
        if (Inventory* inv = Inventory::OfScene(s))
            if (GameObject* torch = inv->torchObject.get()) torch->AddComponent<Torch>();
    };
    m.commands = AddCommands;
    return m;
}
