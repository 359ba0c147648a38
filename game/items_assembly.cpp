/*
 * Assembles the item, message, quest and vitals objects in code and wires them by pointer.
 * BuildItemsAndFeedback looks up the HUD frame by path, creates the text, sound and quest
 * services, then the slots and windows, and only then the components that hold pointers to them.
 * Button listeners come last in each group because they capture the finished component.
 * BuildVitals and BuildPickup run near the end, since they reuse the inventory and crafting
 * windows. A data file that cannot be read is reported on stderr and the build goes on with
 * defaults or an empty list.
 */
#include "game/items_assembly.h"

#include <cstdio>

#include "building/crafting.h"
#include "core/json_file.h"
#include "core/prefs_store.h"
#include "core/scene.h"
#include "feedback/audios_manager.h"
#include "feedback/camera_shake.h"
#include "game/crafting_assembly.h"
#include "game/desktop_controls.h"
#include "items/drag_handler.h"
#include "items/inventory.h"
#include "items/item_abserb.h"
#include "platform/physics.h"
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
#include "services/mediation_manager.h"

namespace tb {
namespace {

constexpr int kHotbarSize = 8;
// Columns and rows set both the number of cells (6 x 4 = 24) and the size of the inventory window,
// so changing them resizes the window too.
constexpr int kGridColumns = 6;
constexpr int kGridRows = 4;

// Used for the hotbar and the grid alike. The 84-unit side equals the grid layout's cellSize, so
// both kinds of slot look the same; change the two together.
Slot* MakeSlot(GameObject* parent, const std::string& name, Sprite rounded) {
    Image* img = ui::CreateImage(parent, name, Color{1, 1, 1, 0.35f}, rounded);
    img->GetComponent<RectTransform>()->SetSizeDelta({84, 84});
    auto* s = img->gameObject().AddComponent<Slot>();
    s->empty = Color{0.75f, 0.85f, 0.95f, 0.22f};
    s->full = Color{0.95f, 0.97f, 1.0f, 0.55f};
    return s;
}

// `key` is a translation key, not the words to show: the text is created empty and LocalizedText
// is given the key to fill it from.
Text* Label(GameObject* parent, const std::string& name, const std::string& key, float size, TextAnchor a) {
    Text* t = ui::CreateText(parent, name, "", size, Color::White(), a);
    t->shadow = true;
    t->gameObject().AddConfigured<LocalizedText>([&](LocalizedText& l) { l.key = key; });
    return t;
}

// A round button with an icon drawn from data, for the action buttons on the right.
Button* IconButton(Scene& scene, GameObject* parent, const std::string& name, const IconDesc& icon) {
    // Without a UiSystem the button gets an empty sprite but still exists, so callers can place it
    // and add listeners without a check.
    auto* ui = scene.GetSystem<UiSystem>();
    Button* b = ui::CreateButton(parent, name, "", ui ? ui->Icon(icon) : Sprite{}, Color::White());
    // Keeps the icon in proportion if the button's rectangle is not square.
    b->GetComponent<Image>()->preserveAspect = true;
    return b;
}

// The caption is a child label rather than the button's own text, so that it carries a translation
// key. It fills the button inside margins of 8 and 4 units.
Button* PanelButton(GameObject* parent, const std::string& name, const std::string& key, Color color, Sprite rounded) {
    Button* b = ui::CreateButton(parent, name, "", rounded, color);
    Text* t = Label(&b->gameObject(), "Text", key, 26, TextAnchor::MiddleCenter);
    t->GetComponent<RectTransform>()->Stretch(8, 4, 8, 4);
    return b;
}

// The vitals on the player: the HUD's three bars, the red overlay that flashes when hurt, the game-over window
// and the camera-sensitivity slider (in the inventory window until the game menu exists).
void BuildVitals(Scene& scene, Sprite rounded) {
    GameObject* canvas = scene.Find("Canvas");
    GameObject* panels = scene.Find("Canvas/Panels");
    GameObject* player = scene.FindWithTag("Player");
    // These three are required, or nothing is built. The inventory window and the stats panel
    // looked up later are optional: without them the slider or the bar images are simply null.
    if (!canvas || !panels || !player) return;

    GameObject* splat = ui::CreateObject(scene, "BloodSplat", canvas);
    splat->SetTag("BloodSplat");
    splat->SetSiblingIndex(0);  // under the HUD
    ui::Rect(*splat).Stretch();
    // Alpha 0 keeps the overlay invisible until something raises it.
    Image* overlay = ui::CreateImage(splat, "Overlay", Color{0.75f, 0.02f, 0.02f, 0.0f});
    overlay->GetComponent<RectTransform>()->Stretch();
    // The overlay covers the whole screen, so as a raycast target it could take touches meant for
    // the game.
    overlay->raycastTarget = false;

    Image* over = ui::CreateImage(panels, "GameOverPanel", Color{0.05f, 0.02f, 0.03f, 0.9f}, rounded);
    ui::Rect(over->gameObject()).Place({0.5f, 0.5f}, {0, 0}, {760, 480});
    GameObject* go = &over->gameObject();
    Text* title = Label(go, "Title", "DEATHDIALOG", 48, TextAnchor::MiddleCenter);
    ui::Rect(title->gameObject()).Place({0.5f, 1}, {0, -20}, {700, 70});
    struct Row {
        const char* button;
        const char* label;
        const char* text;
        Color color;
    };
    // The order matters: the listeners at the end of this function pick the buttons by index, 0 to
    // respawn, 1 for a new game and 2 to reload.
    const Row rows[] = {{"RespawnButton", "DL1", "DI1", Color{0.2f, 0.55f, 0.3f, 1}},
                        {"NewGameButton", "DL2", "DI2", Color{0.6f, 0.25f, 0.2f, 1}},
                        {"ReloadButton", "DL3", "DI3", Color{0.25f, 0.35f, 0.55f, 1}}};
    Button* buttons[3];
    for (int i = 0; i < 3; ++i) {
        // Rows start 120, 245 and 370 units below the panel's top. Each is 80 high, so the last
        // ends at 450 and leaves 30 of the 480. Across, the button ends at 250 and its text runs
        // from 275 to 730 of 760.
        float y = -120.0f - 125.0f * static_cast<float>(i);
        buttons[i] = PanelButton(go, rows[i].button, rows[i].label, rows[i].color, rounded);
        ui::Rect(buttons[i]->gameObject()).Place({0, 1}, {30, y}, {220, 80});
        Text* d = Label(go, std::string(rows[i].button) + "Text", rows[i].text, 24, TextAnchor::MiddleLeft);
        ui::Rect(d->gameObject()).Place({0, 1}, {275, y}, {455, 80});
    }
    // Hidden once its contents are complete; PlayerStats receives it below as goPanel.
    go->SetActive(false);

    // The sensitivity slider sits under the inventory grid.
    GameObject* inv = scene.Find("Canvas/Panels/InventoryPanel");
    // Stays null when there is no inventory window; the listener at the end is added only if it
    // was set.
    Slider* slider = nullptr;
    if (inv) {
        // The window is already hidden when this runs, so it is switched on while the slider is
        // added and then put back to the state it had.
        bool was = inv->activeSelf();
        inv->SetActive(true);
        Text* caption = Label(inv, "SensitivityLabel", "SensCamera", 22, TextAnchor::MiddleLeft);
        ui::Rect(caption->gameObject()).Place({0, 0}, {24, 40}, {260, 36});
        Image* track = ui::CreateImage(inv, "SensitivitySlider", Color{1, 1, 1, 0.25f}, rounded);
        ui::Rect(track->gameObject()).Place({0, 0}, {290, 48}, {230, 20});
        Image* fill = ui::CreateImage(&track->gameObject(), "Fill", Color{0.4f, 0.75f, 1.0f, 0.9f}, rounded);
        // Neither the fill nor the handle takes raycasts, so a drag that begins on them reaches
        // the track, which carries the Slider.
        fill->raycastTarget = false;
        Image* handle = ui::CreateImage(&track->gameObject(), "Handle", Color::White(), rounded);
        ui::Rect(handle->gameObject()).SetSizeDelta({22, 34});
        handle->raycastTarget = false;
        slider = track->gameObject().AddConfigured<Slider>([&](Slider& s) {
            // The lower end stays above zero, so the slider itself cannot ask for a sensitivity of
            // 0.
            s.minValue = 0.05f;
            s.maxValue = 1.0f;
            s.fillRect = fill->GetComponent<RectTransform>();
            s.handleRect = handle->GetComponent<RectTransform>();
        });
        inv->SetActive(was);
    }

    GameObject* bars = scene.Find("Canvas/StatsPanel");
    // Looks for a path such as "HealthBar/Fill" under the stats panel and gives null if the panel,
    // the bar or its image is absent.
    auto bar = [&](const char* name) -> Image* {
        GameObject* b = bars ? bars->FindChild(std::string(name) + "/Fill") : nullptr;
        return b ? b->GetComponent<Image>() : nullptr;
    };
    // If reading fails this stays a null JSON value, for which contains() is false, so each
    // number() call below leaves its field alone.
    nlohmann::json tuning;
    try {
        tuning = ReadJsonFile(files::AssetPath("player/vitals.json"));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tideborne: %s; the vitals keep their defaults\n", e.what());
    }
    auto* stats = player->AddConfigured<PlayerStats>([&](PlayerStats& ps) {
        // Overwrites a field only when the key is present and numeric, so the file may list just
        // the values it wants to change.
        auto number = [&](const char* k, float& field) {
            if (tuning.contains(k) && tuning[k].is_number()) field = tuning[k].get<float>();
        };
        number("powerHealth", ps.powerHealth);
        number("powerHungry", ps.powerHungry);
        number("powerThirst", ps.powerThirst);
        number("time", ps.time);
        number("minValue", ps.minValue);
        number("maxValue", ps.maxValue);
        ps.healthImage = bar("HealthBar");
        ps.hungryImage = bar("HungerBar");
        ps.thirstImage = bar("ThirstBar");
        ps.goPanel = go;
        ps.sensetiveSlider = slider;
    });
    // Wired only now because the listeners capture the pointer to the finished PlayerStats.
    // Respawn passes 1, a new game passes 0, and reload relies on the default argument.
    buttons[0]->onClick.AddListener([stats] { stats->GameOver(1); });
    buttons[1]->onClick.AddListener([stats] { stats->GameOver(0); });
    buttons[2]->onClick.AddListener([stats] { stats->GameOver(); });
    // The value in the event is ignored: PlayerStats was handed the slider itself above.
    if (slider) slider->onValueChanged.AddListener([stats](float) { stats->SensetiveChange(); });
}

// The pickup trigger on the player's second child, and the double-barrel offer.
void BuildPickup(Scene& scene, Sprite rounded, GameObject* craftsWindow) {
    GameObject* player = scene.FindWithTag("Player");
    GameObject* panels = scene.Find("Canvas/Panels");
    if (!player || !panels) return;
    Image* offer = ui::CreateImage(panels, "BarrelPanel", Color{0.06f, 0.1f, 0.15f, 0.9f}, rounded);
    ui::Rect(offer->gameObject()).Place({0.5f, 0.5f}, {0, 0}, {520, 220});
    GameObject* op = &offer->gameObject();
    Button* no = PanelButton(op, "BarrelNo", "No", Color{0.45f, 0.3f, 0.3f, 1}, rounded);
    // The two buttons are pinned to opposite corners: this one spans 40 to 240 and the other 280
    // to 480 of the panel's 520, leaving a gap of 40 between them.
    ui::Rect(no->gameObject()).Place({0, 0}, {40, 30}, {200, 80});
    Button* yes = PanelButton(op, "BarrelYes", "Yes", Color{0.2f, 0.55f, 0.3f, 1}, rounded);
    ui::Rect(yes->gameObject()).Place({1, 0}, {-40, 30}, {200, 80});
    Text* hint = Label(op, "Hint", "Barrel", 26, TextAnchor::MiddleCenter);
    ui::Rect(hint->gameObject()).Place({0.5f, 1}, {0, -20}, {480, 80});
    op->SetActive(false);

    // Created inactive and switched on only after the collider and ItemAbserb are in place, so the
    // pickup does not begin work half configured.
    GameObject* pickup = scene.CreateObject("Pickup", player, false);
    pickup->SetSiblingIndex(1);
    pickup->transform().SetLocalPosition({0, 0.9f, 0});
    auto* trigger = pickup->AddComponent<SphereCollider>(1.1f);
    // A trigger reports what enters the sphere without pushing against it, so the 1.1 radius does
    // not block the player or the items.
    trigger->SetTrigger(true);
    auto* absorb = pickup->AddConfigured<ItemAbserb>([&](ItemAbserb& a) {
        a.barrelPanel = op;
        a.craftsPanel = craftsWindow;
    });
    pickup->SetActive(true);
    // Both answers go to the same ItemAbserb, which also holds the panel; nothing here closes the
    // offer.
    no->onClick.AddListener([absorb] { absorb->DropBarrel(); });
    yes->onClick.AddListener([absorb] { absorb->ShowVideoAd(); });
}

}  // namespace

void BuildItemsAndFeedback(Scene& scene, const ItemCatalogue& catalogue) {
    auto* ui = scene.GetSystem<UiSystem>();
    // Without a UiSystem the sprites used below are empty ones, and the objects are still created.
    Sprite rounded = ui ? ui->RoundedSprite() : Sprite{};
    GameObject* canvas = scene.Find("Canvas");
    GameObject* hotbar = scene.Find("Canvas/Hotbar");
    GameObject* panels = scene.Find("Canvas/Panels");
    GameObject* buttons = scene.Find("Canvas/ButtonsPanel");
    GameObject* feedArea = scene.Find("Canvas/MessageFeed");
    GameObject* statsPanel = scene.Find("Canvas/StatsPanel");
    // The stats panel is left out of this test, so the inventory may be given a null statsPanel.
    if (!canvas || !hotbar || !panels || !buttons || !feedArea) {
        std::fprintf(stderr, "tideborne: the interface frame is missing; items are not built\n");
        return;
    }

    // Text, sound and the quest record come first: everything below may use them when it starts.
    scene.CreateObject("Localization")->AddComponent<Localization>();
    // With no audio system there is no "Audios" object at all. With one, a cue file that fails to
    // load still gives an AudiosManager, but with an empty list.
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
    // A quest file that fails to load leaves this empty, and the DialogueManager is created all
    // the same.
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
    // Hidden before the DialogueManager gets it, so no marker shows at the start.
    marker->SetActive(false);
    scene.CreateObject("DialogueManager")->AddConfigured<DialogueManager>([&](DialogueManager& d) {
        d.questsList = quests;
        d.identif = marker;
    });

    // The rewarded-video wrapper: the first one starts the advertising service.
    scene.CreateObject("MediationManager")->AddComponent<MediationManager>();

    // Hotbar positions; position 0 holds the hammer.
    auto templates = BuildItemTemplates(scene, catalogue, ui);
    for (const auto& item : catalogue.items()) PrefsStore::RememberKeyName(item.name);  // dumps show names
    // Creation order becomes child order, and the code below relies on it: child i of the hotbar
    // is taken as position i.
    for (int i = 0; i < kHotbarSize; ++i) MakeSlot(hotbar, "Slot " + std::to_string(i), rounded);

    // The inventory window: a grid of slots, the bin and a close button.
    Image* window = ui::CreateImage(panels, "InventoryPanel", Color{0.06f, 0.1f, 0.15f, 0.88f}, rounded);
    // 96 is a cell of 84 plus a gap of 12, and the last cell needs no gap: 6 x 96 - 12 = 564 wide
    // and 4 x 96 - 12 = 372 high. With the margins the window is 612 by 532.
    const Vec2 gridSize{kGridColumns * 96.0f - 12, kGridRows * 96.0f - 12};
    // Place() pins an object by the corner (or edge) it is anchored to.
    ui::Rect(window->gameObject()).Place({0.5f, 0.55f}, {0, 0}, {gridSize.x + 48, gridSize.y + 160});
    GameObject* inv = &window->gameObject();
    Text* title = Label(inv, "Title", "Inventory", 34, TextAnchor::MiddleCenter);
    ui::Rect(title->gameObject()).Place({0.5f, 1}, {0, -14}, {400, 50});
    GameObject* grid = ui::CreateObject(scene, "InventoryGrid", inv);
    // The title takes the top 76 units and the grid the next 372, which leaves 84 at the bottom
    // for the bin and the sensitivity slider.
    ui::Rect(*grid).Place({0.5f, 1}, {0, -76}, gridSize);
    auto* gl = grid->AddComponent<GridLayout>();
    gl->cellSize = {84, 84};
    gl->spacing = {12, 12};
    gl->columns = kGridColumns;
    // Kept in reading order so that Crafting can be given the same cells further down.
    std::vector<Slot*> gridSlots;
    for (int i = 0; i < kGridColumns * kGridRows; ++i)
        gridSlots.push_back(MakeSlot(grid, "Cell " + std::to_string(i), rounded));
    IconDesc binIcon{IconDesc::Shape::Rounded, Color{1, 0.92f, 0.9f, 1}, Color{0.62f, 0.16f, 0.14f, 1}, "Bin"};
    Button* bin = IconButton(scene, inv, "Trash", binIcon);
    ui::Rect(bin->gameObject()).Place({1, 0}, {-24, 12}, {64, 64});
    // Its lid lifts while an item hovers over it.
    Image* lid = ui::CreateImage(&bin->gameObject(), "Lid", Color{0.5f, 0.12f, 0.1f, 1}, rounded);
    ui::Rect(lid->gameObject()).Place({0.5f, 0.5f}, {0, 26}, {70, 12});
    // The lid lies over part of the bin; if it took raycasts, an item held above it would not
    // register on the bin itself.
    lid->raycastTarget = false;
    auto* lidAnimator = bin->gameObject().AddConfigured<Animator>([](Animator& a) {
        a.motions.push_back({"State", LoadAnimationClip("bin", "LidTilt"), {}});
    });
    // Trash sits on the same object as the button and drives the lid through this animator, so the
    // animator has to be added first.
    bin->gameObject().AddConfigured<Trash>([&](Trash& t) { t.trashAnimator = lidAnimator; });
    IconDesc closeIcon{IconDesc::Shape::Circle, Color::White(), Color{0.25f, 0.3f, 0.36f, 1}, "X"};
    Button* close = IconButton(scene, inv, "CloseInventory", closeIcon);
    ui::Rect(close->gameObject()).Place({1, 1}, {-14, -14}, {56, 56});
    inv->SetActive(false);

    // The crafting window (its recipe list arrives with crafting): the hammer opens it, the cross closes it.
    Image* crafts = ui::CreateImage(panels, "CraftsPanel", Color{0.06f, 0.1f, 0.15f, 0.88f}, rounded);
    ui::Rect(crafts->gameObject()).Place({0.5f, 0.55f}, {0, 0}, {860, 540});
    Text* craftsTitle = Label(&crafts->gameObject(), "Title", "Crafts", 34, TextAnchor::MiddleCenter);
    ui::Rect(craftsTitle->gameObject()).Place({0.5f, 1}, {0, -14}, {400, 50});
    Button* closeCrafts = IconButton(scene, &crafts->gameObject(), "CloseCrafts", closeIcon);
    ui::Rect(closeCrafts->gameObject()).Place({1, 1}, {-14, -14}, {56, 56});
    crafts->gameObject().SetActive(false);

    // The object named "GameController" carries the inventory and the crafting component.
    GameObject* gc = scene.CreateObject("GameController", nullptr, false);
    gc->SetTag("GameController");
    auto* crafting = gc->AddComponent<Crafting>();
    // Crafting works on the very cells of the inventory grid, not on slots of its own; the hotbar
    // is not in this list.
    for (Slot* s : gridSlots) crafting->slots.emplace_back(s);
    BuildCraftingWindow(scene, catalogue, &crafts->gameObject(), *crafting);
    auto* inventory = gc->AddComponent<Inventory>();
    inventory->itemPanel = hotbar;
    inventory->slotsPanel = grid;
    inventory->inventoryPanel = inv;
    inventory->buttonsPanel = buttons;
    inventory->statsPanel = statsPanel;
    inventory->craftsPanel = &crafts->gameObject();
    inventory->itemTemplates = templates;
    gc->SetActive(true);
    // These listeners hold a plain pointer to the inventory, so the buttons must not be clicked
    // after "GameController" is gone.
    close->onClick.AddListener([inventory] { inventory->CloseInventory(); });
    closeCrafts->onClick.AddListener([inventory] { inventory->CloseCrafts(); });
    // Tapping a hotbar position uses its item.
    for (int i = 0; i < hotbar->childCount(); ++i) {
        auto* b = hotbar->GetChild(i)->AddComponent<Button>();
        // `i` is captured by value so that each button keeps its own position; a reference would
        // refer to a loop variable that no longer exists.
        b->onClick.AddListener([inventory, i] { inventory->ItemPanelSelect(i); });
    }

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
    // Comes after the block has its text and its MessageBlock, because this block is the pattern
    // the feed is given.
    feedArea->AddConfigured<MessageArray>([&](MessageArray& m) { m.messageBlock = block; });

    // Has to follow the inventory window, which it finds by path to add the slider.
    BuildVitals(scene, rounded);
    BuildPickup(scene, rounded, &crafts->gameObject());

    // The flag button cycles the language.
    Button* flag = ui::CreateButton(canvas, "LanguageButton", "", ui ? ui->Flag("EN") : Sprite{});
    ui::Rect(flag->gameObject()).Place({1, 1}, {-100, -34}, {72, 48});
    auto* menu = canvas->AddConfigured<LanguageMenu>([&](LanguageMenu& m) {
        m.langButton = flag;
        // One entry for each code, in the order of Codes(), with an empty sprite if there is no
        // UiSystem, so a flag's index matches its language's.
        for (const auto& code : Localization::Codes()) m.flags.push_back(ui ? ui->Flag(code) : Sprite{});
        m.systemLanguage = sys::DeviceLocale();
    });
    flag->onClick.AddListener([menu] { menu->ChangeLanguage(); });
}

}  // namespace tb
