#pragma once
// Rendering as game code sees it: cameras, mesh and line renderers, materials with named properties and
// keywords, lights, the scene's render settings and immediate mesh drawing. No graphics-API type appears here;
// the window backend (platform/window.h) draws what these describe. Without a window (headless) the same
// components exist and keep their values, and camera rays still work against the nominal screen size.
//
// Coordinates: world y up, the camera looks along its own +z. Viewport points run from (0, 0) at the bottom
// left to (1, 1) at the top right; screen points are window pixels with the origin at the top left (as the
// pointer reports them).

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/component.h"
#include "core/math.h"
#include "core/ref.h"

namespace tb {

class Scene;

/// A half-line: origin plus unit direction.
struct Ray {
    Vec3 origin{0.0f};
    Vec3 direction{0.0f, 0.0f, 1.0f};
    Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

/// Axis-aligned box given by centre and full size.
struct Bounds {
    Vec3 center{0.0f};
    Vec3 size{0.0f};
    Vec3 extents() const { return size * 0.5f; }
    Vec3 min() const { return center - size * 0.5f; }
    Vec3 max() const { return center + size * 0.5f; }
};

/// The drawable area in pixels. The window backend keeps it current; headless it stays at 1280x720.
struct Screen {
    static inline int width = 1280;
    static inline int height = 720;
};

/// The window mode the settings ask for. The window applies each new request on its next frame; headless runs
/// only keep it.
struct DisplayMode {
    static inline int width = 0, height = 0;  // window size in pixels; 0: as opened
    static inline bool fullscreen = false;
    static inline int requests = 0;  // counts requests, so the window sees a new one
    static void Request(int w, int h, bool full) {
        width = w;
        height = h;
        fullscreen = full;
        ++requests;
    }
};

/// Display settings the game menu fixes at start. The frame rate itself is Application::targetFrameRate,
/// which the frame loop applies; the window applies the rest on its next frame.
struct QualitySettings {
    /// 0: no vertical sync; 1: wait for every vertical blank.
    static inline int vSyncCount = 0;
    /// Multisample count: 0 (off), 2, 4 or 8.
    static inline int antiAliasing = 0;
    /// 0 (lowest) .. 5 (highest); picks the sea's mesh density and the star detail.
    static int GetQualityLevel() { return qualityLevel_; }
    static void SetQualityLevel(int level) { qualityLevel_ = level < 0 ? 0 : (level > 5 ? 5 : level); }
    /// Share of the window's width and height the 3D scene is drawn at before it is stretched to the window
    /// (the interface is always drawn at the window's own size). 0: automatic, 1 on a graphics card and
    /// less on a software rasteriser, where every pixel is shaded on the processor.
    static inline float renderScale = 0.0f;

private:
    static inline int qualityLevel_ = 3;
};

// ---------------------------------------------------------------------------------------------------------
// Meshes

/// Triangle mesh data. Renderers share meshes through shared_ptr; the backend uploads a mesh again whenever
/// its version changes (call MarkChanged after editing the arrays).
class Mesh {
public:
    Mesh();
    Mesh(const Mesh& o);
    Mesh& operator=(const Mesh&) = delete;

    std::string name;
    std::vector<Vec3> vertices;
    std::vector<Vec3> normals;    // empty or one per vertex
    std::vector<Vec2> uv;         // empty or one per vertex
    std::vector<Vec2> uv2;        // empty or one per vertex
    std::vector<Color> colors;    // empty (white) or one per vertex
    std::vector<uint32_t> triangles;  // three indices per triangle, counter-clockwise seen from outside
    Bounds bounds;
    /// Not written to any save; informational (the sky dome).
    bool neverSaved = false;
    /// Model meshes only: the same model without its parts smaller than kCoarseDetail, without bevels and
    /// with half the segments round, drawn once the camera is farther than kCoarseFrom from the draw's bounds.
    /// Null when that would not save much, and on copies (which are made to be edited).
    std::shared_ptr<Mesh> coarse;
    static constexpr float kCoarseDetail = 0.03f;  // metres: 1.6 pixels at kCoarseFrom in a 720-line view
    static constexpr float kCoarseFrom = 12.0f;    // metres

