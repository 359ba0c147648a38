// Mesh primitives, compositions of them, and the model descriptions in assets/models/.

#include <nlohmann/json.hpp>

#include <atomic>
#include <cmath>
#include <map>
#include <mutex>

#include "platform/files.h"
#include "platform/render.h"

namespace tb {
namespace {

std::atomic<uint64_t> g_nextMeshId{1};

// Appends a triangle, turning it so that it faces along the normals it was given (outward). Keeps every
// primitive's winding right without reasoning about each loop's direction.
void Tri(Mesh& m, uint32_t a, uint32_t b, uint32_t c) {
    Vec3 n = glm::cross(m.vertices[b] - m.vertices[a], m.vertices[c] - m.vertices[a]);
    Vec3 want = m.normals[a] + m.normals[b] + m.normals[c];
    if (glm::dot(n, want) < 0.0f) std::swap(b, c);
    m.triangles.insert(m.triangles.end(), {a, b, c});
}

uint32_t Vert(Mesh& m, Vec3 p, Vec3 n, Vec2 uv) {
    m.vertices.push_back(p);
    m.normals.push_back(n);
    m.uv.push_back(uv);
    return static_cast<uint32_t>(m.vertices.size() - 1);
}

void Quad(Mesh& m, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    Tri(m, a, b, c);
    Tri(m, a, c, d);
}

// A disc cap at height y facing `up` (+1) or down (-1).
void Cap(Mesh& m, float radius, float y, float facing, int seg) {
    Vec3 n{0.0f, facing, 0.0f};
    uint32_t centre = Vert(m, {0.0f, y, 0.0f}, n, {0.5f, 0.5f});
    uint32_t first = static_cast<uint32_t>(m.vertices.size());
    for (int i = 0; i <= seg; ++i) {
        float a = 2.0f * math::kPi * i / seg;
        Vert(m, {radius * std::sin(a), y, radius * std::cos(a)}, n, {0.5f + 0.5f * std::sin(a), 0.5f + 0.5f * std::cos(a)});
    }
    for (int i = 0; i < seg; ++i) Tri(m, centre, first + i, first + i + 1);
}

std::shared_ptr<Mesh> Finish(Mesh&& m, const char* name) {
    auto out = std::make_shared<Mesh>(m);
    out->name = name;
    out->RecalculateBounds();
    return out;
}

// A sphere band from polar angle theta0 to theta1 (0 = top), shifted in y by `yShift`.
void SphereBand(Mesh& m, float r, int seg, int rings, float theta0, float theta1, float yShift, float v0, float v1) {
    uint32_t base = static_cast<uint32_t>(m.vertices.size());
    for (int j = 0; j <= rings; ++j) {
        float t = theta0 + (theta1 - theta0) * j / rings;
        for (int i = 0; i <= seg; ++i) {
            float a = 2.0f * math::kPi * i / seg;
            Vec3 n{std::sin(t) * std::sin(a), std::cos(t), std::sin(t) * std::cos(a)};
            Vert(m, n * r + Vec3{0.0f, yShift, 0.0f}, n, {static_cast<float>(i) / seg, v0 + (v1 - v0) * j / rings});
        }
    }
    for (int j = 0; j < rings; ++j)
        for (int i = 0; i < seg; ++i) {
            uint32_t a = base + j * (seg + 1) + i, b = a + 1, c = a + seg + 2, d = a + seg + 1;
            // Skip the degenerate triangles at the poles.
            if (j == 0 && theta0 == 0.0f) Tri(m, a, c, d);
            else if (j == rings - 1 && theta1 >= math::kPi - 1e-4f) Tri(m, a, b, c);
            else Quad(m, a, b, c, d);
        }
}

// --- model descriptions ---

bool ReadVec3(const nlohmann::json& j, Vec3& out) {
    if (!j.is_array() || j.size() != 3) return false;
    for (int i = 0; i < 3; ++i) {
        if (!j[i].is_number()) return false;
        out[i] = j[i].get<float>();
    }
    return true;
}

bool ReadColor(const nlohmann::json& j, Color& out) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        if (s.size() != 7 || s[0] != '#') return false;
        unsigned v = 0;
        for (size_t i = 1; i < 7; ++i) {
            char ch = s[i];
            int d = (ch >= '0' && ch <= '9') ? ch - '0' : (ch >= 'a' && ch <= 'f') ? ch - 'a' + 10 : (ch >= 'A' && ch <= 'F') ? ch - 'A' + 10 : -1;
            if (d < 0) return false;
            v = v * 16 + static_cast<unsigned>(d);
        }
        out = {((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f, 1.0f};
        return true;
    }
    if (!j.is_array() || (j.size() != 3 && j.size() != 4)) return false;
    float c[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) return false;
        c[i] = j[i].get<float>();
    }
    out = {c[0], c[1], c[2], c[3]};
    return true;
}

struct ModelCache {
    std::mutex mu;
    std::map<std::string, std::shared_ptr<Mesh>, std::less<>> meshes;
};
ModelCache& Cache() {
    static ModelCache c;
    return c;
}

bool BuildPart(const nlohmann::json& part, const std::string& where, MeshBuilder& builder, int depth,
               std::string& error) {
    static const char* kKeys[] = {"shape", "model", "size", "radius", "height", "segments", "rings", "divisions",
                                  "position", "rotation", "scale", "color", "repeat", "comment"};
    if (!part.is_object()) {
        error = where + ": a part must be an object";
        return false;
    }
    for (auto& [k, v] : part.items()) {
        (void)v;
        bool known = false;
        for (auto* key : kKeys) known = known || k == key;
        if (!known) {
            error = where + ": unknown field \"" + k + "\"";
            return false;
        }
    }
    auto num = [&](const char* key, float def, float& out) {
        if (!part.contains(key)) {
            out = def;
            return true;
        }
        if (!part[key].is_number() || part[key].get<float>() <= 0.0f) {
            error = where + ": \"" + key + "\" must be a positive number";
            return false;
        }
        out = part[key].get<float>();
        return true;
    };
    auto vec = [&](const char* key, Vec3 def, Vec3& out) {
        out = def;
        if (!part.contains(key)) return true;
        if (!ReadVec3(part[key], out)) {
            error = where + ": \"" + key + "\" must be three numbers";
            return false;
        }
        return true;
    };

    Vec3 pos, rot, scl;
    Color color = Color::White();
    if (!vec("position", Vec3{0.0f}, pos) || !vec("rotation", Vec3{0.0f}, rot) || !vec("scale", Vec3{1.0f}, scl))
        return false;
    if (part.contains("color") && !ReadColor(part["color"], color)) {
        error = where + ": \"color\" must be [r, g, b(, a)] in 0..1 or \"#rrggbb\"";
        return false;
    }
    float segF = 16, ringsF = 12, divF = 1;
    if (!num("segments", 16, segF) || !num("rings", 12, ringsF) || !num("divisions", 1, divF)) return false;
    int seg = std::max(3, static_cast<int>(segF)), rings = std::max(2, static_cast<int>(ringsF));
    int div = std::max(1, static_cast<int>(divF));

    std::shared_ptr<Mesh> piece;
    if (part.contains("model")) {
        if (!part["model"].is_string()) {
            error = where + ": \"model\" must be a model name";
            return false;
        }
        if (depth > 8) {
            error = where + ": models nest too deeply (a model that includes itself?)";
            return false;
        }
        std::string sub = part["model"].get<std::string>();
        std::string err;
        auto text = files::ReadFile(files::AssetPath("models/" + sub + ".json"));
        if (!text) {
            error = where + ": no model \"" + sub + "\"";
            return false;
        }
        auto j = nlohmann::json::parse(*text, nullptr, false);
        if (j.is_discarded() || !j.is_object() || !j.contains("parts") || !j["parts"].is_array()) {
            error = "models/" + sub + ".json: not a model description";
            return false;
        }
        MeshBuilder subBuilder;
        for (size_t i = 0; i < j["parts"].size(); ++i)
            if (!BuildPart(j["parts"][i], "models/" + sub + ".json: parts[" + std::to_string(i) + "]", subBuilder,
                           depth + 1, error))
                return false;
        piece = subBuilder.Build(sub);
    } else {
        if (!part.contains("shape") || !part["shape"].is_string()) {
            error = where + ": needs \"shape\" or \"model\"";
            return false;
        }
        std::string shape = part["shape"].get<std::string>();
        float r, h;
        if (shape == "box") {
            Vec3 size;
            if (!vec("size", Vec3{1.0f}, size)) return false;
            piece = MeshBuilder::Box(size);
        } else if (shape == "cylinder" || shape == "cone" || shape == "capsule") {
            if (!num("radius", 0.5f, r) || !num("height", shape == "capsule" ? 2.0f : 1.0f, h)) return false;
            piece = shape == "cylinder" ? MeshBuilder::Cylinder(r, h, seg)
                    : shape == "cone"   ? MeshBuilder::Cone(r, h, seg)
                                        : MeshBuilder::Capsule(r, h, seg);
        } else if (shape == "sphere" || shape == "hemisphere") {
            if (!num("radius", 0.5f, r)) return false;
            piece = shape == "sphere" ? MeshBuilder::Sphere(r, seg, rings) : MeshBuilder::Hemisphere(r, seg, rings);
        } else if (shape == "plane") {
            Vec3 size;
            if (!vec("size", Vec3{1.0f, 0.0f, 1.0f}, size)) return false;
            piece = MeshBuilder::Plane(size.x, size.z, div, div);
        } else {
            error = where + ": unknown shape \"" + shape + "\" (box, cylinder, cone, sphere, hemisphere, capsule, plane)";
            return false;
        }
    }

    int count = 1;
    Vec3 step{0.0f};
    if (part.contains("repeat")) {
        auto& rep = part["repeat"];
        if (!rep.is_object() || !rep.contains("count") || !rep["count"].is_number_integer() ||
            rep["count"].get<int>() < 1 || !rep.contains("step") || !ReadVec3(rep["step"], step)) {
            error = where + ": \"repeat\" must be {\"count\": n >= 1, \"step\": [x, y, z]}";
            return false;
        }
        count = rep["count"].get<int>();
    }
    for (int i = 0; i < count; ++i) {
        Mat4 m = glm::translate(Mat4(1.0f), pos + step * static_cast<float>(i)) * glm::mat4_cast(math::Euler(rot)) *
                 glm::scale(Mat4(1.0f), scl);
        builder.Add(*piece, m, color);
    }
    return true;
}

}  // namespace

