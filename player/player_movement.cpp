/*
 * Turns a JSON tuning into the components that let the player walk, jump and swim. Loading reads
 * the asset, parsing checks it entry by entry and throws on the first bad one, and building
 * spreads the values over the scene's player and sea. Run together, a bad number throws before the
 * scene is touched. Clip names are checked only while building, because the scene's audio system
 * is what knows which clips exist.
 */
#include "player/player_movement.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "core/game_object.h"
#include "core/scene.h"
#include "platform/audio.h"
#include "platform/files.h"
#include "platform/physics.h"
#include "player/first_person_controller.h"
#include "player/water.h"

namespace tb {
namespace {

// The bound is inclusive: with min 0 a value of 0 passes and -0.1 throws. `where` opens each
// message, so capsule entries are told apart from top-level ones.
float Number(const nlohmann::json& j, const char* field, const std::string& where, float min) {
    // The key has to be tested first, because operator[] on a const json object must not be given
    // an absent key.
    if (!j.contains(field)) throw std::runtime_error(where + ": missing \"" + field + "\"");
    if (!j[field].is_number()) throw std::runtime_error(where + ": \"" + field + "\" must be a number");
    float v = j[field].get<float>();
    if (v < min) throw std::runtime_error(where + ": \"" + field + "\" must be at least " + std::to_string(min));
    return v;
}

std::string Name(const nlohmann::json& j, const char* field, const std::string& where) {
    if (!j.contains(field) || !j[field].is_string() || j[field].get<std::string>().empty())
        throw std::runtime_error(where + ": \"" + field + "\" must be a clip name");
    return j[field].get<std::string>();
}

// Without an audio system a default clip comes back and the name goes unchecked, so a silent scene
// can still be built.
AudioClip Clip(const AudioSystem* audio, const std::string& name) {
    if (!audio) return {};
    if (!audio->bank().Get(name))
        throw std::runtime_error("assets/player/controller.json: no sound clip \"" + name + "\"");
    return audio->Clip(name);
}

}  // namespace

MovementTuning ParseMovementTuning(const std::string& text, const std::string& file) {
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(text);
    } catch (const std::exception& e) {
        throw std::runtime_error(file + ": does not parse: " + e.what());
    }
    // Text such as [] or 3 is valid JSON and passes the parser. Without this test the error would
    // blame a missing "walkSpeed".
    if (!j.is_object()) throw std::runtime_error(file + ": expected an object");
    MovementTuning t;
    t.walkSpeed = Number(j, "walkSpeed", file, 0.0f);
    t.runSpeed = Number(j, "runSpeed", file, 0.0f);
    t.runstepLenghten = Number(j, "runstepLenghten", file, 0.0f);
    t.jumpSpeed = Number(j, "jumpSpeed", file, 0.0f);
    t.stickToGroundForce = Number(j, "stickToGroundForce", file, 0.0f);
    t.gravityMultiplier = Number(j, "gravityMultiplier", file, 0.0f);
    t.swimDepth = Number(j, "swimDepth", file, 0.0f);
    if (!j.contains("capsule") || !j["capsule"].is_object()) throw std::runtime_error(file + ": missing \"capsule\"");
    const std::string cap = file + " capsule";
    t.radius = Number(j["capsule"], "radius", cap, 0.01f);
    t.height = Number(j["capsule"], "height", cap, 0.02f);
    t.stepOffset = Number(j["capsule"], "stepOffset", cap, 0.0f);
    // A capsule is two half spheres with a straight part between. Radius 0.3 needs a height of at
    // least 0.6, and a height of 1.8 leaves 1.2 straight.
    if (t.height < 2.0f * t.radius) throw std::runtime_error(cap + ": \"height\" must be at least twice \"radius\"");
    if (!j.contains("footstepSounds") || !j["footstepSounds"].is_array() || j["footstepSounds"].size() < 4)
        throw std::runtime_error(file + ": \"footstepSounds\" must list at least the four raft steps");
    for (size_t i = 0; i < j["footstepSounds"].size(); ++i) {
        const auto& e = j["footstepSounds"][i];
        if (!e.is_string() || e.get<std::string>().empty())
            throw std::runtime_error(file + " footstepSounds[" + std::to_string(i) + "]: must be a clip name");
        t.footstepSounds.push_back(e.get<std::string>());
    }
    t.waterSound = Name(j, "waterSound", file);
    t.jumpSound = Name(j, "jumpSound", file);
    t.waterJumpSound = Name(j, "waterJumpSound", file);
    t.landSound = Name(j, "landSound", file);
    return t;
}

