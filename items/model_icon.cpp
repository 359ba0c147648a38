/*
 * Draws small pictures of models on the CPU and keeps them on disk. StructureIconSource turns an
 * element number into a source whose draw function asks a ModelIconCache for the picture. The
 * cache hashes the model's files, the palette, the size and the look into a key, returns the kept
 * file if its key matches, and otherwise parses the model, calls RenderModelIcon and writes the
 * result. After an edit the key differs, so the old file is refused and overwritten.
 */
#include "items/model_icon.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <vector>

#include "platform/files.h"
#include "platform/render.h"

namespace tb {
namespace {

// FNV-1a: a cache key and a checksum, not a defence against anyone.
struct Fnv {
    uint64_t h = 1469598103934665603ull;
    void Mix(const void* data, size_t n) {
        for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const uint8_t*>(data)[i]) * 1099511628211ull;
    }
    void Mix(std::string_view s) {
        uint64_t n = s.size();
        Mix(&n, sizeof n);  // lengths first, so that two files never read as one
        Mix(s.data(), s.size());
    }
};

// The warm light of the game: sunny tops, cooler shade.
const Vec3 kAmbient{0.50f, 0.49f, 0.55f};
const Vec3 kSun{0.58f, 0.53f, 0.44f};
const Color kRimColour{0.07f, 0.05f, 0.04f, 1.0f};

struct Sample {
    float depth = -1e30f;
    Vec3 colour{0.0f};
    bool covered = false;
};

}  // namespace

