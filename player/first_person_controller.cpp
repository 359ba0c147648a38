/*
 * Turns input into the movement, view and sounds of the player's capsule. Update runs per frame:
 * it turns the view, notices landings and remembers a jump press in m_Jump. FixedUpdate uses that
 * press, builds the velocity in m_MoveDir, moves the capsule and then advances the footstep cycle
 * from the speed reached. The vertical part of m_MoveDir is carried from step to step and reset by
 * Update on landing or on walking off an edge. Awake restores the position that SavePosition
 * stored.
 */
#include "player/first_person_controller.h"

#include <algorithm>
#include <utility>

#include "core/game_object.h"
#include "core/prefs_store.h"
#include "core/random.h"
#include "core/scene.h"
#include "core/time.h"
#include "platform/input.h"
#include "platform/render.h"
#include "player/player_stats.h"
#include "player/water.h"

namespace tb {

void FirstPersonController::Awake() {
    if (GameObject* sea = scene().FindWithTag("Water")) waterScript = sea->GetComponent<Water>();
    // One key stands for all three, since SavePosition writes them together. The height is raised
    // by 1 before the test below: a saved -2.5 becomes -1.5 and is kept, while -3.5 becomes -2.5
    // and falls back to the start position.
    Vec3 p = kStartPosition;
    if (PrefsStore::HasKey("PlayerPosX"))
        p = {PrefsStore::GetFloat("PlayerPosX"), PrefsStore::GetFloat("PlayerPosY") + 1.0f,
             PrefsStore::GetFloat("PlayerPosZ")};
    // A player saved while sinking below the raft would start under water for good.
    if (p.y < -2.0f) p = kStartPosition;
    transform().SetPosition(p);
}

void FirstPersonController::Start() {
    m_CharacterController = GetComponent<CharacterController>();
    if (GameObject* cam = scene().FindWithTag("MainCamera")) m_Camera = cam->GetComponent<Camera>();
    m_AudioSource = GetComponent<AudioSource>();
    if (!playerStats) playerStats = GetComponent<PlayerStats>();
    m_StepCycle = m_NextStep = 0.0f;
    m_Jumping = false;
    if (Camera* cam = m_Camera.get()) m_MouseLook.Init(transform(), cam->transform());
    // The flag is class-wide, so it is reset here rather than carried over from an earlier player
    // object.
    isIsland = false;
}

bool FirstPersonController::InWater() const {
    const Water* w = waterScript.get();
    return w && w->isWater;
}

void FirstPersonController::Update() {
    if (Camera* cam = m_Camera.get())
        m_MouseLook.LookRotation(transform(), cam->transform(), Input::GetAxis2("Touchpad"), Time::deltaTime);
    CharacterController* cc = m_CharacterController.get();
    bool grounded = cc && cc->isGrounded();
    // m_PreviouslyGrounded starts out false, so the first frame on the ground counts as a landing
    // too, sound included.
    if (!m_PreviouslyGrounded && grounded) {
        PlayLandingSound();
        m_MoveDir.y = 0.0f;
        m_Jumping = false;
    }
    // Walked off an edge: fall from rest rather than with the push that kept us on the ground.
    if (!grounded && !m_Jumping && m_PreviouslyGrounded) m_MoveDir.y = 0.0f;
    // Must follow both comparisons above, which need last frame's value. The jump press below is
    // kept until a grounded physics step uses it, because a frame may pass without such a step; a
    // press made in the air therefore takes effect on touching down.
    m_PreviouslyGrounded = grounded;
    // The on-screen button jumps on click, that is when it is let go.
    if (!m_Jump) m_Jump = Input::GetButtonUp("Jump");
}

void FirstPersonController::FixedUpdate() {
    CharacterController* cc = m_CharacterController.get();
    if (!cc) return;
    const float dt = Time::deltaTime;
    m_IsWalking = !Input::GetKey(Key::LeftShift);
    float speed = m_IsWalking ? m_WalkSpeed : m_RunSpeed;
    m_Input = Input::GetAxis2("Joystick");
    if (glm::length(m_Input) > 1.0f) m_Input = glm::normalize(m_Input);
    // Behind the game-over window the body only falls: the joystick and the jump button still send input.
    if (const PlayerStats* ps = playerStats.get(); ps && ps->gameOver) {
        m_Input = Vec2{0.0f};
        m_Jump = false;
    }

    // Walk along the ground under the capsule so that slopes neither slow nor launch the player.
    Vec3 desired = transform().forward() * m_Input.y + transform().right() * m_Input.x;
    Vec3 centre = transform().position() + transform().rotation() * cc->center();
    // Trigger volumes are ignored so that zones do not count as ground. Without a hit the
    // direction stays as the stick gave it.
    RaycastHit hit;
    if (Physics::SphereCast(scene(), centre, cc->radius(), Vec3{0.0f, -1.0f, 0.0f}, &hit, cc->height() / 2.0f,
                            kAllLayers, QueryTriggerInteraction::Ignore))
        desired = math::ProjectOnPlane(desired, hit.normal);
    // Only the direction of the stick matters from here on: pushed halfway, it walks as fast as
    // pushed fully.
    desired = math::Normalized(desired);

    // Read before this step's Move, so the speed, jump and gravity rules below all use the same
    // answer.
    bool grounded = cc->isGrounded();
    if (grounded) {
        if (InWater()) {
            // With the default walk speed this is 1.25 m/s. The step interval and hands layer
            // chosen here stay in force while in the air, as they change only on the ground.
            speed = m_WalkSpeed * 0.5f;
            m_StepInterval = 3.0f;
            SetHandsLayer(kHandsLayerWater);
        } else {
            speed = m_WalkSpeed;
            m_StepInterval = 1.4f;
            SetHandsLayer(kHandsLayerLand);
        }
    }
    if (m_Jumping) speed = m_WalkSpeed * 0.5f;
    speed_ = speed;

    // The horizontal parts are set afresh each step while y keeps the speed of the fall. The
    // slope's own y in desired is not used; the ground push, the jump or gravity decides the
    // height.
    m_MoveDir.x = desired.x * speed;
    m_MoveDir.z = desired.z * speed;
    if (grounded) {
        m_MoveDir.y = -m_StickToGroundForce;
        if (m_Jump) {
            m_MoveDir.y = m_JumpSpeed;
            PlayJumpSound();
            m_Jump = false;
            m_Jumping = true;
        }
    } else {
        // With gravity at 9.81 and the default multiplier of 2, a jump at 8.5 m/s rises for about
        // 0.43 s and peaks near 1.8 m.
        m_MoveDir += Physics::gravity(scene()) * m_GravityMultiplier * dt;
    }
    m_CollisionFlags = cc->Move(m_MoveDir * dt);
    // Comes after Move because the cycle uses the velocity the capsule really reached, which is
    // lower against a wall.
    ProgressStepCycle(speed, dt);
    m_MouseLook.UpdateCursorLock();
}

// Walking at a real 2.5 m/s adds 2.5 + 2.5 = 5 units a second, so an interval of 1.4 gives a
// footstep about every 0.28 s. In water 1.25 + 1.25 with an interval of 3 gives one every 1.2 s.
void FirstPersonController::ProgressStepCycle(float speed, float dt) {
    const CharacterController* cc = m_CharacterController.get();
    if (cc && math::SqrMagnitude(cc->velocity()) > 0.0f && (m_Input.x != 0.0f || m_Input.y != 0.0f))
        m_StepCycle += (glm::length(cc->velocity()) + speed * (m_IsWalking ? 1.0f : m_RunstepLenghten)) * dt;
    if (!(m_StepCycle > m_NextStep)) return;
    m_NextStep = m_StepCycle + m_StepInterval;
    PlayFootStepAudio();
}

void FirstPersonController::PlayLandingSound() {
    if (AudioSource* a = m_AudioSource.get()) a->PlayOneShot(InWater() ? m_WaterJumpSound : m_LandSound);
    // Pushes the next footstep half a unit ahead so that it does not sound on top of the landing.
    m_NextStep = m_StepCycle + 0.5f;
}

void FirstPersonController::PlayJumpSound() {
    if (InWater()) return;
    if (AudioSource* a = m_AudioSource.get()) a->PlayOneShot(m_JumpSound);
}

void FirstPersonController::PlayFootStepAudio() {
    const CharacterController* cc = m_CharacterController.get();
    AudioSource* a = m_AudioSource.get();
    if (!cc || !cc->isGrounded() || !a) return;
    if (InWater()) {
        a->PlayOneShot(m_WaterSounds, 1.0f);
        return;
    }
    const int count = static_cast<int>(m_FootstepSounds.size());
    if (isIsland) {
        // Island clips start at index 4; with four clips or fewer the island is silent.
        if (count > 4) a->PlayOneShot(m_FootstepSounds[static_cast<size_t>(Random::Range(4, count))], 1.0f);
        return;
    }
    if (count == 0) return;
    // The step just played moves to the front, so that two steps in a row differ more often.
    size_t n = static_cast<size_t>(Random::Range(0, std::min(count, 4)));
    a->PlayOneShot(m_FootstepSounds[n], 1.0f);
    // n is below 4, so the swap stays among the raft steps and never moves an island clip.
    std::swap(m_FootstepSounds[n], m_FootstepSounds[0]);
}

void FirstPersonController::OnControllerColliderHit(const ControllerColliderHit& hit) {
    const CharacterController* cc = m_CharacterController.get();
    // Contact from below alone is the ground being stood on, which must not be pushed.
    if (!cc || cc->collisionFlags() == CollisionFlags::Below) return;
    Rigidbody* body = hit.rigidbody();
    if (!body || body->isKinematic()) return;
    // An impulse, so a light body is knocked further than a heavy one by the same walk.
    body->AddForceAtPosition(cc->velocity() * 0.1f, hit.point, ForceMode::Impulse);
}

// Keeps the hands from being left on the water layer when the controller is switched off while
// swimming.
void FirstPersonController::OnDisable() { SetHandsLayer(kHandsLayerLand); }

void FirstPersonController::SetHandsLayer(int layer) {
    GameObject* h = hands.get();
    // The root's layer stands for the whole tree, which makes the call in each grounded step
    // cheap. A child added later with another layer is not corrected until the root changes layer.
    if (!h || h->layer() == layer) return;
    std::vector<GameObject*> todo{h};
    while (!todo.empty()) {
        GameObject* o = todo.back();
        todo.pop_back();
        o->SetLayer(layer);
        for (int i = 0; i < o->childCount(); ++i) todo.push_back(o->GetChild(i));
    }
}

void FirstPersonController::SavePosition(bool toDevice) {
    // A new game or a reload from the game-over window leaves the stored position as it is.
    if (!PrefsStore::IsOpen() || !PlayerStats::MayStore(nullptr, true)) return;
    Vec3 p = transform().position();
    PrefsStore::SetFloat("PlayerPosX", p.x);
    PrefsStore::SetFloat("PlayerPosY", p.y);
    PrefsStore::SetFloat("PlayerPosZ", p.z);
    // Without toDevice the values are only set in the store; OnDestroy uses that, while pausing
    // and quitting also call Save.
    if (toDevice) PrefsStore::Save();
}

// waterScript is not remapped; Awake finds it by tag.
void FirstPersonController::RemapReferences(const CloneMap& map) {
    map.Remap(hands);
    map.Remap(m_Camera);
    map.Remap(m_CharacterController);
    map.Remap(m_AudioSource);
    map.Remap(playerStats);
}

}  // namespace tb
