/*
 * Turns button presses into a charged throw and a reel-in. HookHandler sets the shared hooking
 * flag; Hook::Update charges while it is held, throws on release, then draws the line to the hook
 * and sets Float::hookSpeed, by which the hook's own Float brings it back. cantHook blocks
 * charging from the throw until the hook is gone and the button is up. HookLevel stores the
 * upgrade level and publishes it as lvl, the power limit that MaxPower reads.
 */
#include "ocean/hook.h"

#include <string>

#include "core/prefs_store.h"
#include "core/scene.h"
#include "core/time.h"
#include "items/message_array.h"
#include "ocean/float.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "player/animation_manager.h"
#include "quests/localization.h"
#include "services/mediation_manager.h"

namespace tb {

// ------------------------------------------------------------------------------------------------------ Hook

void Hook::Awake() {
    if (!line) line = GetComponent<LineRenderer>();
    if (!cameraObject) cameraObject = scene().FindWithTag("MainCamera");
    if (!animationManager)
        if (GameObject* p = scene().FindWithTag("Player")) animationManager = p->GetComponent<AnimationManager>();
    if (LineRenderer* l = line.get()) l->SetEnabled(false);
}

float Hook::MaxPower() const {
    if (hookType == 1) return 10.0f;
    // A level panel that has not set up yet counts as level 1.
    return static_cast<float>(HookLevel::lvl > 0 ? static_cast<int>(HookLevel::lvl) : 8);
}

void Hook::SetGauge(float fill) {
    if (Image* img = powerImage.get()) img->fillAmount = fill;
}

const char* Hook::StateName() const {
    if (hookInstance) return "Out";
    return cantHook ? "Closing" : "Ready";
}

void Hook::Update() {
    GameObject* hook = hookInstance.get();
    if (hooking && !hook && !cantHook && (hookType == 0 || hookType == 1)) {
        const float max = MaxPower();
        // Charging from 0 to a limit of 8 takes 8 / 7, about 1.14 s.
        if (hookPower < max) hookPower += kChargeRate * Time::deltaTime;
        SetGauge(hookPower / max);
    } else {
        if (hookPower > 0.0f && !hook) {
            // A tap of 0.1 s charges only 0.7 and is raised to 2.
            if (hookPower < kMinPower) hookPower = kMinPower;
            float pitch = cameraObject ? cameraObject->transform().localEulerAngles().x : 0.0f;
            // Brings a negative angle into the 0 to 360 range: -10 becomes 350 and passes the
            // check below. Pitches from 25 up to 65 are refused with a message, and the charge is
            // lost.
            if (pitch < 0.0f) pitch += 360.0f;
            if (pitch >= 25.0f && pitch < 65.0f) {
                MessageArray::Post(Localization::GetText("HookInfo"));
            } else if (GameObject* tpl = (hookType == 1 ? hookDevil : hookPrefab).get()) {
                hook = scene().Instantiate(*tpl, transform().position(), transform().rotation());
                hookInstance = hook;
                if (auto* rb = hook->GetComponent<Rigidbody>()) {
                    Vec3 forward = cameraObject ? cameraObject->transform().forward() : transform().forward();
                    rb->AddForce((forward + transform().up()) * hookPower, ForceMode::Impulse);
                }
                if (AnimationManager* am = animationManager.get()) am->animationState = &AnimationManager::HookDrop;
                cantHook = true;
            }
        }
        SetGauge(0.0f);
        // Clearing the charge makes a release count once; without it a refused throw would post
        // its message again each frame.
        hookPower = 0.0f;
    }

    if (hook) {
        if (hooking) Float::hookSpeed = kReelSpeed;
        if (LineRenderer* l = line.get()) {
            l->SetEnabled(true);
            l->SetPosition(0, transform().position());
            l->SetPosition(1, hook->transform().position());
        }
        // Another item was chosen: the hook goes with its button.
        if (!hookButton || !hookButton->activeInHierarchy()) {
            scene().Destroy(hook);
            hookInstance = nullptr;
        }
    } else if (cantHook && !hooking) {
        // Reached once the hook is gone, reeled in or destroyed above, and the button is up. A
        // button still held from reeling therefore cannot start a new charge.
        if (LineRenderer* l = line.get()) l->SetEnabled(false);
        cantHook = false;
    }
}

void Hook::RemapReferences(const CloneMap& map) {
    map.Remap(line);
    map.Remap(powerImage);
    map.Remap(hookButton);
}

// ----------------------------------------------------------------------------------------------- HookHandler

void HookHandler::OnPointerDown(PointerEvent&) {
    if (!Hook::hooking) Hook::hooking = true;
}

void HookHandler::OnPointerUp(PointerEvent&) {
    Hook::hooking = false;
    Float::hookSpeed = 0;
}

// ------------------------------------------------------------------------------------------------- HookLevel

void HookLevel::Start() {
    // A missing or non-positive level becomes 1 and is saved, so Result has a real level to add
    // to.
    if (PrefsStore::GetInt("HookLevel", 0) <= 0) {
        currentLevel = 1;
        PrefsStore::SetInt("HookLevel", 1);
    } else {
        currentLevel = PrefsStore::GetInt("HookLevel");
    }
    GetDistance();
    ticket_ = Localization::Subscribe([this] { GetDistance(); });
}

void HookLevel::OnDestroy() {
    if (ticket_) Localization::Unsubscribe(ticket_);
    ticket_ = 0;
}

void HookLevel::GetDistance() {
    // Level 2 gives 9; a level outside 1 to 3 gives 8.
    lvl = currentLevel >= 1 && currentLevel <= 3 ? currentLevel + 7 : 8;
    if (Text* t = levelText.get()) t->text = std::to_string(currentLevel);
    if (Text* t = infoText.get()) t->text = Localization::GetText(currentLevel < 3 ? "HookDes" : "HookDesFinish");
}

void HookLevel::Update() {
    if (currentLevel > 2 && videoButton && videoButton->activeSelf()) videoButton->SetActive(false);
}

void HookLevel::VideoUp() {
    MediationManager* m = MediationManager::instance.get();
    if (!m) return;
    // The reward may arrive after the panel is gone; the reference is checked then, and without a
    // panel no upgrade is stored.
    Ref<HookLevel> self(this);
    m->ShowRewarded([self] {
        if (HookLevel* h = self.get()) h->Result();
    });
}

void HookLevel::Result() {
    PrefsStore::SetInt("HookLevel", PrefsStore::GetInt("HookLevel") + 1);
    ++currentLevel;
    // lvl and both texts derive from currentLevel, so they are refreshed after it rises.
    GetDistance();
    if (GameObject* b = videoButton.get()) b->SetActive(false);
}

void HookLevel::RemapReferences(const CloneMap& map) {
    map.Remap(videoButton);
    map.Remap(levelText);
    map.Remap(infoText);
}

}  // namespace tb
