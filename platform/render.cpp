// Backend-independent parts of rendering: materials, renderer registration, camera maths, settings.

#include "platform/render.h"

#include <algorithm>
#include <cmath>

#include "core/game_object.h"
#include "core/scene.h"

namespace tb {
namespace {

// Keeps material state and the process-wide lists of enabled renderers, lights and cameras, and
// does the light selection, camera projection and fog maths that need no graphics API. Components
// join their list in OnEnable and leave it in OnDisable. The lists hold raw pointers from all
// scenes, so NearestPointLights and Camera::main filter by scene. Material edits raise counters
// that a backend can compare to see what changed. Camera results follow the current Screen size,
// and nothing here takes a lock.
template <class T>
void AddUnique(std::vector<T*>& list, T* p) {
    if (std::find(list.begin(), list.end(), p) == list.end()) list.push_back(p);
}
template <class T>
void RemoveFrom(std::vector<T*>& list, T* p) {
    // Erasing in place keeps the order of the rest, which light ties and Camera::main depend on. A
    // pointer that is not listed changes nothing.
    list.erase(std::remove(list.begin(), list.end(), p), list.end());
}

// A function-local static is built on first call, so a component enabled during another file's
// static initialisation still finds a constructed list.
std::vector<Renderer*>& Renderers() {
    static std::vector<Renderer*> v;
    return v;
}
std::vector<Light*>& Lights() {
    static std::vector<Light*> v;
    return v;
}
std::vector<Camera*>& Cameras() {
    static std::vector<Camera*> v;
    return v;
}
std::map<std::string, std::shared_ptr<Material>, std::less<>>& MaterialRegistry() {
    static std::map<std::string, std::shared_ptr<Material>, std::less<>> m;
    return m;
}

}  // namespace

// Materials ------------------------------------------------------------------------------------------------

Material::Material(std::string shader) : shader_(std::move(shader)) {}
// The version counters are not copied and start at 1 again, so equal versions on two materials do
// not mean equal contents. A new field must be added here too, or copies get its default.
Material::Material(const Material& o)
    : name(o.name), renderQueue(o.renderQueue), doubleSided(o.doubleSided), usesDepthTexture(o.usesDepthTexture),
      shader_(o.shader_),
      properties_(o.properties_), keywords_(o.keywords_) {}

void Material::SetShader(std::string shader) {
    shader_ = std::move(shader);
    ++variantVersion_;
    ++version_;
}

// Finds or creates the entry, and builds a std::string only for a new name. The version rises
// before the caller writes through the returned reference. A changed kind leaves the entry's other
// storage as it was.
Material::Property& Material::Slot(std::string_view property, Kind kind) {
    auto it = properties_.find(property);
    if (it == properties_.end()) it = properties_.emplace(std::string(property), Property{}).first;
    it->second.kind = kind;
    ++version_;
    return it->second;
}

void Material::SetFloat(std::string_view p, float v) { Slot(p, Kind::Float).value = Vec4{v, 0, 0, 0}; }
void Material::SetVector(std::string_view p, Vec4 v) { Slot(p, Kind::Vector).value = v; }
void Material::SetColor(std::string_view p, Color c) { Slot(p, Kind::Color).value = Vec4{c.r, c.g, c.b, c.a}; }
void Material::SetMatrix(std::string_view p, const Mat4& m) { Slot(p, Kind::Matrix).matrix = m; }

// The stored kind is not checked: after SetVector with (2, 3, 4, 5) this returns 2.
float Material::GetFloat(std::string_view p) const {
    auto it = properties_.find(p);
    return it == properties_.end() ? 0.0f : it->second.value.x;
}
Vec4 Material::GetVector(std::string_view p) const {
    auto it = properties_.find(p);
    return it == properties_.end() ? Vec4{0.0f} : it->second.value;
}
Color Material::GetColor(std::string_view p) const {
    auto it = properties_.find(p);
    if (it == properties_.end()) return Color::White();
    const Vec4& v = it->second.value;
    return {v.x, v.y, v.z, v.w};
}
Mat4 Material::GetMatrix(std::string_view p) const {
    auto it = properties_.find(p);
    return it == properties_.end() ? Mat4{1.0f} : it->second.matrix;
}
bool Material::HasProperty(std::string_view p) const { return properties_.find(p) != properties_.end(); }

// Inserting at the lower bound keeps the list sorted and free of duplicates, which the binary
// searches need. Enabling a keyword twice leaves both counters alone, so repeated calls do not
// signal a new variant.
void Material::EnableKeyword(std::string_view k) {
    auto it = std::lower_bound(keywords_.begin(), keywords_.end(), k);
    if (it != keywords_.end() && *it == k) return;
    keywords_.insert(it, std::string(k));
    ++variantVersion_;
    ++version_;
}
void Material::DisableKeyword(std::string_view k) {
    auto it = std::lower_bound(keywords_.begin(), keywords_.end(), k);
    if (it == keywords_.end() || *it != k) return;
    keywords_.erase(it);
    ++variantVersion_;
    ++version_;
}
bool Material::IsKeywordEnabled(std::string_view k) const {
    return std::binary_search(keywords_.begin(), keywords_.end(), k);
}

void RegisterMaterial(const std::string& path, std::shared_ptr<Material> material) {
    MaterialRegistry()[path] = std::move(material);
}
// Hands out the registered object itself, so an edit through it shows for every holder.
std::shared_ptr<Material> LoadMaterial(std::string_view path) {
    auto it = MaterialRegistry().find(path);
    return it == MaterialRegistry().end() ? nullptr : it->second;
}

// Renderers ------------------------------------------------------------------------------------------------

Renderer::Renderer(const Renderer& o) : Component(o), visible(o.visible), material_(o.material_) {}

// Clearing the flag makes the next material() call copy again, even if the caller holds the only
// other reference.
void Renderer::SetSharedMaterial(std::shared_ptr<Material> m) {
    material_ = std::move(m);
    ownsMaterial_ = false;
}
// Creates a default material if there is none, copies a shared one once, then keeps returning that
// copy. Later edits to the shared original no longer reach this renderer.
Material* Renderer::material() {
    if (!material_) {
        material_ = std::make_shared<Material>();
        ownsMaterial_ = true;
    } else if (!ownsMaterial_) {
        material_ = std::make_shared<Material>(*material_);
        ownsMaterial_ = true;
    }
    return material_.get();
}
void Renderer::OnEnable() { AddUnique(Renderers(), this); }
void Renderer::OnDisable() { RemoveFrom(Renderers(), this); }
const std::vector<Renderer*>& Renderer::All() { return Renderers(); }

Bounds MeshRenderer::worldBounds() const {
    if (!mesh) return {};
    Mat4 m = transform().localToWorldMatrix();
    Vec3 c = Vec3(m * Vec4(mesh->bounds.center, 1.0f));
    Vec3 e = mesh->bounds.extents();
    Vec3 w{0.0f};
    // Column i is the object's axis i in world space; summing absolute values gives the box
    // enclosing the rotated one. A unit cube turned 45 degrees about y gets x extent 0.354 + 0.354
    // = 0.707, so size 1.414.
    for (int i = 0; i < 3; ++i) w += glm::abs(Vec3(m[i]) * e[i]);
    return {c, w * 2.0f};
}

void LineRenderer::WorldPoints(Vec3& a, Vec3& b) const {
    if (useWorldSpace) {
        a = positions[0];
        b = positions[1];
    } else {
        a = transform().TransformPoint(positions[0]);
        b = transform().TransformPoint(positions[1]);
    }
}

Vec3 Light::direction() const { return transform().forward(); }
void Light::OnEnable() { AddUnique(Lights(), this); }
void Light::OnDisable() { RemoveFrom(Lights(), this); }
const std::vector<Light*>& Light::All() { return Lights(); }

std::vector<const Light*> NearestPointLights(const Scene& scene, Vec3 eye) {
    std::vector<std::pair<float, const Light*>> found;
    for (const Light* l : Lights()) {
        if (&l->scene() != &scene || l->type != LightType::Point || !l->isActiveAndEnabled()) continue;
        if (l->intensity <= 0.0f || l->range <= 0.0f) continue;
        // Distance to the edge of the light's range, 0 inside it. A light 30 m away with range 25
        // (reach 5) beats one 12 m away with range 4 (reach 8).
        float reach = std::max(0.0f, glm::length(l->transform().position() - eye) - l->range);
        found.emplace_back(reach, l);
    }
    // Stable: equally near lights keep the order they came on in, so the chosen set does not flicker.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<const Light*> out;
    for (size_t i = 0; i < found.size() && i < static_cast<size_t>(kMaxPointLights); ++i) out.push_back(found[i].second);
    return out;
}

// Bits are positions in `lights`, so the mask is only meaningful with the same list in the same
// order. The cap of 32 keeps the shift within the mask's width.
uint32_t PointLightsReaching(const std::vector<const Light*>& lights, Vec3 center, float radius) {
    uint32_t mask = 0;
    for (size_t i = 0; i < lights.size() && i < 32; ++i) {
        float reach = lights[i]->range + radius;
        if (math::SqrMagnitude(lights[i]->transform().position() - center) < reach * reach) mask |= 1u << i;
    }
    return mask;
}

// Cameras --------------------------------------------------------------------------------------------------

int Camera::pixelWidth() const { return std::max(1, static_cast<int>(std::lround(Screen::width * rect.z))); }
int Camera::pixelHeight() const { return std::max(1, static_cast<int>(std::lround(Screen::height * rect.w))); }
float Camera::aspect() const { return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight()); }