// Projects the mesh without perspective, fills a grid of size * supersample samples a side with a
// depth test, averages it down to pixels and paints a dark rim beneath. Too few indices, or an
// index past the vertices, gives a fully transparent picture.
IconPixels RenderModelIcon(const Mesh& mesh, int size, const ModelIconLook& look) {
    IconPixels out;
    out.width = out.height = size;
    out.rgba.assign(size_t(size) * size * 4, 0);
    if (size <= 0 || mesh.triangles.size() < 3) return out;

    const float yaw = look.yaw * math::kDeg2Rad, pitch = look.pitch * math::kDeg2Rad;
    // Yaw 0 and pitch 0 put the camera on +z, with right = -x and up = +y. At a pitch of 90
    // degrees toCamera would run along the y axis and the cross product for right would have no
    // direction.
    const Vec3 toCamera{std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
    const Vec3 right = math::Normalized(glm::cross(toCamera, Vec3{0, 1, 0}));
    const Vec3 up = glm::cross(right, toCamera);
    const Vec3 light = math::Normalized(look.light);

    // Framing: the projected bounds of the drawn corners fill the picture less its rim.
    std::vector<Vec3> view(mesh.vertices.size());
    for (size_t i = 0; i < view.size(); ++i) {
        const Vec3& p = mesh.vertices[i];
        view[i] = {glm::dot(p, right), glm::dot(p, up), glm::dot(p, toCamera)};
    }
    Vec2 lo{1e30f}, hi{-1e30f};
    for (uint32_t i : mesh.triangles) {
        // This check covers the drawing loop too, which uses the same indices unchecked.
        if (i >= view.size()) return out;
        lo = glm::min(lo, Vec2(view[i]));
        hi = glm::max(hi, Vec2(view[i]));
    }
    // For size 100 and look.rim 0.02 the rim is 2 pixels and room is 100 - 2 * 3 = 94; the extra
    // pixel on each side leaves space for the rim's soft edge.
    const float rim = std::max(1.0f, size * look.rim);
    const float room = size - 2.0f * (rim + 1.0f);
    // The larger side sets the scale for both axes, so proportions hold; the tiny floor avoids
    // dividing by zero when all corners project to one point.
    const float extent = std::max({hi.x - lo.x, hi.y - lo.y, 1e-6f});
    const int S = std::max(1, look.supersample);
    const int W = size * S;
    const float scale = room / extent * S;  // samples per metre
    const Vec2 mid = (lo + hi) * 0.5f;
    // Moves the middle of the bounds to the grid's centre and turns y over, as rows count
    // downwards. Depth stays in model units, since it is only compared.
    auto toSamples = [&](const Vec3& v) {
        return Vec3{(v.x - mid.x) * scale + W * 0.5f, W * 0.5f - (v.y - mid.y) * scale, v.z};
    };

    std::vector<Sample> samples(size_t(W) * W);
    const bool hasColours = mesh.colors.size() == mesh.vertices.size();
    for (size_t t = 0; t + 2 < mesh.triangles.size(); t += 3) {
        const uint32_t ia = mesh.triangles[t], ib = mesh.triangles[t + 1], ic = mesh.triangles[t + 2];
        const Vec3 &A = mesh.vertices[ia], &B = mesh.vertices[ib], &C = mesh.vertices[ic];
        Vec3 n = glm::cross(B - A, C - A);
        if (glm::dot(n, n) < 1e-20f) continue;
        n = glm::normalize(n);
        // Open surfaces (cloth, planes) show their back: light that side as if it faced us.
        if (glm::dot(n, toCamera) < 0) n = -n;
        Vec3 base{1.0f};
        if (hasColours) {
            const Color &ca = mesh.colors[ia], &cb = mesh.colors[ib], &cc = mesh.colors[ic];
            base = Vec3{ca.r + cb.r + cc.r, ca.g + cb.g + cc.g, ca.b + cb.b + cc.b} / 3.0f;
        }
        // A white face turned straight to the light reaches 0.50 + 0.58 = 1.08 in red, hence the
        // clamp.
        const Vec3 colour = glm::clamp(base * (kAmbient + kSun * std::max(0.0f, glm::dot(n, light))), 0.0f, 1.0f);

        const Vec3 a = toSamples(view[ia]), b = toSamples(view[ib]), c = toSamples(view[ic]);
        const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        // Seen edge-on, a triangle covers no samples, and its area could not be inverted.
        if (std::fabs(area) < 1e-12f) continue;
        const int x0 = std::max(0, int(std::floor(std::min({a.x, b.x, c.x}))));
        const int x1 = std::min(W - 1, int(std::ceil(std::max({a.x, b.x, c.x}))));
        const int y0 = std::max(0, int(std::floor(std::min({a.y, b.y, c.y}))));
        const int y1 = std::min(W - 1, int(std::ceil(std::max({a.y, b.y, c.y}))));
        const float inv = 1.0f / area;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const float px = x + 0.5f, py = y + 0.5f;
                // Weights of the corners at the sample's centre. Dividing by the signed area makes
                // them positive inside for either winding, so no triangle is culled for facing
                // away; at the centroid each is 1/3.
                const float wa = ((b.x - px) * (c.y - py) - (b.y - py) * (c.x - px)) * inv;
                const float wb = ((c.x - px) * (a.y - py) - (c.y - py) * (a.x - px)) * inv;
                const float wc = 1.0f - wa - wb;
                if (wa < 0 || wb < 0 || wc < 0) continue;
                const float z = wa * a.z + wb * b.z + wc * c.z;
                Sample& s = samples[size_t(y) * W + x];
                // The nearest surface wins, as depth grows towards the camera; at equal depth the
                // one drawn first stays.
                if (z <= s.depth) continue;
                s.depth = z;
                s.colour = colour;
                s.covered = true;
            }
    }

    // Down to pixels: coverage becomes alpha, the colour is the covered samples' mean.
    std::vector<float> alpha(size_t(size) * size, 0.0f);
    std::vector<Vec3> colour(size_t(size) * size, Vec3{0.0f});
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // With supersample 4 a pixel has 16 samples; 8 covered give alpha 0.5, and dividing
            // the colour by 8 rather than 16 keeps empty samples from darkening the edge.
            int n = 0;
            Vec3 sum{0.0f};
            for (int sy = 0; sy < S; ++sy)
                for (int sx = 0; sx < S; ++sx) {
                    const Sample& s = samples[size_t(y * S + sy) * W + size_t(x * S + sx)];
                    if (s.covered) ++n, sum += s.colour;
                }
            if (!n) continue;
            alpha[size_t(y) * size + x] = float(n) / float(S * S);
            colour[size_t(y) * size + x] = sum / float(n);
        }

    // The rim: the silhouette grown by `rim` pixels, painted under the model.
    const int reach = int(std::ceil(rim)) + 1;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float grown = 0.0f;
            for (int dy = -reach; dy <= reach && grown < 1.0f; ++dy)
                for (int dx = -reach; dx <= reach; ++dx) {
                    const int qx = x + dx, qy = y + dy;
                    if (qx < 0 || qy < 0 || qx >= size || qy >= size) continue;
                    const float a = alpha[size_t(qy) * size + qx];
                    if (a <= 0) continue;
                    const float d = std::sqrt(float(dx * dx + dy * dy));
                    // With rim 2 a fully covered pixel counts whole at distance 1, half at 2 and
                    // not at all at 3, which softens the outline.
                    grown = std::max(grown, a * math::Clamp01(rim + 0.5f - d));
                }
            const float a = alpha[size_t(y) * size + x];
            // The rim shows only through what the model leaves open. For a = 0.5 and grown = 1,
            // under is 0.5 and total 1, so the colour is half model, half rim; dividing by total
            // undoes the alpha weighting.
            const float under = grown * kRimColour.a * (1.0f - a);
            const float total = a + under;
            if (total <= 0) continue;
            const Vec3 rgb = (colour[size_t(y) * size + x] * a + Vec3{kRimColour.r, kRimColour.g, kRimColour.b} * under) / total;
            uint8_t* p = &out.rgba[(size_t(y) * size + x) * 4];
            p[0] = uint8_t(math::Clamp01(rgb.x) * 255 + 0.5f);
            p[1] = uint8_t(math::Clamp01(rgb.y) * 255 + 0.5f);
            p[2] = uint8_t(math::Clamp01(rgb.z) * 255 + 0.5f);
            p[3] = uint8_t(math::Clamp01(total) * 255 + 0.5f);
        }
    return out;
}

