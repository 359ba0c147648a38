// The ocean: the world's ground truth (sea, raft, player body, lights, sky object) and the debris on the current.

#include <optional>
#include <ostream>
#include <vector>

#include "core/game_module.h"
#include "core/position_text.h"
#include "core/prefs_store.h"
#include "core/scene.h"
#include "core/text.h"
#include "ocean/debris_aim.h"
#include "ocean/debris_assembly.h"
#include "ocean/debris_scatter.h"
#include "ocean/float.h"
#include "ocean/hook.h"
#include "ocean/island_assembly.h"
#include "ocean/palm_assembly.h"
#include "ocean/water_bomb.h"
#include "ocean/world.h"
#include "items/icon_image.h"
#include "items/inventory.h"
#include "items/item_catalogue.h"
#include "items/tool_hint.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "quests/game_layouts.h"

namespace tb {
namespace {

// Content is looked up by type, so the hook's layout gets a type of its own and cannot be mistaken
// for another module's layout document.
struct HookLayout {
    ui::LayoutDocument doc;
};

// Called twice: at load with null, when only the layout is being read, and from BuildHook with the
// real widget. The lambda keeps the pointer and follows it only when run, so the set made with
// null must never be run.
ui::LayoutActions HookActions(HookLevel* level) {
    ui::LayoutActions a;
    a.Add("HookVideoUp", [level] { level->VideoUp(); });
    return a;
}

// The thrown hook: a light body that floats (Float with itHook), drawn with its model.
GameObject* HookTemplate(Scene& scene, const char* path, const char* model) {
    // Both hooks, the plain one and the devil one, are built here and differ only in template path
    // and model. The root object is named "Hook" in either case.
    GameObject* t = scene.CreateTemplate(path, "Hook");
    t->SetLayer(10);
    // A trigger: it only needs to be touched, by the sea, the raft and the debris; a solid hook would shove the
    // player it is thrown past and pulled in towards.
    t->AddComponent<SphereCollider>(0.22f)->SetTrigger(true);
    auto* rb = t->AddComponent<Rigidbody>();
    rb->SetMass(1.0f);
    rb->SetAngularDrag(1.0f);
    auto* f = t->AddComponent<Float>();
    f->itHook = true;
    f->density = 400.0f;
    // No drift while it flies: the current would carry it metres aside of its aim. Landing sets the speed
    // it comes home at.
    f->speed = 0.0f;
    // A missing model leaves a hook that works but is not drawn; the module's load step has
    // already reported it.
    if (auto mesh = LoadMesh(model)) {
        auto mat = std::make_shared<Material>(shaders::kLit);
        mat->name = "Hook";
        t->AddComponent<MeshRenderer>(mesh, mat);
    }
    return t;
}

// The hook in front of the player, its button, gauge and upgrade widget; the hotbar's hook shows them.
void BuildHook(Scene& scene, const HookLayout& layout, const ItemCatalogue* catalogue) {
    // A scene without a main camera or an inventory gets no hook at all, and nothing has been
    // built by then.
    GameObject* cam = scene.FindWithTag("MainCamera");
    Inventory* inventory = Inventory::OfScene(scene);
    if (!cam || !inventory) return;
    // Built with no actions, because the one action needs the HookLevel, which can only be added
    // to a panel that already exists. BindGameLayout connects it further down.
    ui::BuiltLayout built = BuildGameLayout(scene, layout.doc, {});
    GameObject* button = built.Find("Canvas/ButtonsPanel/HookButton");
    GameObject* panel = built.Find("Canvas/ButtonsPanel/HookButton/HookLevelPanel");
    if (!button || !panel) return;
    button->AddComponent<HookHandler>();
    // The icons need both the UI system and the catalogue. Without either, the button keeps the
    // layout's own picture and the inventory's two hook sprites stay unset.
    if (auto* ui = scene.GetSystem<UiSystem>(); ui && catalogue) {
        if (const ItemInfo* info = catalogue->ByName("Hook")) {
            inventory->hookDefault = std::make_shared<Sprite>(ui->Icon(ItemIconDesc(*info, 96)));
            if (GameObject* icon = built.Find("Canvas/ButtonsPanel/HookButton/Icon"))
                icon->GetComponent<Image>()->sprite = *inventory->hookDefault;
        }
        if (const ItemInfo* info = catalogue->ByName("DevilHook")) inventory->hookHalloween = std::make_shared<Sprite>(ui->Icon(ItemIconDesc(*info, 96)));
    }
    auto* level = panel->AddConfigured<HookLevel>([&](HookLevel& h) {
        h.videoButton = built.Find("Canvas/ButtonsPanel/HookButton/HookLevelPanel/HookVideo");
        if (GameObject* t = built.Find("Canvas/ButtonsPanel/HookButton/HookLevelPanel/Level")) h.levelText = t->GetComponent<Text>();
        if (GameObject* t = built.Find("Canvas/ButtonsPanel/HookButton/HookLevelPanel/Info")) h.infoText = t->GetComponent<Text>();
    });
    // Must come after the HookLevel is made: the action captures that pointer.
    BindGameLayout(built, HookActions(level));

    // A child of the camera, so the point follows the view, with the offset below given in the
    // camera's own axes.
    GameObject* point = scene.CreateObject("HookPoint", cam);
    point->transform().SetLocalPosition({0.25f, -0.15f, 0.6f});
    auto* line = point->AddComponent<LineRenderer>();
    line->startWidth = 0.012f;
    line->endWidth = 0.008f;
    line->startColor = line->endColor = Color{0.85f, 0.8f, 0.62f, 1.0f};  // rope
    // The handler gets everything it works with in one go: both templates, the button, the rope,
    // the camera and, if the layout has one, the gauge.
    auto* hook = point->AddConfigured<Hook>([&](Hook& h) {
        h.hookPrefab = HookTemplate(scene, "Prefabs/Hook", "hook_thrown");
        h.hookDevil = HookTemplate(scene, "Prefabs/HookDevil", "hook_thrown_devil");
        h.hookButton = button;
        h.line = line;
        h.cameraObject = cam;
        if (GameObject* g = built.Find("Canvas/ButtonsPanel/HookButton/HookGauge")) h.powerImage = g->GetComponent<Image>();
    });
    // Set last, once the button and the controller both exist, so the inventory never holds one
    // without the other.
    inventory->hookButton = button;
    inventory->hookController = hook;
    if (GameObject* hintObj = built.Find("Canvas/ToolHint"))
        hintObj->AddConfigured<ToolHint>([&](ToolHint& t) {
            t.text = hintObj->GetComponent<Text>();
            t.panels = scene.Find("Canvas/Panels");
            t.hints.push_back({button, "HookHint"});
        });
}

}  // namespace
}  // namespace tb

