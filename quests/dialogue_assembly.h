#pragma once
// The quest giver in the scene: the character on its stand at the world's "QuestGiver" place, its zone, the
// talk button and the dialogue panel (assets/ui/dialogue.json), all wired to the DialogueManager.

#include <iosfwd>

#include "platform/ui/layout.h"

namespace tb {

class DialogueManager;
class DialogueTrigger;
class ItemCatalogue;
class Scene;

/// The panel's buttons: "DisplayNextSentence" on the manager, "TriggerDialogue" on the giver's trigger.
ui::LayoutActions DialogueActions(DialogueManager* dm, DialogueTrigger* trigger);

/// Builds the talk button and the panel under Canvas/Panels.
ui::BuiltLayout BuildDialoguePanel(Scene& scene, const ui::LayoutDocument& layout);
/// Hands the panel's parts to `dm` (from its configure step, before its Awake).
void WireDialoguePanel(const ui::BuiltLayout& built, DialogueManager& dm);
/// The reward rows show the items' own pictures.
void DressRewardIcons(const ui::BuiltLayout& built, const ItemCatalogue& catalogue);
/// The giver on its stand at the world's "QuestGiver" place with its zone, and the panel's buttons bound. Without
/// that place nobody offers the quests (one line on stderr).
void BuildQuestGiver(Scene& scene, ui::BuiltLayout& built, DialogueManager* dm);

/// The "dump dialogue" line: `dialogue open yes|no quest Q progress P line L of N reward shown|hidden done yes|no`.
void DumpDialogue(Scene& scene, std::ostream& out);

}  // namespace tb