    void RecalculateBounds();
    /// Smooth normals from the triangles.
    void RecalculateNormals();
    void MarkChanged() { ++version_; }
    uint64_t version() const { return version_; }
    /// Unique per mesh object (copies get their own).
    uint64_t id() const { return id_; }

private:
    uint64_t version_ = 1;
    uint64_t id_;
};

/// Builds meshes from primitives. Every primitive is centred at the origin, with y up. Colours default to
/// white and multiply the material's colour.
class MeshBuilder {
public:
    /// Appends `part` transformed by `transform` and painted `color`.
    MeshBuilder& Add(const Mesh& part, const Mat4& transform = Mat4(1.0f), Color color = Color::White());
    /// The mesh so far (normals and bounds computed).
    std::shared_ptr<Mesh> Build(std::string name = {}) const;

    static std::shared_ptr<Mesh> Box(Vec3 size);
    /// Along y; `segments` around.
    static std::shared_ptr<Mesh> Cylinder(float radius, float height, int segments = 16);
    static std::shared_ptr<Mesh> Cone(float radius, float height, int segments = 16);
    static std::shared_ptr<Mesh> Sphere(float radius, int segments = 16, int rings = 12);
    /// Upper half of a sphere, open at the bottom, faces outwards; uv2 carries (azimuth, height) in 0..1.
    static std::shared_ptr<Mesh> Hemisphere(float radius, int segments = 32, int rings = 12);
    /// Along y; `height` is the full height including the caps.
    static std::shared_ptr<Mesh> Capsule(float radius, float height, int segments = 16);
    /// In the xz plane facing +y, `divisions` quads per side.
    static std::shared_ptr<Mesh> Plane(float sizeX, float sizeZ, int divisionsX = 1, int divisionsZ = 1);

private:
    Mesh mesh_;
};

/// Meshes by resource name: the model descriptions in assets/models/<name>.json (compositions of
/// primitives, see assets/models/README.md) and the built-in "Hemisphere_Mesh". Loaded once and shared.
/// Returns null (and fills `error`, naming the file and the entry) when there is no such resource or the
/// description is bad.
std::shared_ptr<Mesh> LoadMesh(std::string_view name, std::string* error = nullptr);
/// Parses a model description from JSON text; `source` names it in errors.
std::shared_ptr<Mesh> ParseModel(std::string_view json, std::string_view source, std::string& error);

// ---------------------------------------------------------------------------------------------------------
// Materials

/// Built-in shaders (GLSL files in assets/shaders/).
namespace shaders {
inline constexpr const char* kLit = "Tideborne/Lit";        // "_Color"; sun, moon, ambient, fog
inline constexpr const char* kUnlit = "Tideborne/Unlit";    // "_Color" only (previews, markers)
inline constexpr const char* kSky = "Tideborne/Sky";        // atmospheric scattering, sun, moon, stars
inline constexpr const char* kSea = "Tideborne/Sea";        // waves, fresnel, sky reflection
inline constexpr const char* kCloud = "Tideborne/Cloud";    // "ShadeColorFromSun", "ShadeColorFromSky"
inline constexpr const char* kLine = "Tideborne/Line";      // line renderers
}  // namespace shaders

/// Render queue positions: below kTransparent draws opaque front to back; from it on, blended back to front.
inline constexpr int kRenderQueueGeometry = 2000;
inline constexpr int kRenderQueueTransparent = 3000;

/// A shader plus named properties and keywords. Properties become the GLSL uniforms of the same name
/// (a vector or colour fills a vec2/vec3/vec4 uniform with as many components as it declares); enabled
/// keywords become `#define`s. Shared between renderers through shared_ptr.
class Material {
public:
    enum class Kind { Float, Vector, Color, Matrix };
    struct Property {
        Kind kind = Kind::Float;
        Vec4 value{0.0f};
        Mat4 matrix{1.0f};
    };

