#include "ocean/palm_tree.h"

#include "core/game_object.h"
#include "core/position_text.h"
#include "core/prefs_store.h"
#include "core/random.h"
#include "core/scene.h"
#include "core/time.h"
#include "ocean/float.h"
#include "platform/physics.h"

namespace tb {

void PalmTree::Awake() {
    if (!audioSource) audioSource = GetComponent<AudioSource>();
    if (!meshCollider) meshCollider = GetComponent<MeshCollider>();
    if (!floatScript) floatScript = GetComponent<Float>();
    if (!rb) rb = GetComponent<Rigidbody>();
}

void PalmTree::Start() {
    // The spot is remembered now: a trunk on the hook has the hook as its parent, and the sapling that replaces
    // it still belongs where the tree stood.
    if (!home_) {
        home_ = gameObject().parent();
        spot_ = transform().localPosition();
    }
    hpTree = 100;
    const float v = PrefsStore::GetFloat(Key(), 0.0f);
    if (v > 0.0f) {
        if (v != 1.0f) {
            transform().SetLocalScale(Vec3{v});
            isCompleted = false;
        } else {
            isCompleted = true;
            transform().SetLocalScale(Vec3{1.0f});
        }
    }
}

Vec3 PalmTree::HomePosition() const {
    if (GameObject* h = home_.get()) return h->transform().position();
    if (const GameObject* p = gameObject().parent()) return p->transform().position();
    return transform().position();
}

std::string PalmTree::Key() const { return "Tree" + PositionText(HomePosition()); }

// By the tag the fall gives it, not by the body: a trunk washed off a beach turns kinematic again (it drifts
// by position from there) and is no less felled.
bool PalmTree::felled() const { return gameObject().CompareTag("TreeItem"); }

void PalmTree::Update() {
    const float dt = Time::deltaTime;
    if (!isCompleted) Grow(dt);
    if (isCompleted && needCoconut) Coconuts(dt);
}

void PalmTree::Grow(float dt) {
    Vec3 s = transform().localScale();
    if (s.y >= 0.99f) {
        PrefsStore::SetFloat(Key(), 1.0f);
        isCompleted = true;
        return;
    }
    s += (Vec3{1.0f} - s) * (treeSpeed / 100.0f * dt);
    transform().SetLocalScale(s);
}

void PalmTree::Coconuts(float dt) {
    if (coconutDropped) {
        // Without a bound, an unvisited tree would strew coconuts without end, each one a body to simulate.
        if (FallenCoconuts() >= maxFallenCoconuts) return;
        GameObject* prefab = coconutPrefab.get();
        GameObject* point = coconutSpawnPoint.get();
        if (!prefab || !point) return;
        const float x = Random::Range(0.0f, coconutSpawnRange);
        const float y = Random::Range(0.0f, 0.1f);
        const float z = Random::Range(0.0f, coconutSpawnRange);
        const Vec3 at = point->transform().position() + Vec3{x, y, z};
        GameObject* c = scene().Instantiate(*prefab, at, Quat{1, 0, 0, 0});
        coconuts[0] = c;
        hangOffset_ = point->transform().InverseTransformPoint(at);
        coconutDropped = false;
        _coconutTimer = coconutTimer;
        return;
    }
    // A hanging coconut is held where it grew on the crown, which sways and, on a felled trunk, floats off.
    if (GameObject* c = coconuts[0].get(); c && !c->destroyed())
        if (GameObject* point = coconutSpawnPoint.get()) c->transform().SetPosition(point->transform().TransformPoint(hangOffset_));
    _coconutTimer -= dt;
    if (_coconutTimer < 0.0f) {
        ReleaseCoconut();
        _coconutTimer = 0.0f;
        coconutDropped = true;
    }
}

int PalmTree::FallenCoconuts() {
    std::erase_if(fallen_, [](const Ref<GameObject>& c) { return !c.get() || c.get()->destroyed(); });
    return static_cast<int>(fallen_.size());
}

void PalmTree::ReleaseCoconut() {
    GameObject* c = coconuts[0].get();
    if (!c || c->destroyed()) return;
    fallen_.push_back(c);
    if (auto* body = c->GetComponent<Rigidbody>()) {
        body->SetKinematic(false);
        body->SetUseGravity(true);
        body->WakeUp();
    }
    if (auto* collider = c->GetComponent<Collider>()) collider->SetTrigger(false);
    c->SetTag("Coconut");
}

void PalmTree::TreeChop() {
    if (transform().localScale().y > 0.5f) {
        if (hpTree > 0) {
            if (AudioSource* a = audioSource.get()) a->PlayOneShot(chopping, 0.4f);
            ++strokes_;
        }
        hpTree -= kStrokeDamage;
    }
    Rigidbody* body = rb.get();
    if (hpTree > 0 || !body || !body->isKinematic()) return;
    if (MeshCollider* m = meshCollider.get()) m->SetConvex(true);
    body->SetKinematic(false);
    if (Float* f = floatScript.get()) f->SetEnabled(true);
    const int k = Random::Range(-1, 1);
    body->AddForce(Vec3{0.0f, 0.0f, 1.0f} * static_cast<float>(k), ForceMode::Impulse);
    gameObject().SetTag("TreeItem");
    if (GameObject* b = breakEnd.get()) b->SetActive(true);
    if (AudioSource* a = audioSource.get()) a->PlayOneShot(treeFall);
    ReleaseCoconut();
    _coconutTimer = 0.0f;
    coconutDropped = true;
}

void PalmTree::SpawnNewTree() {
    const int n = Random::Range(1, 4);
    GameObject* sapling = scene().LoadTemplate("Prefabs/PalmTreeNew" + std::to_string(n));
    GameObject* parent = home_.get();
    if (!parent) parent = gameObject().parent();
    if (sapling && parent) {
        const Transform& p = parent->transform();
        GameObject* fresh = scene().Instantiate(*sapling, p.position(), Quat{1, 0, 0, 0});
        fresh->SetParent(parent, true);
        // On the spot the tree stood on: the position object's own origin may lie under the soil (a stand's
        // deck, a spawner that plants above itself).
        fresh->transform().SetLocalPosition(home_ ? spot_ : Vec3{0.0f});
        fresh->transform().SetLocalScale(Vec3{0.0f});
        fresh->transform().SetRotation(p.rotation());
        if (auto* tree = fresh->GetComponent<PalmTree>()) tree->needCoconut = needCoconut;
    }
    ReleaseCoconut();
    const std::string key = Key();
    scene().Destroy(&gameObject());
    PrefsStore::SetFloat(key, 0.0f);
}

void PalmTree::StoreGrowth() const {
    if (!isCompleted) PrefsStore::SetFloat(Key(), transform().localScale().y);
}

void PalmTree::OnApplicationPause(bool) { StoreGrowth(); }
void PalmTree::OnApplicationQuit() { StoreGrowth(); }

void PalmTree::OnDestroy() {
    if (!scene().tearingDown()) ReleaseCoconut();
}

void PalmTree::RemapReferences(const CloneMap& map) {
    map.Remap(coconutSpawnPoint);
    map.Remap(audioSource);
    map.Remap(meshCollider);
    map.Remap(floatScript);
    map.Remap(rb);
    map.Remap(breakEnd);
    coconuts[0] = nullptr;
    fallen_.clear();
}

}  // namespace tb
