// Quests and texts: the localisation table, the quest record with its marker, and the language button.

#include <optional>
#include <ostream>
#include <vector>

#include <pugixml.hpp>

#include "core/game_module.h"
#include "core/scene.h"
#include "core/text.h"
#include "platform/files.h"
#include "platform/system.h"
#include "platform/ui.h"
#include "items/item_catalogue.h"
#include "quests/dialogue_assembly.h"
#include "quests/dialogue_manager.h"
#include "quests/daily_gift.h"
#include "quests/game_layouts.h"
#include "quests/language_menu.h"
#include "quests/localization.h"
#include "quests/quest_list.h"
#include "quests/quests_controller.h"

namespace tb {
namespace {

// Content is looked up by type, so the chain gets a type of its own instead of going in as a bare
// vector.
struct QuestChain {
    std::vector<Quest> quests;
};

// The quest marker, and the language button made in the link step.
struct QuestLayouts {
    // These two are stored together and only when both have loaded; a fault in either leaves the
    // scene without the marker and without the language button.
    ui::LayoutDocument marker, language;
};

// The quest giver's talk button and dialogue panel.
struct DialogueLayout {
    // Kept apart from QuestLayouts, so the dialogue can be built when the marker or the language
    // file is missing, and the other way round.
    ui::LayoutDocument doc;
};

// Called twice: with null while loading, where the layout is checked against the action names, and
// with the real menu when the button is bound. The lambda uses `menu` unchecked, so the null set
// must not be invoked.
ui::LayoutActions LanguageActions(LanguageMenu* menu) {
    ui::LayoutActions a;
    a.Add("ChangeLanguage", [menu] { menu->ChangeLanguage(); });
    return a;
}

// The table itself is read lazily by Localization; here the asset is only checked, so that a damaged one stops
// the start with the others instead of showing keys in place of texts.
bool CheckLocalizationAsset(const std::string& path, ContentErrors& errors) {
    // This proves that the file can be read and is well-formed XML. A missing key or language
    // passes. The caller ignores the result; the entry in `errors` is what counts.
    pugi::xml_document doc;
    pugi::xml_parse_result r = doc.load_file(path.c_str());
    if (!r) {
        errors.Add("localization/Localization.xml", "offset " + std::to_string(r.offset), r.description());
        return false;
    }
    return true;
}

// The quest giver's talk button, when there is a giver.
GameObject* TalkButton(Scene& scene) {
    // A giver with no button set is passed over, so the result is the first button found and not
    // necessarily that of the first giver.
    for (auto* q : scene.FindObjectsOfType<QuestsController>(true))
        if (GameObject* b = q->talkButton.get()) return b;
    return nullptr;
}

// "quest Q of N progress P met yes|no reward wood W logs L leaves V scrap S objective TEXT": the objective is
// the line that sets the task, the one before the quest's closing line.
void DumpQuest(std::ostream& out) {
    DialogueManager* dm = DialogueManager::instance.get();
    if (!dm) {
        out << "quest none\n";
        return;
    }
    // A quest counts as met once the progress has moved past its index: quest 2 with progress 2
    // prints "no", with progress 3 "yes".
    const int q = dm->CurrentQuest();
    out << "quest " << q << " of " << dm->questsList.size() << " progress " << dm->QuestProgress() << " met "
        << (dm->QuestProgress() > q ? "yes" : "no");
    // The index is checked because the list may be empty or the index may lie outside it; the line
    // then ends after "met".
    if (q >= 0 && q < static_cast<int>(dm->questsList.size())) {
        const Quest& quest = dm->questsList[static_cast<size_t>(q)];
        out << " reward wood " << quest.woodReward << " logs " << quest.logReward << " leaves " << quest.leavesReward
            << " scrap " << quest.scrapReward;
        const auto& lines = quest.Dialog_ID;
        // With five lines this picks index 3, the fourth. A quest with a single line has no line
        // before the last, so index 0 is used.
        if (!lines.empty())
            out << " objective " << Localization::GetText(lines[lines.size() >= 2 ? lines.size() - 2 : 0]);
    }
    out << "\n";
}

// Each pointer may be null when its content did not load, and the matching part is then left out.
// The order matters: the marker and the panel come before the manager, whose setup takes them, and
// the giver comes after it because it needs `dm`.
void BuildQuests(Scene& scene, const QuestChain* chain, const QuestLayouts* layouts, const DialogueLayout* dialogue,
                 const ItemCatalogue* catalogue) {
    scene.CreateObject("Localization")->AddComponent<Localization>();
    GameObject* marker = nullptr;
    if (layouts) marker = BuildGameLayout(scene, layouts->marker, {}).Find("Canvas/QuestMarker");
    ui::BuiltLayout panel;
    if (dialogue) panel = BuildDialoguePanel(scene, dialogue->doc);
    auto* dm = scene.CreateObject("DialogueManager")->AddConfigured<DialogueManager>([&](DialogueManager& d) {
        if (chain) d.questsList = chain->quests;
        d.identif = marker;
        if (dialogue) WireDialoguePanel(panel, d);
    });
    if (dialogue) BuildQuestGiver(scene, panel, dm);
    // The icons need both the panel and the item catalogue; without the catalogue the panel is
    // still built and wired, with its icons left as laid out.
    if (dialogue && catalogue) DressRewardIcons(panel, *catalogue);
}

// The flag button cycles the language; it sits over everything else in the top-right corner.
void BuildLanguageButton(Scene& scene, const ui::LayoutDocument& language) {
    // The UI system may be missing; it is needed here for the flag pictures alone, so the button
    // is built without it too.
    auto* ui = scene.GetSystem<UiSystem>();
    ui::BuiltLayout built = BuildGameLayout(scene, language, {});
    GameObject* canvas = scene.Find("Canvas");
    GameObject* flag = built.Find("Canvas/LanguageButton");
    if (!canvas || !flag) return;
    auto* menu = canvas->AddConfigured<LanguageMenu>([&](LanguageMenu& m) {
        m.langButton = flag->GetComponent<Button>();
        // One flag for each language code, in the order of Codes(). An empty sprite stands in when
        // there is no UI system, so the positions still match the codes.
        for (const auto& code : Localization::Codes()) m.flags.push_back(ui ? ui->Flag(code) : Sprite{});
        m.systemLanguage = sys::DeviceLocale();
    });
    // Bound last, since the action holds the pointer to the menu made just above.
    BindGameLayout(built, LanguageActions(menu));
}

}  // namespace
}  // namespace tb

