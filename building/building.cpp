#include "building/building.h"

#include <cmath>

#include "building/preview_object.h"
#include "building/save_manager.h"
#include "core/game_object.h"
#include "core/prefs_store.h"
#include "core/scene.h"
#include "feedback/audios_manager.h"
#include "items/inventory.h"
#include "player/animation_manager.h"
#include "quests/dialogue_manager.h"

namespace tb {
namespace {

void Show(const Ref<GameObject>& o, bool on) {
    if (GameObject* g = o.get(); g && g->activeSelf() != on) g->SetActive(on);
}

bool Near(const Vec3& a, const Vec3& b) {
    Vec3 d = a - b;
    return glm::dot(d, d) < 1e-10f;
}

}  // namespace

float Building::RoundHalfEven(float v) { return std::nearbyint(v); }  // the default rounding mode is to even

void Building::GridOf(ObjectSorts sort, float rotationY, Vec3& offsetOut, float& gridOut) {
    gridOut = 1.0f;
    switch (sort) {
        case ObjectSorts::roof: offsetOut = {0, 1, 0}; break;
        case ObjectSorts::column: offsetOut = {1, 0, 1}; break;
        case ObjectSorts::wall:
            offsetOut = (rotationY == 0.0f || rotationY == 180.0f) ? Vec3{1, 0, 0} : Vec3{0, 0, 1};
            break;
        case ObjectSorts::ladder: offsetOut = {2, 2.3f, 2}; break;
        case ObjectSorts::decoration:
            offsetOut = {0, 0, 0};
            gridOut = 0.1f;
            break;
        default: offsetOut = {2, 2, 2}; break;
    }
}

Vec3 Building::Snap(const Vec3& p, const Vec3& offset, float grid) {
    Vec3 out;
    for (int i = 0; i < 3; ++i) out[i] = RoundHalfEven((p[i] - offset[i]) / grid) * grid + offset[i];
    return out;
}

Vec3 Building::FaceStep(Face f) {
    // Half a lattice step: a side face lies halfway between two tile centres, so from a point on it the
    // neighbour's centre is half a step on. A whole step would land on the neighbour's far edge, a tie that the
    // collider's skin decides, often two tiles away.
    switch (f) {
        case Face::North: return {0.5f, 0, 0.5f};
        case Face::South: return {-0.5f, 0, -0.5f};
        case Face::East: return {0.5f, 0, -0.5f};
        case Face::West: return {-0.5f, 0, 0.5f};
        default: return Vec3{0.0f};
    }
}

Vec3 Building::SurfaceNormal(const RaycastHit& h) {
    // Ray normals come out of the physics backend a few parts in ten thousand off the face's own, too far for
    // the face table's tolerance; the face itself knows its normal exactly.
    const Collider* c = h.collider;
    if (!c) return h.normal;
    const Transform& t = c->transform();
    Vec3 best = h.normal;
    float bestDot = -2.0f;
    auto consider = [&](Vec3 n) {
        float d = glm::dot(n, h.normal);
        if (d > bestDot) {
            bestDot = d;
            best = n;
        }
    };
    if (c->kind() == Collider::Kind::Box) {
        for (Vec3 axis : {Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}}) {
            Vec3 n = math::Normalized(t.rotation() * axis);
            consider(n);
            consider(-n);
        }
    } else if (c->kind() == Collider::Kind::Mesh) {
        const auto* mc = static_cast<const MeshCollider*>(c);
        if (!mc->convex() || !mc->mesh()) return h.normal;
        const auto& m = *mc->mesh();
        for (size_t i = 0; i + 2 < m.triangles.size(); i += 3) {
            Vec3 a = m.vertices[m.triangles[i]], b = m.vertices[m.triangles[i + 1]], d = m.vertices[m.triangles[i + 2]];
            Vec3 n = glm::cross(b - a, d - a);
            if (glm::dot(n, n) < 1e-12f) continue;
            Vec3 w = math::Normalized(t.rotation() * math::Normalized(n));
            consider(w);  // either winding
            consider(-w);
        }
    } else {
        return h.normal;
    }
    // Only a face the ray could have met: otherwise keep what the backend said (an edge, a slanted part).
    return bestDot > 0.99f ? best : h.normal;
}

Face Building::GetHitFace(const RaycastHit& h) {
    // Tiles are squares turned by 45 degrees: a side face's normal in the world is diagonal, and in the tile
    // frame it is one of the four axes that the face table names.
    Vec3 n = math::Euler(0.0f, -45.0f, 0.0f) * SurfaceNormal(h);
    Vec3 d = n - Vec3{0, 1, 0};
    if (Near(d, {0, -1, -1})) return Face::South;
    if (Near(d, {0, -1, 1})) return Face::North;
    if (Near(d, {0, 0, 0})) return Face::Up;
    if (Near(d, {0, -2, 0})) return Face::Down;
    if (Near(d, {-1, -1, 0})) return Face::West;
    if (Near(d, {1, -1, 0})) return Face::East;
    return Face::None;
}

PreviewObject* Building::previewObject() const {
    GameObject* p = currentPreview.get();
    return p ? p->GetComponent<PreviewObject>() : nullptr;
}

void Building::Awake() {
    animationManager = GetComponent<AnimationManager>();
    cam = scene().FindWithTag("MainCamera");
    sm = SaveManager::OfScene(scene());
}

