/*
 * Turns the animals' JSON table into templates and binds them to a scene. Data flows one way: the
 * parser checks the text and fills AnimalContent, the loader adds the animation clips and tries
 * each model, and the builder registers one template per kind. Linking then fetches those
 * templates by the path they were built under, so BuildAnimalTemplates has to run before
 * LinkAnimals. Linking also hooks the player's knife and unlocker buttons to AnimalCraft and gives
 * the chests their locks. The dump commands print the resulting state as text.
 */
#include "creatures/animal_assembly.h"

#include <cstdio>
#include <memory>
#include <ostream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "core/game_module.h"
#include "core/position_text.h"
#include "core/prefs_store.h"
#include "core/scene.h"
#include "core/script_commands.h"
#include "core/text.h"
#include "creatures/animal_ai.h"
#include "creatures/animal_craft.h"
#include "creatures/animal_generator.h"
#include "creatures/chest_lock.h"
#include "items/inventory.h"
#include "items/item_abserb.h"
#include "platform/audio.h"
#include "platform/files.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "player/animation_manager.h"

namespace tb {
namespace {

constexpr const char* kFile = "creatures/animals.json";
constexpr const char* kClipSet = "animals";
// Both a filter and a requirement: only these clips are copied out of the set, and each one not
// found is reported.
constexpr const char* kClipNames[] = {"Idle", "Walk", "Run", "Attack1", "Attack2", "Attack3", "GetHit", "Death"};
// The order must match AnimalClass: the index found here is stored in the kind and later cast to
// the enum.
constexpr const char* kClasses[] = {"bear", "boar", "rabbit", "stag", "spider"};

// Being noreturn, it lets the checks below stand as plain guards: the code after one may rely on
// the tested value.
[[noreturn]] void Fail(const std::string& file, const std::string& where, const std::string& what) {
    throw std::runtime_error(file + ": " + where + ": " + what);
}

// The shape is checked before any conversion, so a bad vector is reported under its entry's name
// instead of as a bare JSON type error.
Vec3 ReadVec3(const nlohmann::json& j, const std::string& file, const std::string& where) {
    if (!j.is_array() || j.size() != 3) Fail(file, where, "expected [x, y, z]");
    for (const auto& v : j)
        if (!v.is_number()) Fail(file, where, "expected [x, y, z]");
    return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
}

// Gives an empty clip when the scene has no audio system or the name is blank, so templates can
// also be built without sound.
AudioClip ClipOf(const Scene& scene, const std::string& name) {
    const AudioSystem* audio = scene.GetSystem<AudioSystem>();
    return audio && !name.empty() ? audio->Clip(name) : AudioClip{};
}

// The kind's class name as the dump writes it.
const char* ClassOf(const GameObject& o) {
    const auto* ai = o.GetComponent<AnimalAI>();
    return ai ? AnimalClassName(ai->animalClass) : "?";
}

}  // namespace

// Stops at the first fault, so the caller receives either a complete table or an exception, not a
// part of one. Kinds keep the order of the file.
AnimalContent ParseAnimalContent(const std::string& text, const std::string& file) {
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(text);
    } catch (const std::exception& e) {
        // The JSON library knows only positions in the text, so its message is wrapped to carry
        // the file name as well.
        Fail(file, "document", e.what());
    }
    AnimalContent out;
    // Optional: without the key the struct's own default of 60 seconds stands.
    if (auto p = doc.find("spawnTimePause"); p != doc.end()) {
        if (!p->is_number() || p->get<float>() < 0.0f) Fail(file, "spawnTimePause", "a number of seconds, 0 or more");
        out.spawnTimePause = p->get<float>();
    }
    const auto list = doc.find("animals");
    if (list == doc.end() || !list->is_array() || list->empty()) Fail(file, "animals", "a list of animals is needed");
    // Indexed like kClasses. Several kinds may share a class, but the check at the end wants at
    // least one for each.
    bool seen[5] = {false, false, false, false, false};
    for (const auto& j : *list) {
        AnimalKind k;
        k.name = j.value("name", "");
        const std::string where = "animal \"" + k.name + "\"";
        if (k.name.empty()) Fail(file, "animals", "an animal without a name");
        // The name becomes the template path, so two kinds of one name would compete for the same
        // template.
        for (const auto& other : out.kinds)
            if (other.name == k.name) Fail(file, where, "named twice");
        const std::string cls = j.value("class", "");
        // The struct's default of 0 would let an unknown class pass as a bear; -1 makes a failed
        // search visible.
        k.animalClass = -1;
        for (int c = 0; c < 5; ++c)
            if (cls == kClasses[c]) k.animalClass = c;
        if (k.animalClass < 0) Fail(file, where, "class \"" + cls + "\" is not bear, boar, rabbit, stag or spider");
        seen[k.animalClass] = true;
        // Fields read with at() are required, since it throws on a missing key; those read with
        // value() fall back to the default given. A wrong type throws in both cases, and the
        // handler adds the animal's name to the message.
        try {
            k.health = j.at("health").get<float>();
            k.walkSpeed = j.at("walkSpeed").get<float>();
            k.runSpeed = j.at("runSpeed").get<float>();
            k.canAttack = j.at("canAttack").get<bool>();
            k.attackRadius = j.at("attackRadius").get<float>();
            k.attackDistance = j.at("attackDistance").get<float>();
            k.damage = j.at("damage").get<float>();
            k.shakeEffect = j.value("shakeEffect", false);
            k.attackSounds = j.value("attackSounds", std::vector<std::string>{});
            k.runSound = j.value("runSound", "");
            k.deathSound = j.value("deathSound", "");
            k.scale = j.value("scale", 1.0f);
        } catch (const nlohmann::json::exception& e) {
            Fail(file, where, e.what());
        }
        // The limits hold for every kind alike: one with canAttack false still needs an
        // attackRadius and attackDistance above 0.
        if (k.health <= 0.0f || k.walkSpeed <= 0.0f || k.runSpeed <= 0.0f || k.attackRadius <= 0.0f ||
            k.attackDistance <= 0.0f || k.damage < 0.0f || k.scale <= 0.0f)
            Fail(file, where, "health, speeds, distances and scale must be above 0, damage 0 or more");
        // Indexing a const JSON object by a missing key is undefined, so presence is tested before
        // the read.
        if (!j.contains("box")) Fail(file, where, "no body \"box\"");
        k.box = ReadVec3(j["box"], file, where + ": box");
        // The condition does the work too: ParseHexColor writes the colour into k.tint while it is
        // being tested. With no tint the kind stays white.
        if (auto t = j.find("tint"); t != j.end() && (!t->is_string() || !ParseHexColor(t->get<std::string>(), k.tint)))
            Fail(file, where + ": tint", "a colour \"#rrggbb\"");
        bool named[6] = {false, false, false, false, false, false};
        static const char* const kParts[6] = {"Body", "Head", "LegFL", "LegFR", "LegBL", "LegBR"};
        // A missing list counts as an empty one here and is then refused by the check on the six
        // names below.
        for (const auto& pj : j.value("parts", nlohmann::json::array())) {
            AnimalPart p;
            p.name = pj.value("name", "");
            p.model = pj.value("model", "");
            if (!pj.contains("at")) Fail(file, where + ": part \"" + p.name + "\"", "no \"at\"");
            p.at = ReadVec3(pj["at"], file, where + ": part \"" + p.name + "\"");
            // Once set, a flag stays set, so parts may come in any order, and extra ones with
            // other names are accepted.
            for (int i = 0; i < 6; ++i) named[i] = named[i] || p.name == kParts[i];
            k.parts.push_back(p);
        }
        // The clips move these by name; one missing would leave that limb frozen.
        for (int i = 0; i < 6; ++i)
            if (!named[i]) Fail(file, where, std::string("no part \"") + kParts[i] + "\"");
        out.kinds.push_back(std::move(k));
    }
    // This guarantees that LinkGenerator has a template to hand over for each of the five classes.
    for (int c = 0; c < 5; ++c)
        if (!seen[c]) Fail(file, "animals", std::string("no animal of class ") + kClasses[c]);
    return out;
}