// Hashes the included models as well, so that an edit to a shared part changes the key. Returns
// nothing, with error filled if given, when a model file cannot be read; an unreadable palette
// counts as empty text.
std::optional<uint64_t> ModelSourceHash(std::string_view model, int size, std::string* error) {
    Fnv h;
    const int version = kModelIconVersion;
    h.Mix(&version, sizeof version);
    h.Mix(&size, sizeof size);
    // The model and what it includes, each once, in the order they are met.
    std::set<std::string, std::less<>> seen;
    std::vector<std::string> todo{std::string(model)};
    while (!todo.empty()) {
        std::string name = std::move(todo.back());
        todo.pop_back();
        // A model already met is skipped, so models that include each other do not loop forever.
        if (!seen.insert(name).second) continue;
        const std::string rel = "models/" + name + ".json";
        auto text = files::ReadFile(files::AssetPath(rel));
        if (!text) {
            if (error) *error = rel + ": cannot be read";
            return std::nullopt;
        }
        h.Mix(name);
        h.Mix(*text);
        // Parsing without exceptions: malformed text yields no object and adds no includes, but
        // has already been hashed.
        auto j = nlohmann::json::parse(*text, nullptr, false);
        if (j.is_object() && j.contains("parts") && j["parts"].is_array())
            for (const auto& part : j["parts"])
                if (part.is_object() && part.contains("model") && part["model"].is_string())
                    todo.push_back(part["model"].get<std::string>());
    }
    // Colour names resolve through the palette: a new shade of wood is a new picture.
    h.Mix(files::ReadFile(files::AssetPath("palette.json")).value_or(std::string()));
    return h.h;
}

