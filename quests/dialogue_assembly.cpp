/*
 * Sets up the quest giver with its talk zone, connects a built dialogue panel to the
 * DialogueManager and binds the buttons that drive the talk. The panel comes first:
 * WireDialoguePanel hands its parts to the manager and DressRewardIcons puts item pictures on the
 * reward rows. BuildQuestGiver needs the same built layout, because the zone takes the talk button
 * from it, and binding waits for the trigger created with the giver. DumpDialogue only reads the
 * result and prints it as one line.
 */
#include "quests/dialogue_assembly.h"

#include <cmath>
#include <cstdio>
#include <ostream>

#include "core/scene.h"
#include "items/icon_image.h"
#include "items/item_catalogue.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "quests/dialogue_manager.h"
#include "quests/dialogue_trigger.h"
#include "quests/game_layouts.h"
#include "quests/quests_controller.h"

namespace tb {
namespace {

/// The stand's top, where the giver's soles rest, and the giver's hips above them (npc_* models).
constexpr float kStandTop = 0.23f;
// Measured from the giver's own origin, which already sits at kStandTop, so the upper body pivots
// at 0.23 + 0.9 = 1.13 above the place.
constexpr float kHips = 0.9f;
/// The zone round the giver where the talk button is offered: a few steps off the stand.
constexpr float kTalkRadius = 3.5f;

// A model that fails to load costs only its renderer: the reason goes to stderr, and the object
// and its colliders are still built.
void AddModel(GameObject* o, const char* model, const std::shared_ptr<Material>& mat) {
    std::string error;
    if (auto mesh = LoadMesh(model, &error))
        o->AddComponent<MeshRenderer>(mesh, mat);
    else
        std::fprintf(stderr, "quest giver: %s\n", error.c_str());
}

// A slow weight shift from one foot to the other, with a nod; authored here as it is the giver's only motion.
AnimationClip SwayClip() {
    AnimationTrack t;
    // Must match the name of the child BuildGiver creates under the animated object. Only that
    // child turns, so the legs stay still.
    t.path = "Upper";
    t.property = AnimatedProperty::Rotation;
    t.interpolation = KeyInterpolation::Smooth;
    // Times and values pair up by index. The first and last keys hold the same pose and the clip
    // ends on the last key, at 6.4, so the loop has no jump. The lean is (2, 6, 3) at 1.6 and a
    // slightly smaller one the other way at 4.8.
    t.times = {0.0f, 1.6f, 3.2f, 4.8f, 6.4f};
    t.values = {Vec3{0, 0, 0}, Vec3{2.0f, 6.0f, 3.0f}, Vec3{0, 0, 0}, Vec3{-1.5f, -5.0f, -3.0f}, Vec3{0, 0, 0}};
    return AnimationClip::Make("Sway", 6.4f, WrapMode::Loop, {std::move(t)});
}

// The stand and the character are children of `place`; the upper body and the talk zone are
// children of the character and move with it. The returned trigger is what the talk button gets
// bound to.
DialogueTrigger* BuildGiver(Scene& scene, GameObject* place, GameObject* talkButton) {
    auto wood = std::make_shared<Material>(shaders::kLit);
    wood->name = "QuestGiverStand";
    wood->SetFloat("_Grain", 0.5f);
    // The giver's own material: the zone switches its glow, so it is shared by nothing else.
    auto body = std::make_shared<Material>(shaders::kLit);
    body->name = "QuestGiver";
    body->SetFloat("_Wrap", 0.3f);

    GameObject* stand = scene.CreateObject("QuestGiverStand", place);
    AddModel(stand, "npc_stand", wood);
    // Centred at half its height, 0.115, so the box reaches from 0 to 0.23 and its top meets the
    // giver's soles.
    stand->AddComponent<BoxCollider>(Vec3{1.3f, kStandTop, 1.2f}, Vec3{0.0f, kStandTop * 0.5f, 0.0f});

    GameObject* npc = scene.CreateObject("QuestGiverNPC", place);
    npc->transform().SetLocalPosition({0.0f, kStandTop, 0.0f});
    AddModel(npc, "npc_castaway_legs", body);
    // The centre, 0.875, is half of 1.75, so the capsule starts at the soles instead of sinking
    // into the stand.
    npc->AddComponent<CapsuleCollider>(0.3f, 1.75f, 1, Vec3{0.0f, 0.875f, 0.0f});
    GameObject* upper = scene.CreateObject("Upper", npc);
    upper->transform().SetLocalPosition({0.0f, kHips, 0.0f});
    AddModel(upper, "npc_castaway", body);
    npc->AddConfigured<Animation>([](Animation& a) { a.clip = SwayClip(); });

    auto* trigger = npc->AddConfigured<DialogueTrigger>([](DialogueTrigger& t) { t.dialogue.name = "NPC_SAILOR"; });

    GameObject* zone = scene.CreateObject("TalkZone", npc);
    // The centre is 1.0 above the soles, so at sole height the zone reaches about 3.35, the square
    // root of 3.5² - 1², not the full 3.5.
    auto* sphere = zone->AddComponent<SphereCollider>(kTalkRadius, Vec3{0.0f, 1.0f, 0.0f});
    sphere->SetTrigger(true);
    AudioClip tune;
    // Without an audio system the clip stays empty, but the source is still made because the
    // controller below refers to it.
    if (auto* audio = scene.GetSystem<AudioSystem>()) tune = audio->Clip("QuestGiver");
    auto* source = zone->AddComponent<AudioSource>(tune, true);
    source->minDistance = 2.0f;
    source->maxDistance = 20.0f;
    zone->AddConfigured<QuestsController>([&](QuestsController& q) {
        q.audioQuest = source;
        q.talkButton = talkButton;
    });
    return trigger;
}

}  // namespace

// Each handler asks its Ref again at every press. The trigger can be null from the start, when the
// world has no giver, and the button then does nothing.
ui::LayoutActions DialogueActions(DialogueManager* dm, DialogueTrigger* trigger) {
    ui::LayoutActions a;
    Ref<DialogueManager> d = dm;
    Ref<DialogueTrigger> t = trigger;
    a.Add("DisplayNextSentence", [d] {
        if (auto* m = d.get()) m->DisplayNextSentence();
    });
    a.Add("TriggerDialogue", [t] {
        if (auto* x = t.get()) x->TriggerDialogue();
    });
    return a;
}

ui::BuiltLayout BuildDialoguePanel(Scene& scene, const ui::LayoutDocument& layout) {
    return BuildGameLayout(scene, layout, {});
}

void WireDialoguePanel(const ui::BuiltLayout& built, DialogueManager& dm) {
    // Paths here are relative to Canvas/Panels; parts outside it, such as the talk button, go
    // through built.Find with the full path.
    auto find = [&](const std::string& path) { return built.Find("Canvas/Panels/" + path); };
    auto text = [&](const std::string& path) -> Text* {
        GameObject* o = find(path);
        return o ? o->GetComponent<Text>() : nullptr;
    };
    // Without the panel object dm.animator is left as it was. The opening and closing clips share
    // one motion, named "IsOpen".
    if (GameObject* panel = find("DialoguePanel")) {
        dm.animator = panel->AddConfigured<Animator>([](Animator& a) {
            a.motions.push_back({"IsOpen", LoadAnimationClip("dialogue_panel", "PanelOpen"),
                                 LoadAnimationClip("dialogue_panel", "PanelClose")});
        });
    }
    dm.nameText = text("DialoguePanel/Name");
    dm.dialogueText = text("DialoguePanel/Text");
    dm.completedView = find("DialoguePanel/DoneMark");
    dm.rewardPanel = find("DialoguePanel/RewardPanel");
    // The row names are also spelled out in DressRewardIcons, so renaming one in the layout means
    // changing both.
    const std::string rows = "DialoguePanel/RewardPanel/Rows/";
    dm.woodPanel = find(rows + "WoodRow");
    dm.logPanel = find(rows + "LogRow");
    dm.leavesPanel = find(rows + "LeavesRow");
    dm.scrapPanel = find(rows + "ScrapRow");
    dm.woodText = text(rows + "WoodRow/Amount");
    dm.logText = text(rows + "LogRow/Amount");
    dm.leavesText = text(rows + "LeavesRow/Amount");
    dm.scrapText = text(rows + "ScrapRow/Amount");
    // The talk button is no window: it lives on the canvas, where showing it leaves mouse look alone.
    dm.arrowView = built.Find("Canvas/TalkButton/Arrow");
}

void DressRewardIcons(const ui::BuiltLayout& built, const ItemCatalogue& catalogue) {
    // Pairs a layout row with a catalogue name, and the two differ: LogRow shows BigWood and
    // ScrapRow shows Metal.
    const std::pair<const char*, const char*> rows[] = {
        {"WoodRow", "Wood"}, {"LogRow", "BigWood"}, {"LeavesRow", "Leaves"}, {"ScrapRow", "Metal"}};
    for (auto [row, item] : rows) {
        GameObject* icon = built.Find(std::string("Canvas/Panels/DialoguePanel/RewardPanel/Rows/") + row + "/Icon");
        const ItemInfo* info = catalogue.ByName(item);
        // A missing row or unknown item skips just that picture; the other rows are still dressed.
        if (!icon || !info) continue;
        // The same picture as the item's slot, drawn when the row first shows.
        icon->AddConfigured<IconImage>([&](IconImage& i) { i.desc = ItemIconDesc(*info, 56); });
    }
}

void BuildQuestGiver(Scene& scene, ui::BuiltLayout& built, DialogueManager* dm) {
    GameObject* talk = built.Find("Canvas/TalkButton");
    DialogueTrigger* trigger = nullptr;
    if (GameObject* place = scene.Find("QuestGiver"))
        trigger = BuildGiver(scene, place, talk);
    else
        std::fprintf(stderr, "quest giver: the world has no \"QuestGiver\" place; nobody offers the quests\n");
    // Runs with or without a giver, so the panel's own button still reaches the manager when the
    // trigger is null.
    BindGameLayout(built, DialogueActions(dm, trigger));
}

void DumpDialogue(Scene& scene, std::ostream& out) {
    DialogueManager* dm = DialogueManager::instance.get();
    if (!dm) {
        out << "dialogue none\n";
        return;
    }
    int lines = 0;
    // CurrentQuest can lie past the end of the list; the line count then stays 0 instead of
    // reading outside it.
    if (dm->CurrentQuest() < static_cast<int>(dm->questsList.size()))
        lines = static_cast<int>(dm->questsList[dm->CurrentQuest()].Dialog_ID.size());
    int shown = dm->isActiveQuests ? dm->currSentence - 1 : -1;
    GameObject* talk = nullptr;
    // Inactive controllers are included, and if several have a button the last one found is
    // reported. "shown" further down also needs the button's parents to be active.
    for (auto* q : scene.FindObjectsOfType<QuestsController>(true))
        if (q->talkButton) talk = q->talkButton.get();
    out << "dialogue open " << (dm->isActiveQuests ? "yes" : "no") << " quest " << dm->CurrentQuest() << " progress "
        << dm->QuestProgress() << " line " << shown << " of " << lines << " reward "
        << (dm->RewardShown() ? "shown" : "hidden") << " done " << (dm->questCompleted ? "yes" : "no") << " talk "
        << (talk && talk->activeInHierarchy() ? "shown" : "hidden") << "\n";
}

}  // namespace tb