Mesh::Mesh() : id_(g_nextMeshId++) {}
Mesh::Mesh(const Mesh& o)
    : name(o.name), vertices(o.vertices), normals(o.normals), uv(o.uv), uv2(o.uv2), colors(o.colors),
      triangles(o.triangles), bounds(o.bounds), neverSaved(o.neverSaved), id_(g_nextMeshId++) {}

void Mesh::RecalculateBounds() {
    if (vertices.empty()) {
        bounds = {};
        return;
    }
    Vec3 lo = vertices[0], hi = vertices[0];
    for (auto& v : vertices) {
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
    bounds = {(lo + hi) * 0.5f, hi - lo};
}

void Mesh::RecalculateNormals() {
    normals.assign(vertices.size(), Vec3{0.0f});
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        uint32_t a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
        Vec3 n = glm::cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    for (auto& n : normals) n = math::Normalized(n);
    MarkChanged();
}

MeshBuilder& MeshBuilder::Add(const Mesh& part, const Mat4& transform, Color color) {
    uint32_t base = static_cast<uint32_t>(mesh_.vertices.size());
    glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(transform)));
    bool flip = glm::determinant(glm::mat3(transform)) < 0.0f;
    for (size_t i = 0; i < part.vertices.size(); ++i) {
        mesh_.vertices.push_back(Vec3(transform * Vec4(part.vertices[i], 1.0f)));
        mesh_.normals.push_back(i < part.normals.size() ? math::Normalized(nm * part.normals[i]) : Vec3{0, 1, 0});
        mesh_.uv.push_back(i < part.uv.size() ? part.uv[i] : Vec2{0.0f});
        mesh_.uv2.push_back(i < part.uv2.size() ? part.uv2[i] : Vec2{0.0f});
        Color c = i < part.colors.size() ? part.colors[i] : Color::White();
        mesh_.colors.push_back({c.r * color.r, c.g * color.g, c.b * color.b, c.a * color.a});
    }
    for (size_t i = 0; i + 2 < part.triangles.size(); i += 3) {
        uint32_t a = part.triangles[i], b = part.triangles[i + 1], c = part.triangles[i + 2];
        if (flip) std::swap(b, c);
        mesh_.triangles.insert(mesh_.triangles.end(), {base + a, base + b, base + c});
    }
    return *this;
}