// The steps depend on each other. Load turns files into typed entries of Content and collects the
// errors, build makes the objects from whichever entries are there, and link joins them to what
// other modules have built. A file that fails to load leaves no entry, so its Get gives null and
// that part is skipped.
TB_GAME_MODULE(ocean) {
    GameModule m{"ocean"};
    m.load = [](ContentContext& c) {
        // Debris is loaded before the islands, because their check reads its spawn points.
        if (auto d = c.errors.Load("ocean/debris.json", [] { return std::optional(LoadDebrisData()); }))
            c.content.Put(std::move(*d));
        // The path handed over is a local of this lambda, so its address is good only during the
        // LoadWorldData call.
        if (auto w = c.errors.Load("world/islands.json", [&] {
                // Islands keep out of the debris' way from its spawn points to the raft.
                CurrentPath current{{}, kRaftPosition};
                // Spawn points are stored relative to the raft and become world positions here:
                // with the raft at (10, 0, 5), a point (0, 0, 40) becomes (10, 0, 45). If the
                // debris failed to load, the list stays empty and there are no lines to keep
                // clear.
                if (const auto* debris = c.content.Get<DebrisData>())
                    for (const Vec3& s : debris->spawner.spawnpoints) current.spawns.push_back(kRaftPosition + s);
                return std::optional(LoadWorldData(&current));
            }))
            c.content.Put(std::move(*w));
        if (auto h = LoadGameLayout("ui/hook.json", {}, HookActions(nullptr), c.errors)) c.content.Put(HookLayout{std::move(*h)});
        // A palm model that does not load is reported, yet the data is still stored.
        if (auto p = c.errors.Load("ocean/palms.json", [] { return std::optional(LoadPalmData()); })) {
            for (const auto& e : CheckPalmModels(*p)) c.errors.Add("ocean/palms.json", "", e);
            c.content.Put(std::move(*p));
        }
        // These names are written in code and not in a data file, so no data check covers them.
        // Trying them here reports a missing model at load.
        for (const char* model : {"hook_thrown", "hook_thrown_devil", "debris_bomb"}) {
            std::string error;
            if (!LoadMesh(model, &error)) c.errors.Add(std::string("models/") + model + ".json", "", error);
        }
    };
    // The world comes first, as BuildIslands requires. Palm templates come before the palm spots,
    // which copy their starting tree from one of them.
    m.build = [](Scene& s, const Content& c) {
        BuildWorld(s);
        if (const auto* debris = c.Get<DebrisData>()) BuildDebris(s, *debris);
        DressBombTemplate(s);
        if (const auto* palms = c.Get<PalmData>()) {
            RegisterPalmTemplates(s, *palms);
            BuildPalmSpots(s, *palms);
        }
        // After the palm templates: a palm position with recorded growth gets its tree at once.
        if (const auto* world = c.Get<WorldData>()) BuildIslands(s, *world);
    };
    // The hook needs the HUD's buttons and the inventory, which later modules build.
    m.link = [](Scene& s, const Content& c) {
        // The catalogue may be null; BuildHook then leaves the icons out.
        if (const auto* layout = c.Get<HookLayout>()) BuildHook(s, *layout, c.Get<ItemCatalogue>());
        if (Inventory* inventory = Inventory::OfScene(s)) LinkPalmEffects(s, *inventory);
    };
    m.commands = [](ScriptCommands& cmds) {
        AddBombCommands(cmds);
        AddDebrisAimCommands(cmds);
        AddDebrisScatterCommands(cmds);
        cmds.Add("dump hook", "dump hook", [](Scene& scene, const std::vector<std::string>&, std::ostream& out,
                                              std::string& error) {
            Hook* hook = scene.FindObjectOfType<Hook>(true);
            if (!hook) {
                error = "no hook in this scene";
                return false;
            }
            // The level and the held flag are static, so they belong to the game and not to the
            // hook found above.
            out << "hook state " << hook->StateName() << " power " << FormatFixed(hook->hookPower, 2) << " level "
                << static_cast<int>(HookLevel::lvl) << " held " << (Hook::hooking ? "yes" : "no");
            // The rest of the line appears only while a thrown hook exists. For one in flight with
            // nothing caught it ends in "landed no attached none".
            if (GameObject* h = hook->hookInstance.get()) {
                const Float* f = h->GetComponent<Float>();
                out << " at " << PositionText(h->transform().position()) << " landed "
                    << (f && f->isHooked ? "yes" : "no") << " attached";
                int n = 0;
                // Only direct children with a Float count as catch; other children are passed
                // over.
                for (int i = 0; i < h->childCount(); ++i)
                    if (h->GetChild(i)->GetComponent<Float>()) {
                        out << " " << TemplateName(h->GetChild(i)->name());
                        ++n;
                    }
                if (!n) out << " none";
            }
            out << "\n";
            return true;
        });
        cmds.Add("dump palms", "dump palms", [](Scene& scene, const std::vector<std::string>&, std::ostream& out,
                                                std::string&) {
            DumpPalms(scene, out);
            return true;
        });
        cmds.Add("palm", "palm X Y Z [GROWTH]", [](Scene& scene, const std::vector<std::string>& args, std::ostream& out,
                                                  std::string& error) {
            // A palm position placed by hand, for pictures and checks: GROWTH (0..1) is stored first, so that
            // the tree starts at that size.
            float v[4] = {0, 0, 0, -1};
            // This limit also keeps the loop below inside the four places of v.
            if (args.size() < 3 || args.size() > 4) {
                error = "usage: palm X Y Z [GROWTH]";
                return false;
            }
            for (size_t i = 0; i < args.size(); ++i) {
                if (!ParseFloat(args[i], v[i])) {
                    error = "not a number: " + args[i];
                    return false;
                }
            }
            const Vec3 at{v[0], v[1], v[2]};
            if (args.size() == 4) {
                // Written as a negated range so that a NaN is refused too. Zero is refused because
                // BuildPalmSpot takes a stored 0 as no tree.
                if (!(v[3] > 0.0f && v[3] <= 1.0f)) {
                    error = "GROWTH must be above 0 and at most 1";
                    return false;
                }
                // The key must be spelt exactly as BuildPalmSpot spells it. Without GROWTH nothing
                // is written, so a growth stored earlier for the same position still brings up a
                // tree.
                PrefsStore::SetFloat("Tree" + PositionText(at), v[3]);
            }
            BuildPalmSpot(scene, at, "PalmSpot " + PositionText(at));
            out << "palm position " << PositionText(at) << "\n";
            return true;
        });
        cmds.Add("dump world", "dump world", [](Scene& scene, const std::vector<std::string>&, std::ostream& out,
                                                std::string&) {
            DumpWorld(scene, out);
            return true;
        });
        cmds.Add("dump debris", "dump debris", [](Scene& scene, const std::vector<std::string>&, std::ostream& out,
                                                  std::string&) {
            // Pieces on a hook have their Float switched off; the hook itself is not debris.
            std::vector<Float*> pieces;
            // Gathered into a list first, because the count is printed ahead of the pieces.
            for (Float* f : scene.FindObjectsOfType<Float>())
                if (f->enabled() && !f->itHook && !f->gameObject().destroyed()) pieces.push_back(f);
            out << "debris count " << pieces.size() << "\n";
            for (Float* f : pieces)
                out << "debris " << TemplateName(f->gameObject().name()) << " " << PositionText(f->transform().position())
                    << "\n";
            return true;
        });
    };
    return m;
}