// Later stages work on whatever the earlier ones produced: without a clip set the search for clips
// is skipped, and without kinds there are no models to try.
AnimalContent LoadAnimalContent(ContentErrors& errors) {
    AnimalContent out = errors.Load(kFile, [] {
        auto text = files::ReadFile(files::AssetPath(kFile));
        if (!text) throw std::runtime_error(std::string(kFile) + ": cannot be read");
        return ParseAnimalContent(*text, kFile);
    });
    const std::vector<AnimationClip>* all = nullptr;
    // The result leaves through the captured pointer, and the 0 is only a value to return. If
    // loading throws, the pointer stays null.
    errors.Load("animations/animals.json", [&] {
        all = &LoadAnimationClips(kClipSet);
        return 0;
    });
    if (all)
        for (const char* name : kClipNames) {
            // The search runs to the end of the set, so of two clips with the same name the last
            // is taken. The clip is copied, and `out` does not depend on the set afterwards.
            const AnimationClip* found = nullptr;
            for (const auto& c : *all)
                if (c.name() == name) found = &c;
            if (found) out.clips.push_back(*found);
            else errors.Add("animations/animals.json", name, std::string("no clip \"") + name + "\" for the animals");
        }
    // The meshes are loaded here only to report faults early; the result is dropped, and
    // BuildAnimalTemplates asks for each mesh again.
    for (const AnimalKind& k : out.kinds)
        for (const AnimalPart& p : k.parts) {
            std::string error;
            if (!LoadMesh(p.model, &error)) errors.Add("models/" + p.model + ".json", k.name, error);
        }
    return out;
}