    explicit Material(std::string shader = shaders::kLit);
    Material(const Material& o);
    Material& operator=(const Material&) = delete;

    std::string name;
    const std::string& shader() const { return shader_; }
    void SetShader(std::string shader);

    void SetFloat(std::string_view property, float v);
    void SetVector(std::string_view property, Vec4 v);
    void SetColor(std::string_view property, Color c);
    void SetMatrix(std::string_view property, const Mat4& m);
    /// 0, zero vector, white or identity when the property was never set.
    float GetFloat(std::string_view property) const;
    Vec4 GetVector(std::string_view property) const;
    Color GetColor(std::string_view property) const;
    Mat4 GetMatrix(std::string_view property) const;
    bool HasProperty(std::string_view property) const;
    /// Shorthand for the "_Color" property.
    Color color() const { return HasProperty("_Color") ? GetColor("_Color") : Color::White(); }
    void SetColor(Color c) { SetColor("_Color", c); }

    void EnableKeyword(std::string_view keyword);
    void DisableKeyword(std::string_view keyword);
    void SetKeyword(std::string_view keyword, bool on) { on ? EnableKeyword(keyword) : DisableKeyword(keyword); }
    bool IsKeywordEnabled(std::string_view keyword) const;
    /// Enabled keywords, sorted.
    const std::vector<std::string>& keywords() const { return keywords_; }

    /// kRenderQueueGeometry by default; kRenderQueueTransparent and above blend.
    int renderQueue = kRenderQueueGeometry;
    /// Draw both faces.
    bool doubleSided = false;
    /// Reads the camera's depth image (shaders see TB_DEPTH_TEXTURE). The renderer takes the copy only when
    /// such a surface is drawn (render queue 2500 and up): a copy mid-frame stalls a software rasteriser.
    bool usesDepthTexture = false;

    const std::map<std::string, Property, std::less<>>& properties() const { return properties_; }
    /// Bumped on every change (the backend re-uploads uniforms only when it moved).
    uint64_t version() const { return version_; }
    /// Bumped when the shader or the keyword set changes (the backend picks another program).
    uint64_t variantVersion() const { return variantVersion_; }

private:
    Property& Slot(std::string_view property, Kind kind);
    std::string shader_;
    std::map<std::string, Property, std::less<>> properties_;
    std::vector<std::string> keywords_;
    uint64_t version_ = 1;
    uint64_t variantVersion_ = 1;
};

/// Materials by resource path ("Materials/PreviewRed"), registered by the scene assembly.
void RegisterMaterial(const std::string& path, std::shared_ptr<Material> material);
/// The registered material, or null.
std::shared_ptr<Material> LoadMaterial(std::string_view path);

// ---------------------------------------------------------------------------------------------------------
// Components

/// Base of everything drawn from a component. Registered with the drawing list while enabled and active.
class Renderer : public Component {
public:
    Renderer() = default;
    Renderer(const Renderer& o);

    /// The material as shared with other renderers (swapping it is how a preview is tinted).
    const std::shared_ptr<Material>& sharedMaterial() const { return material_; }
    void SetSharedMaterial(std::shared_ptr<Material> m);
    void SetMaterial(std::shared_ptr<Material> m) { SetSharedMaterial(std::move(m)); }
    /// This renderer's own material: the shared one is copied on first use, so edits stay local.
    Material* material();

    /// Drawn at all (independent of the component's enabled flag, like a renderer's own switch).
    bool visible = true;

