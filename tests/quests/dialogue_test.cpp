// The quest giver's dialogue on a small interface scene with the real item catalogue, the real panel layout and
// a chain of three quests: lines one by one, the reward shown and then paid, the zone, and the panels that end
// the talk.
#include "tests/items/inventory_fixture.h"

#include "core/game_module.h"
#include "platform/animation.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "quests/dialogue_assembly.h"
#include "quests/dialogue_manager.h"
#include "quests/dialogue_trigger.h"
#include "quests/game_layouts.h"
#include "quests/quests_controller.h"

namespace tb::testing {
namespace {

Quest MakeQuest(std::vector<std::string> lines, int wood, int logs, int leaves, int scrap) {
    Quest q;
    q.Dialog_ID = std::move(lines);
    q.woodReward = wood;
    q.logReward = logs;
    q.leavesReward = leaves;
    q.scrapReward = scrap;
    return q;
}

class DialogueScene : public InventoryScene {
protected:
    void TearDown() override {
        DialogueManager::instance = nullptr;
        InventoryScene::TearDown();
    }

    /// The scene as the game builds it; seed the store first. `grid` slots in the inventory window.
    void BuildDialogue(int grid = 4) {
        PrefsStore::SetInt("Hammer", 1);  // no starting kit: the counters below are the rewards alone
        scene().AddSystem(CreateAnimationSystem());
        Build(4, grid);
        // The interface root: its children 1 and 2 are the buttons and the bars the talk hides.
        GameObject* root = scene().CreateObject("UIRoot");
        root->SetTag("UI");
        scene().CreateObject("Hotbar", root);
        buttons = scene().CreateObject("Buttons", root);
        bars = scene().CreateObject("Bars", root);
        inventory->buttonsPanel = buttons;
        inventory->statsPanel = bars;
        ui::Rect(*ui::CreateObject(scene(), "Panels", scene().Find("Canvas"))).Stretch(0, 0, 0, 0);
        ContentErrors errors;
        auto layout = LoadGameLayout("ui/dialogue.json", {}, DialogueActions(nullptr, nullptr), errors);
        ASSERT_TRUE(layout) << errors.Text();
        scene().CreateObject("QuestGiver")->transform().SetPosition({10, 0, 10});
        ui::BuiltLayout panel = BuildDialoguePanel(scene(), *layout);
        ASSERT_TRUE(panel.ok()) << panel.ErrorText();
        dm = scene().CreateObject("DialogueManager")->AddConfigured<DialogueManager>([&](DialogueManager& d) {
            d.questsList = {MakeQuest({"Q0_1", "Q0_2", "Q0_3"}, 10, 0, 8, 0), MakeQuest({"Q1_1", "Q1_2"}, 5, 2, 0, 3),
                            MakeQuest({"Q27_1", "Q27_2"}, 25, 6, 15, 6)};
            WireDialoguePanel(panel, d);
        });
        BuildQuestGiver(scene(), panel, dm);
        inventory->dialogManager = dm;  // the game builds the quests before the inventory finds them
        trigger = scene().Find("QuestGiverNPC")->GetComponent<DialogueTrigger>();
        zone = scene().Find("TalkZone")->GetComponent<QuestsController>();
        player = scene().CreateObject("PlayerBody");
        player->SetTag("Player");
        playerCollider = player->AddComponent<SphereCollider>(0.4f);
        Frames(1);
    }

    /// The store as a game that has reached `quest` with `progress`.
    void Reached(int quest, int progress) {
        PrefsStore::SetInt("Quest", quest);
        PrefsStore::SetInt("QuestProgress", progress);
    }

    /// The first object of that name below the canvas, shown or not.
    GameObject* FindAny(const std::string& name, GameObject* from = nullptr) {
        if (!from) from = scene().Find("Canvas");
        for (int i = 0; from && i < from->childCount(); ++i) {
            GameObject* c = from->GetChild(i);
            if (c->name() == name) return c;
            if (GameObject* f = FindAny(name, c)) return f;
        }
        return nullptr;
    }
    bool Shown(const std::string& name) {
        GameObject* o = FindAny(name);
        return o && o->activeInHierarchy();
    }
    /// The new player's arrow sits on the talk button, which only the giver's zone shows.
    bool Arrow() { return FindAny("Arrow")->activeSelf(); }
    std::string Line() { return dm->dialogueText->text; }
    std::string Row(const std::string& row) {
        return Shown(row) ? FindAny(row)->FindChild("Amount")->GetComponent<Text>()->text : "-";
    }
    std::vector<std::string> Rows() { return {Row("WoodRow"), Row("LogRow"), Row("LeavesRow"), Row("ScrapRow")}; }
    static std::string T(const char* key) { return Localization::GetText(key); }
    void Talk() {
        trigger->TriggerDialogue();
        Frames(1);
    }
    void Tap() {
        dm->DisplayNextSentence();
        Frames(1);
    }
    bool FeedHas(const std::string& text) {
        for (const std::string& m : static_cast<std::vector<std::string>&>(MessageArray::message))
            if (m == text) return true;
        return false;
    }

