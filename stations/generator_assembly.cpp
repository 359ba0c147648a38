/*
 * Turns the plain templates of placed structures into a working generator and lamps, and adds a
 * command that lists the point lights. LinkPower drives the assembly: it builds the kit once, then
 * outfits each template it finds and passes over those that do not exist. Offsets measured in the
 * art's tile frame are turned by kTileTurn before Part places them under the root. The object
 * names, tags and child order set here matter later, because the animation clips and Generator
 * find their targets by them.
 */
#include "stations/generator_assembly.h"

#include <cstring>
#include <iostream>
#include <ostream>

#include "core/game_object.h"
#include "core/position_text.h"
#include "core/prefs_store.h"
#include "core/scene.h"
#include "core/script_commands.h"
#include "core/text.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "quests/game_layouts.h"
#include "stations/generator.h"
#include "stations/hoist_assembly.h"
#include "stations/lamp.h"

namespace tb {
namespace {

// The art's tile frame is turned 45 degrees against the structure's own.
const Quat kTileTurn = math::Euler(0.0f, 45.0f, 0.0f);

// Warm lamp light: bright enough to read the deck by at night, gone a few tiles away.
const LampLook kLooks[] = {
    {"structure_part_b_lamp_glow", {0.33f, 1.55f, 0.0f}, {0.0f, -0.05f, 0.0f}, {1.0f, 0.78f, 0.48f, 1.0f}, 1.3f, 9.0f, 0.34f},
    {"structure_part_c_lantern_glow", {0.0f, 0.05f, 0.0f}, {0.0f, 0.12f, 0.0f}, {1.0f, 0.72f, 0.42f, 1.0f}, 0.9f, 6.0f, 0.2f},
};
// Runs in the same order as kLooks, since LampLookOf uses the index found here in that table.
// LinkPower also builds the prefab names from it and dereferences the look it gets, so a name
// added here needs a look at the same index.
const char* const kLookNames[] = {"Lamp", "Lantern"};

// Blended materials go to the transparent queue. The halos need that for their low alpha; the
// glass is opaque and does without.
std::shared_ptr<Material> Glow(const char* name, Color c, bool blended) {
    auto m = std::make_shared<Material>(shaders::kUnlit);
    m->name = name;
    m->SetColor(c);
    if (blended) m->renderQueue = kRenderQueueTransparent;
    return m;
}

// With a null mesh the object is a bare pivot or holder for further parts. The parent must not be
// null, as its layer is taken over, and the position is relative to it.
GameObject* Part(Scene& scene, const char* name, GameObject* parent, Vec3 at, std::shared_ptr<Mesh> mesh,
                 std::shared_ptr<Material> mat) {
    GameObject* o = scene.CreateObject(name, parent);
    o->SetLayer(parent->layer());
    o->transform().SetLocalPosition(at);
    if (mesh) o->AddComponent<MeshRenderer>(std::move(mesh), std::move(mat));
    return o;
}

}  // namespace

PowerKit BuildPowerKit(Scene& scene, const ui::LayoutDocument& layout) {
    ui::BuiltLayout built = BuildGameLayout(scene, layout, {});
    PowerKit kit;
    kit.switchTemplate = built.Template("Power/Switch");
    kit.hoistButtonsTemplate = built.Template("Power/HoistButtons");
    kit.callButtonTemplate = built.Template("Power/CallButton");
    return kit;
}

void OutfitGenerator(Scene& scene, GameObject& root, const PowerKit& kit) {
    root.SetTag("GeneratorTrigger");
    // The clips move "Body" (the engine shaking), "Flywheel" and "Lever": the model goes under Body.
    GameObject* body = scene.CreateObject("Body", &root);
    body->SetLayer(root.layer());
    if (GameObject* model = root.FindChild("Model")) model->SetParent(body, false);
    auto metal = std::make_shared<Material>(shaders::kLit);
    metal->name = "GeneratorMetal";
    metal->SetColor(Color{0.32f, 0.34f, 0.36f, 1.0f});
    auto red = std::make_shared<Material>(shaders::kLit);
    red->name = "GeneratorLever";
    red->SetColor(Color{0.75f, 0.16f, 0.12f, 1.0f});
    // The flywheel in front of the engine, a spoke across it so that its turning shows.
    GameObject* fly = Part(scene, "Flywheel", &root, kTileTurn * Vec3{-0.08f, 0.45f, 0.19f}, nullptr, nullptr);
    GameObject* disc = Part(scene, "Disc", fly, Vec3{0.0f}, MeshBuilder::Cylinder(0.1f, 0.03f, 12), metal);
    // The quarter turn sits on the disc and not on the flywheel above it, so the clip can turn the
    // flywheel without undoing it.
    disc->transform().SetLocalRotation(math::Euler(90.0f, 0.0f, 0.0f));
    Part(scene, "Spoke", fly, Vec3{0.0f, 0.0f, 0.02f}, MeshBuilder::Box({0.17f, 0.025f, 0.015f}), red);
    // The lever on the switch box, pivoting at its foot.
    GameObject* lever = Part(scene, "Lever", &root, kTileTurn * Vec3{0.26f, 0.4f, -0.22f}, nullptr, nullptr);
    // Half of the handle's 0.14 height is 0.07, so this offset puts its lower end on the lever's
    // origin and the lever swings about its foot.
    Part(scene, "Handle", lever, Vec3{0.0f, 0.07f, 0.0f}, MeshBuilder::Box({0.025f, 0.14f, 0.025f}), red);

    root.AddConfigured<Animation>([](Animation& a) {
        // Generator::Start chooses the clip from the stored state, so nothing may play by itself
        // before that.
        a.playAutomatically = false;
        for (const char* c : {"Switcher", "Rotate"}) a.AddClip(LoadAnimationClip("generator", c));
    });
    if (AudioSystem* audio = scene.GetSystem<AudioSystem>()) {
        if (AudioClip clip = audio->Clip("Generator")) {
            auto* s = root.AddComponent<AudioSource>(clip, true);
            s->minDistance = 1.5f;
            s->maxDistance = 30.0f;
            s->SetVolume(0.55f);
        } else {
            std::cerr << "stations: no sound \"Generator\": the generator runs silently\n";
        }
    }
    // Only the template needs handing over: Generator::Awake fetches the Animation and the
    // AudioSource from this same object and copies the switch itself.
    root.AddConfigured<Generator>([&](Generator& g) { g.switchTemplate = kit.switchTemplate; });
}

// Gives null for a name that is not in the table; otherwise the pointer leads into a constant
// table and stays valid.
const LampLook* LampLookOf(const char* element) {
    for (size_t i = 0; i < std::size(kLookNames); ++i)
        if (std::strcmp(kLookNames[i], element) == 0) return &kLooks[i];
    return nullptr;
}

void OutfitLamp(Scene& scene, GameObject& root, const LampLook& look) {
    root.SetTag("Light");
    GameObject* glass = Part(scene, "Glass", &root, kTileTurn * look.at, nullptr, nullptr);
    glass->SetSiblingIndex(0);  // the generator switches child 0
    // Drawn unlit over the model's own glass, a little larger; a soft halo of three shells round it.
    GameObject* g = Part(scene, "Glow", glass, Vec3{0.0f}, LoadMesh(look.glow), Glow("LampGlass", Color{1.0f, 0.95f, 0.8f, 1.0f}, false));
    g->transform().SetLocalScale(Vec3{1.08f});
    // Each pair is a share of the look's halo radius and an alpha. For the lamp's 0.34 the radii
    // come to 0.153, 0.238 and 0.34, with alpha falling from 0.22 to 0.05, so the glow is densest
    // near the glass and fades outwards.
    const float shells[3][2] = {{0.45f, 0.22f}, {0.7f, 0.1f}, {1.0f, 0.05f}};
    for (const auto& s : shells) {
        GameObject* h = Part(scene, "Halo", glass, look.lightAt, MeshBuilder::Sphere(look.halo * s[0], 10, 6),
                             Glow("LampHalo", Color{look.color.r, look.color.g, look.color.b, s[1]}, true));
        h->transform().SetLocalScale(Vec3{1.0f});
    }
    GameObject* l = Part(scene, "Light", glass, look.lightAt, nullptr, nullptr);
    l->AddConfigured<Light>([&](Light& li) {
        li.type = LightType::Point;
        li.color = look.color;
        li.intensity = look.intensity;
        li.range = look.range;
    });
    // The glow, the halos and the light are all children of the glass, so switching this one
    // object darkens or lights them together. A lamp starts dark until something turns its glass
    // on.
    glass->SetActive(false);
    root.AddComponent<Lamp>();
}

void LinkPower(Scene& scene, const ui::LayoutDocument& layout) {
    PowerKit kit = BuildPowerKit(scene, layout);
    if (GameObject* t = scene.LoadTemplate("Prefabs/Generator")) OutfitGenerator(scene, *t, kit);
    for (const char* name : kLookNames)
        if (GameObject* t = scene.LoadTemplate(std::string("Prefabs/") + name)) OutfitLamp(scene, *t, *LampLookOf(name));
    if (GameObject* t = scene.LoadTemplate("Prefabs/Hoist")) OutfitHoist(scene, *t, kit);
    if (GameObject* t = scene.LoadTemplate("Prefabs/HoistStop")) OutfitHoistStop(scene, *t, kit);
}

void AddLightCommands(ScriptCommands& cmds) {
    cmds.Add("dump lights", "dump lights", [](Scene& scene, const std::vector<std::string>&, std::ostream& out,
                                              std::string&) {
        Generator* g = Generator::Find(scene);
        // The live state and the stored value are printed side by side, so a difference between
        // them shows. Without a generator the stored value is still given.
        out << "generator " << (g ? (g->iLight ? "on" : "off") : "none") << " stored iLight "
            << PrefsStore::GetInt("iLight");
        if (g) {
            const AudioSource* s = g->aSource.get();
            const Animation* a = g->animationComponent.get();
            out << " sound " << (s && s->isPlaying() ? "playing" : "quiet") << " clip "
                << (a && a->IsPlaying("Rotate") ? "Rotate" : a && a->IsPlaying("Switcher") ? "Switcher" : "none")
                << " switch " << (g->switchButton && g->switchButton->activeInHierarchy() ? "shown" : "hidden");
        }
        out << "\n";
        int n = 0;
        // Inactive lights are asked for as well; otherwise lamps that are dark would be missing
        // from the list instead of showing as "off".
        for (const Light* l : scene.FindObjectsOfType<Light>(true)) {
            if (l->type != LightType::Point) continue;
            // The owner: the lamp the light belongs to, else the light's own object (the torch's).
            std::string owner = l->gameObject().name();
            // The walk goes on to the root without stopping at a match, so the outermost object
            // tagged "Light" gives the name. It is the tag that counts: the lamp's inner object is
            // merely named "Light".
            for (const GameObject* p = &l->gameObject(); p; p = p->parent())
                if (p->tag() == "Light") owner = TemplateName(p->name());
            out << "light " << owner << " " << PositionText(l->transform().position()) << " "
                << (l->isActiveAndEnabled() ? "on" : "off") << " intensity " << FormatFixed(l->intensity, 2)
                << " range " << FormatFixed(l->range, 1) << "\n";
            ++n;
        }
        out << "lights count " << n << "\n";
        return true;
    });
}

}  // namespace tb
