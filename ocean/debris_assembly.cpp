/*
 * Turns two JSON files into debris templates and a working spawner. Loading comes first and throws
 * on the first bad entry, with the kinds read before the spawner's values because each spawner
 * item must name a kind. Only then is the scene touched: one template is registered per kind, then
 * the spawner object is filled with those templates and its spawn points and switched on. The
 * shorter overloads end in the one that takes loaded data, so bad data stops the build before
 * anything is created.
 */
#include "ocean/debris_assembly.h"

#include <cmath>
#include <memory>
#include <stdexcept>

#include "core/game_object.h"
#include "core/json_file.h"
#include "core/scene.h"
#include "ocean/float.h"
#include "ocean/float_item_spawner.h"
#include "platform/files.h"
#include "platform/physics.h"
#include "platform/render.h"

namespace tb {
namespace {

using nlohmann::json;

[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    throw std::runtime_error(where + ": " + what);
}

// Beyond this no size, mass, speed or distance makes sense, and the float and int conversions stay defined.
constexpr double kLargest = 1e6;

// The type test must come first, since get<double>() throws the JSON library's own error on a text
// or a list, without the file and entry that Fail reports.
bool Sane(const json& v) { return v.is_number() && std::fabs(v.get<double>()) <= kLargest; }

Vec3 ReadVec3(const json& v, const std::string& where) {
    if (!v.is_array() || v.size() != 3 || !Sane(v[0]) || !Sane(v[1]) || !Sane(v[2]))
        Fail(where, "expected [x, y, z] of numbers within +-1e6");
    return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
}

// A missing key gives the default, but a key with a wrong value is an error and never falls back
// to it.
float ReadNumber(const json& o, const char* key, float def, const std::string& where) {
    auto it = o.find(key);
    if (it == o.end()) return def;
    if (!Sane(*it)) Fail(where, std::string("\"") + key + "\" must be a number within +-1e6");
    return it->get<float>();
}

// A whole number in [lo, hi], checked before it is converted.
int ReadInt(const json& o, const char* key, int def, int lo, int hi, const std::string& where) {
    auto it = o.find(key);
    if (it == o.end()) return def;
    // A value that is no number becomes lo - 1, which the range test below refuses, so one message
    // covers wrong type, range and fractions. For 1..8, 2.0 passes while 2.5, 9 and "2" fail.
    double v = it->is_number() ? it->get<double>() : lo - 1.0;
    if (!(v >= lo && v <= hi) || v != std::floor(v))
        Fail(where, std::string("\"") + key + "\" must be a whole number " + std::to_string(lo) + ".." + std::to_string(hi));
    return static_cast<int>(v);
}

// Unlike the number readers this takes no default: an absent key fails just as an empty text does.
std::string ReadString(const json& o, const char* key, const std::string& where) {
    auto it = o.find(key);
    if (it == o.end() || !it->is_string() || it->get<std::string>().empty())
        Fail(where, std::string("\"") + key + "\" must be a non-empty text");
    return it->get<std::string>();
}

}  // namespace

std::vector<DebrisKind> LoadDebrisKinds(const std::string& path) {
    json doc = ReadJsonFile(path);
    if (!doc.is_object() || !doc.contains("kinds") || !doc["kinds"].is_array()) Fail(path, "expected {\"kinds\": [...]}");
    // A misspelt key would otherwise be ignored and its default used in silence. A new field has
    // to be listed here as well as read below; "comment" is accepted and not read.
    static const char* const kKnown[] = {"name", "tag", "model", "layer", "box", "boxCenter", "sphere", "mass",
                                         "density", "speed", "lifeTime", "slicesPerAxis", "voxelsLimit",
                                         "drag", "angularDrag", "grain", "comment"};
    std::vector<DebrisKind> kinds;
    for (size_t i = 0; i < doc["kinds"].size(); ++i) {
        const json& k = doc["kinds"][i];
        std::string where = path + ": kinds[" + std::to_string(i) + "]";
        if (!k.is_object()) Fail(where, "expected an object");
        for (auto it = k.begin(); it != k.end(); ++it) {
            bool known = false;
            for (const char* name : kKnown) known = known || it.key() == name;
            if (!known) Fail(where, "unknown field \"" + it.key() + "\"");
        }
        DebrisKind d;
        // Once the name is known it joins the location, so later errors read like "debris.json:
        // kinds[3] (Box): ...".
        d.name = ReadString(k, "name", where);
        where += " (" + d.name + ")";
        // The name forms the template's path and is how the spawner's items refer to a kind, so it
        // has to be unique.
        for (const auto& other : kinds)
            if (other.name == d.name) Fail(where, "the name is used twice");
        d.tag = ReadString(k, "tag", where);
        d.model = ReadString(k, "model", where);
        d.layer = ReadInt(k, "layer", 0, 0, kLayerCount - 1, where);
        // When both shapes are given the sphere wins and the box is not even checked. The radius
        // must be above 0 because RegisterDebrisTemplate picks the collider by that same test.
        if (k.contains("sphere")) {
            d.sphereRadius = ReadNumber(k, "sphere", 0.0f, where);
            if (d.sphereRadius <= 0.0f) Fail(where, "\"sphere\" must be > 0");
        } else if (k.contains("box")) {
            d.boxSize = ReadVec3(k["box"], where + ": box");
            if (d.boxSize.x <= 0.0f || d.boxSize.y <= 0.0f || d.boxSize.z <= 0.0f) Fail(where, "\"box\" must be > 0");
        } else {
            Fail(where, "needs a \"box\" or a \"sphere\" collider");
        }
        // Despite its name this also offsets a sphere collider.
        if (k.contains("boxCenter")) d.boxCenter = ReadVec3(k["boxCenter"], where + ": boxCenter");
        // The struct's own initial values serve as the defaults here, so they are changed in the
        // header.
        d.mass = ReadNumber(k, "mass", d.mass, where);
        d.density = ReadNumber(k, "density", d.density, where);
        d.speed = ReadNumber(k, "speed", d.speed, where);
        d.lifeTime = ReadNumber(k, "lifeTime", d.lifeTime, where);
        // These defaults are written out in the call, so changing the struct's initial values
        // alone would not alter what a file without the key gets.
        d.slicesPerAxis = ReadInt(k, "slicesPerAxis", 2, 1, 8, where);
        d.voxelsLimit = ReadInt(k, "voxelsLimit", 16, 1, 512, where);
        d.drag = ReadNumber(k, "drag", d.drag, where);
        d.angularDrag = ReadNumber(k, "angularDrag", d.angularDrag, where);
        d.grain = ReadNumber(k, "grain", d.grain, where);
        // The limits are tested after the defaults are filled in, so they hold for every kind
        // returned. Grain has no such test: zero or less just leaves the material without it.
        if (d.mass <= 0.0f) Fail(where, "\"mass\" must be > 0");
        if (d.density <= 0.0f) Fail(where, "\"density\" must be > 0");
        if (d.speed < 0.0f) Fail(where, "\"speed\" must be >= 0");
        if (d.drag < 0.0f || d.angularDrag < 0.0f) Fail(where, "drags must be >= 0");
        if (d.lifeTime <= 0.0f) Fail(where, "\"lifeTime\" must be > 0");
        kinds.push_back(std::move(d));
    }
    if (kinds.empty()) Fail(path, "no kinds");
    return kinds;
}

SpawnerConfig LoadSpawnerConfig(const std::string& path, const std::vector<DebrisKind>& kinds) {
    json doc = ReadJsonFile(path);
    if (!doc.is_object()) Fail(path, "expected an object");
    // The same guard against misspelt keys as for the kinds.
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "spawnTimer" && it.key() != "items" && it.key() != "spawnpoints" && it.key() != "comment")
            Fail(path, "unknown field \"" + it.key() + "\"");
    SpawnerConfig c;
    c.spawnTimer = ReadNumber(doc, "spawnTimer", c.spawnTimer, path);
    if (c.spawnTimer <= 0.0f) Fail(path, "\"spawnTimer\" must be > 0");
    if (!doc.contains("items") || !doc["items"].is_array() || doc["items"].empty())
        Fail(path, "\"items\" must be a non-empty list of kind names");
    // Order and repeats are kept as written, since the spawner picks by index. A name listed twice
    // simply fills two places.
    for (size_t i = 0; i < doc["items"].size(); ++i) {
        std::string where = path + ": items[" + std::to_string(i) + "]";
        const json& v = doc["items"][i];
        if (!v.is_string()) Fail(where, "expected a kind name");
        std::string name = v.get<std::string>();
        bool known = false;
        for (const auto& k : kinds) known = known || k.name == name;
        if (!known) Fail(where, "unknown debris kind \"" + name + "\"");
        c.items.push_back(name);
    }
    if (!doc.contains("spawnpoints") || !doc["spawnpoints"].is_array() || doc["spawnpoints"].empty())
        Fail(path, "\"spawnpoints\" must be a non-empty list of [x, y, z]");
    for (size_t i = 0; i < doc["spawnpoints"].size(); ++i)
        c.spawnpoints.push_back(ReadVec3(doc["spawnpoints"][i], path + ": spawnpoints[" + std::to_string(i) + "]"));
    return c;
}