    DialogueManager* dm = nullptr;
    DialogueTrigger* trigger = nullptr;
    QuestsController* zone = nullptr;
    GameObject *buttons = nullptr, *bars = nullptr, *player = nullptr;
    Collider* playerCollider = nullptr;
};

TEST_F(DialogueScene, a_pending_quest_shows_every_line_and_closes_without_paying) {
    BuildDialogue();
    EXPECT_TRUE(Arrow()) << "a new player is shown where to talk";
    Talk();
    EXPECT_FALSE(Arrow());
    EXPECT_TRUE(dm->isActiveQuests);
    EXPECT_EQ(dm->nameText->text, T("NPC_SAILOR"));
    EXPECT_EQ(Line(), T("Q0_1"));
    EXPECT_FALSE(buttons->activeSelf());
    EXPECT_FALSE(bars->activeSelf());
    EXPECT_FALSE(Shown("RewardPanel"));
    Tap();
    Tap();
    EXPECT_EQ(Line(), T("Q0_3"));
    // The last line previews what the quest will pay; only rows above 0 appear.
    EXPECT_TRUE(Shown("RewardPanel"));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"+10", "-", "+8", "-"}));
    EXPECT_FALSE(Shown("DoneMark"));
    Tap();
    EXPECT_FALSE(dm->isActiveQuests);
    EXPECT_TRUE(buttons->activeSelf());
    EXPECT_TRUE(bars->activeSelf());
    EXPECT_EQ(PrefsStore::GetInt("Wood"), 0);
    EXPECT_EQ(dm->CurrentQuest(), 0);
    Frames(10);
    EXPECT_FALSE(Shown("DialoguePanel")) << "the closed panel goes once its motion has played";
    Talk();
    EXPECT_FALSE(Arrow()) << "the arrow is gone for good after the first talk";
}

TEST_F(DialogueScene, a_met_quest_shows_its_last_line_and_reward_and_the_next_tap_pays_it_and_moves_on) {
    Reached(0, 1);
    PrefsStore::SetInt("Wood", 4);
    PrefsStore::SetInt("CV", 3);
    BuildDialogue();
    EXPECT_FALSE(Arrow());
    Talk();
    EXPECT_EQ(Line(), T("Q0_3"));
    EXPECT_TRUE(Shown("DoneMark"));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"+10", "-", "+8", "-"}));
    Tap();
    // Wood was held, so it is added; leaves were not, so they get a slot of their own. A zero amount grants
    // nothing.
    EXPECT_EQ(PrefsStore::GetInt("Wood"), 14);
    EXPECT_EQ(PrefsStore::GetInt("Leaves"), 8);
    EXPECT_TRUE(inventory->ItemAvaliable(5));
    EXPECT_FALSE(PrefsStore::HasKey("BigWood"));
    EXPECT_EQ(dm->CurrentQuest(), 1);
    EXPECT_EQ(PrefsStore::GetInt("Quest"), 1);
    EXPECT_EQ(PrefsStore::GetInt("CV"), 0);
    EXPECT_EQ(Line(), T("Q1_1"));
    EXPECT_FALSE(Shown("DoneMark"));
    EXPECT_FALSE(Shown("RewardPanel"));
    // The next quest is pending: its lines run out and the talk ends, nothing more paid.
    Tap();
    Tap();
    EXPECT_FALSE(dm->isActiveQuests);
    EXPECT_EQ(PrefsStore::GetInt("Wood"), 14);
}

TEST_F(DialogueScene, a_reward_with_no_room_pays_nothing_says_so_and_pays_once_when_room_is_made) {
    Reached(1, 2);  // quest 1 pays wood, logs and scrap, none of them held
    BuildDialogue(0);
    // Two of the three free hotbar places taken: the three new resources do not fit.
    for (int id : {10, 11}) {
        PrefsStore::SetInt(inventory->KeyOf(id), 1);
        ASSERT_TRUE(inventory->AddNewItemInInventory(id, 1));
    }
    Talk();
    for (int freed : {10, 11}) {
        Tap();
        EXPECT_TRUE(FeedHas(T("SLOTS")));
        EXPECT_FALSE(PrefsStore::HasKey("Wood")) << "nothing of a refused reward is paid";
        EXPECT_FALSE(PrefsStore::HasKey("BigWood"));
        EXPECT_EQ(dm->CurrentQuest(), 1);
        EXPECT_TRUE(dm->RewardShown()) << "the reward waits on screen";
        MessageArray::ClearArray();
        PrefsStore::DeleteKey(inventory->KeyOf(freed));
        inventory->RemoveItem(freed);
        Frames(1);
    }
    Tap();
    EXPECT_FALSE(FeedHas(T("SLOTS")));
    EXPECT_EQ(PrefsStore::GetInt("Wood"), 5);
    EXPECT_EQ(PrefsStore::GetInt("BigWood"), 2);
    EXPECT_EQ(PrefsStore::GetInt("Metal"), 3);
    EXPECT_EQ(dm->CurrentQuest(), 2);
}

