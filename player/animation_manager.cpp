/*
 * Runs the player's hand actions as a small state machine whose current state is a pointer to one
 * of the action methods. Update calls that method once a frame; it keeps its clip going, may
 * switch pickups off through Block, and may ask Past whether it is time to move to another state.
 * Play and ActionName translate between names and states, and SetOf gives access to the clip
 * behind a name. The pickup flag is shared with ItemAbserb, and within this class Idle alone sets
 * it back to true.
 */
#include "player/animation_manager.h"

#include "core/scene.h"
#include "items/inventory.h"
#include "items/item_abserb.h"
#include "player/water.h"

namespace tb {

namespace {

struct Named {
    const char* name;
    AnimationManager::AnimationHandle handle;
};

// Read in both directions, by Play and by ActionName. An action without an entry could still run,
// but would be reported as "None" and could not be started by name.
constexpr Named kActions[] = {
    {"Idle", &AnimationManager::Idle},           {"HammerBuild", &AnimationManager::HammerBuild},
    {"Swimming", &AnimationManager::Swimming},   {"Spear", &AnimationManager::Spear},
    {"Knife", &AnimationManager::Knife},         {"FishGet", &AnimationManager::FishGet},
    {"Fishing", &AnimationManager::Fishing},     {"TakeFish", &AnimationManager::TakeFish},
    {"TakeItem", &AnimationManager::TakeItem},   {"GetWater", &AnimationManager::GetWater},
    {"HookDrop", &AnimationManager::HookDrop},   {"HookHide", &AnimationManager::HookHide},
    {"Torch", &AnimationManager::Torch},         {"TorchHide", &AnimationManager::TorchHide},
    {"PistolTake", &AnimationManager::PistolTake}, {"Shoot", &AnimationManager::Shoot},
    {"Boat", &AnimationManager::Boat},
};

}  // namespace

// An object that is not found leaves its reference as it was. With no hand Run plays nothing and
// returns null; with no sea TakeItem ends in Idle.
void AnimationManager::Awake() {
    if (GameObject* sea = scene().FindWithTag("Water")) waterScript = sea->GetComponent<Water>();
    if (GameObject* hand = scene().FindWithTag("Hand")) animationComponent = hand->GetComponent<Animation>();
    if (GameObject* gc = scene().Find("GameController")) inventoryManager = gc->GetComponent<Inventory>();
}

// Replaces any action set before Start, so the hands begin in Idle.
void AnimationManager::Start() { animationState = &AnimationManager::Idle; }

void AnimationManager::Update() {
    // The action may change animationState while it runs; the new one is first called on the next
    // frame.
    if (animationState) (this->*animationState)();
}

std::string AnimationManager::ActionName() const {
    for (const auto& a : kActions)
        if (a.handle == animationState) return a.name;
    return "None";
}

bool AnimationManager::Play(std::string_view action) {
    for (const auto& a : kActions)
        if (action == a.name) {
            // Only the state changes here; the clip starts when Update next calls the action.
            animationState = a.handle;
            return true;
        }
    return false;
}

// The result points into this component, so writing through it changes the clip or speed that Run
// uses next. "TorchHide" has no row and gives null, because it plays the clip of "Torch"
// backwards.
AnimationManager::AnimationSet* AnimationManager::SetOf(std::string_view action) {
    struct Row {
        const char* name;
        AnimationSet AnimationManager::*set;
    };
    static constexpr Row rows[] = {
        {"Idle", &AnimationManager::idleAnimation},         {"HammerBuild", &AnimationManager::hammerAnimation},
        {"Swimming", &AnimationManager::swimmAnimation},    {"Spear", &AnimationManager::spearAnimation},
        {"Fishing", &AnimationManager::fishingAnimation},   {"FishGet", &AnimationManager::getfishAnimation},
        {"TakeFish", &AnimationManager::fishAnimation},     {"TakeItem", &AnimationManager::takeitemAnimation},
        {"GetWater", &AnimationManager::getwaterAnimation}, {"Torch", &AnimationManager::torchAnimation},
        {"Boat", &AnimationManager::boatAnimation},         {"Knife", &AnimationManager::knifeAnimation},
        {"PistolTake", &AnimationManager::pistolTakeAnimation}, {"Shoot", &AnimationManager::shootingAnimation},
        {"HookDrop", &AnimationManager::hookdropAnimation}, {"HookHide", &AnimationManager::hookhideAnimation},
    };
    for (const auto& r : rows)
        if (action == r.name) return &(this->*r.set);
    return nullptr;
}

AnimationState* AnimationManager::Run(AnimationSet& set) {
    Animation* anim = animationComponent.get();
    if (!anim || !set.animation) return nullptr;
    const std::string& name = set.animation.name();
    // The clip's own name is the key. A clip is added on first use, which is why State is asked
    // again afterwards.
    if (!anim->State(name)) anim->AddClip(set.animation);
    AnimationState* s = anim->State(name);
    if (!s) return nullptr;
    // A held clip that was last run backwards (the torch lowered) stands before its start: go on from there.
    if (set.speedAnimation >= 0.0f && s->speed < 0.0f && s->time < 0.0f) s->time = 0.0f;
    // Set on each call, not just when the clip starts, so a torch still being lowered turns round
    // where it is: at speed -1 and time 0.4 it rises again from 0.4.
    s->speed = set.speedAnimation;
    if (!anim->IsPlaying(name)) anim->Play(name);
    return s;
}

// Also false when the hand, the clip or its state is absent, so a one-shot action without a clip
// stays current until another is set.
bool AnimationManager::Past(AnimationSet& set, float fraction) {
    Animation* anim = animationComponent.get();
    const AnimationState* s = anim && set.animation ? anim->State(set.animation.name()) : nullptr;
    return s && s->normalizedTime() > fraction;
}

void AnimationManager::Block() { ItemAbserb::canAbserb = false; }

void AnimationManager::Idle() {
    Run(idleAnimation);
    ItemAbserb::canAbserb = true;
}

// With a 2 s clip at speed 1 the hammer gives way to Idle once 1.4 s have passed, and Idle allows
// pickups again a frame later. Run comes before Past because it adds the clip whose state Past
// looks up.
void AnimationManager::HammerBuild() {
    Run(hammerAnimation);
    Block();
    if (Past(hammerAnimation, 0.7f)) animationState = &AnimationManager::Idle;
}

void AnimationManager::Swimming() { Run(swimmAnimation); }

void AnimationManager::Spear() {
    Run(spearAnimation);
    Block();
    // The hands hold the thrust's last pose until another action starts.
    if (Past(spearAnimation, 0.9f)) animationState = nullptr;
}

void AnimationManager::Knife() {
    Run(knifeAnimation);
    Block();
    // With no current action nothing here calls Idle, so the pickup flag stays off after the stab
    // until Idle is made current.
    if (Past(knifeAnimation, 0.9f)) animationState = nullptr;
}

void AnimationManager::FishGet() {
    Run(getfishAnimation);
    Block();
    if (Past(getfishAnimation, 0.9f)) animationState = &AnimationManager::Idle;
}

// Has no end test: the hands keep fishing, with pickups blocked, until other code sets another
// action.
void AnimationManager::Fishing() {
    Run(fishingAnimation);
    Block();
}

// Does not call Block, so the pickup flag stays as the previous action left it.
void AnimationManager::TakeFish() {
    Run(fishAnimation);
    if (Past(fishAnimation, 0.9f)) animationState = &AnimationManager::Idle;
}

void AnimationManager::TakeItem() {
    Run(takeitemAnimation);
    if (Past(takeitemAnimation, 0.9f)) {
        Water* w = waterScript.get();
        animationState = w && w->isWater ? &AnimationManager::Swimming : &AnimationManager::Idle;
    }
}

void AnimationManager::GetWater() {
    Run(getwaterAnimation);
    Block();
    if (Past(getwaterAnimation, 0.6f)) animationState = &AnimationManager::Idle;
}

void AnimationManager::HookDrop() {
    Run(hookdropAnimation);
    Block();
    if (Past(hookdropAnimation, 0.6f)) animationState = &AnimationManager::Idle;
}

void AnimationManager::HookHide() { Run(hookhideAnimation); }
void AnimationManager::Torch() { Run(torchAnimation); }

void AnimationManager::TorchHide() {
    // The torch is lowered by running the raise clip backwards from its end.
    Animation* anim = animationComponent.get();
    if (!anim || !torchAnimation.animation) return;
    const std::string& name = torchAnimation.animation.name();
    if (!anim->State(name)) anim->AddClip(torchAnimation.animation);
    AnimationState* s = anim->State(name);
    if (!s) return;
    // Once per lowering: restarting from the end every frame would hold the torch up for good.
    if (anim->IsPlaying(name) && s->speed < 0.0f) return;
    // The set's speedAnimation is not used for lowering: a 1.5 s clip starts at 1.5 and is back at
    // 0 after 1.5 s. The negative speed also marks the lowering, both for the test above and for
    // Run.
    s->speed = -1.0f;
    s->time = s->length();
    anim->Play(name);
}

void AnimationManager::PistolTake() { Run(pistolTakeAnimation); }
void AnimationManager::Shoot() { Run(shootingAnimation); }
void AnimationManager::Boat() { Run(boatAnimation); }

}  // namespace tb
