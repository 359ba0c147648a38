/*
 * Builds the shark template in code and fits the raft, bell and defence to work with it.
 * LoadSharkContent comes first, since the other steps take its clips; BuildSharkTemplate must then
 * register the template before SpawnShark can copy it. The components get their references to
 * sibling parts here, and the child order, names, tags and layers set here are what the shark's
 * other code searches for. Missing sounds or meshes leave a part silent or unseen but do not stop
 * the building.
 */
#include "creatures/shark_assembly.h"

#include <cstdio>
#include <memory>

#include "building/foundation_hp.h"
#include "core/game_module.h"
#include "core/random.h"
#include "core/scene.h"
#include "creatures/defense.h"
#include "creatures/shark_ai.h"
#include "creatures/shark_bell.h"
#include "creatures/shark_head_trigger.h"
#include "creatures/shark_wake.h"
#include "creatures/wood_chips.h"
#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/render.h"

namespace tb {
namespace {

constexpr const char* kClipFile = "animations/shark.json";
constexpr const char* kModels[] = {"shark_body", "shark_tail", "shark_jaw", "shark_wake"};
constexpr int kHitLayer = 12;

// Without an audio system the sources get an empty clip. SharkAI and SharkHeadTrigger test the
// clip before playing, so such a scene still runs.
AudioClip ClipOf(const Scene& scene, const char* name) {
    const AudioSystem* audio = scene.GetSystem<AudioSystem>();
    return audio ? audio->Clip(name) : AudioClip{};
}

// A mesh that cannot be loaded leaves the object without a renderer and says nothing;
// LoadSharkContent is where the fault gets reported.
void Draw(GameObject* o, const char* model, const std::shared_ptr<Material>& mat) {
    if (auto mesh = LoadMesh(model)) o->AddComponent<MeshRenderer>(mesh, mat);
}

}  // namespace

SharkContent LoadSharkContent(ContentErrors& errors) {
    SharkContent out;
    const std::vector<AnimationClip>* all = nullptr;
    errors.Load(kClipFile, [&] {
        // The pointer is used after the lambda returns, so the list behind the returned reference
        // must outlive this call. If loading fails, it stays null and the search below is skipped,
        // so a broken file does not also bring three missing-clip faults.
        all = &LoadAnimationClips("shark");
        return 0;
    });
    if (all)
        for (const char* name : {"Idle", "Attack", "SharkDie"}) {
            const AnimationClip* found = nullptr;
            // The loop does not stop at a match, so of two clips with the same name the later one
            // is taken.
            for (const auto& c : *all)
                if (c.name() == name) found = &c;
            if (found) out.clips.push_back(*found);
            else errors.Add(kClipFile, name, std::string("no clip \"") + name + "\" for the shark");
        }
    errors.Load("animations/bell.json", [&] {
        out.bell = LoadAnimationClip("bell", "Bell");
        return 0;
    });
    for (const char* model : kModels) {
        std::string error;
        if (!LoadMesh(model, &error)) errors.Add(std::string("models/") + model + ".json", "", error);
    }
    return out;
}

GameObject* BuildSharkTemplate(Scene& scene, const SharkContent& content) {
    GameObject* root = scene.CreateTemplate("Prefabs/Shark", "Shark");
    auto skin = std::make_shared<Material>(shaders::kLit);
    skin->name = "Shark";

    // The box reaches from z -1.2 to 1.0, while the head's sphere below reaches 1.55 at rest.
    // Swimming forward, the head therefore meets a foundation first and can set isAttack before
    // the body's contact decides between gnawing and diving. Keep the head ahead when changing
    // either size.
    auto* body = root->AddComponent<BoxCollider>(Vec3{0.6f, 0.6f, 2.2f}, Vec3{0.0f, 0.0f, -0.1f});
    body->SetTrigger(true);
    auto* rb = root->AddComponent<Rigidbody>();
    // SharkAI sets the position itself every frame, so forces and gravity must not move the body
    // as well.
    rb->SetKinematic(true);
    rb->SetUseGravity(false);
    // SharkAI chooses and starts each clip, so none may begin on its own.
    auto* anim = root->AddConfigured<Animation>([](Animation& a) { a.playAutomatically = false; });
    for (const auto& c : content.clips) anim->AddClip(c);
    auto* splash = root->AddComponent<AudioSource>(ClipOf(scene, "SharkSplash"));
    splash->minDistance = 3.0f;

    // The bite trigger stands just ahead of the snout; the Attack clip draws it back and snaps it in.
    GameObject* head = scene.CreateObject("Head", root);
    head->transform().SetLocalPosition({0.0f, 0.0f, 1.25f});
    head->AddComponent<SphereCollider>(0.3f)->SetTrigger(true);
    auto* bite = head->AddComponent<AudioSource>(ClipOf(scene, "SharkBite"));
    bite->minDistance = 3.0f;
    head->AddConfigured<SharkHeadTrigger>([&](SharkHeadTrigger& h) { h.audioSource = bite; });

    GameObject* model = scene.CreateObject("Body", root);
    model->transform().SetLocalPosition({0.0f, -0.05f, 0.0f});
    Draw(model, "shark_body", skin);
    GameObject* tail = scene.CreateObject("Tail", model);
    tail->transform().SetLocalPosition({0.0f, 0.0f, -1.15f});
    Draw(tail, "shark_tail", skin);
    GameObject* jaw = scene.CreateObject("Jaw", model);
    jaw->transform().SetLocalPosition({0.0f, -0.14f, 0.75f});
    Draw(jaw, "shark_jaw", skin);
    // Carries no mesh: it only marks the fin's base for SharkWake. As a child of "Body" it follows
    // whatever moves the model.
    GameObject* fin = scene.CreateObject("Fin", model);
    fin->transform().SetLocalPosition({0.0f, 0.25f, 0.05f});

    // What the spear and the rifle look for (mask 4096); a trigger, so that it never shoves what it passes.
    GameObject* hit = scene.CreateObject("Hit", root);
    // Layer 12 must match kSharkMask in SharkHeadTrigger, whose ray looks for this box. The name
    // matters too, since "look at shark" finds the child by "Hit".
    hit->SetLayer(kHitLayer);
    hit->SetTag("Shark");
    hit->AddComponent<BoxCollider>(Vec3{0.65f, 0.7f, 2.7f}, Vec3{0.0f, 0.0f, 0.0f})->SetTrigger(true);

    GameObject* chips = scene.CreateObject("WoodChips", root);
    chips->transform().SetLocalPosition({0.0f, 0.15f, 1.35f});
    auto wood = std::make_shared<Material>(shaders::kLit);
    wood->name = "Splinters";
    wood->SetColor(Color{0.69f, 0.52f, 0.32f, 1.0f});
    auto splinter = MeshBuilder::Box({0.07f, 0.02f, 0.03f});
    for (int i = 0; i < 8; ++i) scene.CreateObject("Chip", chips)->AddComponent<MeshRenderer>(splinter, wood);
    chips->AddComponent<WoodChips>();

    GameObject* wake = scene.CreateObject("Wake", root);
    Draw(wake, "shark_wake", skin);
    root->AddConfigured<SharkWake>([&](SharkWake& w) {
        w.fin = fin;
        w.foam = wake;
    });

    root->AddConfigured<SharkAI>([&](SharkAI& s) {
        // The template names itself as the replacement, so each copy can bring the next one from
        // an unused original.
        s.sharkPrefab = root;
        s.animation = anim;
        s.collider = body;
        s.woodParticle = chips;
        s.audioSource = splash;
    });
    return root;
}

// Gives null when the template has not been registered yet, so callers must check the result.
GameObject* SpawnShark(Scene& scene, const Vec3& position) {
    GameObject* t = scene.LoadTemplate("Prefabs/Shark");
    return t ? scene.Instantiate(*t, position, Quat{1, 0, 0, 0}) : nullptr;
}

// Can run again without doubling anything: each part is skipped once its component is there. A
// missing bell or defence template is reported on stderr and the rest still goes on.
void LinkSharkStructures(Scene& scene, const SharkContent& content) {
    // The raft the game starts on is foundations like any placed ones: the shark bites them down the same way.
    if (GameObject* raft = scene.Find("Raft"))
        for (GameObject* f : raft->children())
            if (f->name() == "Foundation" && f->layer() == 9 && !f->GetComponent<FoundationHP>()) {
                // SharkHeadTrigger bites by tag and takes hit points from FoundationHP, so a
                // foundation needs both to be bitten down.
                f->SetTag("Foundation");
                f->AddComponent<FoundationHP>();
            }

    if (GameObject* bell = scene.LoadTemplate("Prefabs/SharkBell")) {
        if (!bell->GetComponent<SharkBell>()) {
            auto* ring = bell->AddComponent<AudioSource>(ClipOf(scene, "Bell"), true);
            ring->minDistance = 4.0f;
            Animation* swing = nullptr;
            // The clip player is expected on child 0, where SharkBell::OutfitTemplate puts
            // "Swing", so that must run before this. Without it the bell only rings.
            if (GameObject* first = bell->GetChild(0)) swing = first->GetComponent<Animation>();
            if (swing && content.bell && !swing->State("Bell")) swing->AddClip(content.bell);
            if (!swing) std::fprintf(stderr, "creatures: Prefabs/SharkBell has no clip player on its child 0: it rings without swinging\n");
            bell->AddConfigured<SharkBell>([&](SharkBell& b) {
                b.animation = swing;
                b.audioSource = ring;
            });
        }
    } else {
        std::fprintf(stderr, "creatures: no template Prefabs/SharkBell yet: the bell rings nowhere\n");
    }

    if (GameObject* defense = scene.LoadTemplate("Prefabs/Defense")) {
        if (!defense->GetComponent<Defense>()) {
            // The shark's body and the swimmer meet it as "Defense" wherever its colliders sit.
            defense->SetTag("Defense");
            bool hasTrigger = false;
            for (Collider* c : defense->GetComponentsInChildren<Collider>(true)) {
                // Trigger events look at the tag of the collider's own object, so tagging the root
                // alone would miss colliders on children.
                c->gameObject().SetTag("Defense");
                // Only a trigger on the root itself counts; one on a child still leads to the box
                // added below.
                hasTrigger = hasTrigger || (c->isTrigger() && &c->gameObject() == defense);
            }
            // The swimmer walks into a trigger volume, not against a wall.
            if (!hasTrigger) defense->AddComponent<BoxCollider>(Vec3{1.5f, 1.6f, 1.0f}, Vec3{0.0f, -0.1f, 0.0f})->SetTrigger(true);
            Animation* spin = nullptr;
            for (Animation* a : defense->GetComponentsInChildren<Animation>(true)) spin = spin ? spin : a;
            defense->AddConfigured<Defense>([&](Defense& d) { d.animationComponent = spin; });
        }
    } else {
        std::fprintf(stderr, "creatures: no template Prefabs/Defense yet: the shark meets no defence\n");
    }
}

}  // namespace tb
