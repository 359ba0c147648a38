/*
 * Fires the rifle: a shot spends bullets, casts a ray from the middle of the view and acts on the
 * nearest thing that counts as a target. RifleFire does this in one call and then locks itself
 * with isActive; Update runs the separate flash and reload clocks and lifts the lock. The bullet
 * count lives in PrefsStore, and the shark's health and hit count are static members of SharkAI,
 * so neither belongs to the component. BuildRifle must have equipped the inventory's rifle object
 * before any of this can happen.
 */
#include "player/rifle.h"

#include <algorithm>
#include <memory>

#include "core/game_object.h"
#include "core/prefs_store.h"
#include "core/scene.h"
#include "core/script_commands.h"
#include "core/text.h"
#include "core/time.h"
#include "creatures/damageable.h"
#include "creatures/shark_ai.h"
#include "feedback/audios_manager.h"
#include "feedback/camera_shake.h"
#include "items/inventory.h"
#include "stations/cannon.h"
#include "ocean/palm_chip_burst.h"
#include "ocean/water_bomb.h"
#include "ocean/wood_impact_script.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "player/animation_manager.h"

namespace tb {
namespace {

constexpr const char* kSparksTemplate = "Effects/RifleSparks";
// Where the barrel ends in the rifle's grip frame (models/tool_rifle.json), a little ahead of it.
constexpr Vec3 kMuzzle{0.0f, 0.055f, 0.71f};

// Climbs from `o` itself through its parents, so the root counts as within itself. A null root
// matches nothing, which means that without a player no hit is skipped as the player's own.
bool Within(const GameObject* o, const GameObject* root) {
    for (; o; o = o->parent())
        if (o == root) return true;
    return false;
}

// An unlit material keeps its colour whatever the scene's lighting, as a flash or spark should.
std::shared_ptr<Material> Glow(const char* name, Color c) {
    auto m = std::make_shared<Material>(shaders::kUnlit);
    m->name = name;
    m->SetColor(c);
    return m;
}

// Bright chips that fly off a hard surface and are gone within half a second.
GameObject* SparksTemplate(Scene& scene) {
    // An existing template is reused, so repeated calls do not build a second one.
    if (GameObject* t = scene.LoadTemplate(kSparksTemplate)) return t;
    GameObject* t = scene.CreateTemplate(kSparksTemplate, "RifleSparks");
    auto piece = MeshBuilder::Box({0.012f, 0.012f, 0.05f});
    auto hot = Glow("Sparks", Color{1.0f, 0.82f, 0.4f, 1.0f});
    for (int i = 0; i < 8; ++i) scene.CreateObject("Spark", t)->AddComponent<MeshRenderer>(piece, hot);
    t->AddConfigured<PalmChipBurst>([](PalmChipBurst& b) {
        b.lifeTime = 0.35f;
        b.minSpeed = 1.5f;
        b.maxSpeed = 3.5f;
        b.lift = 0.8f;
        b.spread = 2.0f;
    });
    // Longer than the burst's lifeTime of 0.35, so the chips are done before the effect goes.
    t->AddConfigured<WoodImpactScript>([](WoodImpactScript& w) { w.despawnTime = 0.4f; });
    return t;
}

}  // namespace

void Rifle::Awake() {
    if (!inventory) inventory = Inventory::OfScene(scene());
    if (!animationManager)
        if (GameObject* p = scene().FindWithTag("Player")) animationManager = p->GetComponent<AnimationManager>();
}

// This overrides a length set before the first frame; another reload time has to be set after
// Start.
void Rifle::Start() { length = 3.0f; }

void Rifle::RifleFire() {
    const int bullets = PrefsStore::GetInt(kBulletsKey);
    if (isActive || bullets < kBulletsPerShot) return;
    AudiosManager::Play("RifleShoot");
    if (GameObject* f = flash.get()) {
        f->SetActive(true);
        flashLeft_ = kFlashTime;
    }
    // Spending the last two removes both the key and the inventory item instead of storing 0. From
    // 5 the count goes to 3, then 1, and that single bullet cannot be fired.
    if (bullets == kBulletsPerShot) {
        PrefsStore::DeleteKey(kBulletsKey);
        if (Inventory* inv = inventory.get()) inv->RemoveItem(kBulletsId);
    } else {
        PrefsStore::SetInt(kBulletsKey, bullets - kBulletsPerShot);
    }
    // Comes after the count is stored, so the inventory works from the new number.
    if (Inventory* inv = inventory.get()) inv->dHandlerUpdate();
    Hit();
    // The recoil: a short kick of the view, well under the blast's.
    CameraShake::Shake(0.12f, 0.025f, ShakeMode::XY);
    isActive = true;
    if (AnimationManager* am = animationManager.get()) am->animationState = &AnimationManager::Shoot;
}

void Rifle::Hit() {
    Vec3 origin, dir;
    // Without a main camera the tagged object's position and forward direction serve instead. With
    // neither, the shot hits nothing, though RifleFire has already spent the bullets.
    if (const Camera* cam = Camera::main(scene())) {
        const Ray r = cam->ViewportPointToRay(Vec2{0.5f, 0.5f});
        origin = r.origin;
        dir = r.direction;
    } else if (GameObject* c = scene().FindWithTag("MainCamera")) {
        origin = c->transform().position();
        dir = c->transform().forward();
    } else {
        return;
    }
    std::vector<RaycastHit> hits = Physics::RaycastAll(scene(), origin, dir, attackRange, kDefaultRaycastLayers);
    // The loop below takes the first hit it does not skip, so the list must run from near to far.
    // With the player's own zone at 0.1, water at 2 and the shark at 9, the shark is hit.
    std::sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    // The camera sits inside the player's own body and pickup zone, and the swimming volume under the surface is
    // a trigger as wide as the sea: a shot passes through all three, or it would end where it starts and never
    // reach the shark under the water.
    const GameObject* self = scene().FindWithTag("Player");
    const RaycastHit* hit = nullptr;
    for (const RaycastHit& h : hits) {
        const GameObject* o = h.gameObject();
        if (!o || Within(o, self) || o->CompareTag("Water")) continue;
        hit = &h;
        break;
    }
    if (!hit) return;
    GameObject* o = hit->gameObject();
    GameObject* effect = nullptr;
    // Only a living shark is hurt. Health may drop below zero, 30 becoming -20, so the test is for
    // more than 0; a dead shark falls to the next branch and gives sparks.
    if (o->CompareTag("Shark") && SharkAI::health > 0) {
        SharkAI::health -= kDamage;
        SharkAI::spearCount += kSharkHits;
        effect = blood.get();
    } else if (o->CompareTag("Shark")) {
        effect = sparks.get();
    } else if (o->CompareTag("Enemy")) {
        // The collider hit may sit on a child of the animal, so the component is searched for up
        // through the parents.
        if (Damageable* d = o->GetComponentInParent<Damageable>()) d->SetDamage(kDamage);
        effect = blood.get();
    } else if (o->CompareTag("WaterBomb")) {
        // No effect is chosen here: the bomb answers through FxShow.
        if (WaterBomb* b = o->GetComponentInParent<WaterBomb>()) b->FxShow();
    } else if (hit->collider && !hit->collider->isTrigger()) {
        effect = sparks.get();
    }
    // The effect keeps its template's rotation and is not turned to the surface that was hit.
    if (effect) scene().Instantiate(*effect, hit->point, effect->transform().rotation());
}

void Rifle::Update() {
    // The flash clock comes before the isActive return, so it does not depend on the reload. At 30
    // frames a second two steps leave about 0.003 s and the third hides the flash.
    if (flashLeft_ > 0.0f) {
        flashLeft_ -= Time::deltaTime;
        if (flashLeft_ <= 0.0f)
            if (GameObject* f = flash.get()) f->SetActive(false);
    }
    if (!isActive) return;
    timer += Time::deltaTime;
    if (timer > length) {
        isActive = false;
        timer = 0.0f;
        if (AnimationManager* am = animationManager.get()) am->animationState = &AnimationManager::PistolTake;
    }
}

// isActive and timer are left as they are, so putting the rifle away does not cancel a reload.
void Rifle::OnDisable() {
    // Put away mid-flash: the flash must not greet the player when the rifle comes back.
    flashLeft_ = 0.0f;
    if (GameObject* f = flash.get()) f->SetActive(false);
}

// The flash is a child of the gun, so a cloned gun needs its own. Sparks and blood are shared
// templates and stay as they are.
void Rifle::RemapReferences(const CloneMap& map) { map.Remap(flash); }

void BuildRifle(Scene& scene) {
    Inventory* inv = Inventory::OfScene(scene);
    GameObject* gun = inv ? inv->rifleObject.get() : nullptr;
    if (!gun || gun->GetComponent<Rifle>()) return;
    GameObject* flash = scene.CreateObject("MuzzleFlash", gun, false);
    flash->transform().SetLocalPosition(kMuzzle);
    flash->transform().SetLocalScale(Vec3{1.25f});
    // Without the mesh the flash still has its light.
    if (auto mesh = LoadMesh("effect_muzzle_flash")) flash->AddComponent<MeshRenderer>(mesh, Glow("MuzzleFlash", Color::White()));
    // The flash lights the deck and the water round the player for its two frames.
    flash->AddConfigured<Light>([](Light& l) {
        l.type = LightType::Point;
        l.color = Color{1.0f, 0.78f, 0.45f, 1.0f};
        l.intensity = 2.5f;
        l.range = 7.0f;
    });
    GameObject* sparks = SparksTemplate(scene);
    // May be null when there is no such template; Hit then shows nothing for a wound.
    GameObject* blood = scene.LoadTemplate("Effects/Blood");
    gun->AddConfigured<Rifle>([&](Rifle& r) {
        r.flash = flash;
        r.sparks = sparks;
        r.blood = blood;
        r.inventory = inv;
    });
}

void DumpWeapons(const Scene& scene, std::ostream& out) {
    // Passing true includes inactive objects, so a rifle that is put away is still reported, with
    // "in hand no".
    const auto rifles = scene.FindObjectsOfType<Rifle>(true);
    if (rifles.empty()) {
        out << "rifle none\n";
    } else {
        const Rifle* r = rifles.front();
        out << "rifle bullets " << PrefsStore::GetInt(Rifle::kBulletsKey) << " reload " << (r->isActive ? "yes" : "no")
            << " timer " << FormatFixed(r->timer, 2) << " range " << FormatFixed(r->attackRange, 1) << " in hand "
            << (r->gameObject().activeInHierarchy() ? "yes" : "no") << "\n";
    }
    DumpBombs(scene, out);
    DumpCannons(scene, out);
}

void AddRifleCommands(ScriptCommands& cmds) {
    cmds.Add("dump weapons", "dump weapons", [](Scene& scene, const std::vector<std::string>&, std::ostream& out,
                                                std::string&) {
        DumpWeapons(scene, out);
        return true;
    });
}

}  // namespace tb