// The root carries the collider, agent, voice and AI, while the visible parts hang below it under
// Model and Rig. The scale is set on Model alone, so the box keeps the size given in the table: a
// box height of 1.2 with scale 2 still gives a collider 1.2 high, centred at 0.6.
void BuildAnimalTemplates(Scene& scene, const AnimalContent& content) {
    for (const AnimalKind& k : content.kinds) {
        GameObject* root = scene.CreateTemplate("Prefabs/" + k.name, k.name);
        // AnimalCraft accepts only "EnemyDeath" as a carcass, so an animal with this tag cannot be
        // butchered.
        root->SetTag("Enemy");
        root->SetLayer(0);
        auto* agent = root->AddComponent<NavMeshAgent>();
        agent->speed = k.walkSpeed;
        agent->angularSpeed = 240.0f;
        auto* rb = root->AddComponent<Rigidbody>();
        // The agent moves the animal; a kinematic body without gravity keeps the physics from
        // pulling against it.
        rb->SetKinematic(true);
        rb->SetUseGravity(false);
        // Solid, so that the close rays of the weapons and the knife find it; base on the ground.
        root->AddComponent<BoxCollider>(k.box, Vec3{0.0f, k.box.y * 0.5f, 0.0f});
        auto* voice = root->AddComponent<AudioSource>();
        voice->minDistance = 3.0f;

        GameObject* model = scene.CreateObject("Model", root);
        model->transform().SetLocalScale(Vec3{k.scale});
        auto* anim = model->AddConfigured<Animation>([](Animation& a) { a.playAutomatically = false; });
        for (const auto& c : content.clips) anim->AddClip(c);
        GameObject* rig = scene.CreateObject("Rig", model);
        // One material serves all parts of the kind, so a change to it shows on the whole animal.
        auto skin = std::make_shared<Material>(shaders::kLit);
        skin->name = k.name;
        skin->SetColor(k.tint);
        for (const AnimalPart& p : k.parts) {
            GameObject* part = scene.CreateObject(p.name, rig);
            part->transform().SetLocalPosition(p.at);
            // A model that fails to load leaves its part without a mesh, but the object stays
            // under its name for the clips to move.
            if (auto mesh = LoadMesh(p.model)) part->AddComponent<MeshRenderer>(mesh, skin);
        }

        // Added last because it takes references to the agent, animation and voice created above.
        root->AddConfigured<AnimalAI>([&](AnimalAI& a) {
            a.animalClass = static_cast<AnimalClass>(k.animalClass);
            a.animalHealth = k.health;
            a.walkSpeed = k.walkSpeed;
            a.runSpeed = k.runSpeed;
            a.canAttack = k.canAttack;
            a.attackRadius = k.attackRadius;
            a.attackDistance = k.attackDistance;
            a.damage = k.damage;
            a.shakeEffect = k.shakeEffect;
            // Names that give no clip are left out, so attackSounds holds only usable clips and
            // may end up shorter than the table's list.
            for (const auto& s : k.attackSounds)
                if (AudioClip c = ClipOf(scene, s)) a.attackSounds.push_back(c);
            a.runSound = ClipOf(scene, k.runSound);
            a.deathSound = ClipOf(scene, k.deathSound);
            a.agent = agent;
            a.animation = anim;
            a.audioSource = voice;
        });
    }
}

