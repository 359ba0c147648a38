#include "player/vitals_window.h"

#include <cmath>
#include <stdexcept>

#include "core/json_file.h"
#include "core/scene.h"
#include "platform/files.h"
#include "platform/ui.h"
#include "player/player_stats.h"
#include "quests/ui_labels.h"

namespace tb {

VitalsTuning LoadVitalsTuning() { return LoadVitalsTuning(files::AssetPath("player/vitals.json")); }

VitalsTuning LoadVitalsTuning(const std::string& path) {
    nlohmann::json j = ReadJsonFile(path);
    if (!j.is_object()) throw std::runtime_error(path + ": expected an object");
    VitalsTuning t;
    const std::pair<const char*, float*> fields[] = {{"powerHealth", &t.powerHealth}, {"powerHungry", &t.powerHungry},
                                                     {"powerThirst", &t.powerThirst}, {"time", &t.time},
                                                     {"minValue", &t.minValue},       {"maxValue", &t.maxValue}};
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.key() == "comment") continue;
        float* field = nullptr;
        for (const auto& [name, f] : fields)
            if (it.key() == name) field = f;
        if (!field) throw std::runtime_error(path + ": " + it.key() + ": unknown field");
        if (!it->is_number() || !std::isfinite(it->get<double>()) || std::fabs(it->get<double>()) > 1e6)
            throw std::runtime_error(path + ": " + it.key() + ": expected a finite number");
        *field = it->get<float>();
    }
    // A tick of 0 or an empty range would end the game at its first frame.
    if (t.time <= 0.0f) throw std::runtime_error(path + ": time: must be more than 0 seconds");
    if (t.maxValue <= t.minValue) throw std::runtime_error(path + ": maxValue: must be more than minValue");
    for (const auto& [name, f] : fields)
        if (*f < 0.0f) throw std::runtime_error(path + ": " + name + ": must not be negative");
    return t;
}

void BuildVitals(Scene& scene, const VitalsTuning& tuning) {
    auto* ui = scene.GetSystem<UiSystem>();
    Sprite rounded = ui ? ui->RoundedSprite() : Sprite{};
    GameObject* canvas = scene.Find("Canvas");
    GameObject* panels = scene.Find("Canvas/Panels");
    GameObject* player = scene.FindWithTag("Player");
    if (!canvas || !panels || !player) return;

    GameObject* splat = ui::CreateObject(scene, "BloodSplat", canvas);
    splat->SetTag("BloodSplat");
    splat->SetSiblingIndex(0);  // under the HUD
    ui::Rect(*splat).Stretch();
    Image* overlay = ui::CreateImage(splat, "Overlay", Color{0.75f, 0.02f, 0.02f, 0.0f});
    overlay->GetComponent<RectTransform>()->Stretch();
    overlay->raycastTarget = false;

    Image* over = ui::CreateImage(panels, "GameOverPanel", Color{0.05f, 0.02f, 0.03f, 0.9f}, rounded);
    ui::Rect(over->gameObject()).Place({0.5f, 0.5f}, {0, 0}, {760, 480});
    GameObject* go = &over->gameObject();
    Text* title = LocalizedLabel(go, "Title", "DEATHDIALOG", 48, TextAnchor::MiddleCenter);
    ui::Rect(title->gameObject()).Place({0.5f, 1}, {0, -20}, {700, 70});
    struct Row {
        const char* button;
        const char* label;
        const char* text;
        Color color;
    };
    const Row rows[] = {{"RespawnButton", "DL1", "DI1", Color{0.2f, 0.55f, 0.3f, 1}},
                        {"NewGameButton", "DL2", "DI2", Color{0.6f, 0.25f, 0.2f, 1}},
                        {"ReloadButton", "DL3", "DI3", Color{0.25f, 0.35f, 0.55f, 1}}};
    Button* buttons[3];
    for (int i = 0; i < 3; ++i) {
        float y = -120.0f - 125.0f * static_cast<float>(i);
        buttons[i] = CaptionButton(go, rows[i].button, rows[i].label, rows[i].color, rounded);
        ui::Rect(buttons[i]->gameObject()).Place({0, 1}, {30, y}, {220, 80});
        Text* d = LocalizedLabel(go, std::string(rows[i].button) + "Text", rows[i].text, 24, TextAnchor::MiddleLeft);
        ui::Rect(d->gameObject()).Place({0, 1}, {275, y}, {455, 80});
    }
    go->SetActive(false);

    // The sensitivity slider sits under the inventory grid.
    GameObject* inv = scene.Find("Canvas/Panels/InventoryPanel");
    Slider* slider = nullptr;
    if (inv) {
        bool was = inv->activeSelf();
        inv->SetActive(true);
        Text* caption = LocalizedLabel(inv, "SensitivityLabel", "SensCamera", 22, TextAnchor::MiddleLeft);
        ui::Rect(caption->gameObject()).Place({0, 0}, {24, 40}, {260, 36});
        Image* track = ui::CreateImage(inv, "SensitivitySlider", Color{1, 1, 1, 0.25f}, rounded);
        ui::Rect(track->gameObject()).Place({0, 0}, {290, 48}, {230, 20});
        Image* fill = ui::CreateImage(&track->gameObject(), "Fill", Color{0.4f, 0.75f, 1.0f, 0.9f}, rounded);
        fill->raycastTarget = false;
        Image* handle = ui::CreateImage(&track->gameObject(), "Handle", Color::White(), rounded);
        ui::Rect(handle->gameObject()).SetSizeDelta({22, 34});
        handle->raycastTarget = false;
        slider = track->gameObject().AddConfigured<Slider>([&](Slider& s) {
            s.minValue = 0.05f;
            s.maxValue = 1.0f;
            s.fillRect = fill->GetComponent<RectTransform>();
            s.handleRect = handle->GetComponent<RectTransform>();
        });
        inv->SetActive(was);
    }

    GameObject* bars = scene.Find("Canvas/StatsPanel");
    auto bar = [&](const char* name) -> Image* {
        GameObject* b = bars ? bars->FindChild(std::string(name) + "/Fill") : nullptr;
        return b ? b->GetComponent<Image>() : nullptr;
    };
    auto* stats = player->AddConfigured<PlayerStats>([&](PlayerStats& ps) {
        ps.powerHealth = tuning.powerHealth;
        ps.powerHungry = tuning.powerHungry;
        ps.powerThirst = tuning.powerThirst;
        ps.time = tuning.time;
        ps.minValue = tuning.minValue;
        ps.maxValue = tuning.maxValue;
        ps.healthImage = bar("HealthBar");
        ps.hungryImage = bar("HungerBar");
        ps.thirstImage = bar("ThirstBar");
        ps.goPanel = go;
        ps.sensetiveSlider = slider;
    });
    buttons[0]->onClick.AddListener([stats] { stats->GameOver(1); });
    buttons[1]->onClick.AddListener([stats] { stats->GameOver(0); });
    buttons[2]->onClick.AddListener([stats] { stats->GameOver(); });
    if (slider) slider->onValueChanged.AddListener([stats](float) { stats->SensetiveChange(); });
}

}  // namespace tb