    /// Every live renderer (any scene); the backend filters by scene.
    static const std::vector<Renderer*>& All();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    std::shared_ptr<Material> material_;
    bool ownsMaterial_ = false;
};

class MeshRenderer : public Renderer {
    TB_COMPONENT(MeshRenderer)
public:
    MeshRenderer() = default;
    MeshRenderer(std::shared_ptr<Mesh> m, std::shared_ptr<Material> mat) : mesh(std::move(m)) {
        SetSharedMaterial(std::move(mat));
    }
    std::shared_ptr<Mesh> mesh;
    /// A coarser mesh drawn instead of `mesh` once the camera is more than `farDistance` metres from the
    /// bounds' centre (null: `mesh` at every distance). Only the drawing changes; bounds come from `mesh`.
    std::shared_ptr<Mesh> farMesh;
    float farDistance = 0.0f;
    /// The mesh drawn from `distance` metres (camera to the world bounds' centre).
    const std::shared_ptr<Mesh>& MeshAt(float distance) const {
        return farMesh && distance > farDistance ? farMesh : mesh;
    }
    /// World-space bounds of the mesh under the object's transform (empty without a mesh).
    Bounds worldBounds() const;
};

/// A straight line between two points, drawn as a camera-facing ribbon (hook and fishing lines).
class LineRenderer : public Renderer {
    TB_COMPONENT(LineRenderer)
public:
    LineRenderer() = default;
    /// Two points; in world space, or the object's local space when !useWorldSpace.
    Vec3 positions[2] = {Vec3{0.0f}, Vec3{0.0f, 0.0f, 1.0f}};
    bool useWorldSpace = true;
    float startWidth = 0.02f, endWidth = 0.02f;  // metres
    Color startColor = Color::White(), endColor = Color::White();
    int positionCount() const { return 2; }
    void SetPosition(int index, Vec3 p) { positions[index < 0 ? 0 : (index > 1 ? 1 : index)] = p; }
    Vec3 GetPosition(int index) const { return positions[index < 0 ? 0 : (index > 1 ? 1 : index)]; }
    /// The two points in world space.
    void WorldPoints(Vec3& a, Vec3& b) const;
};

enum class LightType { Directional, Point };

/// A directional light (sun or moon), shining along its object's forward (+z), or a point light (a lamp, a
/// torch) at its object's position that fades to nothing at `range`. Enabled is the component's enabled flag.
class Light : public Component {
    TB_COMPONENT(Light)
public:
    LightType type = LightType::Directional;
    Color color = Color::White();
    float intensity = 1.0f;
    /// Point lights: metres from the light at which it adds nothing.
    float range = 10.0f;
    /// Unit direction the light travels in (the object's forward).
    Vec3 direction() const;

    static const std::vector<Light*>& All();

protected:
    void OnEnable() override;
    void OnDisable() override;
};

/// Point lights applied to one view at most (a fixed array in the lit shader).
inline constexpr int kMaxPointLights = 8;
/// The point lights of `scene` that light a view from `eye`: enabled, active, with some intensity and range,
/// nearest first by the distance from `eye` to the edge of their reach; at most kMaxPointLights.
std::vector<const Light*> NearestPointLights(const Scene& scene, Vec3 eye);
/// Bit i set when lights[i] reaches the sphere (`center`, `radius`): the only lights a draw there needs.
uint32_t PointLightsReaching(const std::vector<const Light*>& lights, Vec3 center, float radius);

enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };
enum class DepthTextureMode { None = 0, Depth = 1 };

/// A perspective camera. Cameras draw in order of `depth`; the one tagged "MainCamera" is Camera::main.
class Camera : public Component {
    TB_COMPONENT(Camera)
public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.1f;
    float farClipPlane = 1000.0f;  // metres; the sea is drawn to the horizon whatever this is
    /// Bit n set: objects on layer n are drawn.
    uint32_t cullingMask = 0xffffffffu;
    float depth = 0.0f;
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.19f, 0.3f, 0.47f, 1.0f};
    /// Normalised viewport rectangle (x, y from the bottom left, width, height).
    Vec4 rect{0.0f, 0.0f, 1.0f, 1.0f};
    /// With Depth, the scene's depth after the opaque pass is kept for the water and sky effects (for the
    /// materials that read it).
    DepthTextureMode depthTextureMode = DepthTextureMode::None;

