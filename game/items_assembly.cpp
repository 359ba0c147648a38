#include "game/items_assembly.h"

#include <cstdio>

#include "building/crafting.h"
#include "core/prefs_store.h"
#include "core/scene.h"
#include "feedback/audios_manager.h"
#include "feedback/camera_shake.h"
#include "game/desktop_controls.h"
#include "items/drag_handler.h"
#include "items/inventory.h"
#include "items/item_catalogue.h"
#include "items/item_templates.h"
#include "items/message_array.h"
#include "items/message_block.h"
#include "items/slot.h"
#include "items/trash.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/files.h"
#include "platform/system.h"
#include "platform/ui.h"
#include "player/player_stats.h"
#include "quests/dialogue_manager.h"
#include "quests/language_menu.h"
#include "quests/localization.h"
#include "quests/localized_text.h"
#include "quests/quest_list.h"

namespace tb {
namespace {

constexpr int kHotbarSize = 8;
constexpr int kGridColumns = 6;
constexpr int kGridRows = 4;

Slot* MakeSlot(GameObject* parent, const std::string& name, Sprite rounded) {
    Image* img = ui::CreateImage(parent, name, Color{1, 1, 1, 0.35f}, rounded);
    img->GetComponent<RectTransform>()->SetSizeDelta({84, 84});
    auto* s = img->gameObject().AddComponent<Slot>();
    s->empty = Color{0.75f, 0.85f, 0.95f, 0.22f};
    s->full = Color{0.95f, 0.97f, 1.0f, 0.55f};
    return s;
}

Text* Label(GameObject* parent, const std::string& name, const std::string& key, float size, TextAnchor a) {
    Text* t = ui::CreateText(parent, name, "", size, Color::White(), a);
    t->shadow = true;
    t->gameObject().AddConfigured<LocalizedText>([&](LocalizedText& l) { l.key = key; });
    return t;
}

// A round button with an icon drawn from data, for the action buttons on the right.
Button* IconButton(Scene& scene, GameObject* parent, const std::string& name, const IconDesc& icon) {
    auto* ui = scene.GetSystem<UiSystem>();
    Button* b = ui::CreateButton(parent, name, "", ui ? ui->Icon(icon) : Sprite{}, Color::White());
    b->GetComponent<Image>()->preserveAspect = true;
    return b;
}

}  // namespace

void BuildItemsAndFeedback(Scene& scene, const ItemCatalogue& catalogue) {
    auto* ui = scene.GetSystem<UiSystem>();
    Sprite rounded = ui ? ui->RoundedSprite() : Sprite{};
    GameObject* canvas = scene.Find("Canvas");
    GameObject* hotbar = scene.Find("Canvas/Hotbar");
    GameObject* panels = scene.Find("Canvas/Panels");
    GameObject* buttons = scene.Find("Canvas/ButtonsPanel");
    GameObject* feedArea = scene.Find("Canvas/MessageFeed");
    GameObject* statsPanel = scene.Find("Canvas/StatsPanel");
    if (!canvas || !hotbar || !panels || !buttons || !feedArea) {
        std::fprintf(stderr, "tideborne: the interface frame is missing; items are not built\n");
        return;
    }

    // Text, sound and the quest record come first: everything below may use them when it starts.
    scene.CreateObject("Localization")->AddComponent<Localization>();
    if (auto* audio = scene.GetSystem<AudioSystem>()) {
        std::vector<SoundGroup> cues;
        try {
            cues = AudiosManager::LoadCues(files::AssetPath("feedback/sound_cues.json"), *audio);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "tideborne: %s\n", e.what());
        }
        scene.CreateObject("Audios")->AddConfigured<AudiosManager>([&](AudiosManager& m) { m.musicClips = cues; });
    }
    if (GameObject* cam = scene.FindWithTag("MainCamera")) cam->AddComponent<CameraShake>();
    std::vector<Quest> quests;
    try {
        quests = LoadQuestList(files::AssetPath("quests/quests.json"));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tideborne: %s\n", e.what());
    }
    GameObject* marker =
        &ui::CreateImage(canvas, "QuestMarker", Color{1.0f, 0.85f, 0.2f, 1.0f}, ui ? ui->CircleSprite() : Sprite{})
             ->gameObject();
    ui::Rect(*marker).Place({1, 1}, {-40, -40}, {22, 22});
    marker->SetActive(false);
    scene.CreateObject("DialogueManager")->AddConfigured<DialogueManager>([&](DialogueManager& d) {
        d.questsList = quests;
        d.identif = marker;
    });

    // The player's vitals component carries the game-over flag that saving components read.
    if (GameObject* player = scene.FindWithTag("Player"); player && !player->GetComponent<PlayerStats>())
        player->AddComponent<PlayerStats>();

    // Hotbar positions; position 0 holds the hammer.
    auto templates = BuildItemTemplates(scene, catalogue, ui);
    for (const auto& item : catalogue.items()) PrefsStore::RememberKeyName(item.name);  // dumps show names
    for (int i = 0; i < kHotbarSize; ++i) MakeSlot(hotbar, "Slot " + std::to_string(i), rounded);

