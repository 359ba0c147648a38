// The gift's, the case's and the rating prompt's panels: the HUD's offers bar opens them.

#include <ostream>

#include <nlohmann/json.hpp>

#include "core/game_module.h"
#include "core/prefs_store.h"
#include "core/scene.h"
#include "core/script_commands.h"
#include "items/icon_image.h"
#include "items/inventory.h"
#include "items/item_catalogue.h"
#include "platform/files.h"
#include "platform/audio.h"
#include "player/player_stats.h"
#include "quests/case_roll.h"
#include "quests/daily_gift.h"
#include "quests/game_layouts.h"
#include "quests/rating_prompt.h"

namespace tb {
namespace {

// What the load step hands to the link step. LoadGiftPanels stores it only when all three layouts
// were read, so LinkGiftPanels finds either a full set or nothing.
struct GiftLayouts {
    ui::LayoutDocument gift, cases, rating;
    RatingSchedule schedule;
};

// "rating" of config.json: when the prompt may ask. A missing entry keeps the built-in values.
RatingSchedule ReadRatingSchedule(ContentErrors& errors) {
    // Each lookup below falls back to the field's own value, so a config that names only
    // minLaunches changes that one and leaves both times at their defaults.
    RatingSchedule s;
    auto text = files::ReadFile(files::AssetPath("config.json"));
    // An unreadable config.json is not reported here; the prompt then runs on the built-in
    // schedule.
    if (!text) return s;
    // With exceptions off, broken JSON comes back as a discarded value instead of throwing.
    // contains() is false for anything but an object, so a top-level array also ends in the
    // defaults.
    auto j = nlohmann::json::parse(*text, nullptr, false);
    if (j.is_discarded() || !j.contains("rating")) return s;
    const auto& r = j["rating"];
    // value() throws when an entry has the wrong type or "rating" is not an object. Fields read
    // before the throw keep their new values: a text in firstAskSeconds leaves minLaunches as read
    // and laterSeconds at its default.
    try {
        s.minLaunches = r.value("minLaunches", s.minLaunches);
        s.firstAskSeconds = r.value("firstAskSeconds", s.firstAskSeconds);
        s.laterSeconds = r.value("laterSeconds", s.laterSeconds);
    } catch (const std::exception& e) {
        errors.Add("config.json", "rating", e.what());
    }
    // Zero is accepted for the first two, but laterSeconds has to be above zero. The values are
    // returned unchanged either way; the rejection is the entry in errors.
    if (s.minLaunches < 0 || s.firstAskSeconds < 0 || s.laterSeconds <= 0)
        errors.Add("config.json", "rating", "launches and seconds must not be negative");
    return s;
}

// The objects the button actions work on, none of them owned. The action lambdas copy this struct,
// so a pointer filled in after the copy never reaches them.
struct GiftPartners {
    DailyGift* gift = nullptr;
    Cases* cases = nullptr;
    RatePrompt* rate = nullptr;
    Scene* scene = nullptr;
};

// Takes a path below the Canvas object. Without a canvas the result is null, which the caller has
// to expect.
GameObject* Panel(Scene& scene, const char* path) {
    GameObject* canvas = scene.Find("Canvas");
    return canvas ? canvas->FindChild(path) : nullptr;
}

// Called twice: in the load step with an empty GiftPartners, when only the action names matter,
// and in the link step with the real objects. That is why the handlers test their pointer before
// using it.
ui::LayoutActions GiftActions(GiftPartners p) {
    ui::LayoutActions a;
    a.Add("Claim", [p] { if (p.gift) p.gift->Claim(); });
    a.Add("OpenGift", [p] { if (p.gift) p.gift->Open(); });
    a.Add("CloseGift", [p] { if (p.gift) p.gift->CloseView(); });
    a.Add("OpenCaseMenu", [p] {
        if (!p.cases) return;
        // Not while a roll or its win is showing.
        if (p.cases->casesPanel->activeSelf() || p.cases->dropPanel->activeSelf()) return;
        p.cases->buttonsPanel->SetActive(true);
    });
    // The offers live in the services module's panel, made in its own link step.
    a.Add("OpenBonuses", [p] {
        if (!p.scene) return;
        // Looked up at each press, so binding does not depend on which module's link step runs
        // first. Pressing again hides the panel.
        if (GameObject* b = Panel(*p.scene, "Panels/BonusPanel")) b->SetActive(!b->activeSelf());
    });
    return a;
}

ui::LayoutActions CaseActions(GiftPartners p) {
    ui::LayoutActions a;
    a.Add("OpenCase", [p] { if (p.cases) p.cases->OpenCase(); });
    a.Add("CloseCaseMenu", [p] { if (p.cases) p.cases->buttonsPanel->SetActive(false); });
    return a;
}

ui::LayoutActions RateActions(GiftPartners p) {
    ui::LayoutActions a;
    a.Add("Rate", [p] { if (p.rate) p.rate->Rate(); });
    a.Add("Later", [p] { if (p.rate) p.rate->Later(); });
    a.Add("Never", [p] { if (p.rate) p.rate->Never(); });
    return a;
}

// Gives an empty Sprite when the scene has no UiSystem or the catalogue does not know the id, so a
// card can still be built without its picture.
Sprite ItemSprite(Scene& scene, int id, int pixels) {
    auto* ui = scene.GetSystem<UiSystem>();
    const ItemInfo* info = ItemCatalogue::Shared().ById(id);
    return ui && info ? ui->Icon(ItemIconDesc(*info, pixels)) : Sprite{};
}

// Teaches the layout reader the GiftCard component. The outer lambda reads and checks the
// parameters and returns an adder, which later puts the component on the object. The load and link
// steps both use this table, so a layout is read and built by the same rules.
ui::LayoutComponents GiftComponents() {
    ui::LayoutComponents c;
    c.Add("GiftCard", [](ui::ComponentParams& p) -> ui::ComponentAdder {
        int day = p.Int("day", 1), id = p.Int("rewardID", 3), n = p.Int("rewardCount", 1);
        if (n < 1) p.Fail("rewardCount must be at least 1");
        // Captures by value, because day, id and n are gone by the time the adder runs on an
        // object.
        return [=](GameObject& o) {
            o.AddConfigured<GiftCard>([&](GiftCard& g) {
                g.day = day;
                g.rewardID = id;
                g.rewardCount = n;
            });
        };
    });
    return c;
}

// The components the case layout may name, in the same two stages as GiftComponents: parameters
// are checked first, objects changed later.
ui::LayoutComponents CaseComponents() {
    ui::LayoutComponents c;
    c.Add("CaseItem", [](ui::ComponentParams& p) -> ui::ComponentAdder {
        int id = p.Int("id", 0), count = p.Int("count", 1);
        std::string tag = p.String("prefsTag");
        bool resource = p.Flag("isResource", true);
        // Unlike the other parameters, the tag gets no default here, so leaving it out is reported
        // as an error.
        if (tag.empty()) p.Fail("a card needs its prefsTag");
        return [=](GameObject& o) {
            // Both lookups need the card's children to exist already when the adder runs. A card
            // without Count or Picture still gets its CaseItem, just without that part.
            GameObject* countObj = o.FindChild("Count");
            if (GameObject* pic = o.FindChild("Picture"))
                if (auto* img = pic->GetComponent<Image>()) img->sprite = ItemSprite(o.scene(), id, 110);
            o.AddConfigured<CaseItem>([&](CaseItem& ci) {
                ci.id = id;
                ci.prefsTag = tag;
                ci.isResource = resource;
                ci.count = count;
                if (countObj) ci.countText = countObj->GetComponent<Text>();
            });
        };
    });
    // Roll and BoxCollider2D read nothing from the layout; it only decides which objects carry
    // them.
    c.Add("Roll", [](ui::ComponentParams&) -> ui::ComponentAdder {
        return [](GameObject& o) { o.AddComponent<Roll>(); };
    });
    c.Add("BoxCollider2D", [](ui::ComponentParams&) -> ui::ComponentAdder {
        return [](GameObject& o) { o.AddComponent<BoxCollider2D>(); };
    });
    return c;
}

// A null object, a missing child and a child without a Button all end in null, so callers can
// store the result without checking each step.
Button* ButtonAt(GameObject* o, const char* path) {
    GameObject* c = o ? o->FindChild(path) : nullptr;
    return c ? c->GetComponent<Button>() : nullptr;
}
Text* TextAt(GameObject* o, const char* path) {
    GameObject* c = o ? o->FindChild(path) : nullptr;
    return c ? c->GetComponent<Text>() : nullptr;
}

// The words "dump gift" prints. An enumerator without a case here would come out as "?".
const char* StateName(DailyGift::State s) {
    switch (s) {
        case DailyGift::State::Checking: return "checking";
        case DailyGift::State::NotConnected: return "offline";
        case DailyGift::State::NoGift: return "claimed-earlier";
        case DailyGift::State::WindowOpen: return "claimable";
        case DailyGift::State::Claimed: return "claimed";
    }
    return "?";
}

std::string DateText(const std::optional<CivilDate>& d) {
    if (!d) return "none";
    // A date such as 2024-05-01 takes 10 characters and the closing zero, so 16 is enough;
    // snprintf would cut a longer one instead of running over.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d->year, d->month, d->day);
    return buf;
}

}  // namespace

// Reads all three layouts and the schedule before deciding, so one run collects the errors of
// every file rather than stopping at the first.
void LoadGiftPanels(ContentContext& c) {
    auto gift = LoadGameLayout("ui/gift.json", GiftComponents(), GiftActions({}), c.errors);
    auto cases = LoadGameLayout("ui/case.json", CaseComponents(), CaseActions({}), c.errors);
    auto rating = LoadGameLayout("ui/rating.json", {}, RateActions({}), c.errors);
    RatingSchedule schedule = ReadRatingSchedule(c.errors);
    // All or nothing: if one layout fails, nothing is stored and the link step builds none of the
    // panels.
    if (gift && cases && rating)
        c.content.Put(GiftLayouts{std::move(*gift), std::move(*cases), std::move(*rating), schedule});
}

// Builds the layouts, then the components that hold their parts, and binds the buttons last. That
// order matters because the actions copy the partners as they are at that moment.
void LinkGiftPanels(Scene& scene, const Content& content) {
    const auto* layouts = content.Get<GiftLayouts>();
    // The inventory's object may still be waiting for its own module's link step to come to life.
    Inventory* inventory = scene.FindObjectOfType<Inventory>(true);
    if (!layouts || !inventory) return;
    // DailyGift is added to the inventory's own object, not to a new one.
    GameObject* gc = &inventory->gameObject();
    ui::BuiltLayout giftUi = BuildGameLayout(scene, layouts->gift, GiftComponents());
    ui::BuiltLayout caseUi = BuildGameLayout(scene, layouts->cases, CaseComponents());
    ui::BuiltLayout rateUi = BuildGameLayout(scene, layouts->rating, {});
    GiftPartners p;
    p.scene = &scene;

    GameObject* player = scene.FindWithTag("Player");
    // Made before the gift, which stores p.rate in its configure step below.
    p.rate = scene.CreateObject("RateGame")->AddConfigured<RatePrompt>([&](RatePrompt& r) {
        r.panel = rateUi.Find("Canvas/Panels/RatePanel");
        r.schedule = layouts->schedule;
        if (player) r.playerStats = player->GetComponent<PlayerStats>();
    });

    GameObject* days = giftUi.Find("Canvas/Panels/GiftPanel/Card/Days");
    p.gift = gc->AddConfigured<DailyGift>([&](DailyGift& g) {
        // The children's order makes the order of giftDays; the authored day number does not sort
        // them. A child without a GiftCard is skipped and takes no index, and a missing Days
        // object leaves the row empty.
        for (int i = 0; days && i < days->childCount(); ++i) {
            GameObject* o = days->GetChild(i);
            const GiftCard* card = o->GetComponent<GiftCard>();
            if (!card) continue;
            DaySetting d;
            d.day = card->day;
            d.rewardID = card->rewardID;
            d.rewardCount = card->rewardCount;
            d.checker = ButtonAt(o, "Checker");
            if (GameObject* pic = o->FindChild("Picture")) d.rewardImage = pic->GetComponent<Image>();
            d.rewardSprite = ItemSprite(scene, d.rewardID, 84);
            d.rewardInfo = TextAt(o, "Amount");
            d.takeReward = ButtonAt(o, "Claim");
            d.takeRewardText = TextAt(o, "Claim/Text");
            d.dayInfo = TextAt(o, "DayInfo");
            g.giftDays.push_back(d);
        }
        g.giftPanel = giftUi.Find("Canvas/Panels/GiftPanel");
        g.blurOptimized = nullptr;  // the panel's own dimmed backdrop stands in for the blur
        // These three belong to the scene's canvas, not to the gift layout, so they are searched
        // there and stay null if the scene lacks them.
        g.statsPanel = Panel(scene, "StatsPanel");
        g.buttonPanel = Panel(scene, "ButtonsPanel");
        g.bottomPanel = Panel(scene, "Hotbar");
        g.cameraUI = giftUi.Find("Canvas/OffersBar");
        g.offlineNotice = giftUi.Find("Canvas/GiftOffline");
        g.claimButton = giftUi.Find("Canvas/Panels/GiftPanel/Card/ClaimToday");
        g.closeButton = giftUi.Find("Canvas/Panels/GiftPanel/Card/GiftClose");
        g.rateGame = p.rate;
    });

    // Created inactive and switched on only after the AudioSource and Cases are added and filled
    // in, so Cases does not come to life half wired.
    GameObject* casesObj = scene.CreateObject("Cases", nullptr, false);
    casesObj->AddComponent<AudioSource>();
    p.cases = casesObj->AddConfigured<Cases>([&](Cases& c) {
        c.casesPanel = caseUi.Find("Canvas/Panels/CasesPanel");
        c.buttonsPanel = caseUi.Find("Canvas/Panels/CaseMenu");
        c.dropPanel = caseUi.Find("Canvas/Panels/DropPanel");
        c.rollPanel = caseUi.Find("Canvas/Panels/CasesPanel/Strip");
        c.lineChecker = caseUi.Find("Canvas/Panels/CasesPanel/Line");
        // The templates are found by number, from Cases/Card0 up to one less than the size of
        // casesUI, so the layout's names must count from zero without gaps.
        for (size_t k = 0; k < c.casesUI.size(); ++k)
            c.casesUI[k] = caseUi.Template("Cases/Card" + std::to_string(k));
        c.inventoryManager = gc->GetComponent<Inventory>();
    });
    casesObj->SetActive(true);

    // From here on p must be complete: rate, gift, cases and scene are all set above.
    BindGameLayout(giftUi, GiftActions(p));
    BindGameLayout(caseUi, CaseActions(p));
    BindGameLayout(rateUi, RateActions(p));
}

void AddGiftCommands(ScriptCommands& cmds) {
    cmds.Add("dump gift", "dump gift", [](Scene& scene, const std::vector<std::string>&, std::ostream& out,
                                          std::string& error) {
        // The search includes inactive objects, so the state can be dumped while the gift's object
        // is switched off.
        DailyGift* g = scene.FindObjectOfType<DailyGift>(true);
        if (!g) {
            error = "this scene has no daily gift";
            return false;
        }
        // With state WindowOpen, dayCount 2 and seven cards the line starts "gift claimable day 2
        // of 7".
        out << "gift " << StateName(g->state) << " day " << g->dayCount << " of " << g->giftDays.size()
            << " gifted " << (g->gifted ? "yes" : "no") << " today " << DateText(g->today) << " last "
            << DateText(g->lastGiftDateTime) << " shown " << (g->giftPanel && g->giftPanel->activeSelf() ? "yes" : "no")
            << "\n";
        for (size_t i = 0; i < g->giftDays.size(); ++i) {
            const DaySetting& d = g->giftDays[i];
            // A card's status is read from its buttons: an interactable checker prints "claimed",
            // an interactable takeReward prints "claimable". Code that changes how those buttons
            // are switched changes this output too.
            out << "card " << i << " day " << d.day << " " << DailyGift::RewardKey(d.rewardID) << " +" << d.rewardCount
                << (d.checker && d.checker->interactable ? " claimed" : "")
                << (d.takeReward && d.takeReward->interactable ? " claimable" : "") << "\n";
        }
        return true;
    });
    cmds.Add("dump case", "dump case", [](Scene& scene, const std::vector<std::string>&, std::ostream& out,
                                          std::string& error) {
        Cases* c = scene.FindObjectOfType<Cases>(true);
        if (!c) {
            error = "this scene has no case";
            return false;
        }
        // The first match wins, so a won card reads "won" even while casesPanel is still active,
        // and "menu" appears only when no roll is showing.
        const char* st = c->wonCard()                                        ? "won"
                         : c->casesPanel && c->casesPanel->activeSelf()      ? "rolling"
                         : c->buttonsPanel && c->buttonsPanel->activeSelf()  ? "menu"
                                                                            : "closed";
        out << "case " << st << " speed " << float(Cases::rollSpeed) << " cards "
            << (c->rollPanel ? c->rollPanel->childCount() : 0) << " ticks " << c->ticks();
        // The prize is added only if the won card carries a CaseItem.
        if (GameObject* w = c->wonCard())
            if (auto* item = w->GetComponent<CaseItem>()) out << " won " << item->prefsTag << " +" << item->count;
        out << "\n";
        return true;
    });
}

}  // namespace tb
