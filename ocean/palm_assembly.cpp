/*
 * Turns the palm data file into templates and scene objects. LoadPalmData parses and range-checks
 * the JSON, and CheckPalmModels tries the models it names. RegisterPalmTemplates then builds the
 * coconut, four trees and the hit effects, with FillTree as the one place where a tree is put
 * together, also for the tree on the palm stand. Order matters: the coconut template precedes the
 * trees that refer to it, and the tree templates precede BuildPalmSpot, which copies one where the
 * preferences hold a growth for that position.
 */
#include "ocean/palm_assembly.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "core/component.h"
#include "core/game_object.h"
#include "core/json_file.h"
#include "core/position_text.h"
#include "core/prefs_store.h"
#include "core/scene.h"
#include "core/text.h"
#include "items/inventory.h"
#include "ocean/float.h"
#include "ocean/palm_chip_burst.h"
#include "ocean/palm_spawner.h"
#include "ocean/palm_sway.h"
#include "ocean/palm_tree.h"
#include "ocean/wood_impact_script.h"
#include "platform/audio.h"
#include "platform/files.h"
#include "platform/physics.h"
#include "platform/render.h"

namespace tb {
namespace {

using nlohmann::json;

// Throws on the first fault, so callers can go on as if the check had passed. The text reads place
// first, then fault, as in "<path>: variants[2]: expected an object".
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    throw std::runtime_error(where + ": " + what);
}

// A missing field gives the default, which is not checked against the range. The test is negated,
// so a value that compares false with both bounds is refused as well.
float Number(const json& o, const char* key, float def, float lo, float hi, const std::string& where) {
    auto it = o.find(key);
    if (it == o.end()) return def;
    if (!it->is_number() || !(it->get<double>() >= lo && it->get<double>() <= hi))
        Fail(where, std::string("\"") + key + "\" must be a number from " + FormatFixed(lo, 2) + " to " +
                        FormatFixed(hi, 2));
    return it->get<float>();
}

// Takes exactly three numbers and refuses a huge coordinate, naming the place in the file.
Vec3 ReadVec3(const json& v, const std::string& where) {
    if (!v.is_array() || v.size() != 3) Fail(where, "expected [x, y, z]");
    Vec3 out;
    for (int i = 0; i < 3; ++i) {
        if (!v[i].is_number() || std::fabs(v[i].get<double>()) > 1e6) Fail(where, "expected [x, y, z] of numbers within +-1e6");
        out[i] = v[i].get<float>();
    }
    return out;
}

// Absent and empty differ: an absent field gives the default, while an empty text is an error. An
// optional model is therefore left out by dropping its field.
std::string ReadText(const json& o, const char* key, const std::string& def, const std::string& where) {
    auto it = o.find(key);
    if (it == o.end()) return def;
    if (!it->is_string() || it->get<std::string>().empty()) Fail(where, std::string("\"") + key + "\" must be a non-empty text");
    return it->get<std::string>();
}

// Catches misspelt fields, which would otherwise be ignored and silently leave the default in
// force. A "comment" field is accepted in every object checked here.
void OnlyKnown(const json& o, std::initializer_list<const char*> known, const std::string& where) {
    for (auto it = o.begin(); it != o.end(); ++it) {
        bool ok = it.key() == "comment";
        for (const char* k : known) ok = ok || it.key() == k;
        if (!ok) Fail(where, "unknown field \"" + it.key() + "\"");
    }
}

// A scene without an audio system gets an empty clip, so trees can still be built there.
AudioClip ClipOf(const Scene& scene, const char* name) {
    const AudioSystem* audio = scene.GetSystem<AudioSystem>();
    return audio ? audio->Clip(name) : AudioClip{};
}

// A grain of 0 leaves "_Grain" unset, so the shader's own default applies.
std::shared_ptr<Material> Lit(const char* name, float grain) {
    auto m = std::make_shared<Material>(shaders::kLit);
    m->name = name;
    if (grain > 0.0f) m->SetFloat("_Grain", grain);
    return m;
}

// The trunk as drawn is its collider too: a mesh while it stands, its hull once it floats.
std::shared_ptr<const CollisionMesh> CollisionOf(const Mesh& mesh) {
    auto c = std::make_shared<CollisionMesh>();
    c->vertices = mesh.vertices;
    c->triangles = mesh.triangles;
    return c;
}

// Fills `t` with a palm of shape `v`, its crown and its coconut point. Works on a template's objects too.
void FillTree(Scene& scene, GameObject* t, const PalmData& d, const PalmVariant& v, float scale) {
    t->SetTag("Tree");
    t->SetLayer(kPalmLayer);
    // The scale is the tree's growth: the crown and the broken end are children and shrink with
    // it. DumpPalms reads the growth back from the y scale.
    t->transform().SetLocalScale(Vec3{scale});
    // Made on the first call and then shared by every palm for the rest of the run, so a change to
    // either material shows on all of them.
    static const auto bark = Lit("PalmBark", 0.45f);
    static const auto leaves = [] {
        auto m = Lit("PalmLeaves", 0.0f);
        m->doubleSided = true;
        return m;
    }();
    auto trunk = LoadMesh(v.trunk);
    std::shared_ptr<const CollisionMesh> hull;
    if (trunk) {
        auto* mr = t->AddComponent<MeshRenderer>(trunk, bark);
        if (!v.trunkFar.empty()) {
            mr->farMesh = LoadMesh(v.trunkFar);
            // The trunk switches at the crown's distance, so both parts of a tree change to their
            // far models together.
            mr->farDistance = d.crownFarDistance;
        }
        hull = CollisionOf(*trunk);
    }
    // Convex from the start: a standing trunk as a triangle mesh cost every physics step a pile of narrow tests
    // (12 s for 300 headless frames against 0.9 s convex), and the felled trunk needs a hull anyway.
    auto* collider = t->AddComponent<MeshCollider>(hull, true);
    collider->SetMaterial(PhysicMaterial{"PalmWood", kWoodFriction, kWoodFriction, 0.0f});
    auto* rb = t->AddComponent<Rigidbody>();
    rb->SetMass(d.mass);
    // Kinematic here and with its Float switched off below, a standing tree neither falls nor
    // drifts.
    rb->SetKinematic(true);
    // Water drags a long trunk; without it the buoyancy's damping alone lets it bob for a long time.
    rb->SetDrag(0.4f);
    rb->SetAngularDrag(0.6f);
    auto* f = t->AddComponent<Float>();
    f->density = d.density;
    f->speed = d.speed;
    f->lifeTime = d.lifeTime;
    // While it is off, "dump debris" passes the tree over, since that command lists only enabled
    // Floats.
    f->SetEnabled(false);
    auto* audio = t->AddComponent<AudioSource>();
    audio->minDistance = 3.0f;

    GameObject* crown = scene.CreateObject("Crown", t);
    crown->SetLayer(kPalmLayer);
    // The top is given for a full-size trunk. With a top of (0, 6, 0) and a tree scale of 0.5, the
    // crown sits 3 m above the foot.
    crown->transform().SetLocalPosition(v.top);
    crown->transform().SetLocalRotation(math::Euler(v.tilt, 0.0f, 0.0f));
    if (auto mesh = LoadMesh(d.crown)) {
        auto* mr = crown->AddComponent<MeshRenderer>(mesh, leaves);
        // A crown is about 14,000 indices of leaflets; from afar they cover a few pixels each.
        if (!d.crownFar.empty()) {
            mr->farMesh = LoadMesh(d.crownFar);
            mr->farDistance = d.crownFarDistance;
        }
    }
    // Placed on the crown and not on the root, which carries the collider and the body. The
    // coconut point is the crown's child and goes wherever the crown goes.
    crown->AddComponent<PalmSway>();
    // Beside the top of the trunk: a coconut drawn within the range still clears the bark.
    GameObject* point = scene.CreateObject("CoconutPoint", crown);
    point->transform().SetLocalPosition({0.14f, -0.34f, -0.16f});

    // Created inactive; PalmTree receives the pointer below.
    GameObject* breakEnd = scene.CreateObject("BreakEnd", t, false);
    breakEnd->SetLayer(kPalmLayer);
    if (auto mesh = LoadMesh(d.breakEnd)) breakEnd->AddComponent<MeshRenderer>(mesh, bark);

    // Added last, because it needs the coconut point and the broken end made above.
    t->AddConfigured<PalmTree>([&](PalmTree& p) {
        p.treeSpeed = d.treeSpeed;
        p.coconutTimer = p._coconutTimer = d.coconutTimer;
        p.coconutSpawnRange = d.coconutSpawnRange;
        p.maxFallenCoconuts = d.fallenCoconuts;
        // Looked up at once and not when a coconut is due, so "Prefabs/PalmCoconut" must be
        // registered before any tree is filled.
        p.coconutPrefab = scene.LoadTemplate("Prefabs/PalmCoconut");
        p.coconutSpawnPoint = point;
        p.chopping = ClipOf(scene, "AxeChop");
        p.treeFall = ClipOf(scene, "TreeFall");
        p.breakEnd = breakEnd;
    });
}

// Pieces of a burst, each a small mesh on its own child.
GameObject* BurstTemplate(Scene& scene, const char* path, const std::shared_ptr<Mesh>& piece,
                          const std::shared_ptr<Material>& mat, int count, float life, float despawn) {
    GameObject* t = scene.CreateTemplate(path);
    for (int i = 0; i < count; ++i) {
        GameObject* c = scene.CreateObject("Piece", t);
        // Sizes vary by a fixed pattern, not by chance: (i * 7) % 5 runs 0, 2, 4, 1, 3, giving
        // scales 0.7, 1.0, 1.3, 0.85 and 1.15, then repeats.
        const float s = 0.7f + 0.6f * static_cast<float>((i * 7) % 5) / 4.0f;
        c->transform().SetLocalScale(Vec3{s});
        if (piece) c->AddComponent<MeshRenderer>(piece, mat);
    }
    t->AddConfigured<PalmChipBurst>([&](PalmChipBurst& b) { b.lifeTime = life; });
    t->AddConfigured<WoodImpactScript>([&](WoodImpactScript& w) { w.despawnTime = despawn; });
    return t;
}

// Palm stands get their tree when the first frame starts: the stand's template is made in a later module's
// link step than this one's, and the saved stands are rebuilt from it later in that same first frame.
class PalmStandFitter : public Component {
    TB_COMPONENT(PalmStandFitter)
public:
    // A copy of its own, so the fitter does not depend on how long the caller's data lives.
    PalmData data;

protected:
    void Start() override {
        AddPalmToStand(scene(), data);
        // Its work is done after one go, whether or not a stand was found, so the helper object
        // removes itself.
        scene().Destroy(&gameObject());
    }
};

}  // namespace

