/*
 * Turns the hand data into a working first-person rig in three stages. The loaders read the rig
 * description and the clips and hand faults to ContentErrors; the parser throws at the first
 * fault, with a path of places such as "player/hands.json: left: rest". BuildHandsRig then creates
 * the arms, fists and held models under the camera and ties them to the Inventory, the Hook, the
 * Water and the AnimationManager. From there HandsRig::LateUpdate compares what is shown with the
 * holds and sets poses and visibility. Both sides share the Held list, whose order decides which
 * hold wins.
 */
#include "player/hands_rig.h"

#include <stdexcept>

#include "core/game_module.h"
#include "core/json_file.h"
#include "core/scene.h"
#include "items/inventory.h"
#include "ocean/hook.h"
#include "platform/files.h"
#include "player/binocular.h"
#include "platform/render.h"
#include "player/animation_manager.h"
#include "player/water.h"

namespace tb {
namespace {

using Json = nlohmann::json;

constexpr const char* kRigFile = "player/hands.json";
constexpr const char* kClipFile = "animations/hands.json";

// The Inventory's hand model references by their names.
struct Field {
    const char* name;
    // A pointer to member, so one static table serves whichever Inventory the scene has:
    // inventory->*ref reads or fills it.
    Ref<GameObject> Inventory::*ref;
};
// The "field" texts in the rig file must match these names exactly, and ReadHold refuses others,
// so a new hand model needs an entry here before the data can name it.
constexpr Field kFields[] = {
    {"hammerObject", &Inventory::hammerObject},   {"crowbarObject", &Inventory::crowbarObject},
    {"axeObject", &Inventory::axeObject},         {"spearObject", &Inventory::spearObject},
    {"spearBooObject", &Inventory::spearBooObject}, {"glassObject", &Inventory::glassObject},
    {"fishObject", &Inventory::fishObject},       {"fishRodObject", &Inventory::fishRodObject},
    {"torchObject", &Inventory::torchObject},     {"rifleObject", &Inventory::rifleObject},
    {"boat_lObject", &Inventory::boat_lObject},   {"boat_rObject", &Inventory::boat_rObject},
    {"knife_lObject", &Inventory::knife_lObject}, {"knife_rObject", &Inventory::knife_rObject},
};

// These references are only read here: a hold with "shownWith" follows the button's visibility and
// leaves the Inventory as it is.
const Field kButtons[] = {
    {"binocularButton", &Inventory::binocularButton}, {"unlockerButton", &Inventory::unlockerButton},
    {"knifeButton", &Inventory::knifeButton},         {"crowbarButton", &Inventory::crowbarButton},
};

const Field* ButtonNamed(const std::string& name) {
    for (const auto& f : kButtons)
        if (name == f.name) return &f;
    return nullptr;
}

const Field* FieldNamed(const std::string& name) {
    for (const auto& f : kFields)
        if (name == f.name) return &f;
    return nullptr;
}

// The clip each action plays; the torch's lowering runs the raise clip backwards and has none of its own.
constexpr const char* kActions[] = {"Idle",     "HammerBuild", "Swimming", "Spear",    "Fishing",    "FishGet",
                                    "TakeFish", "TakeItem",    "GetWater", "Torch",    "Boat",       "Knife",
                                    "PistolTake", "Shoot",     "HookDrop", "HookHide"};

// An absent key gives the fallback, but a key that is present must be right: [0.2, -0.17] has two
// numbers and throws instead of being filled up.
Vec3 ReadVec3(const Json& j, const char* key, Vec3 fallback, const std::string& where) {
    if (!j.contains(key)) return fallback;
    const Json& v = j.at(key);
    // The array and size tests stand first because indexing a const Json beyond its end is
    // undefined.
    if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number())
        throw std::runtime_error(where + ": \"" + key + "\" is not [x, y, z]");
    return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
}

// Refusing unknown keys turns a misspelt optional key into an error; otherwise its default would
// quietly apply. The readers list "comment" among the known keys so that the data can carry notes.
void CheckKeys(const Json& j, std::initializer_list<const char*> known, const std::string& where) {
    if (!j.is_object()) throw std::runtime_error(where + ": not an object");
    for (const auto& [key, value] : j.items()) {
        bool ok = false;
        for (const char* k : known) ok = ok || key == k;
        if (!ok) throw std::runtime_error(where + ": unknown key \"" + key + "\"");
    }
}

// An absent optional key comes back as an empty text, which the callers take to mean "not given".
std::string ReadString(const Json& j, const char* key, const std::string& where, bool required) {
    if (!j.contains(key)) {
        if (required) throw std::runtime_error(where + ": \"" + key + "\" is missing");
        return {};
    }
    if (!j.at(key).is_string()) throw std::runtime_error(where + ": \"" + key + "\" is not a text");
    return j.at(key).get<std::string>();
}

// Starts from a default HandHold and overwrites only what the data gives. The resting fist and the
// hook pass needsModel as false, since the first shows no thing and the second gets its models
// from a separate list.
HandHold ReadHold(const Json& j, const std::string& where, bool needsModel) {
    CheckKeys(j, {"model", "field", "hand", "pose", "roll", "grip", "lit", "unlit", "shownWith", "comment"}, where);
    HandHold h;
    h.model = ReadString(j, "model", where, needsModel);
    h.field = ReadString(j, "field", where, false);
    std::string hand = ReadString(j, "hand", where, false);
    if (!hand.empty() && hand != "right" && hand != "left")
        throw std::runtime_error(where + ": \"hand\" is \"right\" or \"left\", not \"" + hand + "\"");
    // With no "hand" key the text is empty and the hold is for the right hand.
    h.left = hand == "left";
    h.pose = ReadVec3(j, "pose", h.pose, where);
    if (j.contains("roll")) {
        if (!j.at("roll").is_number()) throw std::runtime_error(where + ": \"roll\" is not a number");
        h.roll = j.at("roll").get<float>();
    }
    h.grip = ReadVec3(j, "grip", h.grip, where);
    h.lit = ReadString(j, "lit", where, false);
    h.unlit = ReadString(j, "unlit", where, false);
    // Dress looks at `lit` alone to choose the two-part model and then loads `unlit` too, so one
    // without the other must not get through.
    if (h.lit.empty() != h.unlit.empty()) throw std::runtime_error(where + ": \"lit\" and \"unlit\" come together");
    if (!h.field.empty() && !FieldNamed(h.field))
        throw std::runtime_error(where + ": \"" + h.field + "\" is no hand model of the inventory");
    h.shownWith = ReadString(j, "shownWith", where, false);
    // BuildHandsRig handles "shownWith" first and never reaches the field for such a hold, so a
    // hold with both would leave its Inventory reference unfilled.
    if (!h.shownWith.empty() && (!h.field.empty() || !ButtonNamed(h.shownWith)))
        throw std::runtime_error(where + ": \"shownWith\" names an action button of the inventory (\"" + h.shownWith +
                                 "\" is none), for a hold without \"field\"");
    return h;
}

HandSide ReadSide(const Json& j, const std::string& where) {
    CheckKeys(j, {"model", "shoulder", "rest", "comment"}, where);
    HandSide s;
    s.model = ReadString(j, "model", where, true);
    s.shoulder = ReadVec3(j, "shoulder", s.shoulder, where);
    // Without "rest" the empty fist keeps the HandHold defaults, a pose of (-60, -10, 0) and a
    // grip of (0.2, -0.17, 0.45).
    if (j.contains("rest")) s.rest = ReadHold(j.at("rest"), where + ": rest", false);
    return s;
}

// BuildHandsRig calls this once and shares the result between the fists and the shaded held
// models, so a change to the material at run time shows on all of them.
std::shared_ptr<Material> Shaded() {
    auto m = std::make_shared<Material>(shaders::kLit);
    m->name = "Hands";
    m->SetFloat("_Grain", 0.25f);
    return m;
}

// A held model: its mesh, or a shaded part and a glowing part (the flame stays bright at night).
void Dress(Scene& scene, GameObject& o, const HandHold& h, const std::shared_ptr<Material>& lit) {
    if (!h.lit.empty()) {
        // A mesh that does not load leaves the object without a renderer but still in place, so
        // references to it hold.
        if (auto m = LoadMesh(h.lit)) o.AddComponent<MeshRenderer>(m, lit);
        auto glow = std::make_shared<Material>(shaders::kUnlit);
        glow->name = "Flame";
        if (auto m = LoadMesh(h.unlit)) scene.CreateObject("Flame", &o)->AddComponent<MeshRenderer>(m, glow);
        return;
    }
    if (auto m = LoadMesh(h.model)) o.AddComponent<MeshRenderer>(m, lit);
}

}  // namespace