void Building::Start() {
    if (!sm) sm = SaveManager::OfScene(scene());
    Show(rotateButton, false);
    ChangeCurrentBuilding(0);
    if (auto* dm = DialogueManager::instance.get()) {
        if (dm->CurrentQuest() == 3) foundationCount = PrefsStore::GetInt("CV");
        if (dm->CurrentQuest() == 6) pillarCount = PrefsStore::GetInt("CV");
        if (dm->CurrentQuest() == 26) Show(chestFolder, true);
    }
}

void Building::Update() {
    Show(buildButton, isBuilding);
    if (isBuilding) {
        if (!currentPreview)
            ChangeCurrentBuilding(0);
        else
            StartPreview();
        return;
    }
    if (GameObject* p = currentPreview.get()) {
        scene().Destroy(p);
        currentPreview = nullptr;
    }
    Show(rotateButton, false);
}

void Building::ChangeCurrentBuilding(int current) {
    if (current < 0 || current >= static_cast<int>(buildingElements.size())) return;
    currentIndex = current;
    currentObject = buildingElements[static_cast<size_t>(current)];
    if (GameObject* old = currentPreview.get()) scene().Destroy(old);
    currentPreview = nullptr;
    if (GameObject* t = currentObject.preview.get())
        currentPreview = scene().Instantiate(*t, currentPosition, math::Euler(currentRotation));
}

void Building::ChangeRotation() {
    currentRotation.y += 90.0f;
    if (currentRotation.y > 270.0f) currentRotation.y = 0.0f;
}

void Building::StartPreview() {
    Show(rotateButton, true);
    GameObject* c = cam.get();
    if (!c) return;
    RaycastHit h;
    if (!Physics::Raycast(scene(), c->transform().position(), c->transform().forward(), &h, kPlacementReach, layer)) {
        hit = {};
        return;
    }
    if (h.collider && &h.collider->gameObject() == &gameObject()) return;
    hit = h;
    ShowPreview(h);
}

void Building::ShowPreview(const RaycastHit& h) {
    Show(rotateButton, true);
    currentPosition = h.point;
    const auto sort = static_cast<ObjectSorts>(currentObject.sort);
    if (sort == ObjectSorts::roof || sort == ObjectSorts::bridge) {
        direction = GetHitFace(h);
        currentPosition += FaceStep(direction);
    }
    GridOf(sort, currentRotation.y, offset, gridSize);
    currentPosition = Snap(currentPosition, offset, gridSize);
    if (GameObject* p = currentPreview.get()) {
        p->transform().SetPosition(currentPosition);
        p->transform().SetLocalEulerAngles(currentRotation);
    }
}

void Building::Build() {
    PreviewObject* p = previewObject();
    if (!p || !p->isBuildable) return;
    const std::string& key = currentObject.name;
    if (PrefsStore::GetInt(key) > 0) {
        // Paid before the piece is recorded: the record's save takes the inventory with it.
        PrefsStore::SetInt(key, PrefsStore::GetInt(key) - 1);
        StartRoutine(CanBuilding());
        // Spent like any item: the stack shows what is left, and goes with the last one.
        if (Inventory* inv = Inventory::OfScene(scene())) inv->dHandlerUpdate();
    }
    isBuilding = PrefsStore::GetInt(key) > 0;
}

Routine Building::CanBuilding() {
    Show(rotateButton, false);
    if (AnimationManager* am = animationManager.get()) am->animationState = &AnimationManager::HammerBuild;
    const Vec3 pos = currentPosition, rot = currentRotation;
    if (GameObject* t = currentObject.structure.get()) scene().Instantiate(*t, pos, math::Euler(rot));
    if (SaveManager* s = sm.get()) s->CreateNewPaid(currentObject.name, pos, rot);
    QuestHooks(currentIndex);
    if (GameObject* fx = buildEffect.get()) scene().Instantiate(*fx, pos, Quat{1, 0, 0, 0});
    co_await WaitForSeconds(0.28f);
    AudiosManager::Play("Hammer");
}

void Building::Advance(int quest) {
    if (auto* dm = DialogueManager::instance.get(); dm && dm->CurrentQuest() == quest && dm->QuestProgress() == quest)
        dm->SetQuestProgress(quest + 1);
}

void Building::QuestHooks(int index) {
    DialogueManager* dm = DialogueManager::instance.get();
    auto count = [&](int& counter, int quest) {
        if (!dm || counter > 4 || dm->CurrentQuest() != quest) return;
        ++counter;
        PrefsStore::SetInt("CV", counter);
        if (counter == 4 && dm->QuestProgress() == quest) dm->SetQuestProgress(quest + 1);
    };
    switch (index) {
        case 0:
        case 55: count(foundationCount, 3); break;
        case 2:
        case 34:
        case 56: count(pillarCount, 6); break;
        case 12: Advance(9); break;
        case 15: Advance(24); break;
        case 26: Advance(20); break;
        case 38: Advance(13); break;
        case 23:
            if (dm && dm->CurrentQuest() == 25 && dm->QuestProgress() == 25) {
                Show(chestFolder, true);
                dm->SetQuestProgress(26);
            }
            break;
        // 24, the lamp, takes the generator's light state once the generator exists.
        default: break;
    }
}

}  // namespace tb
