// Quests and texts: the localisation table, the quest record with its marker, and the language button.

#include <optional>
#include <vector>

#include <pugixml.hpp>

#include "core/game_module.h"
#include "core/scene.h"
#include "platform/files.h"
#include "platform/system.h"
#include "platform/ui.h"
#include "quests/dialogue_manager.h"
#include "quests/language_menu.h"
#include "quests/localization.h"
#include "quests/quest_list.h"

namespace tb {
namespace {

struct QuestChain {
    std::vector<Quest> quests;
};

// The table itself is read lazily by Localization; here the asset is only checked, so that a damaged one stops
// the start with the others instead of showing keys in place of texts.
bool CheckLocalizationAsset(const std::string& path, ContentErrors& errors) {
    pugi::xml_document doc;
    pugi::xml_parse_result r = doc.load_file(path.c_str());
    if (!r) {
        errors.Add("localization/Localization.xml", "offset " + std::to_string(r.offset), r.description());
        return false;
    }
    // Well-formed but nested too deep for the text walk.
    if (auto text = files::ReadFile(path))
        if (std::string fault = Localization::CheckAsset(*text); !fault.empty()) {
            errors.Add("localization/Localization.xml", "", fault);
            return false;
        }
    return true;
}

void BuildQuests(Scene& scene, const QuestChain* chain) {
    auto* ui = scene.GetSystem<UiSystem>();
    scene.CreateObject("Localization")->AddComponent<Localization>();
    GameObject* canvas = scene.Find("Canvas");
    GameObject* marker = nullptr;
    if (canvas) {
        marker = &ui::CreateImage(canvas, "QuestMarker", Color{1.0f, 0.85f, 0.2f, 1.0f}, ui ? ui->CircleSprite() : Sprite{})
                      ->gameObject();
        ui::Rect(*marker).Place({1, 1}, {-40, -40}, {22, 22});
        marker->SetActive(false);
    }
    scene.CreateObject("DialogueManager")->AddConfigured<DialogueManager>([&](DialogueManager& d) {
        if (chain) d.questsList = chain->quests;
        d.identif = marker;
    });
}

// The flag button cycles the language; it sits over everything else in the top-right corner.
void BuildLanguageButton(Scene& scene) {
    auto* ui = scene.GetSystem<UiSystem>();
    GameObject* canvas = scene.Find("Canvas");
    if (!canvas) return;
    Button* flag = ui::CreateButton(canvas, "LanguageButton", "", ui ? ui->Flag("EN") : Sprite{});
    ui::Rect(flag->gameObject()).Place({1, 1}, {-100, -34}, {72, 48});
    auto* menu = canvas->AddConfigured<LanguageMenu>([&](LanguageMenu& m) {
        m.langButton = flag;
        for (const auto& code : Localization::Codes()) m.flags.push_back(ui ? ui->Flag(code) : Sprite{});
        m.systemLanguage = sys::DeviceLocale();
    });
    flag->onClick.AddListener([menu] { menu->ChangeLanguage(); });
}

}  // namespace
}  // namespace tb

TB_GAME_MODULE(quests) {
    GameModule m{"quests"};
    m.after = {"feedback"};
    m.load = [](ContentContext& c) {
        CheckLocalizationAsset(files::AssetPath("localization/Localization.xml"), c.errors);
        if (auto q = c.errors.Load("quests/quests.json", [] {
                return std::optional(QuestChain{LoadQuestList(files::AssetPath("quests/quests.json"))});
            }))
            c.content.Put(std::move(*q));
    };
    m.build = [](Scene& s, const Content& c) { BuildQuests(s, c.Get<QuestChain>()); };
    m.link = [](Scene& s, const Content&) { BuildLanguageButton(s); };
    m.reset = [] { DialogueManager::ResetStatics(); };
    m.commands = [](ScriptCommands& cmds) {
        cmds.Add("language", "language CODE", [](Scene&, const std::vector<std::string>& args, std::ostream&,
                                                 std::string& error) {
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
