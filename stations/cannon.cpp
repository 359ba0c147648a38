/*
 * Runs a gun that finds, follows and shoots targets by itself, and a panel through which it is
 * loaded. UpdateTarget chooses the target once a second; Update checks it each frame, turns the
 * carriage and starts the firing routine, with the shooting flag keeping that to one routine at a
 * time. Loading and firing share coresCount and refresh the gauge through SetReloadUI. Awake has
 * to build the panel before Start restores the stored load, because Start shows it there.
 */
#include "stations/cannon.h"

#include <cmath>

#include "core/position_text.h"
#include "core/prefs_store.h"
#include "core/scene.h"
#include "core/time.h"
#include "creatures/shark_ai.h"
#include "items/inventory.h"
#include "platform/audio.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/ui.h"

namespace tb {
namespace {

// Degrees to radians when multiplied, radians to degrees when divided: 20 degrees become about
// 0.349. Both uses occur below.
constexpr float kDeg = 0.017453292f;

}  // namespace

// The fills follow a hand-set table, not a straight proportion: 1 ball gives 0.12 and 10 give
// 0.77. The table needs an entry for each count up to kMaxCores; other counts give 0.
float Cannon::GaugeFill(int count) {
    static const float fills[] = {0.12f, 0.19f, 0.25f, 0.33f, 0.4f, 0.47f, 0.54f, 0.6f, 0.67f, 0.77f};
    return count >= 1 && count <= kMaxCores ? fills[count - 1] : 0.0f;
}

// The position tells cannons apart, so one standing elsewhere has its own entry. The spelling is
// part of the stored key: changing it would lose existing loads.
std::string Cannon::StoreKey() const { return "Cannan" + PositionText(transform().position()); }

// --------------------------------------------------------------------------------------------------- life

void Cannon::Awake() {
    inventoryManager = Inventory::OfScene(scene());
    if (!gunSound) gunSound = GetComponent<AudioSource>();
    BuildUi();
}

void Cannon::BuildUi() {
    // A panel that is already set means the work is done. Both templates are needed, so if either
    // is missing nothing is built and the cannon runs without a window.
    if (panel || !panelTemplate || !buttonTemplate) return;
    GameObject& self = gameObject();
    // The pickup zone shows the button it finds as the first child of the structure's second child.
    if (self.childCount() == 0) scene().CreateObject("Body", &self);
    GameObject* canvas = ui::CreateCanvas(scene(), "CannonUi", 1);
    canvas->SetParent(&self, false);
    // Index 1 makes the canvas the second child, which needs another child before it; that is why
    // an empty Body is added to a childless cannon.
    canvas->SetSiblingIndex(1);
    GameObject* b = scene().Instantiate(*buttonTemplate.get(), canvas, false);
    b->SetName("CannonButton");
    b->SetActive(false);
    // The click handlers capture this reference instead of a bare pointer and check it at each
    // click, so a click that arrives after the cannon has gone does nothing.
    Ref<Cannon> me(this);
    if (auto* btn = b->GetComponent<Button>()) btn->onClick.AddListener([me] {
            if (auto* c = me.get()) c->OpenPanel();
        });
    button = b;

    GameObject* panels = scene().Find("Canvas/Panels");
    GameObject* p = scene().Instantiate(*panelTemplate.get(), panels, false);
    p->SetName("CannonPanel");
    p->SetActive(false);
    panel = p;
    // These child names are the contract with the panel template. A part that is missing is
    // skipped, and the rest still works.
    if (GameObject* g = p->FindChild("Gauge/Fill")) progressUi = g->GetComponent<Image>();
    if (GameObject* t = p->FindChild("Count")) countText = t->GetComponent<Text>();
    if (GameObject* l = p->FindChild("Load"))
        if (auto* btn = l->GetComponent<Button>()) btn->onClick.AddListener([me] {
                if (auto* c = me.get()) c->ReloadGun();
            });
    if (GameObject* c = p->FindChild("Close"))
        if (auto* btn = c->GetComponent<Button>()) btn->onClick.AddListener([me] {
                if (auto* s = me.get()) s->ClosePanel();
            });
}

void Cannon::Start() {
    shooting = false;
    Ref<Cannon> me(this);
    InvokeRepeating("UpdateTarget", 0.0f, 1.0f, [me] {
        if (auto* c = me.get()) c->UpdateTarget();
    });
    int stored = PrefsStore::GetInt(StoreKey());
    // Keeps a stored value within what the gauge and the panel can show: 14 becomes 10, and -3
    // becomes 0.
    coresCount = stored > 0 ? std::min(stored, kMaxCores) : 0;
    SetReloadUI();
}

void Cannon::OnDestroy() {
    // The panel lives under the canvas, not under the cannon: it goes with it.
    if (GameObject* p = panel.get(); p && !p->destroyed()) scene().Destroy(p);
}

// The flag is ignored, so the load is saved on pausing and on resuming alike.
void Cannon::OnApplicationPause(bool) { Store(); }
void Cannon::OnApplicationQuit() { Store(); }

void Cannon::Store() { PrefsStore::SetInt(StoreKey(), coresCount); }

// Points a copied cannon at its own parts instead of those of the cannon it was copied from. A new
// reference to a part of the cannon needs a line here; templates are shared and stay out.
void Cannon::RemapReferences(const CloneMap& m) {
    m.Remap(GunPosition);
    m.Remap(barrel);
    m.Remap(spawnCore);
    m.Remap(gunSound);
    m.Remap(progressUi);
    m.Remap(countText);
    m.Remap(button);
    m.Remap(panel);
}

// --------------------------------------------------------------------------------------------------- panel

bool Cannon::PanelOpen() const {
    GameObject* p = panel.get();
    return p && p->activeInHierarchy();
}

void Cannon::OpenPanel() {
    if (GameObject* p = panel.get()) p->SetActive(true);
    SetReloadUI();
}

void Cannon::ClosePanel() {
    // Tests the panel's own flag, not activeInHierarchy as PanelOpen does, so a panel whose parent
    // is hidden is still closed and does not reappear with it.
    if (GameObject* p = panel.get(); p && p->activeSelf()) p->SetActive(false);
}

void Cannon::SetReloadUI() {
    if (auto* img = progressUi.get()) img->fillAmount = GaugeFill(coresCount);
    if (auto* t = countText.get()) t->text = std::to_string(coresCount) + " / " + std::to_string(kMaxCores);
}

void Cannon::ReloadGun() {
    if (coresCount > kMaxCores - 1) return;
    const int c = PrefsStore::GetInt(kCoreKey);
    const int room = kMaxCores - coresCount;
    // With 7 loaded, room is 3. A counter of 5 drops to 2 and the cannon is full. A counter of
    // exactly 3 takes the other branch, which uses it up and so removes the key and the item too.
    if (c > room) {
        PrefsStore::SetInt(kCoreKey, c - room);
        coresCount = kMaxCores;
    } else {
        // A negative counter adds nothing rather than lowering the load.
        coresCount += std::max(c, 0);
        PrefsStore::DeleteKey(kCoreKey);
        if (Inventory* inv = inventoryManager.get()) inv->RemoveItem(kCoreItem);
    }
    Store();
    SetReloadUI();
    if (Inventory* inv = inventoryManager.get()) inv->dHandlerUpdate();
}

// --------------------------------------------------------------------------------------------------- aim

bool Cannon::IsEnemy(const GameObject& o) const {
    // Used both when choosing a target and when checking a chosen one, so the two agree on what
    // counts. SharkAI::health is one static value, so it applies to whatever carries the shark
    // tag.
    if (o.destroyed() || !o.activeInHierarchy()) return false;
    if (o.CompareTag(enemyTag)) return true;
    // A dying shark sinks away and is replaced: nothing left to drive off.
    return !sharkTag.empty() && o.CompareTag(sharkTag) && SharkAI::health > 0;
}

void Cannon::UpdateTarget() {
    const Vec3 at = transform().position();
    GameObject* nearest = nullptr;
    float best = 0.0f;
    // Both calls below share nearest and best, so the result is the closest across the two tags.
    // On equal distances the one found first stays.
    auto consider = [&](const std::string& tag) {
        if (tag.empty()) return;
        for (GameObject* o : scene().FindGameObjectsWithTag(tag)) {
            if (!IsEnemy(*o)) continue;
            float d = glm::length(o->transform().position() - at);
            if (!nearest || d < best) {
                nearest = o;
                best = d;
            }
        }
    };
    consider(enemyTag);
    if (sharkTag != enemyTag) consider(sharkTag);
    // The range is tested once, at the end: if the nearest is too far, so are the others. Exactly
    // 15 metres still counts with the default range.
    target = nearest && best <= range ? nearest : nullptr;
}

void Cannon::LockOnTarget() {
    GameObject* gun = GunPosition.get();
    GameObject* t = target.get();
    if (!gun || !t) return;
    Vec3 d = t->transform().position() - transform().position();
    if (d.x * d.x + d.z * d.z < 1e-6f) return;  // straight above or below: no heading to turn to
    Quat q = math::LookRotation(d);
    // With turnSpeed 10 and a frame of 0.016 seconds, the carriage covers 16 percent of the
    // remaining angle, so it slows as it closes in.
    Quat r = math::Slerp(gun->transform().rotation(), q, Time::deltaTime * turnSpeed);
    // Keeps only the heading, so the carriage stays level even when the target is higher or lower.
    // Elevation is left to the barrel, in Fire.
    gun->transform().SetRotation(math::Euler(0.0f, math::EulerAngles(r).y, 0.0f));
}

void Cannon::Update() {
    // E opens the panel of a cannon whose button shows, as it does for the stations.
    if (button && button->activeInHierarchy() && !PanelOpen() && Input::GetKeyDown(Key::E)) OpenPanel();
    else if (PanelOpen() && (Input::GetKeyDown(Key::Escape) || !(button && button->activeInHierarchy())))
        ClosePanel();  // walking away from the cannon closes its window too

    // UpdateTarget runs once a second, so without this check the cannon could follow a dead or
    // hidden target until its next run.
    if (GameObject* t = target.get(); t && !IsEnemy(*t)) target = nullptr;
    if (target && coresCount > 0) {
        LockOnTarget();
        if (!shooting) StartRoutine(FireCannonAtPoint());
    }
}

// --------------------------------------------------------------------------------------------------- fire

Vec3 Cannon::BallisticVelocity(const Vec3& destination, float angle) const {
    // The level distance s is corrected for height, and the speed follows from the range formula
    // with 0.8 of that distance. At 10 metres on the level with gravity 9.81, it is sqrt(78.48 /
    // sin 40°), about 11.05 metres per second.
    Vec3 d = destination - transform().position();
    const float h = d.y;
    d.y = 0.0f;
    float s = glm::length(d);
    const float a = angle * kDeg;
    d.y = s * std::tan(a);
    s += h / std::tan(a);
    const float g = glm::length(Physics::gravity(scene()));
    // A target far below can make s negative: 10 metres away and 4 down gives 10 - 10.99. The
    // clamp turns that into speed 0 instead of a root of a negative number.
    const float speed = std::sqrt(std::max(0.0f, s * 0.8f * g / std::sin(2.0f * a)));
    return speed * math::Normalized(d);
}

Vec3 Cannon::LaunchVelocity(const Vec3& from, const Vec3& destination) const {
    // Only the length is used; the direction is worked out again for the real starting point.
    const float v = glm::length(BallisticVelocity(destination, kLaunchAngle));
    const float g = glm::length(Physics::gravity(scene()));
    Vec3 flat = destination - from;
    const float h = flat.y;
    flat.y = 0.0f;
    const float x = glm::length(flat);
    // Guards the divisions by x. A target straight above or below is shot at in a straight line,
    // and a speed of 0 gives a zero velocity.
    if (x < 1e-4f || v <= 0.0f) return math::Normalized(destination - from) * v;
    const Vec3 dir = flat / x;
    // y(x) = x tan(e) - g x^2 / (2 v^2 cos^2 e): a quadratic in tan(e); its lower root is the flatter arc.
    const float v2 = v * v;
    // A negative value means the point is out of reach at this speed, hence the 45 degree
    // fallback. For 10 metres on the level at 11.05 metres per second, the root gives a tangent of
    // about 0.50, so roughly 26.7 degrees.
    const float disc = v2 * v2 - g * (g * x * x + 2.0f * h * v2);
    const float e = disc >= 0.0f ? std::atan((v2 - std::sqrt(disc)) / (g * x)) : 45.0f * kDeg;
    return v * (dir * std::cos(e) + Vec3{0.0f, std::sin(e), 0.0f});
}

void Cannon::Fire(GameObject& at) {
    if (auto* s = gunSound.get()) s->Play();
    GameObject* muzzle = spawnCore.get();
    const Vec3 dest = at.transform().position();
    Vec3 v = LaunchVelocity(muzzle ? muzzle->transform().position() : transform().position(), dest);
    if (GameObject* b = barrel.get(); b && muzzle) {
        // The barrel rises to the elevation; the muzzle moves with it, so the arc is worked out once more from there.
        const float e = std::atan2(v.y, std::sqrt(v.x * v.x + v.z * v.z)) / kDeg;
        b->transform().SetLocalRotation(math::Euler(-e, 0.0f, 0.0f));
        v = LaunchVelocity(muzzle->transform().position(), dest);
    }
    // Relies on the caller having checked that a ball is loaded; nothing here stops the count from
    // going below 0.
    coresCount -= 1;
    ++shots_;
    SetReloadUI();
    // Read after the barrel has tilted, so that ball and smoke appear at the raised muzzle and
    // match the arc computed from there.
    const Vec3 from = muzzle ? muzzle->transform().position() : transform().position();
    if (GameObject* tpl = corePrefab.get()) {
        GameObject* ball = scene().Instantiate(*tpl, from, Quat{1, 0, 0, 0});
        if (auto* rb = ball->GetComponent<Rigidbody>()) rb->SetVelocity(v);
    }
    if (GameObject* tpl = smokePrefab.get())
        scene().Instantiate(*tpl, from, math::LookRotation(v));
}

Routine Cannon::FireCannonAtPoint() {
    // Set before the first wait, because Update starts a new routine on any frame that finds it
    // false.
    shooting = true;
    co_await WaitForSeconds(3.0f);
    // Fetched after the wait, since UpdateTarget may have changed the target meanwhile: the shot
    // goes at the current one. If none is left, the routine ends without spending a ball or taking
    // the 5 second pause.
    GameObject* t = target.get();
    if (!t || !IsEnemy(*t) || coresCount <= 0) {
        shooting = false;
        co_return;
    }
    Fire(*t);
    co_await WaitForSeconds(5.0f);
    shooting = false;
}

}  // namespace tb