const HandHold* HandsRigData::HoldOf(const std::string& model) const {
    // Models may repeat in the list, and the first match wins. The pointer goes into `holds`, so
    // it lasts only until that vector changes.
    for (const auto& h : holds)
        if (h.model == model) return &h;
    return nullptr;
}

HandsRigData ParseHandsRig(const std::string& jsonText, const std::string& file) {
    Json j;
    try {
        j = Json::parse(jsonText);
    } catch (const std::exception& e) {
        throw std::runtime_error(file + ": does not parse: " + e.what());
    }
    // This also makes sure that the root is an object before its keys are looked up.
    CheckKeys(j, {"comment", "right", "left", "holds", "hookInHand"}, file);
    HandsRigData d;
    if (!j.contains("right") || !j.contains("left")) throw std::runtime_error(file + ": \"right\" and \"left\" are required");
    d.right = ReadSide(j.at("right"), file + ": right");
    d.left = ReadSide(j.at("left"), file + ": left");
    if (!j.contains("holds") || !j.at("holds").is_array()) throw std::runtime_error(file + ": \"holds\" is not a list");
    const Json& holds = j.at("holds");
    for (size_t i = 0; i < holds.size(); ++i) {
        std::string where = file + ": holds[" + std::to_string(i) + "]";
        HandHold h = ReadHold(holds[i], where, true);
        // Two holds for one field would leave the Inventory pointing at the later object, with the
        // earlier one out of its reach. Holds without a field may be many and are not compared.
        for (const auto& other : d.holds)
            if (!h.field.empty() && other.field == h.field)
                throw std::runtime_error(where + ": \"" + h.field + "\" is filled twice");
        d.holds.push_back(std::move(h));
    }
    if (j.contains("hookInHand")) {
        const Json& hk = j.at("hookInHand");
        std::string where = file + ": hookInHand";
        if (!hk.is_object() || !hk.contains("models") || !hk.at("models").is_array() || hk.at("models").size() != 2)
            throw std::runtime_error(where + ": \"models\" names the two hooks");
        for (const auto& m : hk.at("models")) {
            if (!m.is_string()) throw std::runtime_error(where + ": \"models\" names the two hooks");
            d.hookModels.push_back(m.get<std::string>());
        }
        // ReadHold does not know the key "models" and would refuse it, so it gets a copy with that
        // key taken out.
        Json rest = hk;
        rest.erase("models");
        d.hook = ReadHold(rest, where, false);
        // The first hook is the model Dress puts on the object at the start; LateUpdate changes
        // the mesh by hook type.
        d.hook.model = d.hookModels[0];
    }
    return d;
}