// Any fault throws, so the caller gets complete data or none. The module's load step turns the
// exception into a reported error.
PalmData LoadPalmData(const std::string& path) {
    json doc = ReadJsonFile(path);
    if (!doc.is_object()) Fail(path, "expected an object");
    OnlyKnown(doc, {"treeSpeed", "coconutTimer", "coconutSpawnRange", "fallenCoconuts", "saplingScale", "crown", "crownFar", "crownFarDistance", "breakEnd", "variants",
                    "trunk", "chipsTime", "bloodTime", "islands"},
              path);
    // Each read below passes the field's present value as its default, so the defaults are kept in
    // PalmData alone.
    PalmData d;
    d.treeSpeed = Number(doc, "treeSpeed", d.treeSpeed, 0.01f, 100.0f, path);
    d.coconutTimer = Number(doc, "coconutTimer", d.coconutTimer, 0.1f, 3600.0f, path);
    d.coconutSpawnRange = Number(doc, "coconutSpawnRange", d.coconutSpawnRange, 0.0f, 2.0f, path);
    // Read as a number and cut to a whole one: 2.7 becomes 2.
    d.fallenCoconuts = static_cast<int>(Number(doc, "fallenCoconuts", static_cast<float>(d.fallenCoconuts), 1.0f, 50.0f, path));
    d.saplingScale = Number(doc, "saplingScale", d.saplingScale, 0.01f, 1.0f, path);
    d.crown = ReadText(doc, "crown", d.crown, path);
    d.crownFar = ReadText(doc, "crownFar", d.crownFar, path);
    d.crownFarDistance = Number(doc, "crownFarDistance", d.crownFarDistance, 1.0f, 10000.0f, path);
    d.breakEnd = ReadText(doc, "breakEnd", d.breakEnd, path);
    d.chipsTime = Number(doc, "chipsTime", d.chipsTime, 0.05f, 10.0f, path);
    d.bloodTime = Number(doc, "bloodTime", d.bloodTime, 0.05f, 10.0f, path);
    // The count is fixed because position decides use: RegisterPalmTemplates pairs entry i with
    // the i-th template path, and the palm stand takes entry 0.
    if (!doc.contains("variants") || !doc["variants"].is_array() || doc["variants"].size() != 4)
        Fail(path, "\"variants\" must list four trunks: the spawner's tree, then saplings 1, 2 and 3");
    for (size_t i = 0; i < doc["variants"].size(); ++i) {
        const json& v = doc["variants"][i];
        const std::string where = path + ": variants[" + std::to_string(i) + "]";
        if (!v.is_object()) Fail(where, "expected an object");
        OnlyKnown(v, {"trunk", "trunkFar", "top", "tilt"}, where);
        PalmVariant pv;
        pv.trunk = ReadText(v, "trunk", "", where);
        pv.trunkFar = ReadText(v, "trunkFar", "", where);
        // ReadText lets a missing field through with its default, so the required trunk is checked
        // here.
        if (pv.trunk.empty()) Fail(where, "\"trunk\" names the trunk's model");
        if (!v.contains("top")) Fail(where, "\"top\" is where the crown sits");
        pv.top = ReadVec3(v["top"], where + ": top");
        pv.tilt = Number(v, "tilt", 0.0f, -60.0f, 60.0f, where);
        d.variants.push_back(pv);
    }
    // The whole block is optional, and so is each field in it; whatever is left out keeps its
    // default.
    if (doc.contains("trunk")) {
        const json& t = doc["trunk"];
        const std::string where = path + ": trunk";
        if (!t.is_object()) Fail(where, "expected an object");
        OnlyKnown(t, {"mass", "density", "speed", "lifeTime"}, where);
        d.mass = Number(t, "mass", d.mass, 0.1f, 10000.0f, where);
        d.density = Number(t, "density", d.density, 1.0f, 5000.0f, where);
        d.speed = Number(t, "speed", d.speed, 0.0f, 20.0f, where);
        d.lifeTime = Number(t, "lifeTime", d.lifeTime, 1.0f, 100000.0f, where);
    }
    // Each entry becomes one palm spot, named by its place in this list.
    if (doc.contains("islands")) {
        if (!doc["islands"].is_array()) Fail(path, "\"islands\" must be a list of [x, y, z]");
        for (size_t i = 0; i < doc["islands"].size(); ++i)
            d.islands.push_back(ReadVec3(doc["islands"][i], path + ": islands[" + std::to_string(i) + "]"));
    }
    return d;
}

