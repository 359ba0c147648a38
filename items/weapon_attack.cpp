// One strike of the spear or the axe, straight ahead: the shark's body first, then an animal close by, then a
// palm tree, with blood or wood chips where it lands.
#include "core/game_object.h"
#include "core/scene.h"
#include "creatures/damageable.h"
#include "creatures/shark_ai.h"
#include "items/inventory.h"
#include "ocean/palm_assembly.h"
#include "ocean/palm_tree.h"
#include "platform/physics.h"

namespace tb {
namespace {

constexpr int kSharkMask = 1 << 12;
constexpr int kAnimalMask = 1 << 0;
constexpr int kTreeMask = 1 << kPalmLayer;
constexpr float kSharkReach = 5.0f;
constexpr float kCloseReach = 1.5f;
constexpr float kDecalLife = 0.5f;

bool Within(const GameObject* o, const GameObject* root) {
    for (; o; o = o->parent())
        if (o == root) return true;
    return false;
}

// The nearest hit that is not the striker's own body: the camera sits inside the player's capsule and pickup
// zone, which share the animals' layer and would otherwise end every strike where it starts.
bool Strike(const Scene& scene, const Vec3& from, const Vec3& d, float reach, int mask, QueryTriggerInteraction q,
            const GameObject* self, RaycastHit& out) {
    for (const RaycastHit& h : Physics::RaycastAll(scene, from, d, reach, mask, q))
        if (!Within(h.gameObject(), self)) {
            out = h;
            return true;
        }
    return false;
}

}  // namespace

void Inventory::WeaponAttack(int dmg) {
    GameObject* camera = cam.get();
    if (!camera) camera = scene().FindWithTag("MainCamera");
    if (!camera) return;
    const Vec3 d = camera->transform().forward();
    const Vec3 eye = camera->transform().position();
    const Vec3 tip = spearObject ? spearObject->transform().position() : eye;
    const GameObject* self = scene().FindWithTag("Player");

    // The shark's hit box is a trigger; the close rays skip triggers, so that a station's zone in front of the
    // player never swallows a stroke.
    RaycastHit hit;
    bool bleeds = false;
    if (Strike(scene(), tip, d, kSharkReach, kSharkMask, QueryTriggerInteraction::Collide, self, hit)) {
        SharkAI::health -= dmg;
        SharkAI::spearCount += 1;
        bleeds = true;
    } else if (Strike(scene(), eye, d, kCloseReach, kAnimalMask, QueryTriggerInteraction::Ignore, self, hit)) {
        GameObject* animal = hit.gameObject();
        if (!animal || !animal->CompareTag("Enemy")) return;
        if (auto* target = animal->GetComponent<Damageable>()) target->SetDamage(dmg);
        bleeds = true;
    } else {
        if (!Strike(scene(), eye, d, kCloseReach, kTreeMask, QueryTriggerInteraction::Ignore, self, hit)) return;
        GameObject* tree = hit.gameObject();
        if (!tree || !axeButton || !axeButton->activeSelf() || !tree->CompareTag("Tree")) return;
        if (auto* palm = tree->GetComponent<PalmTree>()) palm->TreeChop();
        const Quat r = math::FromToRotation(math::kUp, hit.normal);
        if (hit.collider && hit.collider->material().staticFriction == kWoodFriction) {
            if (GameObject* decal = woodHit.get()) {
                GameObject* mark = scene().Instantiate(*decal, hit.point + hit.normal * 0.001f, r);
                mark->SetParent(tree, true);
                scene().Destroy(mark, kDecalLife);
            }
            if (GameObject* sparks = woodSparks.get()) scene().Instantiate(*sparks, hit.point + hit.normal * 0.01f, r);
        }
        return;
    }
    if (bleeds)
        if (GameObject* b = blood.get()) scene().Instantiate(*b, hit.point, b->transform().rotation());
}

}  // namespace tb