HandsRigData LoadHandsRig(ContentErrors& errors) {
    HandsRigData d = errors.Load(kRigFile, [] {
        const std::string path = files::AssetPath(kRigFile);
        auto text = files::ReadFile(path);
        if (!text) throw std::runtime_error(std::string(kRigFile) + ": cannot be read");
        return ParseHandsRig(*text, kRigFile);
    });
    // An empty name means that the entry has no such model and is no fault.
    auto check = [&](const std::string& model, const std::string& entry) {
        std::string error;
        if (!model.empty() && !LoadMesh(model, &error)) errors.Add(kRigFile, entry, error);
    };
    check(d.right.model, "right");
    check(d.left.model, "left");
    for (const auto& h : d.holds) {
        // For a two-part model Dress loads `lit` and `unlit` and never `model`, which then serves
        // as a name and need not be a mesh.
        if (h.lit.empty()) check(h.model, h.model);
        check(h.lit, h.model);
        check(h.unlit, h.model);
    }
    for (const auto& m : d.hookModels) check(m, "hookInHand");
    return d;
}

HandClips LoadHandClips(ContentErrors& errors) {
    HandClips out;
    // Stays null if loading throws before the assignment, which is how the code below tells
    // failure from an empty list.
    const std::vector<AnimationClip>* all = nullptr;
    errors.Load(kClipFile, [&] {
        all = &LoadAnimationClips("hands");
        return 0;
    });
    // The failed load is one fault; going on would add another for each action.
    if (!all) return out;
    for (const char* action : kActions) {
        const AnimationClip* found = nullptr;
        // The search runs to the end, so of two clips with the same name the later one is taken.
        for (const auto& c : *all)
            if (c.name() == action) found = &c;
        if (found) out.clips.emplace_back(action, *found);
        else errors.Add(kClipFile, action, std::string("no clip \"") + action + "\" for the hand action");
    }
    return out;
}