TEST_F(DialogueScene, a_quest_met_during_the_talk_or_met_before_it_came_up_shows_its_reward_before_paying) {
    struct Case {
        const char* name;
        int quest, progress;
        bool raiseWhileTalking;
    } cases[] = {
        {"met while the player reads its lines", 0, 0, true},
        {"already met when the quest before it was paid", 0, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Reached(c.quest, c.progress);
        BuildDialogue();
        Talk();
        if (c.progress > c.quest + 1) Tap();  // quest 0 paid; quest 1's lines start
        if (c.raiseWhileTalking) dm->SetQuestProgress(1);
        const int quest = dm->CurrentQuest();
        const int wood = PrefsStore::GetInt("Wood");
        while (dm->currSentence < static_cast<int>(dm->questsList[quest].Dialog_ID.size())) Tap();
        Tap();  // past the last line
        EXPECT_EQ(dm->CurrentQuest(), quest) << "paid without being shown";
        EXPECT_EQ(PrefsStore::GetInt("Wood"), wood);
        EXPECT_TRUE(dm->RewardShown());
        EXPECT_TRUE(Shown("DoneMark"));
        Tap();
        EXPECT_EQ(dm->CurrentQuest(), quest + 1);
        EXPECT_EQ(PrefsStore::GetInt("Wood"), wood + dm->questsList[quest].woodReward);
    }
}

TEST_F(DialogueScene, nothing_is_paid_twice_and_the_last_quest_never_pays) {
    struct Case {
        const char* name;
        int quest, progress;
    } cases[] = {{"a tap reaching the panel after it closed", 0, 1}, {"the last quest, met", 2, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Reached(c.quest, c.progress);
        BuildDialogue();
        for (int talk = 0; talk < 3; ++talk) {
            Talk();
            if (c.quest == 0) {
                Talk();  // the talk button again: closed with the reward on screen
                Tap();
                Tap();
            } else {
                Tap();
                EXPECT_EQ(Line(), T("Q27_2"));
                EXPECT_FALSE(Shown("DoneMark"));
                EXPECT_FALSE(dm->RewardShown()) << "a reward that is never paid is never promised";
                Tap();
            }
            EXPECT_FALSE(dm->isActiveQuests);
        }
        EXPECT_EQ(dm->CurrentQuest(), c.quest);
        EXPECT_FALSE(PrefsStore::HasKey("Wood"));
    }
}

TEST_F(DialogueScene, opening_the_inventory_or_crafting_ends_the_talk_and_their_panels_keep_the_buttons_hidden) {
    BuildDialogue();
    for (bool crafts : {false, true}) {
        Talk();
        ASSERT_TRUE(dm->isActiveQuests);
        crafts ? inventory->OpenCrafts() : inventory->OpenInventory();
        EXPECT_FALSE(dm->isActiveQuests);
        EXPECT_FALSE(buttons->activeSelf());
        EXPECT_FALSE(bars->activeSelf());
        crafts ? inventory->CloseCrafts() : inventory->CloseInventory();
    }
    // With no talk open, leaving the giver's zone while the inventory is open leaves its panels alone.
    ComponentHooks::TriggerEnter(*zone, *playerCollider);
    inventory->OpenInventory();
    ComponentHooks::TriggerExit(*zone, *playerCollider);
    EXPECT_FALSE(buttons->activeSelf());
}

TEST_F(DialogueScene, the_giver_glows_hums_and_offers_to_talk_only_while_the_player_is_near) {
    BuildDialogue();
    Material* glow = zone->questMaterial;
    ASSERT_NE(glow, nullptr);
    auto* tune = zone->audioQuest.get();
    EXPECT_FALSE(glow->IsKeywordEnabled("_EMISSION"));
    GameObject* other = scene().CreateObject("Plank");
    Collider* plank = other->AddComponent<BoxCollider>(Vec3{1.0f});
    ComponentHooks::TriggerEnter(*zone, *plank);
    EXPECT_FALSE(glow->IsKeywordEnabled("_EMISSION"));
    EXPECT_FALSE(Shown("TalkButton"));
    ComponentHooks::TriggerEnter(*zone, *playerCollider);
    Frames(1);
    EXPECT_TRUE(glow->IsKeywordEnabled("_EMISSION"));
    EXPECT_TRUE(tune->isPlaying());
    EXPECT_EQ(tune->clip().name(), "QuestGiver");
    EXPECT_TRUE(Shown("TalkButton"));
    Talk();
    ComponentHooks::TriggerExit(*zone, *playerCollider);
    Frames(1);
    EXPECT_FALSE(glow->IsKeywordEnabled("_EMISSION"));
    EXPECT_FALSE(tune->isPlaying());
    EXPECT_FALSE(Shown("TalkButton"));
    EXPECT_FALSE(dm->isActiveQuests) << "walking off ends the talk";
    EXPECT_TRUE(buttons->activeSelf());
}

TEST_F(DialogueScene, the_store_pointing_past_the_chain_talks_about_the_last_quest) {
    Reached(9, 10);
    BuildDialogue();
    EXPECT_EQ(dm->CurrentQuest(), 2);
    Talk();
    EXPECT_EQ(Line(), T("Q27_1"));
}

}  // namespace
}  // namespace tb::testing
