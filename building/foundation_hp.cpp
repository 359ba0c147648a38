#include "building/foundation_hp.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "building/save_manager.h"
#include "core/game_object.h"
#include "core/scene.h"
#include "creatures/shark_ai.h"
#include "creatures/shark_head_trigger.h"
#include "feedback/audios_manager.h"
#include "items/message_array.h"
#include "platform/render.h"
#include "quests/localization.h"
#include "platform/physics.h"

namespace tb {
namespace {

// The shortest text of up to 7 significant digits, always with a point: to_chars ignores the locale.
std::string FloatText(float v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 7);
    return std::string(buf, r.ptr);
}

}  // namespace

std::string FoundationHP::ReleasedName(const std::string& element, Vec3 p) {
    return element + "|" + FloatText(p.x) + "|" + FloatText(p.y) + "|" + FloatText(p.z);
}

void FoundationHP::Awake() {
    if (!sm) sm = SaveManager::OfScene(scene());
}

void FoundationHP::ShowDamage() {
    shownHp_ = hp;
    const float d = std::clamp((100.0f - static_cast<float>(hp)) / 100.0f, 0.0f, 1.0f);
    const Color tint{1.0f - 0.35f * d, 1.0f - 0.55f * d, 1.0f - 0.6f * d, 1.0f};
    std::vector<GameObject*> todo{&gameObject()};
    while (!todo.empty()) {
        GameObject* o = todo.back();
        todo.pop_back();
        if (auto* r = o->GetComponent<MeshRenderer>()) r->material()->SetColor(tint);
        for (GameObject* c : o->children()) todo.push_back(c);
    }
}

void FoundationHP::Update() {
    if (hp != shownHp_ && hp > 0) ShowDamage();
    if (hp > 0) return;
    SharkHeadTrigger::canAttack = false;
    SharkAI::isAttack = false;
    AudiosManager::Play("StructureBreak");
    MessageArray::Post(Localization::GetText("RaftBroken"));
    if (SaveManager* s = sm.get()) s->RemoveElement(gameObject().name(), transform().position());
    scene().Destroy(&gameObject());
}

void FoundationHP::OnDestroy() {
    SharkHeadTrigger::canAttack = false;
    SharkAI::isAttack = false;
    if (scene().tearingDown()) return;
    // What stands on this falls, named after where it is recorded so that the catcher can forget it.
    RaycastHit hit;
    const int everyLayerBut0And3 = ~((1 << 0) | (1 << 3));
    if (!Physics::Raycast(scene(), transform().position(), transform().up(), &hit, 1.0f, everyLayerBut0And3)) return;
    GameObject* above = hit.collider ? &hit.collider->gameObject() : nullptr;
    if (!above || above == &gameObject()) return;
    const std::string& name = above->name();
    const std::string element = name.substr(0, name.find('('));
    above->SetName(ReleasedName(element.substr(0, element.find('|')), above->transform().position()));
    // Placed structures stand without a body of their own; a released one needs one to fall.
    if (auto* rb = above->GetComponent<Rigidbody>()) rb->SetKinematic(false);
    else above->AddComponent<Rigidbody>();
}

}  // namespace tb
