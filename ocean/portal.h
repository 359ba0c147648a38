#pragma once
// A pair of portals between the raft and Quest Island. The raft portal is the placed "Portal" structure (tagged
// "PortalRaft"); the island portal is child 0 of the object tagged "Evil". Setting up the raft portal switches
// the island portal on, removing it switches it off; walking into either one carries the player to the other side.

#include "core/component.h"
#include "core/ref.h"

namespace tb {

class AudioSource;
class Collider;

class Portal : public Component {
    TB_COMPONENT(Portal)
public:
    /// True for the island portal, false for the raft portal.
    bool islandPortal = false;
    /// Where a player entering this portal is sent: the raft portal for the island portal, the "Evil" object for
    /// the raft portal.
    Ref<GameObject> spawn;
    /// The object tagged "Evil", found when the portal is created.
    Ref<GameObject> go;
    /// Where a player sent to this portal stands: a step in front of its ring, out of its own trigger (the
    /// portal's own position lies inside the ring's solid stones). None: the portal's position.
    Ref<GameObject> arrival;
    /// Played at both ends of a crossing.
    Ref<AudioSource> whoosh;

    /// A collider walked into the ring: a player is carried to `spawn`.
    void Enter(Collider& other);
    /// Seconds after it comes on before a portal carries anyone: a player who stands where a portal is set up
    /// (or where the game starts) is not whisked away by it.
    static constexpr float kArmDelay = 0.5f;
    /// The point a player sent to `to` arrives at: its portal's arrival point, or its position.
    static Vec3 ArrivalPoint(const GameObject& to);
    /// Crossings made through this portal (for checks).
    int crossings() const { return crossings_; }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;
    void RemapReferences(const CloneMap& m) override;

private:
    int crossings_ = 0;
    double armedAt_ = 0.0;
};

}  // namespace tb
