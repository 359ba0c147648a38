/*
 * Builds the templates that stations copy and turns a placed structure into a working station.
 * BuildStationKit and BuildPlaceholders make the shared button, panel and input pictures, and
 * OutfitStation hands them to the Station component it adds. On the way the station's model is
 * split: parts that a visual in the table names are cut out and become child objects, and the rest
 * stays one still mesh. Places, visuals and rest positions all run in the order of def.visuals,
 * and placeholders in the order of def.recipes, so an index means the same thing across them.
 */
#include "stations/station_assembly.h"

#include <iostream>
#include <optional>

#include <nlohmann/json.hpp>

#include "core/scene.h"
#include "items/icon_image.h"
#include "items/item_catalogue.h"
#include "items/slot.h"
#include "platform/audio.h"
#include "platform/files.h"
#include "platform/render.h"
#include "quests/game_layouts.h"
#include "platform/ui.h"
#include "stations/spinner.h"
#include "stations/station.h"

namespace tb {
namespace {

struct PartPlace {
    Vec3 position{0.0f}, rotation{0.0f}, scale{1.0f};
};

// Falls back to `def` when the field is missing, is not an array or does not have three entries.
// The caller passes 1 for scale, so a part that states none is not shrunk to nothing.
Vec3 VecOr(const nlohmann::json& p, const char* k, Vec3 def) {
    if (!p.contains(k) || !p[k].is_array() || p[k].size() != 3) return def;
    return {p[k][0].get<float>(), p[k][1].get<float>(), p[k][2].get<float>()};
}

// The station's model without the parts that move or light up, and where those parts stood in it.
std::shared_ptr<Mesh> StillModel(const StationDef& def, std::vector<std::optional<PartPlace>>& places) {
    // Sized before anything can fail, because OutfitStation indexes this list by visual even when
    // the result is null.
    places.assign(def.visuals.size(), std::nullopt);
    std::string rel = "models/" + def.model + ".json";
    auto text = files::ReadFile(files::AssetPath(rel));
    if (!text) return nullptr;
    nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
    if (j.is_discarded() || !j.contains("parts") || !j["parts"].is_array()) return nullptr;
    nlohmann::json kept = nlohmann::json::array();
    for (const auto& p : j["parts"]) {
        int match = -1;
        // A visual claims at most one part, and the loop does not stop at the first match, so the
        // last free visual wins. If visuals 0 and 2 both name the same part, its first occurrence
        // goes to 2, the second to 0, and a third stays in the still mesh.
        if (p.contains("model") && p["model"].is_string())
            for (size_t i = 0; i < def.visuals.size(); ++i)
                if (!places[i] && def.visuals[i].part == p["model"].get<std::string>()) match = static_cast<int>(i);
        if (match < 0) {
            kept.push_back(p);
            continue;
        }
        places[static_cast<size_t>(match)] =
            PartPlace{VecOr(p, "position", Vec3{0.0f}), VecOr(p, "rotation", Vec3{0.0f}), VecOr(p, "scale", Vec3{1.0f})};
    }
    // Only the parts list is replaced; the model's other fields reach the parser unchanged.
    j["parts"] = kept;
    std::string error;
    auto mesh = ParseModel(j.dump(), rel, error);
    if (!mesh) std::cerr << "stations: " << error << "\n";
    return mesh;
}

// The object that draws the station's whole model, or null.
GameObject* FindBody(GameObject& root, const std::shared_ptr<Mesh>& whole) {
    if (!whole) return nullptr;
    // Compared by pointer, so this finds the body only if it draws the very mesh object LoadMesh
    // returned; an equal copy does not count.
    for (auto* r : root.GetComponentsInChildren<MeshRenderer>(true))
        if (r->mesh == whole) return &r->gameObject();
    return nullptr;
}

}  // namespace

ui::LayoutComponents StationLayoutComponents() {
    ui::LayoutComponents c;
    AddSlotLayoutComponent(c);
    return c;
}

StationKit BuildStationKit(Scene& scene, const ui::LayoutDocument& layout) {
    ui::BuiltLayout built = BuildGameLayout(scene, layout, StationLayoutComponents());
    StationKit kit;
    kit.buttonTemplate = built.Template("Stations/Button");
    kit.panelTemplate = built.Template("Stations/Panel");
    // Without a UI system or a picture, the close button keeps the look the layout gave it.
    if (auto* ui = scene.GetSystem<UiSystem>())
        if (GameObject* close = built.Find("Stations/Panel/Close"))
            if (Sprite pic = InterfacePicture(*ui, "Close", IconDesc::Shape::Circle, Color{0.25f, 0.3f, 0.36f, 1}, 96))
                close->GetComponent<Image>()->sprite = pic;
    return kit;
}

// Both ways through the loop add exactly one entry, so the result can be indexed like def.recipes.
std::vector<Ref<GameObject>> BuildPlaceholders(Scene& scene, const StationDef& def, const ItemCatalogue& items,
                                               UiSystem* ui) {
    std::vector<Ref<GameObject>> out;
    for (const auto& r : def.recipes) {
        const std::string path = "Stations/" + def.kind + "/" + r.input;
        // Made once: a second template under the path would free the one earlier stations copy.
        if (GameObject* made = scene.LoadTemplate(path)) {
            out.emplace_back(made);
            continue;
        }
        GameObject* t = scene.CreateTemplate(path, r.input + "Placeholder");
        t->SetTag(r.tag);  // the working step knows its placeholder by the input tag
        auto& rect = ui::Rect(*t);
        // Stretched over the whole slot but 8 units smaller each way, which leaves a margin of 4
        // on each side around a centred pivot.
        rect.SetAnchors({0, 0}, {1, 1});
        rect.SetSizeDelta({-8, -8});
        auto* img = t->AddComponent<Image>();
        img->preserveAspect = true;
        // The picture lets pointer rays through, so it does not cover the slot behind it.
        img->raycastTarget = false;
        // Without a UI system no icon is attached, and the item's background colour stands in for
        // it.
        if (const ItemInfo* info = items.ById(r.inputId)) {
            IconDesc d = ItemIconDesc(*info, 76);
            if (ui)
                t->AddConfigured<IconImage>([&](IconImage& ic) { ic.desc = d; });
            else
                img->color = d.bg;
        }
        // One unit is being worked on.
        GameObject* count = ui::CreateObject(scene, "Count", t);
        auto& cr = ui::Rect(*count);
        cr.SetAnchors({0.4f, 0}, {1, 0.45f});
        cr.SetSizeDelta({0, 0});
        auto* label = count->AddComponent<Text>();
        label->text = "1";
        label->fontSize = 20;
        label->alignment = TextAnchor::LowerRight;
        label->bold = true;
        label->outline = true;
        label->wrap = false;
        out.emplace_back(t);
    }
    return out;
}

Station* OutfitStation(Scene& scene, GameObject& root, std::shared_ptr<const StationDef> def, const StationKit& kit,
                       std::vector<Ref<GameObject>> placeholders) {
    root.SetTag(def->tag);
    std::vector<std::optional<PartPlace>> places;
    auto still = StillModel(*def, places);
    // The body is recognised by the whole mesh, so this lookup has to come before that mesh is
    // swapped for the still one.
    GameObject* body = FindBody(root, LoadMesh(def->model));
    if (!body) {
        // No model of the station's own yet: draw it here, in the tile frame the art is made in.
        body = scene.CreateObject("Model", &root);
        body->transform().SetLocalRotation(math::Euler(0, 45, 0));
        body->AddComponent<MeshRenderer>(nullptr, std::make_shared<Material>(shaders::kLit));
    }
    // When the model could not be read or split, the body keeps whatever mesh it has.
    if (still)
        if (auto* r = body->GetComponent<MeshRenderer>()) r->mesh = still;

    std::vector<Ref<GameObject>> visuals;
    std::vector<Vec3> rest;
    for (size_t i = 0; i < def->visuals.size(); ++i) {
        const StationVisual& v = def->visuals[i];
        // Hung under the body rather than the root: the places were read in the model's own frame
        // and must follow the body's turn.
        GameObject* o = scene.CreateObject(v.name, body);
        if (places[i]) {
            o->transform().SetLocalPosition(places[i]->position);
            o->transform().SetLocalRotation(math::Euler(places[i]->rotation));
            o->transform().SetLocalScale(places[i]->scale);
        } else {
            o->transform().SetLocalPosition(v.at);
            o->transform().SetLocalRotation(math::Euler(v.turn));
            o->transform().SetLocalScale(Vec3{v.scale});
        }
        // Each visual gets a material of its own, so tinting one does not colour the others.
        auto mat = std::make_shared<Material>(v.glow ? shaders::kUnlit : shaders::kLit);
        mat->name = "Station" + v.name;
        if (v.hasTint) mat->SetColor("_Color", v.tint);
        o->AddComponent<MeshRenderer>(LoadMesh(v.part), mat);
        if (v.role == StationVisual::Role::Spin) {
            o->AddConfigured<Spinner>([&](Spinner& s) {
                s.axis = v.axis;
                s.speed = v.speed;
            });
        } else {
            // Spinning parts belong to the station's everyday look and stay visible; the other
            // roles start hidden.
            o->SetActive(false);
        }
        visuals.emplace_back(o);
        // Read back after placing, so it holds the position actually used, whether that came from
        // the model or the table.
        rest.push_back(o->transform().localPosition());
    }
    AudioSource* sound = nullptr;
    if (!def->sound.empty()) {
        AudioSystem* audio = scene.GetSystem<AudioSystem>();
        // A missing clip is reported, a missing audio system is not; in both cases `sound` stays
        // null and the station is still built.
        if (AudioClip clip = audio ? audio->Clip(def->sound) : AudioClip{}) {
            sound = root.AddComponent<AudioSource>(clip, true);
            sound->minDistance = 1.5f;
            sound->maxDistance = 25.0f;
            sound->SetVolume(0.6f);
        } else if (audio) {
            std::cerr << "stations: no sound \"" << def->sound << "\": the " << def->kind << " works silently\n";
        }
    }
    // The moves empty `def` and the lists, so this has to remain the last step that uses them.
    return root.AddConfigured<Station>([&](Station& s) {
        s.workSound = sound;
        s.def = std::move(def);
        s.visuals = std::move(visuals);
        s.visualRest = std::move(rest);
        s.placeholders = std::move(placeholders);
        s.buttonTemplate = kit.buttonTemplate;
        s.panelTemplate = kit.panelTemplate;
    });
}

}  // namespace tb
