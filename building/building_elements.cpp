/*
 * Turns the JSON list of building elements into scene templates in two stages. Parsing checks the
 * entries, gathers their faults and hands on a list only when there are none. The template stage
 * then makes a solid structure and a see-through preview with two trigger volumes for each entry.
 * Boxes are given in the tile frame, and LatticeHull turns them by 45 degrees onto the raft's
 * lattice. The preview materials must be registered before the templates are built, which look the
 * green one up by path.
 */
#include "building/building_elements.h"

#include <nlohmann/json.hpp>
#include <set>

#include "building/preview_object.h"
#include "core/game_module.h"
#include "core/game_object.h"
#include "core/scene.h"
#include "platform/files.h"
#include "platform/physics.h"
#include "platform/render.h"

namespace tb {
namespace {

using nlohmann::json;

// A name's position is its ObjectSorts value, and both ReadElement and SortName rely on that. A
// new sort goes at the same place here and in the enum, and into the fault text in ReadElement.
constexpr const char* kSortNames[] = {"normal", "foundation", "roof",      "column", "wall",  "ladder",
                                      "defense", "bridge",    "hoist",     "hoist_area", "fence", "decoration"};

// Reads one element, adding each fault to `faults`.
class ElementReader {
public:
    explicit ElementReader(std::vector<std::string>& faults) : faults_(faults) {}

    // Stops at the first bad component, so `out` may be half written on failure: [1, 0, 2] with
    // `positive` set leaves x at 1 and y at 0.
    bool Vector(const json& j, const char* field, Vec3& out, bool positive) {
        if (!j.contains(field)) return Fault(std::string("missing \"") + field + "\"");
        const json& v = j[field];
        if (!v.is_array() || v.size() != 3) return Fault(std::string("\"") + field + "\" must be [x, y, z]");
        for (int i = 0; i < 3; ++i) {
            if (!v[static_cast<size_t>(i)].is_number()) return Fault(std::string("\"") + field + "\" must hold numbers");
            out[i] = v[static_cast<size_t>(i)].get<float>();
            if (positive && !(out[i] > 0.0f)) return Fault(std::string("\"") + field + "\" must be above 0");
        }
        return true;
    }

    // An unknown field is recorded as a fault but does not make the result false. The element is
    // still refused, because the parser looks at the fault list and not at this result.
    bool Box(const json& j, const std::string& where, TileBox& out) {
        where_ = where;
        if (!j.is_object()) return Fault("must be a box {\"size\", \"center\"}");
        for (auto it = j.begin(); it != j.end(); ++it)
            if (it.key() != "size" && it.key() != "center" && it.key() != "rotation")
                Fault("unknown field \"" + it.key() + "\"");
        bool ok = Vector(j, "size", out.size, true);
        // The call stands left of && so that it runs even after a bad size, and one pass reports
        // the faults of both fields.
        ok = Vector(j, "center", out.center, false) && ok;
        if (j.contains("rotation")) ok = Vector(j, "rotation", out.rotation, false) && ok;
        where_.clear();
        return ok;
    }