TB_GAME_MODULE(quests) {
    GameModule m{"quests"};
    m.after = {"feedback"};
    m.load = [](ContentContext& c) {
        CheckLocalizationAsset(files::AssetPath("localization/Localization.xml"), c.errors);
        // LoadQuestList reports a fault by throwing, so it runs inside the error collector's Load.
        // The chain is stored only when a value comes back.
        if (auto q = c.errors.Load("quests/quests.json", [] {
                return std::optional(QuestChain{LoadQuestList(files::AssetPath("quests/quests.json"))});
            }))
            c.content.Put(std::move(*q));
        auto marker = LoadGameLayout("ui/quests.json", {}, {}, c.errors);
        auto language = LoadGameLayout("ui/language.json", {}, LanguageActions(nullptr), c.errors);
        if (marker && language) c.content.Put(QuestLayouts{std::move(*marker), std::move(*language)});
        LoadGiftPanels(c);
        // As with the language button, null stands in for the objects the actions will work on,
        // which do not exist at load time.
        if (auto d = LoadGameLayout("ui/dialogue.json", {}, DialogueActions(nullptr, nullptr), c.errors))
            c.content.Put(DialogueLayout{std::move(*d)});
    };
    m.build = [](Scene& s, const Content& c) {
        // Content that was not stored arrives as null, which BuildQuests accepts for every one of
        // these.
        BuildQuests(s, c.Get<QuestChain>(), c.Get<QuestLayouts>(), c.Get<DialogueLayout>(), c.Get<ItemCatalogue>());
    };
    m.link = [](Scene& s, const Content& c) {
        if (const auto* layouts = c.Get<QuestLayouts>()) BuildLanguageButton(s, layouts->language);
        LinkGiftPanels(s, c);
    };
    m.commands = [](ScriptCommands& cmds) {
        AddGiftCommands(cmds);
        cmds.Add("dump dialogue", "dump dialogue", [](Scene& scene, const std::vector<std::string>&, std::ostream& out,
                                                      std::string&) {
            DumpDialogue(scene, out);
            return true;
        });
        cmds.Add("dump quest", "dump quest", [](Scene&, const std::vector<std::string>&, std::ostream& out, std::string&) {
            DumpQuest(out);
            return true;
        });
        cmds.Add("quest", "quest Q [P] (puts the chain at quest Q with progress P, default Q; for checks, not play-throughs)",
                 [](Scene&, const std::vector<std::string>& args, std::ostream& out, std::string& error) {
                     DialogueManager* dm = DialogueManager::instance.get();
                     int q = 0, p = 0;
                     const int count = dm ? static_cast<int>(dm->questsList.size()) : 0;
                     // The order of the tests matters: the argument count comes before args[0] is
                     // read, and args[1] is read only when there are two. For Q = 2 the progress
                     // may be 2 or 3. Without a manager `count` is 0, so every Q is refused and
                     // `dm` is not null further down.
                     if (args.empty() || args.size() > 2 || !ParseInt(args[0], q) || q < 0 || q >= count ||
                         (args.size() == 2 && (!ParseInt(args[1], p) || p < q || p > q + 1))) {
                         error = "quest Q [P]: Q a quest of the chain (0 to " + std::to_string(count - 1) +
                                 "), P either Q or Q + 1";
                         return false;
                     }
                     // Without P the progress equals Q, which means the quest has not been met
                     // yet.
                     dm->JumpTo(q, args.size() == 2 ? p : q);
                     out << "quest set " << q << " progress " << dm->QuestProgress() << "\n";
                     return true;
                 });
        cmds.Add("talk", "talk (the quest giver's talk button, as a tap; fails while it is not shown)",
                 [](Scene& scene, const std::vector<std::string>&, std::ostream&, std::string& error) {
                     GameObject* talk = TalkButton(scene);
                     auto* button = talk ? talk->GetComponent<Button>() : nullptr;
                     // Tests the whole chain of parents, not just the button's own switch, so a
                     // button under a hidden parent counts as not shown. The giver's zone switches
                     // it on when the player enters.
                     if (!button || !talk->activeInHierarchy()) {
                         error = "the talk button is not shown: stand by the quest giver";
                         return false;
                     }
                     // Runs the listeners of the button itself, so the command takes the same path
                     // as a tap.
                     button->onClick.Invoke();
                     return true;
                 });
        cmds.Add("language", "language CODE", [](Scene&, const std::vector<std::string>& args, std::ostream&,
                                                 std::string& error) {
            // IndexOf gives a negative number for an unknown code, which keeps SetLanguage from
            // being called with one.
            if (args.size() != 1 || Localization::IndexOf(args[0]) < 0) {
                error = "language takes one of EN DE CN PT FR UA RU SP TR TH";
                return false;
            }
            Localization::SetLanguage(args[0]);
            return true;
        });
    };
    return m;
}
