#pragma once
// The two portals put together: the placed "Portal" structure's template (tagged "PortalRaft") and the island
// portal under the object tagged "Evil", each with its ring, the swirl of light in it, the trigger in front of
// the ring, its hum and the sound of a crossing.

namespace tb {

class GameObject;
class Portal;
class Scene;

/// Makes the structure template `root` (a child "Model" draws "structure_portal") the raft portal.
Portal* OutfitRaftPortal(Scene& scene, GameObject& root);
/// Makes child 0 of `evil` the island portal, drawn and set on the ground; it stays off (inactive).
Portal* OutfitIslandPortal(Scene& scene, GameObject& evil);

}  // namespace tb
