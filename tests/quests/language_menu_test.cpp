/*
 * Checks which language a LanguageMenu chooses at the start and that the label and flag follow
 * later changes. Each test gets a scene with one localized label and one flag button, and adds the
 * menu itself, so a stored index can be written first. Localization and PrefsStore are static, so
 * they are reset or closed around each test.
 */
#include <gtest/gtest.h>

#include "tests/support/test_prefs.h"

#include "core/prefs_store.h"
#include "core/scene.h"
#include "platform/files.h"
#include "platform/settings_store.h"
#include "platform/ui.h"
#include "quests/language_menu.h"
#include "quests/localization.h"
#include "quests/localized_text.h"

namespace tb {
namespace {

class LanguageMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        files::SetAssetsDir(TB_ASSETS_DIR);
        Localization::ResetForTests();
        testing::OpenTestPrefs(plain);
        ui = scene.AddSystem(CreateUiSystem());
        canvas = ui::CreateCanvas(scene, "Canvas");
        label = ui::CreateText(canvas, "Label", "", 20);
        label->gameObject().AddConfigured<LocalizedText>([](LocalizedText& l) { l.key = "Inventory"; });
        flag = ui::CreateButton(canvas, "Flag", "");
    }
    // The scene quits while the store and the language are still there for its components.
    void TearDown() override {
        scene.Quit();
        PrefsStore::Close();
        Localization::ResetForTests();
    }
    // The flags are pushed in the order of Localization::Codes(), so a flag's position equals its
    // language index.
    LanguageMenu* Menu(const char* systemLanguage) {
        return scene.CreateObject("Menu")->AddConfigured<LanguageMenu>([&](LanguageMenu& m) {
            m.langButton = flag;
            for (const auto& c : Localization::Codes()) m.flags.push_back(ui->Flag(c));
            m.systemLanguage = systemLanguage;
        });
    }
    MemoryStore plain;
    Scene scene;
    UiSystem* ui = nullptr;
    GameObject* canvas = nullptr;
    Text* label = nullptr;
    Button* flag = nullptr;
};

TEST_F(LanguageMenuTest, a_first_run_follows_the_device_and_relabels_what_is_shown) {
    Menu("be_BY.UTF-8");
    EXPECT_EQ(Localization::GetLanguage(), "RU");
    EXPECT_EQ(label->text, Localization::GetText("Inventory"));
    // The key is also the English text, so this proves the label really changed.
    EXPECT_NE(label->text, "Inventory");
    EXPECT_TRUE(flag->GetComponent<Image>()->sprite == ui->Flag("RU"));
}

TEST_F(LanguageMenuTest, a_stored_choice_wins_over_the_device) {
    // Index 4 is FR; the device alone would give DE.
    PrefsStore::SetInt("Language", 4);
    Menu("de_DE.UTF-8");
    EXPECT_EQ(Localization::GetLanguage(), "FR");
}

TEST_F(LanguageMenuTest, cycling_goes_from_thai_back_to_english_and_the_flag_follows) {
    PrefsStore::SetInt("Language", 9);
    LanguageMenu* m = Menu("C");
    EXPECT_EQ(Localization::GetLanguage(), "TH");
    m->ChangeLanguage();
    EXPECT_EQ(Localization::GetLanguage(), "EN");
    EXPECT_EQ(label->text, "Inventory");
    EXPECT_TRUE(flag->GetComponent<Image>()->sprite == ui->Flag("EN"));
    Localization::SetLanguage("DE");  // switched from elsewhere
    EXPECT_TRUE(flag->GetComponent<Image>()->sprite == ui->Flag("DE"));
    // DE is index 1, so CN at 2 shows the step counts from the current language, not from the
    // menu's last choice.
    m->ChangeLanguage();
    EXPECT_EQ(Localization::GetLanguage(), "CN");
}

}  // namespace
}  // namespace tb