std::shared_ptr<Mesh> MeshBuilder::Build(std::string name) const {
    auto m = std::make_shared<Mesh>(mesh_);
    m->name = std::move(name);
    m->RecalculateBounds();
    return m;
}

std::shared_ptr<Mesh> MeshBuilder::Box(Vec3 s) {
    Mesh m;
    Vec3 h = s * 0.5f;
    const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int a = 0; a < 3; ++a)
        for (float sign : {1.0f, -1.0f}) {
            Vec3 n = axes[a] * sign, u = axes[(a + 1) % 3], v = axes[(a + 2) % 3];
            Vec3 c = n * h;
            Vec3 du = u * h, dv = v * h;
            uint32_t i0 = Vert(m, c - du - dv, n, {0, 0}), i1 = Vert(m, c + du - dv, n, {1, 0});
            uint32_t i2 = Vert(m, c + du + dv, n, {1, 1}), i3 = Vert(m, c - du + dv, n, {0, 1});
            Quad(m, i0, i1, i2, i3);
        }
    return Finish(std::move(m), "Box");
}

std::shared_ptr<Mesh> MeshBuilder::Cylinder(float r, float height, int seg) {
    Mesh m;
    float y0 = -height * 0.5f, y1 = height * 0.5f;
    uint32_t base = static_cast<uint32_t>(m.vertices.size());
    for (int i = 0; i <= seg; ++i) {
        float a = 2.0f * math::kPi * i / seg;
        Vec3 n{std::sin(a), 0.0f, std::cos(a)};
        Vert(m, {n.x * r, y0, n.z * r}, n, {static_cast<float>(i) / seg, 0});
        Vert(m, {n.x * r, y1, n.z * r}, n, {static_cast<float>(i) / seg, 1});
    }
    for (int i = 0; i < seg; ++i) Quad(m, base + 2 * i, base + 2 * i + 2, base + 2 * i + 3, base + 2 * i + 1);
    Cap(m, r, y1, 1.0f, seg);
    Cap(m, r, y0, -1.0f, seg);
    return Finish(std::move(m), "Cylinder");
}