namespace {

// A kept picture: magic, version, key, width, height, checksum of the pixels, then the pixels.
constexpr char kMagic[4] = {'T', 'B', 'M', 'I'};
// Copied to and from the file as raw bytes, so the order and width of the fields are the file
// format: 4 + 4 + 8 + 4 + 4 + 8 = 32 bytes, with no gaps under usual alignment.
struct FileHeader {
    char magic[4];
    uint32_t version;
    uint64_t key;
    uint32_t width, height;
    uint64_t checksum;
};

uint64_t Checksum(const std::vector<uint8_t>& rgba) {
    Fnv f;
    f.Mix(rgba.data(), rgba.size());
    return f.h;
}

// Returns null for any mismatch, and Get then redraws, so a stale or damaged file costs only time.
std::shared_ptr<IconPixels> ReadKept(const std::string& path, uint64_t key, int size) {
    auto bytes = files::ReadFile(path);
    if (!bytes || bytes->size() < sizeof(FileHeader)) return nullptr;
    FileHeader h;
    std::memcpy(&h, bytes->data(), sizeof h);
    if (std::memcmp(h.magic, kMagic, 4) != 0 || h.version != uint32_t(kModelIconVersion) || h.key != key ||
        h.width != uint32_t(size) || h.height != uint32_t(size))
        return nullptr;
    const size_t n = size_t(size) * size * 4;
    // The exact length is required: at size 64 that is 32 + 16384 = 16416 bytes.
    if (bytes->size() != sizeof h + n) return nullptr;
    auto px = std::make_shared<IconPixels>();
    px->width = px->height = size;
    px->rgba.assign(bytes->begin() + sizeof h, bytes->end());
    if (Checksum(px->rgba) != h.checksum) return nullptr;
    return px;
}

void WriteKept(const std::string& folder, const std::string& path, uint64_t key, const IconPixels& px) {
    if (!files::CreateDirectories(folder)) return;
    FileHeader h;
    std::memcpy(h.magic, kMagic, 4);
    h.version = uint32_t(kModelIconVersion);
    h.key = key;
    h.width = uint32_t(px.width);
    h.height = uint32_t(px.height);
    h.checksum = Checksum(px.rgba);
    std::string bytes(sizeof h + px.rgba.size(), '\0');
    std::memcpy(bytes.data(), &h, sizeof h);
    std::memcpy(bytes.data() + sizeof h, px.rgba.data(), px.rgba.size());
    std::error_code ec;
    // A cache that cannot be written only costs a redraw next time.
    if (!files::WriteFileAtomic(path, bytes, &ec))
        std::fprintf(stderr, "icons: cannot keep %s (%s)\n", path.c_str(), ec.message().c_str());
}

}  // namespace

// Gives for example folder/structure_bed-64.icon, or an empty path when no folder is set, which
// turns keeping off. The look is not in the name: two looks at one size share a file, and the key
// inside tells them apart.
std::string ModelIconCache::FileOf(std::string_view model, int size) const {
    if (folder_.empty()) return {};
    return folder_ + "/" + std::string(model) + "-" + std::to_string(size) + ".icon";
}

std::shared_ptr<const IconPixels> ModelIconCache::Get(std::string_view model, int size, const ModelIconLook& look,
                                                      std::string* error) {
    auto key = ModelSourceHash(model, size, error);
    if (!key) return nullptr;
    Fnv k{*key};
    // A look field that affects the picture has to be in this list, or a kept file drawn with the
    // old value would still match. All entries are floats, so no padding bytes can upset the hash.
    const float view[] = {look.yaw, look.pitch, look.light.x, look.light.y, look.light.z, float(look.supersample), look.rim};
    k.Mix(view, sizeof view);
    key = k.h;
    const std::string path = FileOf(model, size);
    if (!path.empty())
        if (auto kept = ReadKept(path, *key, size)) {
            ++reused_;
            return kept;
        }
    // Built from the bytes just hashed rather than LoadMesh's copy, which keeps what the run first read.
    const std::string rel = "models/" + std::string(model) + ".json";
    auto text = files::ReadFile(files::AssetPath(rel));
    std::string err;
    auto mesh = text ? ParseModel(*text, rel, err) : nullptr;
    if (!mesh) {
        if (error) *error = text ? err : rel + ": cannot be read";
        return nullptr;
    }
    auto px = std::make_shared<IconPixels>(RenderModelIcon(*mesh, size, look));
    ++drawn_;
    if (!path.empty()) WriteKept(folder_, path, *key, *px);
    return px;
}