    // The inventory window: a grid of slots, the bin and a close button.
    Image* window = ui::CreateImage(panels, "InventoryPanel", Color{0.06f, 0.1f, 0.15f, 0.88f}, rounded);
    const Vec2 gridSize{kGridColumns * 96.0f - 12, kGridRows * 96.0f - 12};
    // Place() pins an object by the corner (or edge) it is anchored to.
    ui::Rect(window->gameObject()).Place({0.5f, 0.55f}, {0, 0}, {gridSize.x + 48, gridSize.y + 160});
    GameObject* inv = &window->gameObject();
    Text* title = Label(inv, "Title", "Inventory", 34, TextAnchor::MiddleCenter);
    ui::Rect(title->gameObject()).Place({0.5f, 1}, {0, -14}, {400, 50});
    GameObject* grid = ui::CreateObject(scene, "InventoryGrid", inv);
    ui::Rect(*grid).Place({0.5f, 1}, {0, -76}, gridSize);
    auto* gl = grid->AddComponent<GridLayout>();
    gl->cellSize = {84, 84};
    gl->spacing = {12, 12};
    gl->columns = kGridColumns;
    std::vector<Slot*> gridSlots;
    for (int i = 0; i < kGridColumns * kGridRows; ++i)
        gridSlots.push_back(MakeSlot(grid, "Cell " + std::to_string(i), rounded));
    IconDesc binIcon{IconDesc::Shape::Rounded, Color{1, 0.92f, 0.9f, 1}, Color{0.62f, 0.16f, 0.14f, 1}, "Bin"};
    Button* bin = IconButton(scene, inv, "Trash", binIcon);
    ui::Rect(bin->gameObject()).Place({1, 0}, {-24, 12}, {64, 64});
    // Its lid lifts while an item hovers over it.
    Image* lid = ui::CreateImage(&bin->gameObject(), "Lid", Color{0.5f, 0.12f, 0.1f, 1}, rounded);
    ui::Rect(lid->gameObject()).Place({0.5f, 0.5f}, {0, 26}, {70, 12});
    lid->raycastTarget = false;
    auto* lidAnimator = bin->gameObject().AddConfigured<Animator>([](Animator& a) {
        a.motions.push_back({"State", LoadAnimationClip("bin", "LidTilt"), {}});
    });
    bin->gameObject().AddConfigured<Trash>([&](Trash& t) { t.trashAnimator = lidAnimator; });
    IconDesc closeIcon{IconDesc::Shape::Circle, Color::White(), Color{0.25f, 0.3f, 0.36f, 1}, "X"};
    Button* close = IconButton(scene, inv, "CloseInventory", closeIcon);
    ui::Rect(close->gameObject()).Place({1, 1}, {-14, -14}, {56, 56});
    inv->SetActive(false);

    // The object named "GameController" carries the inventory and the crafting component.
    GameObject* gc = scene.CreateObject("GameController", nullptr, false);
    gc->SetTag("GameController");
    auto* crafting = gc->AddComponent<Crafting>();
    for (Slot* s : gridSlots) crafting->slots.emplace_back(s);
    auto* inventory = gc->AddComponent<Inventory>();
    inventory->itemPanel = hotbar;
    inventory->slotsPanel = grid;
    inventory->inventoryPanel = inv;
    inventory->buttonsPanel = buttons;
    inventory->statsPanel = statsPanel;
    inventory->itemTemplates = templates;
    gc->SetActive(true);
    close->onClick.AddListener([inventory] { inventory->CloseInventory(); });

    // The hammer sits at position 0 from the start.
    scene.Instantiate(*templates[1].get(), hotbar->GetChild(0), false);

    gc->AddConfigured<DesktopControls>([&](DesktopControls& d) { d.inventory = inventory; });

    IconDesc bagIcon{IconDesc::Shape::Rounded, Color{1.0f, 0.95f, 0.85f, 1}, Color{0.45f, 0.3f, 0.16f, 1}, "Inv"};
    Button* openInv = IconButton(scene, buttons, "InventoryButton", bagIcon);
    openInv->onClick.AddListener([inventory] { inventory->OpenInventory(); });

    // The message feed with its block template.
    GameObject* block = ui::CreateObject(scene, "MessageBlock", feedArea);
    ui::Rect(*block).Place({0, 1}, {0, -20}, {560, 36});
    Text* blockText = ui::CreateText(block, "Text", "", 26, Color::White(), TextAnchor::MiddleLeft);
    blockText->GetComponent<RectTransform>()->Stretch();
    blockText->shadow = true;
    block->AddComponent<MessageBlock>();
    feedArea->AddConfigured<MessageArray>([&](MessageArray& m) { m.messageBlock = block; });

    // The flag button cycles the language.
    Button* flag = ui::CreateButton(canvas, "LanguageButton", "", ui ? ui->Flag("EN") : Sprite{});
    ui::Rect(flag->gameObject()).Place({1, 1}, {-100, -34}, {72, 48});
    auto* menu = canvas->AddConfigured<LanguageMenu>([&](LanguageMenu& m) {
        m.langButton = flag;
        for (const auto& code : Localization::Codes()) m.flags.push_back(ui ? ui->Flag(code) : Sprite{});
        m.systemLanguage = sys::DeviceLocale();
    });
    flag->onClick.AddListener([menu] { menu->ChangeLanguage(); });
}

}  // namespace tb