Ray Camera::ViewportPointToRay(Vec2 vp) const {
    float tanHalf = std::tan(fieldOfView * 0.5f * math::kDeg2Rad);
    // Camera space: +x right, +y up, +z forward.
    Vec3 local{(vp.x * 2.0f - 1.0f) * tanHalf * aspect(), (vp.y * 2.0f - 1.0f) * tanHalf, 1.0f};
    const Transform& t = transform();
    Vec3 origin = t.position();
    Vec3 dir = glm::normalize(t.rotation() * local);
    // Dividing by the cosine to forward starts the ray on the near plane, not at the camera. At 60
    // degrees, the top centre ray leans 30 degrees, so a near distance of 0.1 becomes 0.1155 along
    // it.
    return {origin + dir * (nearClipPlane / glm::dot(dir, t.forward())), dir};
}

Ray Camera::ScreenPointToRay(Vec2 sp) const {
    float px = rect.x * Screen::width, py = rect.y * Screen::height;
    // Screen y is flipped before the offset is removed, because rect counts from the bottom. On a
    // full 1280x720 view, y = 180 gives (720 - 180) / 720 = 0.75. Points outside the rect are not
    // clamped.
    Vec2 vp{(sp.x - px) / pixelWidth(), ((Screen::height - sp.y) - py) / pixelHeight()};
    return ViewportPointToRay(vp);
}