std::shared_ptr<Mesh> MeshBuilder::Cone(float r, float height, int seg) {
    Mesh m;
    float y0 = -height * 0.5f, y1 = height * 0.5f;
    float slope = r / height;
    for (int i = 0; i < seg; ++i) {
        float a0 = 2.0f * math::kPi * i / seg, a1 = 2.0f * math::kPi * (i + 1) / seg, am = (a0 + a1) * 0.5f;
        auto nrm = [&](float a) { return math::Normalized(Vec3{std::sin(a), slope, std::cos(a)}); };
        uint32_t p0 = Vert(m, {r * std::sin(a0), y0, r * std::cos(a0)}, nrm(a0), {0, 0});
        uint32_t p1 = Vert(m, {r * std::sin(a1), y0, r * std::cos(a1)}, nrm(a1), {1, 0});
        uint32_t tip = Vert(m, {0.0f, y1, 0.0f}, nrm(am), {0.5f, 1});
        Tri(m, p0, p1, tip);
    }
    Cap(m, r, y0, -1.0f, seg);
    return Finish(std::move(m), "Cone");
}

std::shared_ptr<Mesh> MeshBuilder::Sphere(float r, int seg, int rings) {
    Mesh m;
    SphereBand(m, r, seg, rings, 0.0f, math::kPi, 0.0f, 1.0f, 0.0f);
    return Finish(std::move(m), "Sphere");
}

std::shared_ptr<Mesh> MeshBuilder::Hemisphere(float r, int seg, int rings) {
    Mesh m;
    SphereBand(m, r, seg, rings, 0.0f, math::kPi * 0.5f, 0.0f, 1.0f, 0.0f);
    m.uv2.resize(m.vertices.size());
    for (size_t i = 0; i < m.vertices.size(); ++i) {
        Vec3 d = m.vertices[i] / r;
        float az = std::atan2(d.x, d.z) / (2.0f * math::kPi);
        m.uv2[i] = {az < 0.0f ? az + 1.0f : az, d.y};
    }
    return Finish(std::move(m), "Hemisphere");
}