namespace {

// Without a Map object the scene simply has no animals. A generator already there is left as it
// is, so a second call adds none.
void LinkGenerator(Scene& scene, const AnimalContent& content) {
    GameObject* map = scene.FindWithTag("Map");
    if (!map) {
        std::fprintf(stderr, "creatures: no object tagged Map: no animals on the islands\n");
        return;
    }
    if (map->GetComponent<AnimalGenerator>()) return;
    map->AddConfigured<AnimalGenerator>([&](AnimalGenerator& g) {
        g.spawnTimePause = content.spawnTimePause;
        for (const AnimalKind& k : content.kinds) {
            GameObject* t = scene.LoadTemplate("Prefabs/" + k.name);
            // The cast stays in range because the parser lets only 0 to 4 through. Spiders gather
            // in a list; the other classes have one slot each, where a later kind of the same
            // class replaces an earlier one.
            switch (static_cast<AnimalClass>(k.animalClass)) {
                case AnimalClass::bear: g.bearPrefab = t; break;
                case AnimalClass::boar: g.boarPrefab = t; break;
                case AnimalClass::rabbit: g.rabbitPrefab = t; break;
                case AnimalClass::stag: g.stagPrefab = t; break;
                case AnimalClass::spider: g.spidersPrefab.push_back(t); break;
            }
        }
        // Only direct children of the map are looked at, and the prefix must stand at the very
        // start: "BoarSpawn2" is taken, "OldBoarSpawn" is not.
        for (GameObject* p : map->children()) {
            const std::string& n = p->name();
            auto starts = [&](const char* s) { return n.rfind(s, 0) == 0; };
            if (starts("BearSpawn")) g.bearSpawnPoint.push_back(p);
            else if (starts("BoarSpawn")) g.boarSpawnPoint.push_back(p);
            else if (starts("FriendlySpawn")) g.frienlySpawnPoint.push_back(p);
            else if (starts("SpiderSpawn")) g.spiderSpawnPoint.push_back(p);
        }
    });
}

// A round gauge over the button, filled while the action runs.
Image* Gauge(GameObject* button) {
    // May return null, which SetGauge in AnimalCraft accepts. An existing "Progress" child is
    // reused, so a button does not collect several gauges.
    if (!button) return nullptr;
    if (GameObject* g = button->FindChild("Progress")) return g->GetComponent<Image>();
    Image* img = ui::CreateImage(button, "Progress", Color{0.95f, 0.72f, 0.25f, 0.55f}, Sprite{});
    // Anchors at opposite corners with no extra size make the gauge cover the button whatever its
    // size.
    ui::Rect(img->gameObject()).SetAnchors({0, 0}, {1, 1});
    ui::Rect(img->gameObject()).SetSizeDelta({0, 0});
    img->type = Image::Type::Filled;
    img->fillMethod = Image::FillMethod::Radial360;
    img->fillOrigin = 2;
    img->fillAmount = 0.0f;
    // The gauge lies on top of the button and would otherwise catch the presses meant for it.
    img->raycastTarget = false;
    return img;
}

// Needs both the player and the inventory. The test for an existing AnimalCraft also protects the
// listeners below: added twice, they would run the action twice per press.
void LinkCraft(Scene& scene) {
    GameObject* player = scene.FindWithTag("Player");
    Inventory* inv = Inventory::OfScene(scene);
    if (!player || !inv || player->GetComponent<AnimalCraft>()) return;
    auto* craft = player->AddConfigured<AnimalCraft>([&](AnimalCraft& c) {
        c.buttonKnife = inv->knifeButton;
        c.buttonUnlocker = inv->unlockerButton;
        c.progressKnife = Gauge(inv->knifeButton.get());
        c.progressUnlocker = Gauge(inv->unlockerButton.get());
        c.leftKnife = inv->knife_lObject;
        c.rightKnife = inv->knife_rObject;
        c.inventory = inv;
    });
    // The pickup zone shows these buttons at a carcass or a chest; a press runs the action.
    if (GameObject* zone = player->GetChild(1))
        if (auto* absorb = zone->GetComponent<ItemAbserb>()) {
            // The animals' strike ray looks for the zone by this tag.
            if (zone->tag().empty() || zone->CompareTag("Untagged")) zone->SetTag("ItemAbserb");
            // Only empty fields are filled, so a button already assigned to the zone is kept.
            if (!absorb->cutAnimalButton) absorb->cutAnimalButton = inv->knifeButton;
            if (!absorb->unlockerButton) absorb->unlockerButton = inv->unlockerButton;
        }
    // The listeners hold a Ref and look it up at each press, so a press after the component is
    // gone does nothing.
    Ref<AnimalCraft> ref(craft);
    for (auto [button, useKnife] : {std::pair{inv->knifeButton.get(), true}, std::pair{inv->unlockerButton.get(), false}})
        if (auto* b = button ? button->GetComponent<Button>() : nullptr)
            b->onClick.AddListener([ref, knife = useKnife] {
                if (AnimalCraft* c = ref.get()) knife ? c->UseKnife() : c->UseUnlocker();
            });
}

}  // namespace