Vec3 Camera::WorldToViewportPoint(Vec3 world) const {
    Vec3 local = glm::inverse(transform().rotation()) * (world - transform().position());
    float tanHalf = std::tan(fieldOfView * 0.5f * math::kDeg2Rad);
    float z = local.z;
    // Avoids dividing by zero in the camera's own plane; the returned z stays unmodified. Behind
    // the camera the negative z mirrors x and y, so check z before using them.
    if (std::fabs(z) < 1e-6f) z = 1e-6f;
    return {(local.x / (z * tanHalf * aspect())) * 0.5f + 0.5f, (local.y / (z * tanHalf)) * 0.5f + 0.5f, local.z};
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
    Vec3 v = WorldToViewportPoint(world);
    float x = rect.x * Screen::width + v.x * pixelWidth();
    float yUp = rect.y * Screen::height + v.y * pixelHeight();
    return {x, Screen::height - yUp, v.z};
}

Mat4 Camera::worldToCameraMatrix() const {
    // World looks along +z with +x right; GL's eye looks along -z. Flip z once, here.
    Mat4 flip(1.0f);
    flip[2][2] = -1.0f;
    const Transform& t = transform();
    // Built from position and rotation only, so the object's scale never distorts the view.
    Mat4 camToWorld = glm::translate(Mat4(1.0f), t.position()) * glm::mat4_cast(t.rotation());
    return flip * glm::inverse(camToWorld);
}

Mat4 Camera::projectionMatrix() const {
    return glm::perspective(fieldOfView * math::kDeg2Rad, aspect(), nearClipPlane, farClipPlane);
}

// The first match in enabling order wins. A camera switched off and on again moves to the end of
// the list.
Camera* Camera::main(const Scene& scene) {
    for (auto* c : Cameras())
        if (&c->scene() == &scene && c->gameObject().CompareTag("MainCamera") && c->isActiveAndEnabled()) return c;
    return nullptr;
}
void Camera::OnEnable() { AddUnique(Cameras(), this); }
void Camera::OnDisable() { RemoveFrom(Cameras(), this); }
const std::vector<Camera*>& Camera::All() { return Cameras(); }

// Settings and drawing -------------------------------------------------------------------------------------

float RenderSettings::FogFreeDistance() {
    constexpr float kStep = 1.0f / 256.0f;
    if (!fog) return 1e30f;
    const float d = std::max(fogDensity, 1e-9f);
    // About 0.003914. With density 0.0012, the exponential mode gives 3.26 m and the squared mode
    // 0.0626 / 0.0012, about 52 m.
    const float t = -std::log(1.0f - kStep);  // the exponent at which 1 - e^-x reaches the step
    switch (fogMode) {
        case FogMode::Linear: return fogStartDistance + (fogEndDistance - fogStartDistance) * kStep;
        case FogMode::Exponential: return t / d;
        case FogMode::ExponentialSquared: return std::sqrt(t) / d;
    }
    return 0.0f;
}

// These values repeat the initialisers in the header; change both together, or the first scene
// differs from later ones.
void RenderSettings::Reset() {
    ambientMode = AmbientMode::Trilight;
    ambientLight = {0.2f, 0.2f, 0.2f, 1.0f};
    ambientSkyColor = {0.58f, 0.7f, 0.86f, 1.0f};
    ambientEquatorColor = {0.4f, 0.54f, 0.66f, 1.0f};
    ambientGroundColor = {0.2f, 0.2f, 0.2f, 1.0f};
    ambientIntensity = 1.0f;
    skybox.reset();
    fog = true;
    fogFromSky = true;
    fogColor = {0.5f, 0.6f, 0.7f, 1.0f};
    fogMode = FogMode::ExponentialSquared;
    fogDensity = 0.0012f;
    fogStartDistance = 0.0f;
    fogEndDistance = 300.0f;
    fogMaximum = 0.92f;
}

void Graphics::DrawMesh(const Scene& scene, std::shared_ptr<Mesh> mesh, const Mat4& matrix,
                        std::shared_ptr<Material> material, int layer) {
    // A null mesh or material drops the draw silently.
    if (!mesh || !material) return;
    if (auto* rs = scene.GetSystem<RenderSystem>()) rs->DrawMesh(std::move(mesh), matrix, std::move(material), layer);
}

}  // namespace tb
