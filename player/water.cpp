/*
 * Tracks whether the player is in the sea and from that drives the hand animation, the shark's
 * hunt flag and the wave material. Trigger events set the state, FixedUpdate repeats the swimming
 * check while the player is inside, and Update runs the countdown. They meet in timeLeft:
 * PlayerStays warns only while it is full, and Update drains and refills it.
 */
#include "player/water.h"

#include <cmath>

#include "core/game_object.h"
#include "core/scene.h"
#include "core/time.h"
#include "creatures/shark_ai.h"
#include "items/message_array.h"
#include "quests/localization.h"

namespace tb {

void Water::Awake() {
    if (GameObject* player = scene().FindWithTag("Player")) controller = player->GetComponent<CharacterController>();
    renderer = GetComponent<Renderer>();
}

void Water::OnTriggerEnter(Collider& other) {
    if (other.gameObject().tag() != "Player") return;
    isWater = true;
    playerInside_ = true;
    // The step that brings the player in counts as a step in the water.
    PlayerStays();
}

void Water::OnTriggerExit(Collider& other) {
    if (other.gameObject().tag() != "Player") return;
    playerInside_ = false;
    if (!isWater) return;
    isWater = false;
    SetHandAnimation("Idle");
}

void Water::FixedUpdate() {
    if (playerInside_) PlayerStays();
}

// The countdown is full only until Update first drains it, so the warning comes at the start of
// each three seconds, not on every physics step. While it runs, a swimmer below 0 keeps the last
// animation.
void Water::PlayerStays() {
    const CharacterController* cc = controller.get();
    if (!cc) return;
    float y = cc->transform().position().y;
    if (timeLeft >= 3.0f && y < 0.0f) {
        SetHandAnimation("Swimming");
        // Several physics steps can fall in one frame before the countdown moves: warn once.
        if (warnedFrame_ != Time::frameCount) MessageArray::Post(Localization::GetText("Shark"));
        warnedFrame_ = Time::frameCount;
        return;
    }
    if (y > 0.0f) SetHandAnimation("Idle");
}

// Leaving the water doesn't end the hunt by itself: a player in mid-air keeps both the flag and
// the time left until a grounded frame outside the volume resets them.
void Water::Update() {
    if (isWater) {
        timeLeft -= Time::deltaTime;
        if (timeLeft <= 0.0f) {
            SharkAI::isAttackPlayer = true;
            timeLeft = 3.0f;
        }
    } else if (const CharacterController* cc = controller.get(); cc && cc->isGrounded()) {
        SharkAI::isAttackPlayer = false;
        timeLeft = 3.0f;
    }
    AnimateWaves();
}

void Water::SetHandAnimation(const char* name) {
    handAnimation = name;
    if (onHandAnimation) onHandAnimation(handAnimation);
}

Vec4 Water::WaveScale4(float s) { return {s, s, s * 0.4f, s * 0.45f}; }

Vec4 Water::WaveOffset(const Vec4& waveSpeed, const Vec4& waveScale4, double seconds) {
    double t = seconds / 20.0;
    Vec4 offset;
    // remainder gives the signed distance to the nearest whole number: after 20 seconds a speed of
    // 7 at scale 0.1 has travelled 0.7, which becomes -0.3.
    for (int i = 0; i < 4; ++i)
        offset[i] = static_cast<float>(std::remainder(t * waveSpeed[i] * waveScale4[i], 1.0));
    return offset;
}

void Water::AnimateWaves() {
    Renderer* r = renderer.get();
    if (!r || !r->sharedMaterial()) return;
    Material& m = *r->sharedMaterial();
    Vec4 scale4 = WaveScale4(m.GetFloat("_WaveScale"));
    m.SetVector("_WaveScale4", scale4);
    m.SetVector("_WaveOffset", WaveOffset(m.GetVector("WaveSpeed"), scale4, Time::timeSinceLevelLoad));
}

void Water::RemapReferences(const CloneMap& map) { map.Remap(renderer); }

}  // namespace tb
