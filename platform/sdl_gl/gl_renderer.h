#pragma once
// Draws a scene's cameras, renderers, queued meshes, lines, the sky and the interface's draw list with
// OpenGL 3.3 core. Owns every GL object it creates; runs on the thread that owns the context.

#include <epoxy/gl.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render.h"
#include "platform/sdl_gl/gl_shaders.h"
#include "platform/ui_draw.h"
#include "platform/window.h"

namespace tb::gl {

class Renderer {
public:
    Renderer() = default;
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    bool Init(std::string& error);
    /// One frame into the default framebuffer of size w x h (not presented).
    void RenderFrame(const Scene& scene, int w, int h, int msaa, UiDrawSource* ui);
    void QueueDraw(std::shared_ptr<Mesh> mesh, const Mat4& matrix, std::shared_ptr<Material> material, int layer);
    /// The default framebuffer's back buffer, rows from the top.
    PixelImage ReadPixels(int w, int h);
    ShaderCache& shaders() { return shaders_; }

private:
    struct GpuMesh {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei count = 0;
        uint64_t version = 0;
        std::weak_ptr<Mesh> mesh;
    };
    struct Item {
        const GpuMesh* gpu;
        Material* material;
        Program* program;
        Mat4 model;
        float dist;
        int queue;
        uint32_t lights;  // bit i: the pass's point light i reaches it
        int band = 0;     // opaque draw order: distance band, nearest first
    };
    struct Queued {
        std::shared_ptr<Mesh> mesh;
        Mat4 matrix;
        std::shared_ptr<Material> material;
        int layer;
    };
    struct UiTexture {
        GLuint tex = 0;
        int w = 0, h = 0;
        uint64_t version = 0;
    };
    struct Pass {
        Mat4 view, proj, viewProj, viewProjSky, invViewProjSky;
        Vec3 camPos;
        float nearP, farP;
        int vw, vh;
        bool depth;
    };

    const GpuMesh* Upload(const std::shared_ptr<Mesh>& mesh);
    void EnsureTargets(int w, int h, int msaa);
    float RenderScale() const;
    void RenderSkyLut(const Scene& scene);
    void RenderCamera(const Scene& scene, const Camera& cam, int w, int h);
    bool Bind(Program* p, const Pass& pass);
    void ApplyMaterial(Program* p, const Material& m);
    void DrawItem(const Item& it, const Pass& pass);
    void DrawSky(const Pass& pass);
    void BuildStars();
    void DrawLines(const Scene& scene, const Camera& cam, const Pass& pass);
    void DrawUi(UiDrawSource* ui, int w, int h);
    void CollectLights(const Scene& scene);
    void CollectGarbage();

    ShaderCache shaders_;
    std::unordered_map<uint64_t, GpuMesh> meshes_;
    std::vector<Queued> queued_;
    std::vector<Item> items_;
    std::unordered_map<int, UiTexture> uiTextures_;

    GLuint emptyVao_ = 0;
    GLuint noiseTex_ = 0, whiteTex_ = 0;
    GLuint lutFbo_ = 0, lutTex_ = 0;
    GLuint sceneFbo_ = 0, sceneColor_ = 0, sceneDepth_ = 0;  // only with multisampling
    GLuint drawFbo_ = 0;                                       // where the cameras draw: 0 is the window
    bool windowHasDepth_ = false;
    GLuint depthFbo_ = 0, depthTex_ = 0;
    int targetW_ = 0, targetH_ = 0, targetMsaa_ = -1;
    float targetScale_ = 0.0f;
    int sceneW_ = 0, sceneH_ = 0;   // the cameras' target: the window's size times the render scale
    bool software_ = false;         // a rasteriser on the processor (llvmpipe, softpipe)
    GLuint lineVao_ = 0, lineVbo_ = 0;
    GLuint uiVao_ = 0, uiVbo_ = 0, uiIbo_ = 0;
    GLuint starVao_ = 0, starVbo_ = 0;
    GLsizei starCount_ = 0;

    uint64_t passStamp_ = 0;
    long frame_ = 0;
    Vec3 lightDir_[2];
    Vec3 lightColor_[2];
    std::vector<const Light*> points_;  // this pass's point lights, nearest first
    Vec3 sunDir_{0.321f, 0.766f, -0.557f};
    bool hasSky_ = false;
    std::shared_ptr<Mesh> skyDome_;
    const Material* cloudLayer_ = nullptr;  // this camera's cloud layer, drawn within the sky's passes
    const Material* lutMaterial_ = nullptr;  // the look-up was drawn from this material at this version
    uint64_t lutVersion_ = 0;
    long lutFrame_ = -100;
    Color skyFallback_;
};

}  // namespace tb::gl