MovementTuning LoadMovementTuning() {
    const std::string path = files::AssetPath("player/controller.json");
    auto text = files::ReadFile(path);
    if (!text) throw std::runtime_error(path + ": cannot be read");
    return ParseMovementTuning(*text, path);
}

void BuildPlayerMovement(Scene& scene) { BuildPlayerMovement(scene, LoadMovementTuning()); }

void BuildPlayerMovement(Scene& scene, const MovementTuning& t) {
    GameObject* player = scene.FindWithTag("Player");
    GameObject* sea = scene.FindWithTag("Water");
    if (!player || !sea) return;
    const AudioSystem* audio = scene.GetSystem<AudioSystem>();

    // Raft structures are solid floors to the player.
    if (GameObject* raft = scene.Find("Raft"))
        for (int i = 0; i < raft->childCount(); ++i)
            if (GameObject* f = raft->GetChild(i); f->name() == "Foundation" && !f->GetComponent<Collider>())
                    f->AddComponent<BoxCollider>(Vec3{1.41f, 0.35f, 1.41f}, Vec3{0.0f, 0.025f, 0.0f});

    // The swimming volume: everything under the surface. Its top is the surface, so the player enters it
    // exactly when the feet go under.
    auto* volume = sea->AddComponent<BoxCollider>(Vec3{4000.0f, 6.0f, 4000.0f}, Vec3{0.0f, -3.0f, 0.0f});
    // The offset of -3 is half the height of 6, so the box spans -6 to 0 in the sea's own space;
    // changing one means changing the other. As a trigger it does not block the way down.
    volume->SetTrigger(true);
    // A swimmer treads water: the feet rest on a floor that only the player's body meets.
    GameObject* floor = scene.CreateObject("SwimFloor", sea);
    floor->SetLayer(kSwimFloorLayer);
    // The box is 1 thick, and the extra 0.5 puts its top, not its centre, at the swim depth: 1.3
    // gives a centre at -1.8 and a top at -1.3.
    floor->AddComponent<BoxCollider>(Vec3{4000.0f, 1.0f, 4000.0f}, Vec3{0.0f, -t.swimDepth - 0.5f, 0.0f});
    // The last argument is true for each layer except the player's, which leaves that one pair
    // colliding.
    if (PhysicsWorld* world = Physics::World(scene))
        for (int layer = 0; layer < kLayerCount; ++layer)
            world->IgnoreLayerCollision(kSwimFloorLayer, layer, layer != player->layer());

    auto* cc = player->AddComponent<CharacterController>();
    cc->SetRadius(t.radius);
    cc->SetHeight(t.height);
    // Raising the centre by half the height puts the capsule's bottom at the object's origin, so
    // the player's position is where the feet are.
    cc->SetCenter({0.0f, t.height / 2.0f, 0.0f});
    cc->stepOffset = t.stepOffset;
    auto* source = player->AddComponent<AudioSource>();
    source->playOnAwake = false;
    source->SetSpatial(false);  // the player's own body: heard as it is

    sea->AddComponent<Water>();

    std::vector<AudioClip> steps;
    for (const auto& s : t.footstepSounds) steps.push_back(Clip(audio, s));
    player->AddConfigured<FirstPersonController>([&](FirstPersonController& c) {
        c.m_WalkSpeed = t.walkSpeed;
        c.m_RunSpeed = t.runSpeed;
        c.m_RunstepLenghten = t.runstepLenghten;
        c.m_JumpSpeed = t.jumpSpeed;
        c.m_StickToGroundForce = t.stickToGroundForce;
        c.m_GravityMultiplier = t.gravityMultiplier;
        c.m_FootstepSounds = steps;
        c.m_WaterSounds = Clip(audio, t.waterSound);
        c.m_JumpSound = Clip(audio, t.jumpSound);
        c.m_WaterJumpSound = Clip(audio, t.waterJumpSound);
        c.m_LandSound = Clip(audio, t.landSound);
    });
}

}  // namespace tb
