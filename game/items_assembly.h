#pragma once
// The items, text, sound and quest-record part of scene 0: the inventory on "GameController", the hotbar and
// grid slots, the inventory window with the bin, the message feed, the language button, the sound cues and the
// quest record. Needs the HUD frame (game/hud.h) built first.

namespace tb {
class Scene;
class ItemCatalogue;

void BuildItemsAndFeedback(Scene& scene, const ItemCatalogue& catalogue);
}  // namespace tb
