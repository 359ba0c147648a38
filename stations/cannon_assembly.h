#pragma once
// Putting a cannon together on the placed structure's template: the turntable stays, the carriage turns, the
// barrel tilts; the cannonball and smoke templates, the shot's sound, the panel and the Cannon component.

#include "core/ref.h"
#include "platform/ui/layout.h"

namespace tb {

class Cannon;
class Scene;

/// The layer cannonballs fly on: they pass through the raft and the building surfaces they are fired from.
constexpr int kCannonballLayer = 24;

/// Templates every cannon copies.
struct CannonKit {
    Ref<GameObject> buttonTemplate, panelTemplate, corePrefab, smokePrefab;
};

/// Builds the button and panel templates of assets/ui/cannon.json, "Prefabs/Cannonball" (tagged "Core") and
/// "Effects/CannonSmoke", and keeps cannonballs out of the raft's layers.
CannonKit BuildCannonKit(Scene& scene, const ui::LayoutDocument& layout);

/// Makes `root` (a template or a live object) a cannon tagged "Gun". Its model is taken apart when it is the
/// authored cannon (a child "Model" drawing "structure_cannon"); otherwise the turning part is left empty.
Cannon* OutfitCannon(Scene& scene, GameObject& root, const CannonKit& kit);

}  // namespace tb
