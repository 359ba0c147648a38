#include "feedback/hud.h"

#include "core/scene.h"
#include "platform/ui.h"

namespace tb {

namespace {

void VitalBar(GameObject* parent, const char* name, Color fill, Sprite rounded) {
    Image* bg = ui::CreateImage(parent, name, Color{0.05f, 0.08f, 0.12f, 0.6f}, rounded);
    bg->GetComponent<RectTransform>()->SetSizeDelta({280, 26});
    bg->raycastTarget = false;
    Image* f = ui::CreateImage(&bg->gameObject(), "Fill", fill, rounded);
    f->GetComponent<RectTransform>()->Stretch(3, 3, 3, 3);
    f->type = Image::Type::Filled;
    f->fillMethod = Image::FillMethod::Horizontal;
    f->fillAmount = 1.0f;
    f->raycastTarget = false;
}

}  // namespace

void BuildHud(Scene& scene) {
    auto* ui = scene.GetSystem<UiSystem>();
    Sprite rounded = ui ? ui->RoundedSprite() : Sprite{};

    GameObject* canvas = ui::CreateCanvas(scene, "Canvas");
    canvas->SetTag("UI");

    // Hotbar: a strip of slots at the bottom centre, with a dark band behind it.
    Image* hotbar = ui::CreateImage(canvas, "Hotbar", Color{0.04f, 0.07f, 0.1f, 0.45f}, rounded);
    hotbar->GetComponent<RectTransform>()->Place({0.5f, 0.0f}, {0, 10}, {120, 100});
    auto* row = hotbar->gameObject().AddComponent<RowLayout>();
    row->spacing = {6, 0};
    row->paddingLeft = row->paddingRight = row->paddingTop = row->paddingBottom = 8;
    row->childAlignment = TextAnchor::MiddleCenter;
    row->fitToContent = true;

    // Action buttons on the right.
    GameObject* buttons = ui::CreateObject(scene, "ButtonsPanel", canvas);
    buttons->GetComponent<RectTransform>()->Place({1.0f, 0.5f}, {-16, -20}, {252, 500});
    auto* grid = buttons->AddComponent<GridLayout>();
    grid->cellSize = {120, 120};
    grid->spacing = {12, 12};
    grid->columns = 2;
    grid->childAlignment = TextAnchor::UpperRight;

    // Vitals in the top-left corner.
    GameObject* stats = ui::CreateObject(scene, "StatsPanel", canvas);
    stats->GetComponent<RectTransform>()->Place({0.0f, 1.0f}, {16, -16}, {280, 94});
    auto* col = stats->AddComponent<RowLayout>();
    col->vertical = true;
    col->spacing = {0, 8};
    VitalBar(stats, "HealthBar", Color{0.85f, 0.2f, 0.2f, 1}, rounded);
    VitalBar(stats, "HungerBar", Color{0.9f, 0.6f, 0.15f, 1}, rounded);
    VitalBar(stats, "ThirstBar", Color{0.2f, 0.55f, 0.95f, 1}, rounded);

    // Message feed: left side, under the vitals.
    GameObject* feed = ui::CreateObject(scene, "MessageFeed", canvas);
    feed->GetComponent<RectTransform>()->Place({0.0f, 1.0f}, {16, -130}, {560, 240});

    // Windows over the view, drawn after everything else.
    GameObject* panels = ui::CreateObject(scene, "Panels", canvas);
    panels->GetComponent<RectTransform>()->Stretch();
}

}  // namespace tb
