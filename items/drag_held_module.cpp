// Dragging an item by what it is, as a player drags the stack they see: a bot need not know which hotbar position
// or inventory slot a pickup went to; and what the hotbar holds, which a tap can use.

#include <ostream>
#include <string>
#include <vector>

#include "core/game_module.h"
#include "core/prefs_store.h"
#include "core/scene.h"
#include "items/inventory.h"
#include "items/slot.h"
#include "platform/ui_pointer.h"

namespace tb {
namespace {

GameObject* ShownObject(Scene& scene, const std::string& nameOrPath) {
    if (GameObject* o = scene.Find(nameOrPath); o && o->activeInHierarchy()) return o;
    for (GameObject* o : scene.objects())
        if (o && !o->destroyed() && o->activeInHierarchy() && o->name() == nameOrPath) return o;
    return nullptr;
}

bool DragHeld(Scene& scene, const std::vector<std::string>& args, std::ostream&, std::string& error) {
    if (args.size() != 2) {
        error = "carry ITEM TO";
        return false;
    }
    Inventory* inv = Inventory::OfScene(scene);
    auto* pointer = scene.GetSystem<UiPointerInjector>();
    if (!inv || !pointer) {
        error = "no inventory in this scene";
        return false;
    }
    GameObject* to = ShownObject(scene, args[1]);
    if (!to) {
        error = "no active object \"" + args[1] + "\"";
        return false;
    }
    // The hotbar first; the grid only while the inventory window shows it.
    std::vector<Slot*> slots = inv->HotbarSlots();
    for (Slot* s : inv->GridSlots()) slots.push_back(s);
    for (Slot* s : slots) {
        GameObject* item = s->item();
        if (!item || TemplateName(item->name()) != args[0] || !s->gameObject().activeInHierarchy()) continue;
        return pointer->Drag(s->gameObject(), *to, error);
    }
    error = "no " + args[0] + " in sight in the hotbar or the inventory";
    return false;
}

// Only what a tap on a hotbar position can use: "hotbar 2 Coconut 4" lines, as `dump items` prints them.
bool DumpHotbar(Scene& scene, const std::vector<std::string>&, std::ostream& out, std::string& error) {
    Inventory* inv = Inventory::OfScene(scene);
    if (!inv) {
        error = "no inventory in this scene";
        return false;
    }
    const std::vector<Slot*> slots = inv->HotbarSlots();
    for (size_t i = 0; i < slots.size(); ++i)
        if (GameObject* item = slots[i]->item()) {
            const std::string name = TemplateName(item->name());
            out << "hotbar " << i << " " << name << " " << PrefsStore::GetInt(name) << "\n";
        }
    return true;
}

}  // namespace
}  // namespace tb

TB_GAME_MODULE(drag_held) {
    tb::GameModule m{"drag_held"};
    m.after = {"items"};
    m.commands = [](tb::ScriptCommands& cmds) {
        cmds.Add("carry", "carry ITEM TO (drags the stack of ITEM, in the hotbar or the open inventory, onto TO)",
                 tb::DragHeld);
        cmds.Add("dump hotbar", "dump hotbar", tb::DumpHotbar);
    };
    return m;
}
