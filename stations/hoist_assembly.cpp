/*
 * Turns plain structure objects into working hoists and call stations, and prints their state on
 * command. OutfitHoist first builds the child objects, namely the platform with its probe and
 * trigger box and the fixed stop plate, then adds the Hoist component, whose fields point at them.
 * OutfitHoistStop does the same on a smaller scale for a call station. The tags, layers and
 * heights set here are what the rays and triggers of the running hoist test, so they have to
 * change together.
 */
#include "stations/hoist_assembly.h"

#include <iostream>
#include <ostream>

#include "core/game_object.h"
#include "core/position_text.h"
#include "core/scene.h"
#include "core/script_commands.h"
#include "core/text.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "stations/generator_assembly.h"
#include "stations/hoist.h"
#include "stations/hoist_call.h"
#include "stations/hoist_trigger.h"

namespace tb {
namespace {

// The art's tile frame is turned 45 degrees against the structure's own; a tile's neighbour is one diagonal
// away along the tile frame's axes.
const Quat kTileTurn = math::Euler(0.0f, 45.0f, 0.0f);
// About the square root of 2, the diagonal of a tile with sides of 1 m.
constexpr float kTileStep = 1.414f;
// Floors stand 2 m apart; the frame's posts carry the platform one floor up.
constexpr float kFloorStep = 2.0f;

// Reads the object's own switch, so a button counts as shown even while its parent group is off;
// an empty reference reads as hidden.
const char* Shown(const Ref<GameObject>& o) { return o && o->activeSelf() ? "shown" : "hidden"; }

}  // namespace

void OutfitHoist(Scene& scene, GameObject& root, const PowerKit& kit) {
    // The frame stays; the platform is drawn by the platform, which moves.
    if (GameObject* model = root.FindChild("Model"))
        if (auto* r = model->GetComponent<MeshRenderer>())
            if (auto frame = LoadMesh("structure_part_a_hoist_frame")) r->mesh = frame;

    GameObject* platform = scene.CreateObject("Platform", &root);
    platform->SetTag("Hoist");  // the player's zone and the call stations know the hoist by its platform
    platform->transform().SetLocalRotation(kTileTurn);
    auto* body = platform->AddComponent<Rigidbody>();
    // Kinematic, because Hoist::Update sets the position itself and forces must not move it.
    body->SetKinematic(true);
    // The deck is 0.06 thick around 0.27, so it spans 0.24 to 0.30 above the platform's origin.
    platform->AddComponent<BoxCollider>(Vec3{1.04f, 0.06f, 1.04f}, Vec3{0.0f, 0.27f, 0.0f});
    GameObject* look = scene.CreateObject("Model", platform);
    look->transform().SetLocalPosition({0.0f, 0.2f, 0.0f});
    auto wood = std::make_shared<Material>(shaders::kLit);
    wood->name = "HoistPlatform";
    wood->SetFloat("_Grain", 0.7f);
    look->AddComponent<MeshRenderer>(LoadMesh("structure_part_a_hoist_platform"), wood);
    // Between the floor's top (0.2) and the deck's underside (0.24): the rays see neither the deck nor start
    // inside the floor.
    GameObject* probe = scene.CreateObject("Raycast", platform);
    probe->transform().SetLocalPosition({0.0f, 0.22f, 0.0f});
    GameObject* passer = scene.CreateObject("StopTrigger", platform);
    // Spans 0.05 to 0.35 above the platform's origin, while a stop plate spans 0.02 either side of
    // its own. Rising, the box enters the plate from 0.37 below the stop; at rest on the stop it
    // is 0.03 clear above it. Going down therefore enters the plate again and switches its layer
    // back.
    passer->AddComponent<BoxCollider>(Vec3{0.5f, 0.3f, 0.5f}, Vec3{0.0f, 0.2f, 0.0f})->SetTrigger(true);
    passer->AddComponent<HoistTrigger>();

    GameObject* stop = scene.CreateObject("Stop", &root);
    // Both tag and layer are needed: the probes filter by layer and then test the tag. The plate
    // hangs on the root, so it stays put when the platform moves.
    stop->SetTag("HoistTrigger");
    stop->SetLayer(Hoist::kStopLayer);
    stop->transform().SetLocalPosition({0.0f, kFloorStep, 0.0f});
    stop->transform().SetLocalRotation(kTileTurn);
    stop->AddComponent<BoxCollider>(Vec3{0.8f, 0.04f, 0.8f})->SetTrigger(true);

    auto* anim = root.AddConfigured<Animation>([](Animation& a) {
        a.clip = LoadAnimationClip("hoist", "HoistMove");
        a.playAutomatically = false;
    });
    // May stay null: Hoist checks for a sound before it plays or stops one.
    AudioSource* motor = nullptr;
    if (AudioSystem* audio = scene.GetSystem<AudioSystem>()) {
        if (AudioClip clip = audio->Clip("HoistMotor")) {
            motor = root.AddComponent<AudioSource>(clip, true);
            motor->minDistance = 1.5f;
            motor->maxDistance = 25.0f;
            motor->SetVolume(0.5f);
        } else {
            std::cerr << "stations: no sound \"HoistMotor\": the hoist moves silently\n";
        }
    }
    // Hoist::Awake builds the buttons only if platform and buttonsTemplate are set, so they are
    // filled in here.
    root.AddConfigured<Hoist>([&](Hoist& h) {
        h.animation = anim;
        h.platform = body;
        h.raycast = probe;
        h.hoistSound = motor;
        h.buttonsTemplate = kit.hoistButtonsTemplate;
    });
}

void OutfitHoistStop(Scene& scene, GameObject& root, const PowerKit& kit) {
    root.SetTag("HoistCall");
    GameObject* probe = scene.CreateObject("Raycast", &root);
    // The turn makes (0, 0, 1.414) into about (1, 0, 1), the centre of the diagonal neighbour in
    // the root's frame.
    probe->transform().SetLocalPosition(kTileTurn * Vec3{0.0f, 0.0f, kTileStep});
    auto* call = root.AddConfigured<HoistCall>([&](HoistCall& c) {
        c.raycast = probe;
        c.buttonTemplate = kit.callButtonTemplate;
    });
    call->SetEnabled(false);  // the player's zone turns it on
}

void AddHoistCommands(ScriptCommands& cmds) {
    cmds.Add("dump hoist", "dump hoist", [](Scene& scene, const std::vector<std::string>&, std::ostream& out,
                                            std::string&) {
        auto hoists = scene.FindObjectsOfType<Hoist>();
        out << "hoists count " << hoists.size() << "\n";
        for (Hoist* h : hoists) {
            const Animation* a = h->animation.get();
            const AudioSource* s = h->hoistSound.get();
            out << "hoist " << PositionText(h->transform().position()) << " platform " << FormatFixed(h->PlatformY(), 3)
                << " target " << FormatFixed(h->pointPosition.y, 3) << (h->isMove ? " moving" : " resting") << " up "
                << Shown(h->upButton) << " down " << Shown(h->downButton) << " sound "
                << (s && s->isPlaying() ? "playing" : "quiet") << " clip "
                << (a && a->IsPlaying("HoistMove") ? "HoistMove" : "none") << " stops";
            // Prints each stop as height@layer: for a hoist at height 0, 2.00@9 at first and
            // 2.00@16 once the platform has gone up through it.
            for (const GameObject* c : h->gameObject().children())
                if (c->tag() == "HoistTrigger")
                    out << " " << FormatFixed(c->transform().position().y, 2) << "@" << c->layer();
            out << "\n";
        }
        for (HoistCall* c : scene.FindObjectsOfType<HoistCall>(true))
            out << "hoistcall " << PositionText(c->transform().position()) << (c->isActiveAndEnabled() ? " on" : " off")
                << " button " << Shown(c->callButton) << "\n";
        return true;
    });
}

}  // namespace tb
