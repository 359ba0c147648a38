#include "building/crafting_window.h"

#include <cstdio>

#include "building/crafting.h"
#include "core/scene.h"
#include "items/icon_image.h"
#include "items/inventory.h"
#include "items/item_catalogue.h"
#include "items/resource_update.h"
#include "platform/files.h"
#include "platform/ui.h"
#include "platform/ui_scroll.h"
#include "quests/localized_text.h"

namespace tb {
namespace {

IconDesc IconOf(const ItemInfo& info) {
    IconDesc d;
    ParseIconShape(info.icon.shape, d.shape);
    ParseHexColor(info.icon.fg, d.fg);
    ParseHexColor(info.icon.bg, d.bg);
    d.symbol = info.icon.symbol;
    return d;
}

Text* Caption(GameObject* parent, const std::string& name, const std::string& key, float size) {
    Text* t = ui::CreateText(parent, name, "", size, Color::White(), TextAnchor::MiddleCenter);
    t->shadow = true;
    t->gameObject().AddConfigured<LocalizedText>([&](LocalizedText& l) { l.key = key; });
    return t;
}

// An entry laid out as the crafting window expects: 0 picture, 1 name, 2 cost icons, 3 create, 4 video.
GameObject* EntryTemplate(Scene& scene, const std::string& path, Sprite rounded, Sprite circle) {
    GameObject* e = scene.CreateTemplate(path, "Entry");
    auto& r = ui::Rect(*e);
    r.SetSizeDelta({780, 92});
    e->AddComponent<Image>()->color = Color{1, 1, 1, 0.08f};
    e->GetComponent<Image>()->sprite = rounded;
    Image* pic = ui::CreateImage(e, "Picture", Color::White());
    ui::Rect(pic->gameObject()).Place({0, 0.5f}, {10, 0}, {72, 72});
    pic->preserveAspect = true;
    Text* name = ui::CreateText(e, "Name", "", 26, Color::White(), TextAnchor::MiddleLeft);
    ui::Rect(name->gameObject()).Place({0, 0.5f}, {94, 16}, {300, 40});
    name->shadow = true;
    GameObject* costs = ui::CreateObject(scene, "Costs", e);
    ui::Rect(*costs).Place({0, 0.5f}, {94, -22}, {420, 40});
    auto* row = costs->AddComponent<RowLayout>();
    row->spacing = {86, 0};
    row->childAlignment = TextAnchor::MiddleLeft;
    Button* create = ui::CreateButton(e, "Create", "", rounded, Color{0.2f, 0.55f, 0.3f, 1});
    ui::Rect(create->gameObject()).Place({1, 0.5f}, {-92, 0}, {170, 60});
    Text* cap = ui::CreateText(&create->gameObject(), "Caption", "", 24, Color::White(), TextAnchor::MiddleCenter);
    cap->GetComponent<RectTransform>()->Stretch();
    Button* video = ui::CreateButton(e, "Video", "", circle, Color{0.85f, 0.55f, 0.15f, 1});
    ui::Rect(video->gameObject()).Place({1, 0.5f}, {-14, 0}, {60, 60});
    Text* play = ui::CreateText(&video->gameObject(), "Play", "\u25B6", 26, Color::White(), TextAnchor::MiddleCenter);
    play->GetComponent<RectTransform>()->Stretch();
    return e;
}

GameObject* CostIconTemplate(Scene& scene) {
    GameObject* c = scene.CreateTemplate("UI/CostIcon", "Cost");
    ui::Rect(*c).SetSizeDelta({34, 34});
    c->AddComponent<Image>()->preserveAspect = true;
    GameObject* label = ui::CreateObject(scene, "Count", c);
    ui::Rect(*label).Place({0, 0.5f}, {40, 0}, {72, 30});  // beside the picture, in the row's spacing
    auto* t = label->AddComponent<Text>();
    t->fontSize = 20;
    t->alignment = TextAnchor::MiddleLeft;
    t->wrap = false;
    t->shadow = true;
    label->AddComponent<ResourceUpdate>();
    return c;
}

// A masked list that scrolls by dragging, for one tab.
GameObject* TabList(Scene& scene, GameObject* window, const std::string& name) {
    GameObject* view = ui::CreateObject(scene, name, window);
    ui::Rect(*view).Place({0.5f, 1}, {0, -142}, {800, 380});
    view->AddComponent<Image>()->color = Color{0, 0, 0, 0.01f};  // catches drags between entries
    view->AddComponent<Mask>();
    GameObject* content = ui::CreateObject(scene, "Content", view);
    auto* col = content->AddComponent<RowLayout>();
    col->vertical = true;
    col->spacing = {0, 8};
    col->fitToContent = true;
    col->childAlignment = TextAnchor::UpperCenter;
    ui::Rect(*content).SetSizeDelta({800, 10});
    view->AddConfigured<ScrollRect>([&](ScrollRect& s) { s.content = content->GetComponent<RectTransform>(); });
    return view;
}

}  // namespace

void BuildCraftingWindow(Scene& scene, const ItemCatalogue& catalogue, std::vector<CraftItem> recipes, GameObject* window,
                         Crafting& crafting) {
    auto* ui = scene.GetSystem<UiSystem>();
    Sprite rounded = ui ? ui->RoundedSprite() : Sprite{};
    Sprite circle = ui ? ui->CircleSprite() : Sprite{};

    // Three tabs over three lists; the first is shown.
    const char* tabKeys[] = {"Details", "Tools", "RaftUp"};
    const char* listNames[] = {"ComponentsList", "ToolsList", "UpgradesList"};
    GameObject* lists[3];
    for (int t = 0; t < 3; ++t) lists[t] = TabList(scene, window, listNames[t]);
    for (int t = 0; t < 3; ++t) {
        Button* tab = ui::CreateButton(window, std::string("Tab") + tabKeys[t], "", rounded, Color{0.3f, 0.4f, 0.5f, 1});
        ui::Rect(tab->gameObject()).Place({0.5f, 1}, {-260.0f + 260.0f * t, -78}, {240, 52});
        Caption(&tab->gameObject(), "Caption", tabKeys[t], 24)->GetComponent<RectTransform>()->Stretch();
        Crafting* c = &crafting;
        tab->onClick.AddListener([lists, t, c] {
            for (int k = 0; k < 3; ++k) lists[k]->SetActive(k == t);
            c->UpdateResourcesCount();
        });
    }
    for (int t = 1; t < 3; ++t) lists[t]->SetActive(false);

    // Pictures drawn when an entry first shows (most tabs are never opened in a session).
    for (auto& r : recipes)
        if (const ItemInfo* info = catalogue.ById(r.inventoryID); !info) r.includeToCrafts = false;
    crafting.componentEntryTemplate = EntryTemplate(scene, "UI/CraftEntryComponent", rounded, circle);
    crafting.toolEntryTemplate = EntryTemplate(scene, "UI/CraftEntryTool", rounded, circle);
    crafting.costIconTemplate = CostIconTemplate(scene);
    crafting.componentsPanel = lists[0]->FindChild("Content");
    crafting.toolsPanel = lists[1]->FindChild("Content");
    crafting.upgradesPanel = lists[2]->FindChild("Content");
    if (ui)
        for (const char* key : {"Leaves", "Ropes", "Metal", "Wood", "BigWood", "PalmBob", "Antenna", "AnimalSkin"})
            crafting.resourceSprites.push_back(catalogue.ByName(key) ? ui->Icon(IconOf(*catalogue.ByName(key))) : Sprite{});
    crafting.crafts = std::move(recipes);
    crafting.itemIcons.clear();
    for (const auto& r : crafting.crafts) {
        const ItemInfo* info = catalogue.ById(r.inventoryID);
        crafting.itemIcons.push_back(info ? IconOf(*info) : IconDesc{});
    }
}

}  // namespace tb