// Each step first looks for what it would add, so calling this again on a linked scene adds no
// second generator, AnimalCraft or lock.
void LinkAnimals(Scene& scene, const AnimalContent& content) {
    LinkGenerator(scene, content);
    LinkCraft(scene);
    for (const char* tag : {"KeyChest", "LockChest"})
        for (GameObject* c : scene.FindGameObjectsWithTag(tag))
            if (!c->GetComponent<ChestLock>()) c->AddComponent<ChestLock>();
}

// Writes one line per animal and then the total. "onMesh no" covers two cases: an agent off the
// mesh and no agent at all.
void DumpAnimals(Scene& scene, std::ostream& out) {
    int n = 0;
    for (AnimalAI* a : scene.FindObjectsOfType<AnimalAI>()) {
        ++n;
        const auto* agent = a->agent.get();
        out << "animal " << a->gameObject().name() << " " << ClassOf(a->gameObject()) << " at "
            << PositionText(a->transform().position()) << " health " << FormatFixed(a->animalHealth, 0) << " state "
            << AnimalAI::ModeName(a->mode()) << " range " << FormatFixed(a->currentAttackRange, 1) << " onMesh "
            << (agent && agent->isOnNavMesh() ? "yes" : "no") << " tag " << a->gameObject().tag() << "\n";
    }
    out << "animals " << n << "\n";
}

// The opened state is looked up by the chest's name, so chests sharing a name report the same
// answer. The last line gives the stored counts of unlockers and old keys.
void DumpChests(Scene& scene, std::ostream& out) {
    for (ChestLock* c : scene.FindObjectsOfType<ChestLock>(true))
        out << "chest " << c->gameObject().name() << " tag " << c->gameObject().tag() << " at "
            << PositionText(c->transform().position()) << " opened "
            << (ChestLock::Opened(c->gameObject().name()) ? "yes" : "no") << "\n";
    out << "Unlocker " << PrefsStore::GetInt("Unlocker") << " OldKey " << PrefsStore::GetInt("OldKey") << "\n";
}

// Both commands ignore their arguments and report success even when there is nothing to list.
void AddAnimalCommands(ScriptCommands& cmds) {
    cmds.Add("dump animals", "dump animals", [](Scene& scene, const std::vector<std::string>&, std::ostream& out, std::string&) {
        DumpAnimals(scene, out);
        return true;
    });
    cmds.Add("dump chests", "dump chests", [](Scene& scene, const std::vector<std::string>&, std::ostream& out, std::string&) {
        DumpChests(scene, out);
        return true;
    });
}

}  // namespace tb
