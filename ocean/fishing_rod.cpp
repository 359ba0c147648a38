#include "ocean/fishing_rod.h"

#include <cmath>

#include "core/prefs_store.h"
#include "core/scene.h"
#include "core/time.h"
#include "feedback/audios_manager.h"
#include "ocean/fish_grant.h"
#include "items/inventory.h"
#include "items/message_array.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "player/animation_manager.h"
#include "quests/dialogue_manager.h"
#include "quests/localization.h"

namespace tb {

// ------------------------------------------------------------------------------------------------ FishingRod

void FishingRod::Awake() {
    if (!line) line = GetComponent<LineRenderer>();
    if (!player) player = scene().FindWithTag("Player");
    if (!animationManager)
        if (GameObject* p = player.get()) animationManager = p->GetComponent<AnimationManager>();
    if (!inventory) inventory = Inventory::OfScene(scene());
}

void FishingRod::Start() {
    fishing = true;
    timer = 0.0f;
    ShowButton(false);
}

bool FishingRod::ButtonShown() const { return fishButton && fishButton->activeSelf(); }

void FishingRod::ShowButton(bool on) {
    if (GameObject* b = fishButton.get(); b && b->activeSelf() != on) b->SetActive(on);
}

void FishingRod::Hands() {
    if (!animationManager)
        if (GameObject* p = player.get()) animationManager = p->GetComponent<AnimationManager>();
    if (AnimationManager* am = animationManager.get()) am->animationState = &AnimationManager::FishGet;
}

bool FishingRod::Biting() const { return fl && timer >= kBiteAt && timer < kEscapeAt; }

const char* FishingRod::StateName() const {
    if (!fl) return "Idle";
    return timer >= kBiteAt ? "Bite" : "Cast";
}

void FishingRod::LoseFloat() {
    if (GameObject* f = fl.get(); f && !f->destroyed()) scene().Destroy(f);
    fl = nullptr;
}

void FishingRod::Cast() {
    fishing = false;
    // A float still out from before would be left on the sea without a line.
    LoseFloat();
    ShowButton(false);
    // The wait starts with this cast: a clock left running since the last catch would make the next fish bite
    // and escape at once.
    timer = 0.0f;
    GameObject* tpl = floatPrefab.get();
    if (!tpl) return;
    Quat facing = player ? player->transform().rotation() : transform().rotation();
    GameObject* f = scene().Instantiate(*tpl, transform().position(), facing);
    fl = f;
    if (auto* rb = f->GetComponent<Rigidbody>()) rb->AddForce(facing * Vec3{0.0f, 0.0f, 1.0f} * kCastImpulse, ForceMode::Impulse);
    AudiosManager::Play("FishCast");
}

void FishingRod::Update() {
    // Keyboard and mouse: the catch button is also E, and the left button in mouse look.
    if (ButtonShown() && (Input::GetKeyDown(Key::E) || (Input::pointerLocked() && Input::GetKeyDown(Key::MouseLeft))))
        CatchFish();

    if (fishing) {
        Cast();
    } else {
        timer += Time::deltaTime;
        if (timer >= kBiteAt && fl) {
            if (!ButtonShown()) AudiosManager::Play("FishBite");
            ShowButton(true);
            GameObject* f = fl.get();
            auto* bob = f->GetComponent<Bobber>();
            if (auto* rb = f->GetComponent<Rigidbody>()) {
                // First a tug along the water, then the float goes under.
                if (timer < kDipAt)
                    rb->AddForce(-f->transform().position() * 0.005f, ForceMode::Impulse);
                else
                    rb->AddForce(-f->transform().up() * 0.06f, ForceMode::Impulse);
            }
            if (bob) bob->pull = timer < kDipAt ? 0.35f : 1.0f;
            if (timer >= kEscapeAt) {
                timer = 0.0f;
                ShowButton(false);
                Hands();
                MessageArray::Post(Localization::GetText("FishButton"));
                LoseFloat();
            }
        }
    }

    if (GameObject* r = reeled_.get(); r && r->destroyed()) reeled_ = nullptr;
    GameObject* end = fl ? fl.get() : reeled_.get();
    if (LineRenderer* l = line.get()) {
        if (end) {
            l->SetEnabled(true);
            l->SetPosition(0, rodPoint ? rodPoint->transform().position() : transform().position());
            l->SetPosition(1, end->transform().position());
        } else {
            l->SetEnabled(false);
        }
    }

    if (GameObject* f = fl.get(); f && player &&
        math::Distance(f->transform().position(), player->transform().position()) >= kSnapDistance) {
        // The line snaps.
        LoseFloat();
        ShowButton(false);
        Hands();
    }
}

void FishingRod::CatchFish() {
    ShowButton(false);
    // Only a fish that is on can be landed: a stray press (a key, a late tap) catches nothing.
    if (!Biting()) return;
    const int before = PrefsStore::GetInt(kFishKey);
    Inventory* inv = inventory.get();
    const bool landed = inv && GrantFish(*inv, 1);
    if (!landed) MessageArray::Post(Localization::GetText("FishNoRoom"));
    if (landed && before > 8)
        if (auto* dm = DialogueManager::instance.get(); dm && dm->CurrentQuest() == 22 && dm->QuestProgress() == 22)
            dm->SetQuestProgress(23);
    timer = 0.0f;
    Hands();
    if (landed) AudiosManager::Play("FishCatch");
    if (GameObject* tpl = catchPrefab.get(); tpl && landed && fl) {
        GameObject* c = scene().Instantiate(*tpl, fl->transform().position(), Quat{1, 0, 0, 0});
        if (auto* r = c->GetComponent<ReeledFish>()) r->target = rodPoint ? rodPoint : Ref<GameObject>(&gameObject());
        reeled_ = c;
    }
    LoseFloat();
}

void FishingRod::OnDisable() {
    if (fl) {
        ShowButton(false);
        LoseFloat();
    }
    if (LineRenderer* l = line.get()) l->SetEnabled(false);
}

void FishingRod::OnDestroy() {
    if (fl) {
        ShowButton(false);
        LoseFloat();
    }
}

void FishingRod::RemapReferences(const CloneMap& map) {
    map.Remap(rodPoint);
    map.Remap(line);
}

// ---------------------------------------------------------------------------------------------------- Bobber

void Bobber::FixedUpdate() {
    auto* rb = GetComponent<Rigidbody>();
    if (!rb || rb->isKinematic()) return;
    const Vec3 p = transform().position();
    // Share of the float's height under the (flat) sea.
    float wet = (0.0f - (p.y - radius)) / (2.0f * radius);
    if (wet <= 0.0f) return;
    if (wet > 1.0f) wet = 1.0f;
    if (!landed) {
        landed = true;
        AudiosManager::Play("FishSplash");
    }
    const float g = 9.81f * rb->mass();
    const Vec3 v = rb->velocity();
    rb->AddForce(Vec3{0.0f, g * wet / restDepth, 0.0f} - v * (waterDrag * wet * rb->mass()));
}

void Bobber::LateUpdate() {
    GameObject* model = gameObject().GetChild(0);
    if (!model) return;
    const float t = static_cast<float>(Time::time);
    // A small swell at rest; with a fish on, jerks that grow into a pull under.
    float y = 0.012f * std::sin(t * 2.1f);
    if (pull > 0.0f) y -= pull * (0.05f + 0.03f * std::fabs(std::sin(t * 17.0f)));
    model->transform().SetLocalPosition({0.0f, y, 0.0f});
    // The float stands upright whatever the body does.
    model->transform().SetRotation(Quat{1, 0, 0, 0});
    if (GameObject* ripple = gameObject().GetChild(1)) {
        if (ripple->activeSelf() != (pull > 0.0f)) ripple->SetActive(pull > 0.0f);
        if (pull > 0.0f) {
            // Rings that spread from the float and start again, flat on the sea wherever the float is drawn.
            const float k = std::fmod(t * 1.6f, 1.0f);
            const Vec3 p = transform().position();
            ripple->transform().SetPosition({p.x, 0.01f, p.z});
            ripple->transform().SetRotation(Quat{1, 0, 0, 0});
            ripple->transform().SetLocalScale(Vec3{1.0f + 2.0f * k, 1.0f, 1.0f + 2.0f * k});
        }
    }
}

// ------------------------------------------------------------------------------------------------ ReeledFish

void ReeledFish::Start() { from_ = transform().position(); }

void ReeledFish::Update() {
    t_ += Time::deltaTime;
    GameObject* to = target.get();
    if (!to || t_ >= seconds) {
        scene().Destroy(&gameObject());
        return;
    }
    const float k = t_ / seconds;
    // Up out of the water first, then in to the tip.
    Vec3 p = math::Lerp(from_, to->transform().position(), k * k);
    p.y += std::sin(k * 3.14159f) * 0.4f;
    transform().SetPosition(p);
}

void ReeledFish::RemapReferences(const CloneMap& map) { map.Remap(target); }

}  // namespace tb