// The position in the table is the element number, so the order must hold. More names than
// kStructureElementCount do not compile; too few would leave null pointers at the end. A number
// out of range gives an empty name.
std::string_view StructureModelName(int element) {
    static constexpr const char* kModels[kStructureElementCount] = {
        "structure_floor", "structure_roof", "structure_pillar", "structure_wall", "structure_wall_window",
        "structure_wall_door", "structure_ladder", "structure_stairs", "structure_fence", "structure_half_wall",
        "structure_roof_slope", "structure_water_filter", "structure_fish_trap", "structure_grill",
        "structure_shark_bell", "structure_generator", "structure_cannon", "structure_defense", "structure_hoist",
        "structure_hoist_stop", "structure_palm_stand", "structure_table", "structure_chair", "structure_portal",
        "structure_lamp", "structure_shelf", "structure_mill", "structure_stove", "structure_bed",
        "structure_scare_crow", "structure_bridge", "structure_pier", "structure_flag", "structure_sawmill",
        "structure_pillar_log", "structure_wall_log", "structure_wall_window_log", "structure_railing",
        "structure_boat", "structure_tv", "structure_hammock", "structure_carpet", "structure_bookshelf",
        "structure_crate", "structure_flower_pot", "structure_sofa", "structure_wardrobe", "structure_clock",
        "structure_painting", "structure_mirror", "structure_bench", "structure_stool", "structure_anchor",
        "structure_steering_wheel", "structure_lantern", "structure_floor_metal", "structure_pillar_metal",
        "structure_wall_window_metal", "structure_wall_metal", "structure_wall_door_metal", "structure_roof_metal",
        "structure_ladder_metal", "structure_stairs_metal", "structure_fence_metal", "structure_scare_crow_pumpkin",
        "structure_pumpkin", "structure_candles", "structure_shark_jaw", "structure_globe", "structure_sign",
        "structure_totem"};
    if (element < 0 || element >= kStructureElementCount) return {};
    return kModels[element];
}

ModelIconLook StructureLook(int element) {
    ModelIconLook look;
    const std::string_view model = StructureModelName(element);
    if (model == "structure_stairs" || model == "structure_stairs_metal" || model == "structure_roof_slope")
        look.yaw = 240.0f;  // from behind and to the -x side: the stringers' steps and the slope show
    return look;
}

// Returns null for an unknown element or a model without a file. Otherwise the source is made once
// and shared by later calls.
std::shared_ptr<const IconImageSource> StructureIconSource(int element) {
    const std::string_view model = StructureModelName(element);
    if (model.empty()) return nullptr;
    // One source per element, assets folder and data folder (tests move both).
    static std::map<std::string, std::shared_ptr<const IconImageSource>, std::less<>> sources;
    const std::string folder = files::DataPath("icons");
    const std::string memo = std::string(model) + "|" + files::AssetsDir() + "|" + folder;
    // A found entry may be null: a missing model is remembered too and not looked for again under
    // the same folders.
    if (auto it = sources.find(memo); it != sources.end()) return it->second;

    std::shared_ptr<const IconImageSource> made;
    // Only a look at the file here: every item's icon is described at start, most are never shown, and the model's
    // bytes are read when its picture is first wanted. A run reads each model once, so its name is key enough.
    if (files::Exists(files::AssetPath("models/" + std::string(model) + ".json"))) {
        auto src = std::make_shared<IconImageSource>();
        src->key = std::string(model) + "|" + files::AssetsDir();
        auto cache = std::make_shared<ModelIconCache>(folder);
        auto failed = std::make_shared<bool>(false);
        // cache and failed are held through shared pointers, so copies of this function share them
        // and can change them. The margin is 7 percent a side but at least 2 pixels: for 96 pixels
        // it is 7, so the model is drawn at 96 - 14 = 82.
        src->draw = [cache, failed, name = std::string(model), look = StructureLook(element)](int pixels) -> std::shared_ptr<const IconPixels> {
            if (*failed) return nullptr;
            // Inside the tile's rim, clear of its rounded corners.
            const int inner = pixels - 2 * std::max(2, int(std::lround(pixels * 0.07f)));
            std::string error;
            auto px = cache->Get(name, inner, look, &error);
            if (!px) {
                *failed = true;
                // failed is set by now, so this is printed once per source and later calls return
                // null without touching the files.
                std::fprintf(stderr, "icons: %s\n", error.c_str());
            }
            return px;
        };
        made = std::move(src);
    }
    sources.emplace(memo, made);
    return made;
}

}  // namespace tb