PalmData LoadPalmData() { return LoadPalmData(files::AssetPath("ocean/palms.json")); }

// Gathers every fault instead of stopping at the first. The three fixed names are models that
// RegisterPalmTemplates loads by name, so they are tried along with those from the data.
std::vector<std::string> CheckPalmModels(const PalmData& data) {
    std::vector<std::string> names{data.crown, data.breakEnd, "palm_chip", "palm_wood_hit", "palm_coconut"};
    // Far models are optional, so an empty name is not an error.
    if (!data.crownFar.empty()) names.push_back(data.crownFar);
    for (const auto& v : data.variants) {
        names.push_back(v.trunk);
        if (!v.trunkFar.empty()) names.push_back(v.trunkFar);
    }
    std::vector<std::string> errors;
    // Names are not made unique: a broken trunk shared by two variants is reported twice.
    for (const auto& n : names) {
        std::string error;
        if (!LoadMesh(n, &error)) errors.push_back(error.empty() ? "models/" + n + ".json: does not load" : error);
    }
    return errors;
}

void RegisterPalmTemplates(Scene& scene, const PalmData& data) {
    GameObject* coconut = scene.CreateTemplate("Prefabs/PalmCoconut", "Coconut");
    if (auto mesh = LoadMesh("palm_coconut")) coconut->AddComponent<MeshRenderer>(mesh, Lit("PalmCoconut", 0.2f));
    // Held on the crown until it falls: no gravity, kinematic so that it does not drift off, and a trigger so
    // that, carried along with a falling trunk, it never shoves the trunk it hangs from.
    coconut->AddComponent<SphereCollider>(0.12f)->SetTrigger(true);
    auto* rb = coconut->AddComponent<Rigidbody>();
    rb->SetMass(1.2f);
    rb->SetUseGravity(false);
    rb->SetKinematic(true);
    rb->SetAngularDrag(0.8f);
    // Still afloat where it drops into the sea, and lying where it lands until it is collected.
    auto* f = coconut->AddComponent<Float>();
    f->density = 600.0f;
    f->speed = 0.0f;
    f->lifeTime = 1e6f;

    const char* paths[] = {"Prefabs/PalmTreeNew", "Prefabs/PalmTreeNew1", "Prefabs/PalmTreeNew2", "Prefabs/PalmTreeNew3"};
    // The second bound keeps the index inside paths when the data was not made by LoadPalmData.
    // With fewer variants the remaining templates are simply not made.
    for (size_t i = 0; i < data.variants.size() && i < 4; ++i) {
        GameObject* t = scene.CreateTemplate(paths[i], "PalmTree");
        // Only the first tree starts at the sapling scale. The other three templates have scale 0,
        // so a copy shows nothing until its scale is set.
        FillTree(scene, t, data, data.variants[i], i == 0 ? data.saplingScale : 0.0f);
    }

    GameObject* hit = scene.CreateTemplate("Effects/WoodHit");
    if (auto mesh = LoadMesh("palm_wood_hit")) hit->AddComponent<MeshRenderer>(mesh, Lit("WoodHit", 0.6f));
    // The burst's lifeTime is shorter than the object's despawnTime: with chipsTime 1 they are 0.7
    // and 1.0. Keep that order when changing either, so the object outlasts its burst.
    BurstTemplate(scene, "Effects/WoodSparks", LoadMesh("palm_chip"), Lit("WoodChip", 0.5f), 9, 0.7f * data.chipsTime,
                  data.chipsTime);
    auto red = Lit("Blood", 0.0f);
    red->SetColor(Color{0.62f, 0.04f, 0.05f, 1.0f});
    // The drops are small generated spheres, so there is no blood model for CheckPalmModels to
    // try.
    BurstTemplate(scene, "Effects/Blood", MeshBuilder::Sphere(0.03f, 6, 4), red, 10, 0.8f * data.bloodTime,
                  data.bloodTime);
}

