/*
 * Tests the case roll: the draw that picks a card's kind, and the window that runs a strip of
 * cards under a marker line and grants the one that stops there. The first test calls CaseKind
 * directly with a pick that records what it was asked. The scene tests build a canvas in
 * CaseScene::Start, open a case, step frames until wonCard() answers, and then look at the window
 * or the store. Start has to run before cases is used, since the pointer is null until then, and
 * the seed is set before both so that a roll can be repeated.
 */
#include <cmath>
#include <map>

#include "tests/items/inventory_fixture.h"

#include "quests/case_roll.h"

namespace tb::testing {
namespace {

// The draws sit on both ends of six bands, so a border moved by one fails a row: 500 must still
// offer kinds 0 and 1, while 501 must give 7 without a pick.
TEST(CaseDraw, each_band_of_the_draw_gives_its_kinds) {
    struct Case {
        int d;
        int lo, hi;  // the kinds offered to the pick; lo == hi: no pick, that kind
    };
    const Case cases[] = {{0, 0, 2},     {500, 0, 2},    {501, 7, 7},    {720, 7, 7},   {721, 3, 5},   {830, 3, 5},
                          {831, 6, 9},   {950, 6, 9},    {951, 10, 10},  {990, 10, 10}, {991, 12, 12}, {999, 12, 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.d);
        // -1 is no kind, so finding it unchanged after the call proves that the pick was not
        // asked.
        int askedLo = -1, askedHi = -1;
        // The pick answers its highest kind, so that an off-by-one in the bands' ranges shows.
        int kind = CaseKind(c.d, 7, [&](int lo, int hi) {
            askedLo = lo;
            askedHi = hi;
            return hi - 1;
        });
        if (c.lo == c.hi) {
            EXPECT_EQ(kind, c.lo);
            EXPECT_EQ(askedLo, -1);
        } else {
            // The upper bound is exclusive: for a draw of 831 the pick is offered 6 to 9 and
            // answers 8.
            EXPECT_EQ(askedLo, c.lo);
            EXPECT_EQ(askedHi, c.hi);
            EXPECT_EQ(kind, c.hi - 1);
        }
    }
}

// The case window: a strip of cards 170 wide with 7.24 between them under a centred marker line.
class CaseScene : public InventoryScene {
protected:
    void Start(int hotbar = 6, int grid = 4) {
        Build(hotbar, grid);
        GameObject* canvas = scene().Find("Canvas");
        GameObject* menu = ui::CreateObject(scene(), "CaseMenu", canvas);
        GameObject* panel = ui::CreateObject(scene(), "CasesPanel", canvas);
        ui::Rect(*panel).Place({0.5f, 0.5f}, {0, 0}, {1000, 300});
        GameObject* strip = ui::CreateObject(scene(), "Strip", panel);
        auto* row = strip->AddComponent<RowLayout>();
        row->spacing = {7.24f, 0};
        row->fitToContent = true;
        row->childAlignment = TextAnchor::MiddleLeft;
        ui::Rect(*strip).Place({0.5f, 0.5f}, {0, 0}, {100, 200});
        strip->AddComponent<Roll>();
        GameObject* line = ui::CreateObject(scene(), "Line", panel);
        ui::Rect(*line).Place({0.5f, 0.5f}, {0, 0}, {4, 240});
        GameObject* drop = ui::CreateObject(scene(), "DropPanel", canvas);
        panel->SetActive(false);
        drop->SetActive(false);
        const std::pair<int, const char*> items[13] = {{3, "Wood"},    {5, "Leaves"}, {0, ""},        {7, "Metal"},
                                                      {9, "Ropes"},   {0, ""},       {4, "BigWood"},  {24, "Coconut"},
                                                      {75, "Bandage"}, {0, ""},      {11, "Spear"},   {0, ""},
                                                      {63, "Rifle"}};
        cases = scene().CreateObject("Cases")->AddConfigured<Cases>([&](Cases& c) {
            c.casesPanel = panel;
            c.buttonsPanel = menu;
            c.dropPanel = drop;
            c.rollPanel = strip;
            c.lineChecker = line;
            for (int k = 0; k < 13; ++k) {
                GameObject* t = scene().CreateTemplate("Cases/Card" + std::to_string(k));
                ui::Rect(*t).SetSizeDelta({170, 170});
                t->AddComponent<Image>();
                t->AddComponent<BoxCollider2D>();
                t->AddConfigured<CaseItem>([&](CaseItem& ci) {
                    ci.id = items[k].first;
                    ci.prefsTag = items[k].second;
                    // Cards 0 to 9 count as resources. Only for these does the grant test expect a
                    // count of 5 to 11 in place of the 1 set below.
                    ci.isResource = k < 10;
                    ci.count = 1;
                });
                c.casesUI[size_t(k)] = t;
            }
        });
        cases->gameObject().AddComponent<AudioSource>();
        Frames(1);
    }
    /// Frames until the won card shows; -1 when it never does within `seconds`.
    int RollUntilWon(float seconds = 40) {
        // Time is simulated at 30 frames a second, so the default 40 seconds means at most 1200
        // frames, and a roll that never ends fails a test instead of hanging it.
        for (int f = 0; f < int(seconds * 30); ++f) {
            scene().Frame(1.0f / 30);
            if (cases->wonCard()) return f;
        }
        return -1;
    }
    int Count(const std::vector<std::string>& sounds, const char* name) {
        return int(std::count(sounds.begin(), sounds.end(), name));
    }
    Cases* cases = nullptr;
};

TEST_F(CaseScene, the_strip_slows_ticks_and_grants_the_card_that_stops_under_the_line) {
    Random::Seed(11);
    Start();
    std::map<std::string, int> before;
    // The winner is not known yet and its count is added to what is already held, so the balance
    // behind every card is kept for the comparison.
    for (const auto& t : cases->casesUI) before[t->GetComponent<CaseItem>()->prefsTag] = PrefsStore::GetInt(t->GetComponent<CaseItem>()->prefsTag);
    Sounds();
    cases->OpenCaseCallback();
    GameObject* strip = cases->rollPanel.get();
    EXPECT_EQ(strip->childCount(), Cases::kCards);
    EXPECT_FLOAT_EQ(Cases::rollSpeed, -500.0f);
    Frames(150);  // five seconds in: still running, slower
    // Between 100 and 200 of the 500 must be gone after five seconds. At a steady rate that is a
    // stop 12.5 to 25 seconds after opening, well inside the 40 that RollUntilWon allows.
    EXPECT_LT(Cases::rollSpeed, -300.0f);
    EXPECT_GT(Cases::rollSpeed, -400.0f);
    // Take the card the line will meet: the one whose box holds the line when the speed reaches 0.
    int frames = RollUntilWon();
    ASSERT_GE(frames, 0);
    GameObject* won = cases->wonCard();
    auto* item = won->GetComponent<CaseItem>();
    ASSERT_NE(item, nullptr);
    // The winner has left the strip for the drop panel, so it has to be reached through wonCard()
    // and not by its place in the strip.
    EXPECT_EQ(won->parent(), cases->dropPanel.get());
    EXPECT_FLOAT_EQ(won->transform().localScale().x, 2.0f);
    EXPECT_FALSE(cases->casesPanel->activeSelf());
    if (item->isResource) {
        EXPECT_GE(item->count, 5);
        EXPECT_LE(item->count, 11);
    }
    EXPECT_EQ(PrefsStore::GetInt(item->prefsTag), before[item->prefsTag] + item->count);
    auto sounds = Sounds();
    EXPECT_GT(Count(sounds, "CaseTick"), 15);  // one per gap passed: the strip ran past many cards
    EXPECT_EQ(Count(sounds, "CaseWin"), 1);
    EXPECT_EQ(cases->ticks(), Count(sounds, "CaseTick"));
    // A little over two seconds at 30 frames a second: by then the win display has closed by
    // itself and the strip is empty for another opening.
    Frames(65);
    EXPECT_EQ(cases->wonCard(), nullptr);
    EXPECT_EQ(strip->childCount(), 0);
    EXPECT_TRUE(cases->buttonsPanel->activeSelf());
    EXPECT_FALSE(cases->dropPanel->activeSelf());
}

TEST_F(CaseScene, a_strip_stopped_over_a_gap_creeps_on_to_a_card) {
    Random::Seed(3);
    Start();
    cases->OpenCaseCallback();
    Frames(1);
    // Put the line in the gap after the tenth card and stop the strip there.
    GameObject* strip = cases->rollPanel.get();
    Frames(1);
    auto* rt = strip->GetComponent<RectTransform>();
    auto* card = strip->GetChild(10)->GetComponent<RectTransform>();
    auto* line = cases->lineChecker->GetComponent<RectTransform>();
    // Half a card plus about half the spacing: with the card's centre at 0 the gap runs from 85 to
    // 92.24, and 88.6 is near its middle.
    float gapX = card->worldCenter().x + 85.0f + 3.6f;
    rt->SetAnchoredPosition(rt->anchoredPosition() + Vec2{line->worldCenter().x - gapX, 0});
    Cases::rollSpeed = 0.0f;
    // The pointer is taken before the roll ends, because a winner changes parent and the strip's
    // child indices then shift.
    GameObject* next = strip->GetChild(11);
    Frames(1);
    EXPECT_EQ(cases->checkSprite.get(), nullptr);
    EXPECT_LT(Cases::rollSpeed, 0.0f);  // the creep
    // The creep has only some 3.6 units to go before the next card's edge, so 90 frames are
    // enough.
    ASSERT_GE(RollUntilWon(3), 0);
    // The winner is the card right of the gap: the strip creeps left.
    EXPECT_EQ(cases->wonCard(), next);
}

TEST_F(CaseScene, a_new_resource_with_no_free_slot_is_not_granted) {
    Random::Seed(5);
    Start(1, 0);  // the hammer fills the only slot
    // Both the inventory entry and the stored key go, so whichever card wins is one the player
    // does not hold and would need a slot of its own.
    for (const auto& t : cases->casesUI) {
        auto* ci = t->GetComponent<CaseItem>();
        inventory->RemoveItem(ci->id);
        PrefsStore::DeleteKey(ci->prefsTag);
    }
    Frames(1);
    cases->OpenCaseCallback();
    ASSERT_GE(RollUntilWon(), 0);
    auto* item = cases->wonCard()->GetComponent<CaseItem>();
    // The key itself must be absent: comparing the amount with 0 would also pass if a zero had
    // been written.
    EXPECT_FALSE(PrefsStore::HasKey(item->prefsTag));
}

}  // namespace
}  // namespace tb::testing
