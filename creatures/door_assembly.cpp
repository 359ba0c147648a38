/*
 * Gives a scene's doors their moving parts and the button that opens them. LoadDoorContent reads
 * the layout, clip and meshes and reports failures; LinkDoors then outfits the tagged doors,
 * builds the button and hands it to the inventory, the pickup zone and the tool hint. A press runs
 * the OpenDoor action, which looks for a closed door near the player at that moment.
 */
#include "creatures/door_assembly.h"

#include <ostream>

#include "core/game_module.h"
#include "core/position_text.h"
#include "core/prefs_store.h"
#include "core/scene.h"
#include "creatures/door.h"
#include "items/icon_image.h"
#include "items/inventory.h"
#include "items/item_abserb.h"
#include "items/item_catalogue.h"
#include "items/tool_hint.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "quests/game_layouts.h"

namespace tb {
namespace {

constexpr const char* kLayoutFile = "ui/door.json";
constexpr const char* kButtonPath = "Canvas/ButtonsPanel/DoorButton";

ui::LayoutActions DoorActions(Scene* scene) {
    ui::LayoutActions a;
    // Captures a plain pointer, so the scene must outlive the button bound to it; null is the
    // loading case.
    a.Add("OpenDoor", [scene] {
        if (!scene) return;
        GameObject* player = scene->FindWithTag("Player");
        OldKeyDoor* door = player ? OldKeyDoor::Nearest(*scene, player->transform().position()) : nullptr;
        // Without the old key Open posts its message and returns false, so the button stays up for
        // another try.
        if (!door || !door->Open()) return;
        // The door is open for good: the zone offers nothing more there.
        if (Inventory* inv = Inventory::OfScene(*scene))
            if (GameObject* b = inv->doorButton.get()) b->SetActive(false);
    });
    return a;
}

}  // namespace

DoorContent LoadDoorContent(ContentErrors& errors) {
    DoorContent out;
    out.button = LoadGameLayout(kLayoutFile, {}, DoorActions(nullptr), errors);
    errors.Load("animations/door.json", [&] {
        out.open = LoadAnimationClip("door", "DoorOpen");
        return 0;
    });
    // Outfit asks for these same two meshes and gives up silently without them; loading them here
    // gets a bad one reported.
    for (const char* model : {"world_door_frame", "world_door_leaf"}) {
        std::string error;
        if (!LoadMesh(model, &error)) errors.Add(std::string("models/") + model + ".json", "", error);
    }
    return out;
}

void LinkDoors(Scene& scene, const DoorContent& content) {
    // Doors come first, so the early returns below cost only the button and its wiring.
    for (GameObject* d : scene.FindGameObjectsWithTag("Door")) OldKeyDoor::Outfit(scene, *d, content.open);
    Inventory* inv = Inventory::OfScene(scene);
    if (!content.button || !inv || !scene.Find("Canvas/ButtonsPanel")) return;
    ui::BuiltLayout built = BuildGameLayout(scene, *content.button, {});
    GameObject* button = built.Find(kButtonPath);
    if (!button) return;
    inv->doorButton = button;
    // The pickup zone is expected as the player's second child (index 1).
    if (GameObject* player = scene.FindWithTag("Player"))
        if (GameObject* zone = player->GetChild(1))
            if (auto* absorb = zone->GetComponent<ItemAbserb>()) absorb->doorButton = button;
    if (GameObject* h = scene.Find("Canvas/ToolHint"))
        if (auto* hint = h->GetComponent<ToolHint>()) hint->hints.push_back({button, "DoorHint"});
    if (GameObject* icon = built.Find(std::string(kButtonPath) + "/Icon"))
        if (const ItemInfo* key = ItemCatalogue::Shared().ByName("OldKey"))
            icon->AddConfigured<IconImage>([&](IconImage& i) { i.desc = ItemIconDesc(*key, 96); });
    BindGameLayout(built, DoorActions(&scene));
}

void DumpDoors(Scene& scene, std::ostream& out) {
    Inventory* inv = Inventory::OfScene(scene);
    GameObject* button = inv ? inv->doorButton.get() : nullptr;
    // All doors share one button, so its state repeats on each line and does not tell which door
    // it is shown for.
    for (OldKeyDoor* d : scene.FindObjectsOfType<OldKeyDoor>(true))
        out << "door " << d->gameObject().name() << " at " << PositionText(d->transform().position()) << " open "
            << (d->isOpen() ? "yes" : "no") << " button " << (button && button->activeInHierarchy() ? "shown" : "hidden")
            << "\n";
    out << "OldKey " << PrefsStore::GetInt("OldKey") << "\n";
}

}  // namespace tb