std::shared_ptr<Mesh> MeshBuilder::Capsule(float r, float height, int seg) {
    Mesh m;
    float half = std::max(0.0f, height * 0.5f - r);
    int rings = std::max(2, seg / 2);
    SphereBand(m, r, seg, rings, 0.0f, math::kPi * 0.5f, half, 1.0f, 0.75f);
    // Side between the two hemispheres.
    uint32_t base = static_cast<uint32_t>(m.vertices.size());
    for (int i = 0; i <= seg; ++i) {
        float a = 2.0f * math::kPi * i / seg;
        Vec3 n{std::sin(a), 0.0f, std::cos(a)};
        Vert(m, {n.x * r, -half, n.z * r}, n, {static_cast<float>(i) / seg, 0.25f});
        Vert(m, {n.x * r, half, n.z * r}, n, {static_cast<float>(i) / seg, 0.75f});
    }
    for (int i = 0; i < seg; ++i) Quad(m, base + 2 * i, base + 2 * i + 2, base + 2 * i + 3, base + 2 * i + 1);
    SphereBand(m, r, seg, rings, math::kPi * 0.5f, math::kPi, -half, 0.25f, 0.0f);
    return Finish(std::move(m), "Capsule");
}

std::shared_ptr<Mesh> MeshBuilder::Plane(float sx, float sz, int dx, int dz) {
    Mesh m;
    dx = std::max(1, dx);
    dz = std::max(1, dz);
    for (int j = 0; j <= dz; ++j)
        for (int i = 0; i <= dx; ++i) {
            float u = static_cast<float>(i) / dx, v = static_cast<float>(j) / dz;
            Vert(m, {(u - 0.5f) * sx, 0.0f, (v - 0.5f) * sz}, {0, 1, 0}, {u, v});
        }
    for (int j = 0; j < dz; ++j)
        for (int i = 0; i < dx; ++i) {
            uint32_t a = j * (dx + 1) + i;
            Quad(m, a, a + 1, a + dx + 2, a + dx + 1);
        }
    return Finish(std::move(m), "Plane");
}

std::shared_ptr<Mesh> ParseModel(std::string_view json, std::string_view source, std::string& error) {
    std::string src(source);
    auto j = nlohmann::json::parse(json, nullptr, false);
    if (j.is_discarded()) {
        error = src + ": not valid JSON";
        return nullptr;
    }
    if (!j.is_object() || !j.contains("parts") || !j["parts"].is_array() || j["parts"].empty()) {
        error = src + ": needs a non-empty \"parts\" list";
        return nullptr;
    }
    MeshBuilder b;
    for (size_t i = 0; i < j["parts"].size(); ++i)
        if (!BuildPart(j["parts"][i], src + ": parts[" + std::to_string(i) + "]", b, 0, error)) return nullptr;
    std::string name = j.contains("name") && j["name"].is_string() ? j["name"].get<std::string>() : src;
    return b.Build(name);
}

std::shared_ptr<Mesh> LoadMesh(std::string_view name, std::string* error) {
    auto& cache = Cache();
    std::lock_guard lock(cache.mu);
    if (auto it = cache.meshes.find(name); it != cache.meshes.end()) return it->second;
    std::shared_ptr<Mesh> mesh;
    if (name == "Hemisphere_Mesh") {
        mesh = MeshBuilder::Hemisphere(1.0f, 48, 16);
        mesh->name = "Hemisphere_Mesh";
    } else {
        std::string rel = "models/" + std::string(name) + ".json";
        auto text = files::ReadFile(files::AssetPath(rel));
        if (!text) {
            if (error) *error = rel + ": no such model";
            return nullptr;
        }
        std::string err;
        mesh = ParseModel(*text, rel, err);
        if (!mesh) {
            if (error) *error = err;
            return nullptr;
        }
    }
    cache.meshes.emplace(std::string(name), mesh);
    return mesh;
}

}  // namespace tb
