// The crafting window's video button as a script command: a player who lacks what a recipe costs may watch a
// rewarded video for it instead, and a bot must be able to tap that button too.

#include <ostream>
#include <string>
#include <vector>

#include "building/crafting.h"
#include "core/game_module.h"
#include "core/scene.h"
#include "items/inventory.h"
#include "platform/ui.h"
#include "platform/ui_pointer.h"
#include "platform/ui_scroll.h"

namespace tb {
namespace {

constexpr int kVideoButton = 4;  // child of a crafting entry, after the create button

bool TapCraftVideo(Scene& scene, const std::string& recipe, std::string& error) {
    Inventory* inv = Inventory::OfScene(scene);
    Crafting* crafting = inv ? inv->GetComponent<Crafting>() : nullptr;
    auto* pointer = dynamic_cast<UiPointerInjector*>(scene.GetSystem<UiSystem>());
    if (!crafting || !pointer) {
        error = "no crafting window in this scene";
        return false;
    }
    for (int i = 0; i < static_cast<int>(crafting->crafts.size()); ++i) {
        if (crafting->crafts[static_cast<size_t>(i)].name != recipe) continue;
        auto it = crafting->textUpdate.find(i);
        GameObject* entry = it != crafting->textUpdate.end() && it->second ? it->second->gameObject().parent() : nullptr;
        if (!entry || entry->childCount() <= kVideoButton) break;
        if (!entry->activeInHierarchy()) {
            error = "the entry of " + recipe + " is not shown";
            return false;
        }
        // Scrolled to first, as a player drags the list: a tap on a masked entry lands on the list itself.
        GameObject* video = entry->GetChild(kVideoButton);
        auto* scroll = entry->GetComponentInParent<ScrollRect>();
        auto* view = scroll ? scroll->gameObject().GetComponent<RectTransform>() : nullptr;
        auto* button = video->GetComponent<RectTransform>();
        UiSystem* ui = scene.GetSystem<UiSystem>();
        auto inView = [&] {
            ui->UpdateLayout();
            Vec3 c = button->worldCenter();
            return !view || view->ContainsWorldPoint({c.x, c.y});
        };
        if (!button || inView()) return pointer->Tap(*video, error);
        for (float off = 0; off <= scroll->maxOffset() + 1; off += 20) {
            scroll->SetOffset(off);
            if (inView()) return pointer->Tap(*video, error);
        }
        error = "the entry of " + recipe + " does not scroll into the list's view";
        return false;
    }
    error = "no crafting entry \"" + recipe + "\"";
    return false;
}

}  // namespace
}  // namespace tb

TB_GAME_MODULE(craft_video) {
    tb::GameModule m{"craft_video"};
    m.after = {"building"};
    m.commands = [](tb::ScriptCommands& cmds) {
        cmds.Add("craft video", "craft video RECIPE",
                 [](tb::Scene& scene, const std::vector<std::string>& args, std::ostream&, std::string& error) {
                     if (args.size() != 1) {
                         error = "craft video RECIPE";
                         return false;
                     }
                     return tb::TapCraftVideo(scene, args[0], error);
                 });
    };
    return m;
}