// With the default grip (0.2, -0.17, 0.45) and shoulder (0.22, -0.36, 0.05) the fist's local
// position is (-0.02, 0.19, 0.4). It reaches the grip while the arm is unturned; a clip that turns
// the arm swings the fist about the shoulder.
void HandsRig::Pose(GameObject& fist, const HandSide& side, const Vec3& grip, const Vec3& pose) {
    // The arm sits at the shoulder, so the fist's place in the camera's frame is the grip less the shoulder.
    fist.transform().SetLocalPosition(grip - side.shoulder);
    fist.transform().SetLocalRotation(math::Euler(pose));
}

// The order matters: button-held models and the hook are shown or hidden first, because the choice
// of hold below reads those flags, and the left arm comes last because it depends on that choice.
void HandsRig::LateUpdate() {
    // Through the binoculars' lens the hands would fill the narrowed view.
    const bool hidden = hideWhile && hideWhile->activeSelf();
    // Equal flags mean the arm is in the wrong state, shown while hidden is wanted or the reverse,
    // so SetActive is called only on a change.
    if (GameObject* armR = fistR ? fistR->parent() : nullptr; armR && armR->activeSelf() == hidden) armR->SetActive(!hidden);
    for (const auto& e : held)
        if (e.follow && e.object && e.object->activeSelf() != e.follow->activeSelf()) e.object->SetActive(e.follow->activeSelf());
    Hook* h = hook.get();
    if (GameObject* inHand = hookInHand.get()) {
        // The hook is in hand only while its button shows and no thrown hook exists.
        const bool ready = h && h->hookButton && h->hookButton->activeSelf() && !h->hookInstance;
        // Type 1 takes the second mesh and any other value the first, so the index stays within
        // the two slots. If the wanted mesh did not load, the present one stays.
        if (ready)
            if (auto* r = inHand->GetComponent<MeshRenderer>(); r && hookMeshes[h->hookType == 1 ? 1 : 0])
                r->mesh = hookMeshes[h->hookType == 1 ? 1 : 0];
        if (inHand->activeSelf() != ready) inHand->SetActive(ready);
    }
    // Each fist takes the hold of the first thing it shows, else it rests.
    const Held* shownR = nullptr;
    const Held* shownL = nullptr;
    // The list has the order of "holds" in the data, with the hook last. If the axe and the hook
    // are both active in the right fist, the axe's hold is used.
    for (const auto& e : held)
        if (e.object && e.object->activeSelf()) {
            const Held*& slot = e.left ? shownL : shownR;
            if (!slot) slot = &e;
        }
    if (GameObject* f = fistR.get())
        Pose(*f, right, shownR ? shownR->grip : right.rest.grip, shownR ? shownR->pose : right.rest.pose);
    if (GameObject* f = fistL.get())
        Pose(*f, left, shownL ? shownL->grip : left.rest.grip, shownL ? shownL->pose : left.rest.pose);
    // The left hand comes up for what takes two: the paddles, the knife pair and swimming strokes.
    const AnimationManager* am = hands.get();
    // shownL rests on each object's own active flag, not on the arm's, so a paddle switched on
    // under a hidden arm still brings the arm out.
    const bool two = !hidden && (shownL || (am && am->animationState == &AnimationManager::Swimming));
    if (GameObject* a = armL.get(); a && a->activeSelf() != two) a->SetActive(two);
}

// A cloned rig must move its own objects and not those it was copied from. A new GameObject
// reference in HandsRig or Held needs a line here.
void HandsRig::RemapReferences(const CloneMap& map) {
    map.Remap(fistR);
    map.Remap(fistL);
    map.Remap(armL);
    map.Remap(hookInHand);
    map.Remap(hideWhile);
    for (auto& e : held) {
        map.Remap(e.object);
        map.Remap(e.follow);
    }
}