// Makes the position object, its tree if one is recorded, and the spawner.
GameObject* BuildPalmSpot(Scene& scene, const Vec3& at, const std::string& name) {
    GameObject* spot = scene.CreateObject(name);
    spot->transform().SetPosition(at);
    // The saved growth is found by the position's text, so moving a spot or changing how
    // PositionText writes it loses the record. Only its presence is tested here; the copy keeps
    // the template's scale.
    if (PrefsStore::GetFloat("Tree" + PositionText(at), 0.0f) > 0.0f)
        if (GameObject* t = scene.LoadTemplate("Prefabs/PalmTreeNew"))
            scene.Instantiate(*t, at + PalmSpawner::kPlantOffset, Quat{1, 0, 0, 0})->SetParent(spot, true);
    // Added after the tree, so a recorded tree is already the spot's child when the spawner
    // arrives.
    spot->AddComponent<PalmSpawner>();
    return spot;
}

void BuildPalmSpots(Scene& scene, const PalmData& data) {
    // Two entries at the same position would share one saved growth, as the key holds only the
    // position.
    for (size_t i = 0; i < data.islands.size(); ++i) BuildPalmSpot(scene, data.islands[i], "PalmSpot " + std::to_string(i));
    scene.CreateObject("PalmStandFitter")->AddConfigured<PalmStandFitter>([&](PalmStandFitter& f) { f.data = data; });
}

