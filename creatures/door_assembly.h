#pragma once
// The old-key doors as the scene holds them: every object tagged "Door" gets its swinging leaf and OldKeyDoor,
// and the door button (assets/ui/door.json) is handed to the pickup zone and bound to the nearest door.

#include <iosfwd>
#include <optional>

#include "platform/animation.h"
#include "platform/ui/layout.h"

namespace tb {

class ContentErrors;
class Scene;
class ScriptCommands;

struct DoorContent {
    std::optional<ui::LayoutDocument> button;
    AnimationClip open;
};

/// Reads the button's layout and the clip "DoorOpen" of assets/animations/door.json; faults go to `errors`.
DoorContent LoadDoorContent(ContentErrors& errors);
/// Outfits the doors and builds and binds the door button (after the player and the islands exist).
void LinkDoors(Scene& scene, const DoorContent& content);

/// "dump doors": `door NAME at (x, y, z) open yes|no button shown|hidden` each, then `OldKey N`.
void DumpDoors(Scene& scene, std::ostream& out);

}  // namespace tb
