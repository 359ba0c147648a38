/*
 * Builds the tool buttons and the binocular view from a layout and ties them to what they do in
 * the scene. ToolActions is used twice: with empty pointers when the layout is loaded, and with
 * the real ones when it is bound. Between the two, BuildToolButtons hands each button to the
 * inventory and the hint list, draws the icons and adds the Binocular component that the binding
 * needs. A missing UI system or catalogue costs pictures, not buttons.
 */
#include "player/tool_buttons.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "building/save_manager.h"
#include "core/game_module.h"
#include "core/scene.h"
#include "items/icon_image.h"
#include "items/inventory.h"
#include "items/item_catalogue.h"
#include "items/tool_hint.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "player/animation_manager.h"
#include "player/binocular.h"
#include "player/rifle.h"
#include "quests/game_layouts.h"

namespace tb {
namespace {

// Copied by value into each action, so the pointers are fixed when the actions are made and own
// nothing. Any may be null, as all are during loading, and each action tests what it uses.
struct Actions {
    Inventory* inventory = nullptr;
    Binocular* binocular = nullptr;
    Scene* scene = nullptr;
};

void Hands(Scene* scene, AnimationManager::AnimationHandle action) {
    GameObject* player = scene ? scene->FindWithTag("Player") : nullptr;
    if (auto* am = player ? player->GetComponent<AnimationManager>() : nullptr) am->animationState = action;
}

// Loading and binding both take their names from here, so an action added or renamed changes for
// both at once.
ui::LayoutActions ToolActions(Actions a) {
    ui::LayoutActions out;
    out.Add("AxeAttack", [a] { if (a.inventory) a.inventory->AxeAttack(); });
    out.Add("SpearAttack", [a] { if (a.inventory) a.inventory->SpearAttack(); });
    out.Add("DeleteBlockButton", [a] {
        // The else belongs to a missing save manager: the hands then make the hammer move and
        // nothing is deleted.
        if (SaveManager* sm = a.scene ? SaveManager::OfScene(*a.scene) : nullptr) sm->DeleteBlockButton();
        else Hands(a.scene, &AnimationManager::HammerBuild);
    });
    out.Add("RifleShoot", [a] {
        // The rifle is looked up at each press, so its component may be added after the buttons
        // are bound. Until then only the hands move.
        GameObject* gun = a.inventory ? a.inventory->rifleObject.get() : nullptr;
        if (Rifle* r = gun ? gun->GetComponent<Rifle>() : nullptr) r->RifleFire();
        else Hands(a.scene, &AnimationManager::Shoot);
    });
    // What the knife cuts comes with the animals; the hands already make the move.
    out.Add("KnifeCut", [a] { Hands(a.scene, &AnimationManager::Knife); });
    out.Add("UnlockerOpen", [a] { Hands(a.scene, &AnimationManager::TakeItem); });
    out.Add("BinocularOn", [a] { if (a.binocular) a.binocular->BinocularOn(); });
    out.Add("BinocularOff", [a] { if (a.binocular) a.binocular->BinocularOff(); });
    out.Add("BinocularZoomMax", [a] { if (a.binocular) a.binocular->BinocularZoomMax(); });
    out.Add("BinocularZoomMin", [a] { if (a.binocular) a.binocular->BinocularZoomMin(); });
    return out;
}

// The view through two lenses: clear circles with a soft rim in a dark frame, at the screen's usual shape.
std::vector<uint8_t> LensPixels(int w, int h) {
    // Four bytes a pixel, 230400 for 320 by 180. Widening before the multiplication keeps the size
    // out of int range limits.
    std::vector<uint8_t> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    // Both radius and spacing are shares of the height, which keeps the lenses round at any width.
    // At 320 by 180 the radius is 84.6 and the centres lie at 95.2 and 224.8, so the circles
    // overlap.
    const float r = 0.47f * h, rim = 0.05f * h;
    const float cy = 0.5f * h, c1 = 0.5f * w - 0.36f * h, c2 = 0.5f * w + 0.36f * h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float fx = x + 0.5f, fy = y + 0.5f;
            // The nearer centre decides, which merges the two circles into one clear shape with no
            // rim where they overlap.
            const float d = std::min(std::hypot(fx - c1, fy - cy), std::hypot(fx - c2, fy - cy));
            // 0 inside the glass, 1 in the frame, a darkening ring between.
            const float t = std::clamp((d - (r - rim)) / rim, 0.0f, 1.0f);
            uint8_t* p = &px[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
            p[0] = 6;
            p[1] = 9;
            p[2] = 12;
            // The cubic term keeps the ring faint near the glass and steep at the frame: t = 0.5
            // gives an alpha of 46, t = 1 gives 255.
            p[3] = static_cast<uint8_t>(std::lround(255.0f * (0.15f * t + 0.85f * t * t * t)));
        }
    return px;
}

// A path or image the layout lacks is passed over, so a picture can be left out without failing
// the build.
void Picture(ui::BuiltLayout& built, const std::string& path, Sprite sprite) {
    if (GameObject* o = built.Find(path))
        if (auto* img = o->GetComponent<Image>()) img->sprite = sprite;
}

}  // namespace

std::optional<ToolsLayout> LoadToolsLayout(ContentErrors& errors) {
    if (auto d = LoadGameLayout("ui/tools.json", {}, ToolActions({}), errors)) return ToolsLayout{std::move(*d)};
    return std::nullopt;
}

void BuildToolButtons(Scene& scene, const ToolsLayout& layout, const ItemCatalogue* catalogue) {
    Inventory* inventory = Inventory::OfScene(scene);
    GameObject* cam = scene.FindWithTag("MainCamera");
    // The buttons panel must already stand in the scene, because the button paths below lie under
    // it.
    if (!inventory || !cam || !scene.Find("Canvas/ButtonsPanel")) return;
    ui::BuiltLayout built = BuildGameLayout(scene, layout.doc, {});

    struct Tool {
        const char* button;
        const char* item;
        // A pointer to member lets one loop fill a different Inventory field for each row.
        Ref<GameObject> Inventory::*field;
        const char* hint;
    };
    const Tool tools[] = {
        {"AxeButton", "Axe", &Inventory::axeButton, "AxeHint"},
        {"SpearButton", "Spear", &Inventory::spearButton, "SpearHint"},
        {"CrowbarButton", "Crowbar", &Inventory::crowbarButton, "CrowbarHint"},
        {"RifleButton", "Rifle", &Inventory::rifleButton, "RifleHint"},
        {"KnifeButton", "Knife", &Inventory::knifeButton, "KnifeHint"},
        {"UnlockerButton", "Unlocker", &Inventory::unlockerButton, "UnlockerHint"},
        {"BinocularButton", "Binocular", &Inventory::binocularButton, "BinocularHint"},
    };
    UiSystem* ui = scene.GetSystem<UiSystem>();
    ToolHint* hint = nullptr;
    if (GameObject* h = scene.Find("Canvas/ToolHint")) hint = h->GetComponent<ToolHint>();
    for (const Tool& t : tools) {
        const std::string path = std::string("Canvas/ButtonsPanel/") + t.button;
        GameObject* button = built.Find(path);
        // A button absent from the layout leaves its inventory field untouched and gets no hint;
        // the other tools carry on.
        if (!button) continue;
        inventory->*(t.field) = button;
        if (hint) hint->hints.push_back({button, t.hint});
        // Placed after the field and the hint are set, so only the icon is skipped.
        if (!ui || !catalogue) continue;
        if (const ItemInfo* info = catalogue->ByName(t.item)) Picture(built, path + "/Icon", ui->Icon(ItemIconDesc(*info, 96)));
    }
    // The spear button shows the spear in hand: the plain or the devil one.
    if (ui && catalogue) {
        if (const ItemInfo* s = catalogue->ByName("Spear")) inventory->spearDefault = std::make_shared<Sprite>(ui->Icon(ItemIconDesc(*s, 96)));
        if (const ItemInfo* s = catalogue->ByName("SpearBoo")) inventory->spearHalloween = std::make_shared<Sprite>(ui->Icon(ItemIconDesc(*s, 96)));
    }

    GameObject* mask = built.Find("Canvas/BinocularMask");
    auto* binocular = cam->AddConfigured<Binocular>([&](Binocular& b) {
        b.binocularMask = mask;
        // Set by the loop above, so the component has to be configured after it.
        b.binocularButton = inventory->binocularButton;
        b.camera = cam->GetComponent<Camera>();
        // Groups not in the scene yet are left out for good, so they must be built before this
        // call.
        for (const char* g : {"Canvas/Hotbar", "Canvas/ButtonsPanel", "Canvas/StatsPanel", "Canvas/ToolHint",
                              "Canvas/Crosshair", "Canvas/QuestMarker"})
            if (GameObject* o = scene.Find(g)) b.hiddenGroups.push_back(o);
    });
    if (ui) {
        // The size given here must match the one passed to LensPixels, which sets the length of
        // the buffer.
        Picture(built, "Canvas/BinocularMask/Lens", ui->PictureFromPixels("binocular-lens", 320, 180, LensPixels(320, 180)));
        const Color dark{0.12f, 0.16f, 0.2f, 1};
        Picture(built, "Canvas/BinocularMask/Controls/ZoomIn/Icon", InterfacePicture(*ui, "ZoomIn", IconDesc::Shape::Circle, dark, 96));
        Picture(built, "Canvas/BinocularMask/Controls/ZoomOut/Icon", InterfacePicture(*ui, "ZoomOut", IconDesc::Shape::Circle, dark, 96));
        Picture(built, "Canvas/BinocularMask/Controls/Close/Icon", InterfacePicture(*ui, "Close", IconDesc::Shape::Circle, dark, 96));
    }
    // Binding comes last because the actions copy the pointers: bound before the component
    // existed, the binocular buttons would hold null and do nothing.
    BindGameLayout(built, ToolActions({inventory, binocular, &scene}));
}

}  // namespace tb
