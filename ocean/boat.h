#pragma once
// The rowing boat: a placed structure the player boards from its zone button. Aboard, the player sits at the
// seat and the camera rides along; the boat moves ahead on its own at a steady speed and the two rowing buttons
// (A and D, or the stick, on a desktop) turn it. A solid thing in the boat's zone stops it until it is clear
// again; turning still works. The board button again, the back key or leaving the zone ends the ride. Where the
// boat lies and where it points is kept in the settings store across runs.

#include <vector>

#include "core/component.h"
#include "core/math.h"
#include "core/ref.h"
#include "platform/audio.h"

namespace tb {

class Collider;
class FirstPersonController;
class Inventory;
class Rigidbody;

class Boat : public Component {
    TB_COMPONENT(Boat)
public:
    /// Metres per second, ahead, while rowed and clear.
    static constexpr float kSpeed = 3.0f;
    /// Degrees per frame a held rowing button turns the boat (per frame, not per second).
    static constexpr float kTurnStep = 0.7f;
    /// The hull lies in the building tiles' frame, turned this far (degrees about y) from the structure's own.
    static constexpr float kTileTurn = 45.0f;
    /// Seconds between paddle strokes heard while under way.
    static constexpr float kStrokeInterval = 1.0f;

    /// The player is rowing.
    bool inBoat = false;
    /// The seat: where the player sits and which way the player faces.
    Ref<GameObject> pos;
    /// The rowing buttons; shown only while rowing.
    Ref<GameObject> left, right;
    bool lPressed = false, rPressed = false;
    /// Something solid is in the zone: the boat does not move.
    bool collDetacted = false;
    /// The heading as steered.
    Quat boatRotation{1.0f, 0.0f, 0.0f, 0.0f};
    Ref<Rigidbody> body;
    Ref<GameObject> player;
    Ref<FirstPersonController> controller;
    /// The object tagged "UI" and the one tagged "ControllerView" (the on-screen movement controls; there may
    /// be none).
    Ref<GameObject> uiRoot, controllerView;
    /// The interface's children that go while rowing: the hotbar and the buttons panel (the paddles are the
    /// only thing in hand).
    std::vector<Ref<GameObject>> hiddenWhileRowing;
    Ref<Inventory> inventory;
    /// The board button (first child of the boat's second child), made from `buttonTemplate` when the boat
    /// comes to life.
    Ref<GameObject> button, buttonTemplate;
    /// The camera's height above the seat while seated, metres.
    float seatedEyeHeight = 0.85f;
    AudioClip strokeClip;
    /// One-shot paddle strokes, and the hull's wash looped while under way.
    Ref<AudioSource> strokeSource, washSource;

    /// Board, or leave when already rowing.
    void BoatGo();
    /// Rowing starts (the paddles come out) unless blocked; only while the player is seated.
    void MovingBoat();
    void LeftBoatDown() { lPressed = true; }
    void LeftBoatUp() { lPressed = false; }
    void RightBoatDown() { rPressed = true; }
    void RightBoatUp() { rPressed = false; }
    /// Ends the ride: the player stands up where the seat is, with the normal controls back.
    void Leave();

    /// The zone's events (BoatZone forwards them).
    void ZoneEntered(Collider& other);
    void ZoneLeft(Collider& other);
    /// Whether a collider in the zone holds the boat: a solid collider on layer 0, 9, 13 (island ground) or 20
    /// that is neither the boat's own nor the player's.
    bool IsObstacle(const Collider& other) const;
    /// Solid things in the zone now.
    const std::vector<Ref<Collider>>& obstacles() const { return obstacles_; }

    /// The player sits in the boat (from boarding until leaving).
    bool seated() const { return seated_; }
    /// The boat moves this frame: rowed and not blocked.
    bool underWay() const { return inBoat && seated_ && !collDetacted; }
    /// The hull's forward direction in the world (flat).
    Vec3 Heading() const;
    /// The stored heading: the structure's Euler y angle, degrees.
    float HeadingDegrees() const;

    /// Stores the position and heading ("BoatX", "BoatY", "BoatZ", "BoatRY").
    void Save() const;

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
    void RemapReferences(const CloneMap& map) override;

private:
    void BuildButton();
    void ShowRowingButtons(bool on);
    void ShowPlayerControls(bool on);
    void RowingHands();
    void Sounds(bool moving);

    bool seated_ = false;
    Vec3 cameraLocal_{0.0f, 1.6f, 0.0f};
    Quat cameraRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    float strokeTimer_ = 0.0f;
    std::vector<Ref<Collider>> obstacles_;
};

/// On the boat's zone (a trigger below the boat): hands its events to the boat.
class BoatZone : public Component {
    TB_COMPONENT(BoatZone)
public:
    Ref<Boat> boat;

protected:
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
    void RemapReferences(const CloneMap& map) override;
};

}  // namespace tb