// Changes the stand's template itself, so stands copied from it afterwards bring the tree along.
// Returns true when the template has a tree at the end, and false without a template or variants.
bool AddPalmToStand(Scene& scene, const PalmData& data) {
    GameObject* stand = scene.LoadTemplate("Prefabs/PalmStand");
    if (!stand) {
        std::fprintf(stderr, "palms: no \"Prefabs/PalmStand\" template; palm stands come without a tree\n");
        return false;
    }
    if (data.variants.empty()) return false;
    // A template that already has a tree is left alone, so a second call does not plant another.
    for (GameObject* c : stand->children())
        if (c->GetComponent<PalmTree>()) return true;
    // The stand itself is the tree's position object: its position is the key a removed stand deletes.
    GameObject* tree = scene.CreateObject("PalmTree", stand);
    // The same offset, trunk and scale as the tree of an ordinary palm spot, so both start alike.
    tree->transform().SetLocalPosition(PalmSpawner::kPlantOffset);
    FillTree(scene, tree, data, data.variants[0], data.saplingScale);
    return true;
}

// Hands over the templates made by RegisterPalmTemplates, so it must run after that. The inventory
// gets the templates themselves, not copies placed in the scene.
void LinkPalmEffects(Scene& scene, Inventory& inventory) {
    inventory.woodHit = scene.LoadTemplate("Effects/WoodHit");
    inventory.woodSparks = scene.LoadTemplate("Effects/WoodSparks");
    inventory.blood = scene.LoadTemplate("Effects/Blood");
}

// Trees already marked destroyed are dropped before counting, so the count matches the lines that
// follow.
void DumpPalms(const Scene& scene, std::ostream& out) {
    std::vector<PalmTree*> trees;
    for (PalmTree* t : scene.FindObjectsOfType<PalmTree>())
        if (!t->gameObject().destroyed()) trees.push_back(t);
    out << "palms count " << trees.size() << "\n";
    for (PalmTree* t : trees) {
        GameObject* c = t->coconuts[0].get();
        // Looks at the first coconut slot only. It counts as hanging while it has not dropped,
        // still exists and is not marked destroyed.
        const bool hanging = !t->coconutDropped && c && !c->destroyed();
        out << "palm " << PositionText(t->transform().position()) << " growth "
            << FormatFixed(t->transform().localScale().y, 2) << " coconut " << (hanging ? "hanging" : "none")
            << " strokes " << t->strokes() << " hp " << t->hpTree << (t->felled() ? " felled" : " standing") << "\n";
    }
}

}  // namespace tb