// Needs objects tagged "MainCamera" and "Player" and otherwise builds nothing. The Inventory may
// be missing: the hands are still built, but no field is filled and holds with "shownWith" are
// left out.
void BuildHandsRig(Scene& scene, const HandsRigData& data, const HandClips& clips) {
    GameObject* cam = scene.FindWithTag("MainCamera");
    GameObject* player = scene.FindWithTag("Player");
    if (!cam || !player) return;
    GameObject* gc = scene.Find("GameController");
    Inventory* inventory = gc ? gc->GetComponent<Inventory>() : nullptr;
    auto lit = Shaded();

    GameObject* hand = scene.CreateObject("Hand", cam);
    hand->SetTag("Hand");
    hand->AddConfigured<Animation>([](Animation& a) { a.playAutomatically = false; });
    // Puts the arm at the shoulder and the fist under it, the layout Pose relies on when it
    // subtracts the shoulder.
    auto side = [&](const char* arm, const char* fist, const HandSide& s) {
        GameObject* a = scene.CreateObject(arm, hand);
        a->transform().SetLocalPosition(s.shoulder);
        GameObject* f = scene.CreateObject(fist, a);
        if (auto m = LoadMesh(s.model)) f->AddComponent<MeshRenderer>(m, lit);
        return std::pair{a, f};
    };
    GameObject* fistR = side("ArmR", "FistR", data.right).second;
    auto [armLeft, fistLeft] = side("ArmL", "FistL", data.left);
    // Plain pointers, because a C++17 lambda cannot capture structured bindings and the lambdas
    // below use both.
    GameObject* armL = armLeft;
    GameObject* fistL = fistLeft;

    std::vector<HandsRig::Held> held;
    auto holdIn = [&](const HandHold& h, const std::string& name) {
        GameObject* o = scene.CreateObject(name, h.left ? fistL : fistR, false);
        // The roll belongs to the thing and is set once here; grip and pose belong to the fist and
        // are applied by LateUpdate while the thing is shown.
        o->transform().SetLocalRotation(math::Euler(0.0f, 0.0f, h.roll));
        Dress(scene, *o, h, lit);
        held.push_back({o, h.left, h.grip, h.pose});
        return o;
    };
    for (const auto& h : data.holds) {
        if (!h.shownWith.empty()) {
            const Field* b = ButtonNamed(h.shownWith);
            GameObject* button = inventory && b ? (inventory->*(b->ref)).get() : nullptr;
            // Without its button nothing could ever show the model, so no object is made.
            if (!button) continue;
            holdIn(h, h.model);
            // holdIn has just appended this entry, so back() is the right one; entries without
            // `follow` are left alone by that step of LateUpdate.
            held.back().follow = button;
            continue;
        }
        // A hold with neither a button nor a field has nothing to show it in the game and stays
        // data only.
        if (h.field.empty()) continue;
        GameObject* o = holdIn(h, h.field);
        if (inventory)
            if (const Field* f = FieldNamed(h.field)) inventory->*(f->ref) = o;
    }
    GameObject* hookInHand = nullptr;
    if (data.hookModels.size() == 2) hookInHand = holdIn(data.hook, "HookInHand");

    Hook* hook = inventory ? inventory->hookController.get() : nullptr;
    auto* am = player->AddConfigured<AnimationManager>([&](AnimationManager& m) {
        for (const auto& [action, clip] : clips.clips)
            if (auto* set = m.SetOf(action)) set->animation = clip;
    });
    // The hook woke before the hands existed; a throw plays on them.
    if (hook) hook->animationManager = am;
    // The sea asks for swimming strokes when the player goes in and idle hands when the player comes out.
    if (GameObject* sea = scene.FindWithTag("Water"))
        if (auto* water = sea->GetComponent<Water>()) {
            // A Ref, checked at each call, since the callback is kept by the water and may be
            // called after the manager is gone. `last` starts at the water's present wish: from
            // "Idle", the wishes Idle, Swimming, Swimming, Idle play Swimming once and then Idle
            // once.
            Ref<AnimationManager> ref = am;
            water->onHandAnimation = [ref, last = water->handAnimation](const std::string& name) mutable {
                // Only a change is news: the sea repeats its wish every physics step.
                if (name == last) return;
                last = name;
                if (AnimationManager* m = ref.get()) m->Play(name);
            };
        }
    hand->AddConfigured<HandsRig>([&](HandsRig& r) {
        r.fistR = fistR;
        r.fistL = fistL;
        r.armL = armL;
        // Moved out here, so the local list must not be used after this point; every hold has to
        // be added before.
        r.held = std::move(held);
        r.right = data.right;
        r.left = data.left;
        r.hookInHand = hookInHand;
        for (size_t i = 0; i < data.hookModels.size() && i < 2; ++i) r.hookMeshes[i] = LoadMesh(data.hookModels[i]);
        r.hook = hook;
        r.hands = am;
        // Without a Binocular on the camera hideWhile stays empty and the hands are never hidden
        // for the lens.
        if (auto* b = cam->GetComponent<Binocular>()) r.hideWhile = b->binocularMask;
    });
    armL->SetActive(false);
}

}  // namespace tb
