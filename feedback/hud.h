#pragma once
// The HUD frame: the interface canvas and the empty areas that the game's panels fill, authored in
// assets/ui/hud.json and built by the feedback module.
//
// Objects (names as found with Scene::Find or GameObject::FindChild from "Canvas"):
//   "Canvas"        the root canvas, tag "UI", 1280x720 reference size, sortOrder 0
//   "Hotbar"        bottom centre; a RowLayout that fits its width to its slots (children: the hotbar slots,
//                   position 0 first)
//   "ButtonsPanel"  right edge, vertically centred; on-screen action buttons go here (a 2-column GridLayout
//                   of 120x120 cells, filled from the top right)
//   "StatsPanel"    top left; "HealthBar", "HungerBar", "ThirstBar", each an Image background with a "Fill"
//                   child (Image, Filled horizontal: set fillAmount to value / max)
//   "MessageFeed"   left, below the vitals: the feed's area; message blocks are its children
//   "Panels"        stretched over the whole view, drawn last: windows that open over the view (inventory,
//                   crafting, pause, dialogue, cases...) are its children, hidden until opened

namespace tb {
class Scene;

/// Reads ui/hud.json and builds the frame alone, for previews and tests of the frame (the scene should have a
/// UiSystem for sprites; without one the frame is made of plain rectangles). False, with the faults on stderr,
/// when the file is damaged.
bool BuildHud(Scene& scene);
}  // namespace tb
