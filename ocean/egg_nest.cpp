#include "ocean/egg_nest.h"

#include "core/scene.h"
#include "core/time.h"
#include "platform/physics.h"
#include "platform/render.h"

namespace tb {

void EggNest::Start() {
    if (!egg_) Lay();
}

void EggNest::Update() {
    if (egg_ && !egg_->destroyed()) return;
    sinceTaken_ += Time::deltaTime;
    if (sinceTaken_ >= layTime) Lay();
}

void EggNest::Lay() {
    sinceTaken_ = 0.0f;
    GameObject* e = scene().CreateObject("Egg", &gameObject());
    e->SetTag("Egg");
    e->transform().SetLocalPosition({0.0f, 0.07f, 0.0f});
    if (eggMesh) e->AddComponent<MeshRenderer>(eggMesh, eggMaterial);
    // A trigger on a body that never moves: the player's pickup zone meets it, nothing is pushed by it.
    e->AddComponent<SphereCollider>(0.2f)->SetTrigger(true);
    auto* rb = e->AddComponent<Rigidbody>();
    rb->SetUseGravity(false);
    rb->SetKinematic(true);
    egg_ = e;
}

}  // namespace tb