GameObject* RegisterDebrisTemplate(Scene& scene, const DebrisKind& kind) {
    GameObject* t = scene.CreateTemplate("FloatItems/" + kind.name, kind.name);
    t->SetTag(kind.tag);
    t->SetLayer(kind.layer);
    std::string err;
    if (auto mesh = LoadMesh(kind.model, &err)) {
        auto mat = std::make_shared<Material>(shaders::kLit);
        mat->name = "Debris " + kind.name;
        if (kind.grain > 0.0f) mat->SetFloat("_Grain", kind.grain);
        t->AddComponent<MeshRenderer>(mesh, mat);
    } else {
        throw std::runtime_error("debris kind " + kind.name + ": " + err);
    }
    // The loader leaves the radius at 0 for box kinds, so exactly one collider is added.
    if (kind.sphereRadius > 0.0f)
        t->AddComponent<SphereCollider>(kind.sphereRadius, kind.boxCenter);
    else
        t->AddComponent<BoxCollider>(kind.boxSize, kind.boxCenter);
    auto* rb = t->AddComponent<Rigidbody>();
    rb->SetMass(kind.mass);
    rb->SetDrag(kind.drag);
    rb->SetAngularDrag(kind.angularDrag);
    auto* f = t->AddComponent<Float>();
    f->density = kind.density;
    f->speed = kind.speed;
    f->lifeTime = kind.lifeTime;
    f->slicesPerAxis = kind.slicesPerAxis;
    f->voxelsLimit = kind.voxelsLimit;
    return t;
}

