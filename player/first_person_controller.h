#pragma once
// The player's body: a capsule moved by the character controller. The "Joystick" walks, the "Touchpad" turns and
// looks (MouseLook), "Jump" jumps; gravity pulls while in the air and a steady push keeps the capsule on the
// ground while walking down. Footsteps sound different on the raft, on an island and in the sea. Where the
// player stood is kept in the settings store across runs.

#include <string>
#include <vector>

#include "core/class_wide.h"
#include "core/component.h"
#include "core/ref.h"
#include "platform/audio.h"
#include "platform/physics.h"
#include "player/mouse_look.h"

namespace tb {

class Camera;
class PlayerStats;
class Water;

/// Layers of the hand models: drawn over the world on land, in the world while swimming.
constexpr int kHandsLayerLand = 14;
constexpr int kHandsLayerWater = 0;

class FirstPersonController : public Component, public ControllerColliderHitReceiver {
    TB_COMPONENT(FirstPersonController)
public:
    /// Set while the player is inside an island's zone (by the island's zone), false before the first frame.
    static inline ClassWide<bool> isIsland{false};

    /// Where a first start (or a lost one, saved below y = -3) puts the player.
    static constexpr Vec3 kStartPosition{-6.0f, 1.0f, 5.0f};

    Ref<GameObject> hands;
    bool m_IsWalking = true;
    float m_WalkSpeed = 2.5f;            // m/s
    float m_RunSpeed = 5.0f;             // m/s, with left Shift
    float m_RunstepLenghten = 0.7f;      // step-cycle weight of the run speed
    float m_JumpSpeed = 8.5f;            // m/s up
    float m_StickToGroundForce = 10.0f;  // m/s down while grounded
    float m_GravityMultiplier = 2.0f;
    MouseLook m_MouseLook;
    float m_StepInterval = 1.4f;  // metres of step cycle per footstep
    /// 0-3 raft steps, 4 and up island steps.
    std::vector<AudioClip> m_FootstepSounds;
    AudioClip m_WaterSounds, m_JumpSound, m_WaterJumpSound, m_LandSound;

    bool m_Jump = false;
    bool m_Jumping = false;
    bool m_PreviouslyGrounded = false;
    Ref<Camera> m_Camera;
    Vec2 m_Input{0.0f};
    Vec3 m_MoveDir{0.0f};
    CollisionFlags m_CollisionFlags = CollisionFlags::None;
    float m_StepCycle = 0.0f, m_NextStep = 0.0f;
    Ref<CharacterController> m_CharacterController;
    Ref<AudioSource> m_AudioSource;
    Ref<Water> waterScript;
    /// The player's vitals: once dead, the controls walk and jump no more.
    Ref<PlayerStats> playerStats;

    /// Speed of the last physics step's walk (m/s), after the water and jump rules.
    float speed() const { return speed_; }
    void OnControllerColliderHit(const ControllerColliderHit& hit) override;

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnDisable() override;
    void OnDestroy() override { SavePosition(false); }
    void OnApplicationPause(bool paused) override {
        if (paused) SavePosition(true);
    }
    void OnApplicationQuit() override { SavePosition(true); }
    void RemapReferences(const CloneMap& map) override;

private:
    bool InWater() const;
    void PlayLandingSound();
    void PlayJumpSound();
    void PlayFootStepAudio();
    void ProgressStepCycle(float speed, float dt);
    void SetHandsLayer(int layer);
    void SavePosition(bool toDevice);

    float speed_ = 0.0f;
};

}  // namespace tb