    int pixelWidth() const;
    int pixelHeight() const;
    float aspect() const;

    /// Ray from the camera through a viewport point ((0.5, 0.5) is straight ahead along forward).
    Ray ViewportPointToRay(Vec2 viewportPoint) const;
    Ray ViewportPointToRay(Vec3 viewportPoint) const { return ViewportPointToRay(Vec2{viewportPoint}); }
    /// Ray through a window pixel (origin top left).
    Ray ScreenPointToRay(Vec2 screenPoint) const;
    /// (x, y) in the viewport, z = distance in front of the camera (negative: behind).
    Vec3 WorldToViewportPoint(Vec3 world) const;
    /// (x, y) in window pixels from the top left, z as above.
    Vec3 WorldToScreenPoint(Vec3 world) const;

    /// OpenGL-convention view and projection matrices (the one place world turns into GL's frame).
    Mat4 worldToCameraMatrix() const;
    Mat4 projectionMatrix() const;

    /// The enabled camera tagged "MainCamera" in `scene`, or null.
    static Camera* main(const Scene& scene);
    static const std::vector<Camera*>& All();

protected:
    void OnEnable() override;
    void OnDisable() override;
};

// ---------------------------------------------------------------------------------------------------------
// Scene render settings

enum class AmbientMode { Flat, Trilight };
enum class FogMode { Linear, Exponential, ExponentialSquared };

/// The scene's lighting environment. Reset when a scene loads (the assembly sets it again).
struct RenderSettings {
    static inline AmbientMode ambientMode = AmbientMode::Trilight;
    /// Flat mode's colour.
    static inline Color ambientLight{0.2f, 0.2f, 0.2f, 1.0f};
    /// Trilight mode: from above, from the horizon, from below.
    static inline Color ambientSkyColor{0.58f, 0.7f, 0.86f, 1.0f};
    static inline Color ambientEquatorColor{0.4f, 0.54f, 0.66f, 1.0f};
    static inline Color ambientGroundColor{0.2f, 0.2f, 0.2f, 1.0f};
    static inline float ambientIntensity = 1.0f;
    /// Drawn behind everything; null: the camera's background colour.
    static inline std::shared_ptr<Material> skybox;
    static inline bool fog = true;
    /// With fogFromSky the fog takes the sky's colour in the view direction, so the sea melts into the horizon.
    static inline bool fogFromSky = true;
    static inline Color fogColor{0.5f, 0.6f, 0.7f, 1.0f};
    static inline FogMode fogMode = FogMode::ExponentialSquared;
    static inline float fogDensity = 0.0012f;
    static inline float fogStartDistance = 0.0f, fogEndDistance = 300.0f;
    /// Most fog a surface takes (keeps the horizon line readable).
    static inline float fogMaximum = 0.92f;

    static void Reset();
    /// Metres within which the fog changes no colour by an 8-bit step (1/256 of its own colour); very large
    /// without fog. A draw wholly inside is built without the fog.
    static float FogFreeDistance();
};

// ---------------------------------------------------------------------------------------------------------
// Drawing

/// Implemented by the window backend; game code reaches it through the free functions below.
class RenderSystem {
public:
    virtual ~RenderSystem() = default;
    /// Queues one draw of `mesh` for this frame.
    virtual void DrawMesh(std::shared_ptr<Mesh> mesh, const Mat4& matrix, std::shared_ptr<Material> material,
                          int layer) = 0;
};

struct Graphics {
    /// Draws `mesh` with `material` on `layer` in this frame only (call every frame). Nothing happens
    /// without a window.
    static void DrawMesh(const Scene& scene, std::shared_ptr<Mesh> mesh, const Mat4& matrix,
                         std::shared_ptr<Material> material, int layer);
};

}  // namespace tb
