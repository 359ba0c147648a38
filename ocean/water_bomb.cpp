/*
 * Turns a template into a floating bomb and plays its blast. DressBombTemplate must run before
 * SpawnBomb, since clones take their parts from the template. A touch goes through OnTriggerEnter,
 * which takes health or hit points and calls FxShow; that switches on the effect object, whose
 * OnEnable throws the spray afresh, and schedules the bomb's removal. From then on
 * BombBlast::Update adds to the age, and Pose works out the whole picture from that age and the
 * throws recorded at the start.
 */
#include "ocean/water_bomb.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "building/foundation_hp.h"
#include "core/game_object.h"
#include "core/position_text.h"
#include "core/random.h"
#include "core/scene.h"
#include "core/script_commands.h"
#include "core/text.h"
#include "core/time.h"
#include "feedback/camera_shake.h"
#include "ocean/float.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "player/player_stats.h"

namespace tb {
namespace {

constexpr const char* kTemplate = "FloatItems/Bomb";
constexpr int kDrops = 40;
constexpr float kGravity = 9.8f;

std::shared_ptr<Material> Glow(const char* name, Color c) {
    auto m = std::make_shared<Material>(shaders::kUnlit);
    m->name = name;
    m->SetColor(c);
    m->renderQueue = kRenderQueueTransparent;
    return m;
}

// Sets the opacity of every renderer of `o` (each on its own copy of the material); hidden once clear.
void Fade(GameObject& o, float alpha) {
    // Inactive children are included, and fading the flash also fades the core under it. The given
    // alpha replaces the material's own rather than multiplying it.
    for (MeshRenderer* r : o.GetComponentsInChildren<MeshRenderer>(true)) {
        Material* m = r->material();
        Color c = m->color();
        c.a = alpha;
        m->SetColor(c);
        r->visible = alpha > 0.0f;
    }
}

}  // namespace

void WaterBomb::Awake() {
    // With no player in the scene the reference stays empty, and a touch by a player then only
    // shows the blast.
    if (GameObject* p = scene().FindWithTag("Player")) playerStats = p->GetComponent<PlayerStats>();
}

void WaterBomb::OnTriggerEnter(Collider& other) {
    // Only the tags tested here set the bomb off; a core shows the blast without losing anything
    // in this method.
    GameObject& o = other.gameObject();
    if (o.CompareTag("Foundation") || o.CompareTag("Trap")) {
        // The collider may sit below the piece that keeps the hit points.
        if (FoundationHP* hp = o.GetComponentInParent<FoundationHP>()) hp->SetHP(hp->HP() - kStructureDamage);
        FxShow();
    } else if (o.CompareTag("Player")) {
        // A player already at zero health is not hurt further, but still sets off the blast.
        if (PlayerStats* ps = playerStats.get(); ps && ps->currentHealth > 0.0f) ps->currentHealth -= kPlayerDamage;
        FxShow();
    } else if (o.CompareTag("Core")) {
        FxShow();
    }
}

void WaterBomb::FxShow() {
    // Shake, effect and hidden shell come before the guard, so a repeat touch shakes the camera
    // again; sound and removal come after it and happen once.
    CameraShake::Shake(0.5f, 0.5f, ShakeMode::XYZ);
    if (GameObject* fx = bombFx.get()) fx->SetActive(true);
    if (MeshRenderer* m = meshBomb.get()) m->visible = false;
    if (exploding_) return;
    // One blast: a second touch during it hurts again, but is not heard again and does not put off the end.
    exploding_ = true;
    if (blastSound)
        if (AudioSystem* audio = scene().GetSystem<AudioSystem>())
            audio->PlayClipAtPoint(blastSound, transform().position(), 1.0f);
    scene().Destroy(&gameObject(), kFxLifetime);
}

// Both point inside the template, so a clone must be turned to its own parts; the player is found
// by Awake instead.
void WaterBomb::RemapReferences(const CloneMap& map) {
    map.Remap(meshBomb);
    map.Remap(bombFx);
}

void BombBlast::OnEnable() {
    age_ = 0.0f;
    drops_.clear();
    // The resting scale and place are read before Pose moves the drops, since Pose works from
    // them; with no spray the list stays empty.
    if (GameObject* s = spray.get())
        for (GameObject* c : s->children()) {
            // Thrown mostly upwards in a wide cone, as water over a blast is.
            const Vec2 side = Random::InsideUnitCircle();
            Drop d;
            d.velocity = Vec3{side.x * 3.0f, Random::Range(3.5f, 9.5f), side.y * 3.0f};
            d.scale = c->transform().localScale();
            d.start = c->transform().localPosition();
            drops_.push_back(d);
        }
    Pose();
}

void BombBlast::Update() {
    age_ += Time::deltaTime;
    Pose();
}

void BombBlast::Pose() {
    // The lower limit on the time keeps a flash time of zero from dividing by zero.
    const float f = std::clamp(age_ / std::max(flashTime, 1e-3f), 0.0f, 1.0f);
    if (GameObject* fl = flash.get()) {
        // Swells fast, then slows while it fades out; full strength for its first third.
        const float grow = 1.0f - (1.0f - f) * (1.0f - f);
        // Halfway through the flash, grow is 1 - 0.25 = 0.75, so the size is 0.3 + 0.525 = 0.825
        // of flashSize.
        fl->transform().SetLocalScale(Vec3{flashSize * (0.3f + 0.7f * grow)});
        Fade(*fl, 1.0f - std::clamp((f - 0.3f) / 0.7f, 0.0f, 1.0f));
    }
    // Falls with the square: 4 at the start, 1 halfway through the flash, 0 at its end.
    if (Light* l = light.get()) l->intensity = 4.0f * (1.0f - f) * (1.0f - f);
    // The column shoots up in a quarter of a second, then slumps and thins away over the spray's time.
    const float s01 = std::clamp(age_ / std::max(sprayTime, 1e-3f), 0.0f, 1.0f);
    if (GameObject* p = plume.get()) {
        const float rise = std::min(age_ / 0.25f, 1.0f);
        // At 0.125 s the rise is half done and the height is 0.75 of plumeHeight before the slump;
        // by the end of the spray time the slump has halved it.
        const float up = plumeHeight * (1.0f - (1.0f - rise) * (1.0f - rise)) * (1.0f - 0.5f * s01 * s01);
        const float wide = 1.4f + 1.0f * s01;
        p->transform().SetLocalScale(Vec3{wide, std::max(up, 0.01f), wide});
        Fade(*p, 0.85f * (1.0f - s01));
    }
    if (GameObject* r = ring.get()) {
        const float out = 1.0f - (1.0f - s01) * (1.0f - s01);
        r->transform().SetLocalScale(Vec3{ringSize * (0.2f + 0.8f * out), 1.0f, ringSize * (0.2f + 0.8f * out)});
        Fade(*r, 0.9f * (1.0f - s01));
    }
    GameObject* s = spray.get();
    if (!s) return;
    // Full size for the first half of the spray time, then an even shrink: at three quarters it is
    // 2 * 0.25 = 0.5.
    const float left = std::clamp(2.0f * (1.0f - age_ / std::max(sprayTime, 1e-3f)), 0.0f, 1.0f);
    size_t i = 0;
    for (GameObject* c : s->children()) {
        // Drops pair with children by order; a child added after OnEnable has no drop and is left
        // alone.
        if (i >= drops_.size()) break;
        const Drop& d = drops_[i++];
        // A drop thrown up at 4.9 m/s is 2.45 - 1.225 = 1.225 m up at 0.5 s and back at 1 s. Only
        // its height is held after that, so it slides on outwards.
        Vec3 p = d.start + d.velocity * age_ - Vec3{0.0f, 0.5f * kGravity * age_ * age_, 0.0f};
        // Water that falls back stops at the surface it came from.
        p.y = std::max(p.y, d.start.y);
        c->transform().SetLocalPosition(p);
        c->transform().SetLocalScale(d.scale * left);
    }
}

void BombBlast::RemapReferences(const CloneMap& map) {
    map.Remap(flash);
    map.Remap(plume);
    map.Remap(ring);
    map.Remap(spray);
    map.Remap(light);
}

void DressBombTemplate(Scene& scene) {
    GameObject* t = scene.LoadTemplate(kTemplate);
    // WaterBomb doubles as the mark of a finished template, so a second call adds nothing.
    if (!t || t->GetComponent<WaterBomb>()) return;
    // A trigger: it must be touched, not pushed away by the raft it drifts into; the shot finds it by its tag.
    t->SetTag("WaterBomb");
    if (auto* c = t->GetComponent<Collider>()) c->SetTrigger(true);
    if (auto* f = t->GetComponent<Float>()) f->itBomb = true;

    // Made switched off, so BombBlast::OnEnable waits for FxShow, by which time the references
    // below are set.
    GameObject* fx = scene.CreateObject("BombFx", t, false);
    GameObject* flash = scene.CreateObject("Flash", fx);
    flash->AddComponent<MeshRenderer>(MeshBuilder::Sphere(0.5f, 16, 10), Glow("BlastFlash", Color{1.0f, 0.62f, 0.2f, 1.0f}));
    // Under the flash, so it swells with it at 0.6 of its size.
    GameObject* core = scene.CreateObject("Core", flash);
    core->transform().SetLocalScale(Vec3{0.6f});
    core->AddComponent<MeshRenderer>(MeshBuilder::Sphere(0.5f, 12, 8), Glow("BlastCore", Color{1.0f, 0.95f, 0.75f, 1.0f}));

    flash->AddConfigured<Light>([](Light& l) {
        l.type = LightType::Point;
        l.color = Color{1.0f, 0.7f, 0.35f, 1.0f};
        l.range = 14.0f;
    });

    auto water = [](const char* name, float alpha) {
        auto m = std::make_shared<Material>(shaders::kLit);
        m->name = name;
        m->SetColor(Color{0.88f, 0.95f, 1.0f, alpha});
        m->renderQueue = kRenderQueueTransparent;
        return m;
    };
    // Unit height, base on the water: the blast scales it up.
    GameObject* plume = scene.CreateObject("Plume", fx);
    MeshBuilder column;
    column.Add(*MeshBuilder::Cone(0.5f, 1.0f, 14), glm::translate(Mat4(1.0f), Vec3{0.0f, 0.5f, 0.0f}));
    column.Add(*MeshBuilder::Cylinder(0.32f, 0.7f, 12), glm::translate(Mat4(1.0f), Vec3{0.0f, 0.35f, 0.0f}));
    plume->AddComponent<MeshRenderer>(column.Build("BlastPlume"), water("Plume", 0.85f));
    GameObject* ring = scene.CreateObject("Ring", fx);
    ring->transform().SetLocalPosition({0.0f, 0.03f, 0.0f});
    ring->AddComponent<MeshRenderer>(MeshBuilder::Cylinder(0.5f, 0.02f, 24), water("Foam", 0.9f));

    GameObject* spray = scene.CreateObject("Spray", fx);
    auto foam = water("Spray", 1.0f);
    // Drops shrink away instead of fading, so they can be drawn as solid geometry.
    foam->renderQueue = kRenderQueueGeometry;
    auto drop = MeshBuilder::Sphere(0.07f, 6, 4);
    for (int i = 0; i < kDrops; ++i) {
        GameObject* d = scene.CreateObject("Drop", spray);
        // i * 5 % 7 runs 0, 5, 3, 1, 6, 4, 2 and repeats, a fixed mix of sizes from 0.6 to 1.5.
        d->transform().SetLocalScale(Vec3{0.6f + 0.9f * static_cast<float>((i * 5) % 7) / 6.0f});
        d->AddComponent<MeshRenderer>(drop, foam);
    }
    auto* blast = fx->AddComponent<BombBlast>();
    blast->flash = flash;
    blast->plume = plume;
    blast->ring = ring;
    blast->spray = spray;
    blast->light = flash->GetComponent<Light>();

    auto* bomb = t->AddComponent<WaterBomb>();
    bomb->meshBomb = t->GetComponent<MeshRenderer>();
    bomb->bombFx = fx;
    if (const AudioSystem* audio = scene.GetSystem<AudioSystem>()) bomb->blastSound = audio->Clip("BombExplode");
}

GameObject* SpawnBomb(Scene& scene, const Vec3& at) {
    GameObject* t = scene.LoadTemplate(kTemplate);
    return t ? scene.Instantiate(*t, at, Quat{1, 0, 0, 0}) : nullptr;
}

void DumpBombs(const Scene& scene, std::ostream& out) {
    for (const WaterBomb* b : scene.FindObjectsOfType<WaterBomb>())
        if (!b->gameObject().destroyed())
            out << "bomb " << PositionText(b->transform().position()) << " exploding " << (b->exploding() ? "yes" : "no")
                << "\n";
}

void AddBombCommands(ScriptCommands& cmds) {
    cmds.Add("bomb", "bomb X Y Z (a water bomb afloat there; for pictures and checks, not play-throughs)",
             [](Scene& scene, const std::vector<std::string>& args, std::ostream& out, std::string& error) {
                 Vec3 p;
                 // Exactly three numbers are needed; otherwise nothing is placed and the usage is
                 // the error.
                 if (args.size() != 3 || !ParseFloat(args[0], p.x) || !ParseFloat(args[1], p.y) ||
                     !ParseFloat(args[2], p.z)) {
                     error = "bomb X Y Z";
                     return false;
                 }
                 if (!SpawnBomb(scene, p)) {
                     error = "no water bomb template in this scene";
                     return false;
                 }
                 out << "bomb placed " << PositionText(p) << "\n";
                 return true;
             });
}

}  // namespace tb