DebrisData LoadDebrisData(const std::string& kindsPath, const std::string& spawnerPath) {
    DebrisData d;
    d.kinds = LoadDebrisKinds(kindsPath);
    // Needs the kinds already loaded, to check the item names against them.
    d.spawner = LoadSpawnerConfig(spawnerPath, d.kinds);
    return d;
}

void BuildDebris(Scene& scene, const std::string& kindsPath, const std::string& spawnerPath) {
    BuildDebris(scene, LoadDebrisData(kindsPath, spawnerPath));
}

void BuildDebris(Scene& scene, const DebrisData& data) {
    // Shared by all Float objects, so a value left from an earlier scene would carry over into
    // this one.
    Float::hookSpeed = 0;
    const SpawnerConfig& config = data.spawner;
    // Must run before the items are filled below, which look these templates up by the same
    // "FloatItems/" path.
    for (const auto& k : data.kinds) RegisterDebrisTemplate(scene, k);

    // Spawn points are authored relative to the raft, so that they stay upstream of it wherever it is moored.
    GameObject* raft = scene.Find("Raft");
    const Vec3 origin = raft ? raft->transform().position() : Vec3{0.0f};
    // Created inactive, so that the spawner does not start before its timer, items and points are
    // set; the last line switches it on.
    GameObject* obj = scene.CreateObject("FloatItemSpawner", nullptr, false);
    auto* spawner = obj->AddComponent<FloatItemSpawner>();
    spawner->spawnTimer = config.spawnTimer;
    for (const auto& name : config.items) spawner->items.push_back(scene.LoadTemplate("FloatItems/" + name));
    for (size_t i = 0; i < config.spawnpoints.size(); ++i) {
        GameObject* p = scene.CreateObject("DebrisSpawn " + std::to_string(i), obj);
        // A world position, not one local to the spawner. With the raft at (10, 0, 5), an offset
        // of (0, 0, -40) lands at (10, 0, -35).
        p->transform().SetPosition(origin + config.spawnpoints[i]);
        spawner->spawnpoints.push_back(p);
    }
    obj->SetActive(true);
}

void BuildDebris(Scene& scene) { BuildDebris(scene, LoadDebrisData()); }

DebrisData LoadDebrisData() {
    return LoadDebrisData(files::AssetPath("ocean/debris.json"), files::AssetPath("ocean/spawner.json"));
}

}  // namespace tb