    // Returns false in every case, so that a check can record its fault and fail in one return
    // statement.
    bool Fault(const std::string& message) {
        faults_.push_back(where_.empty() ? message : where_ + ": " + message);
        return false;
    }

private:
    std::vector<std::string>& faults_;
    std::string where_;
};

// Returns nothing only when the entry is not an object. Otherwise the description comes back even
// with faults, its bad fields left at their defaults or partly filled, so that the caller can
// still name the element. It must not be used unless `faults` is empty.
std::optional<ElementDesc> ReadElement(const json& e, size_t index, std::vector<std::string>& faults, bool checkModels) {
    ElementReader r(faults);
    if (!e.is_object()) {
        r.Fault("must be an object");
        return std::nullopt;
    }
    static const std::set<std::string> known = {"index", "name", "model", "sort", "layer",
                                                "colliders", "main", "support"};
    for (auto it = e.begin(); it != e.end(); ++it)
        if (!known.count(it.key())) r.Fault("unknown field \"" + it.key() + "\"");
    ElementDesc d;
    // The order of these tests matters: the field must exist before it is read through a const
    // json, and its type must be known before get, which throws on a mismatch. The checks below
    // follow the same pattern.
    if (!e.contains("index") || !e["index"].is_number_integer())
        r.Fault("missing \"index\"");
    else if (e["index"].get<long long>() != static_cast<long long>(index))
        r.Fault("\"index\" is " + std::to_string(e["index"].get<long long>()) + " but the element stands at " +
                std::to_string(index) + ": the hotbar selects elements by their place");
    if (!e.contains("name") || !e["name"].is_string() || e["name"].get<std::string>().empty())
        r.Fault("\"name\" must be the element's name");
    else
        d.name = e["name"].get<std::string>();
    if (!e.contains("model") || !e["model"].is_string() || e["model"].get<std::string>().empty()) {
        r.Fault("\"model\" must name a model");
    } else {
        d.model = e["model"].get<std::string>();
        std::string error;
        // The mesh is loaded here only to prove that it can be; the description keeps just the
        // name, and BuildElementTemplates loads it again.
        if (checkModels && !LoadMesh(d.model, &error)) r.Fault("model \"" + d.model + "\" does not load: " + error);
    }
    // Names must match exactly, case included, and the matching place becomes the value: "wall" is
    // found at 4, which is ObjectSorts::wall.
    bool sorted = false;
    if (e.contains("sort") && e["sort"].is_string())
        for (int i = 0; i < static_cast<int>(std::size(kSortNames)); ++i)
            if (e["sort"].get<std::string>() == kSortNames[i]) {
                d.sort = static_cast<ObjectSorts>(i);
                sorted = true;
            }
    if (!sorted) r.Fault("\"sort\" must be one of normal, foundation, roof, column, wall, ladder, defense, bridge, "
                         "hoist, hoist_area, fence, decoration");
    if (!e.contains("layer") || !e["layer"].is_number_integer() || e["layer"].get<int>() < 0 || e["layer"].get<int>() >= kLayerCount)
        r.Fault("\"layer\" must be a layer number 0..31");
    else
        d.layer = e["layer"].get<int>();
    if (!e.contains("colliders") || !e["colliders"].is_array() || e["colliders"].empty()) {
        r.Fault("\"colliders\" must list at least one box");
    } else {
        for (size_t i = 0; i < e["colliders"].size(); ++i) {
            TileBox b;
            if (r.Box(e["colliders"][i], "colliders[" + std::to_string(i) + "]", b)) d.colliders.push_back(b);
        }
    }
    if (!e.contains("main")) r.Fault("missing \"main\" (the preview's volume)");
    else r.Box(e["main"], "main", d.main);
    if (!e.contains("support")) r.Fault("missing \"support\" (the preview's support probe)");
    else r.Box(e["support"], "support", d.support);
    return d;
}

// Preview meshes keep a little of the model's colouring, so that parts stay readable under the tint.
std::shared_ptr<Mesh> PreviewMesh(const Mesh& m) {
    // Works on a copy, since the structure template draws with the original mesh and must keep its
    // colours.
    auto p = std::make_shared<Mesh>(m);
    p->name = m.name + " (preview)";
    if (p->colors.empty()) p->colors.assign(p->vertices.size(), Color::White());
    // Lifts each channel into the range 0.65 to 1: 0 becomes 0.65, 0.5 becomes 0.825 and 1 stays
    // 1. The model's own alpha is dropped.
    for (Color& c : p->colors) c = Color{0.65f + 0.35f * c.r, 0.65f + 0.35f * c.g, 0.65f + 0.35f * c.b, 1.0f};
    p->MarkChanged();
    return p;
}

// The box's tilt, centre and lattice turn are already in the hull's vertices, so the object that
// gets it must not be turned by 45 degrees as well.
void AddHull(GameObject& o, const TileBox& box, bool trigger) {
    auto* c = o.AddComponent<MeshCollider>(LatticeHull(box), true);
    c->SetTrigger(trigger);
}

}  // namespace

// Gives null for a value outside the table, so a caller that casts an unchecked number has to test
// the result.
const char* SortName(ObjectSorts sort) {
    int i = static_cast<int>(sort);
    return i >= 0 && i < static_cast<int>(std::size(kSortNames)) ? kSortNames[i] : nullptr;
}

// All or nothing: one fault anywhere yields no list, yet the walk goes on so that the faults of
// later elements are reported too. Only text that does not parse, or has no usable "elements"
// list, ends it at once.
std::optional<BuildingElements> ParseBuildingElements(std::string_view text, const std::string& file,
                                                      ContentErrors& errors, bool checkModels) {
    json root;
    try {
        root = json::parse(text);
    } catch (const std::exception& e) {
        errors.Add(file, "", std::string("does not parse: ") + e.what());
        return std::nullopt;
    }
    if (!root.is_object() || !root.contains("elements") || !root["elements"].is_array() || root["elements"].empty()) {
        errors.Add(file, "", "expected an object with a non-empty \"elements\" list");
        return std::nullopt;
    }
    bool ok = true;
    for (auto it = root.begin(); it != root.end(); ++it)
        if (it.key() != "about" && it.key() != "elements") {
            errors.Add(file, "", "unknown field \"" + it.key() + "\"");
            ok = false;
        }
    BuildingElements out;
    std::set<std::string> names;
    const json& list = root["elements"];
    for (size_t i = 0; i < list.size(); ++i) {
        std::vector<std::string> faults;
        auto d = ReadElement(list[i], i, faults, checkModels);
        // Names have to be unique because the template paths are made from them: two elements
        // called "Floor" would both register "Prefabs/Floor".
        if (d && !d->name.empty() && !names.insert(d->name).second) faults.push_back("the name is used twice");
        std::string entry = "elements[" + std::to_string(i) + "]";
        if (d && !d->name.empty()) entry += " " + d->name;
        for (const auto& f : faults) errors.Add(file, entry, f);
        // Skipping an entry would shift the places of those after it, but such a shortened list is
        // never returned, because `ok` is now false.
        if (!faults.empty() || !d) {
            ok = false;
            continue;
        }
        out.list.push_back(std::move(*d));
    }
    if (!ok) return std::nullopt;
    return out;
}

std::optional<BuildingElements> LoadBuildingElements(ContentErrors& errors) {
    const std::string file = "building/elements.json";
    auto text = files::ReadFile(files::AssetPath(file));
    if (!text) {
        errors.Add(file, "", "cannot be read");
        return std::nullopt;
    }
    return ParseBuildingElements(*text, file, errors);
}

// Each corner is tilted about the box's own middle, moved to the centre, and only then turned, so
// the centre is in tile axes: {1, 0, 0} ends up near {0.71, 0, -0.71} in the world.
std::shared_ptr<const CollisionMesh> LatticeHull(const TileBox& box) {
    auto m = std::make_shared<CollisionMesh>();
    const Quat turn = math::Euler(0.0f, 45.0f, 0.0f), tilt = math::Euler(box.rotation);
    const Vec3 h = box.size * 0.5f;
    for (int i = 0; i < 8; ++i) {
        // The bits of i choose the signs for x, y and z: corner 5, binary 101, is at +x, -y, +z.
        // The face table counts on this numbering.
        Vec3 corner{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z};
        m->vertices.push_back(turn * (tilt * corner + box.center));
    }
    // The box's faces, for the backends that want triangles.
    const uint32_t faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
    // Splits each face into two triangles from its first corner: 0, 2, 6, 4 gives 0, 2, 6 and 0,
    // 6, 4. The cross product of the edges points into the box for all six faces;
    // Building::SurfaceNormal tries both signs, so it does not depend on this.
    for (const auto& f : faces) m->triangles.insert(m->triangles.end(), {f[0], f[1], f[2], f[0], f[2], f[3]});
    return m;
}

void RegisterPreviewMaterials() {
    auto make = [](const char* path, const char* name, Color c) {
        auto m = std::make_shared<Material>(shaders::kLit);
        m->name = name;
        m->SetColor(c);
        m->renderQueue = kRenderQueueTransparent;
        RegisterMaterial(path, m);
    };
    make("Materials/PreviewGreen", "PreviewGreen", Color{0.35f, 1.0f, 0.45f, 0.5f});
    make("Materials/PreviewRed", "PreviewRed", Color{1.0f, 0.28f, 0.22f, 0.5f});
}

// The result has the same order as `elements.list`, which Building needs because it selects
// elements and fires its quest hooks by index.
std::vector<buildingObjects> BuildElementTemplates(Scene& scene, const BuildingElements& elements) {
    std::vector<buildingObjects> out;
    auto wood = std::make_shared<Material>(shaders::kLit);
    wood->name = "Structure";
    wood->SetFloat("_Grain", 0.7f);
    auto metal = std::make_shared<Material>(shaders::kLit);
    metal->name = "StructureMetal";
    metal->SetFloat("_Grain", 0.15f);
    auto green = LoadMaterial("Materials/PreviewGreen");
    const Quat turn = math::Euler(0.0f, 45.0f, 0.0f);
    for (const ElementDesc& e : elements.list) {
        auto mesh = LoadMesh(e.model);

        GameObject* s = scene.CreateTemplate("Prefabs/" + e.name, e.name);
        s->SetLayer(e.layer);
        for (const TileBox& b : e.colliders) AddHull(*s, b, false);
        GameObject* model = scene.CreateObject("Model", s);
        model->SetLayer(e.layer);
        // Only the model child is turned. Turning the root instead would turn the hulls a second
        // time, to 90 degrees, and they would no longer match the model.
        model->transform().SetLocalRotation(turn);
        // Metal is picked by the text "Metal" in the element's name, with that capital. Without a
        // mesh the template still gets its colliders but draws nothing.
        if (mesh)
            model->AddComponent<MeshRenderer>(mesh, e.name.find("Metal") != std::string::npos ? metal : wood);

        // The preview never meets the placement ray, and a kinematic body lets its triggers see static colliders.
        GameObject* p = scene.CreateTemplate("Previews/" + e.name, e.name + "Preview");
        p->SetLayer(kIgnoreRaycastLayer);
        p->AddComponent<Rigidbody>()->SetKinematic(true);
        AddHull(*p, e.main, true);
        GameObject* look = scene.CreateObject("Model", p);
        look->SetLayer(kIgnoreRaycastLayer);
        look->transform().SetLocalRotation(turn);
        if (mesh) look->AddComponent<MeshRenderer>(PreviewMesh(*mesh), green);
        GameObject* probe = scene.CreateObject("Support", p);
        probe->SetLayer(kIgnoreRaycastLayer);
        AddHull(*probe, e.support, true);
        // The support probe's component is made first because the main one, added next to the
        // root, stores a pointer to it.
        auto* second = probe->AddConfigured<PreviewObject>([&](PreviewObject& po) {
            po.second = true;
            po.sort = static_cast<int>(e.sort);
        });
        p->AddConfigured<PreviewObject>([&](PreviewObject& po) {
            po.sort = static_cast<int>(e.sort);
            po.childCollider = second;
            po.graphics = look;
        });

        buildingObjects b;
        b.name = e.name;
        b.structure = s;
        b.preview = p;
        b.sort = static_cast<int>(e.sort);
        out.push_back(std::move(b));
    }
    return out;
}

}  // namespace tb
