/*
 * Draws a scene's cameras and the interface over them through OpenGL. RenderFrame is the way in:
 * it sizes the targets, picks the directional lights, refreshes the sky cube map, runs
 * RenderCamera for each active camera, copies an off-screen picture to the window and ends with
 * DrawUi. Init has to succeed first, and draws queued for a frame have to arrive before that
 * frame's RenderFrame. Each pass raises passStamp_, by which Bind knows whether a program already
 * holds that pass's uniforms. Texture units are fixed: 0 the sky cube, 1 the noise, 2 the depth
 * image, 3 the interface.
 */
#include "platform/sdl_gl/gl_renderer.h"

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/game_object.h"
#include "core/scene.h"
#include "core/time.h"

namespace tb::gl {
namespace {

constexpr int kLutSize = 32;  // texels per cube face edge: 2.8 degrees each
constexpr int kNoiseSize = 256;
constexpr int kStars = 2800;
// Has to equal the sum of the sizes in SetupMeshLayout; Upload and DrawLines write their vertices
// in this same order.
constexpr int kFloatsPerVertex = 14;  // position 3, normal 3, uv 2, colour 4, uv2 2
constexpr float kSoftwareRenderScale = 0.75f;
// Indices of opaque geometry handed to a software rasteriser between flushes (a big raft draws 760,000).
constexpr size_t kFlushIndices = 60000;

// Records the layout in whichever vertex array is bound, reading from whichever GL_ARRAY_BUFFER is
// bound, so both have to be bound before the call. The attributes start at floats 0, 3, 6, 8 and
// 12.
void SetupMeshLayout() {
    const GLsizei stride = kFloatsPerVertex * sizeof(float);
    const int sizes[5] = {3, 3, 2, 4, 2};
    size_t offset = 0;
    for (GLuint i = 0; i < 5; ++i) {
        glEnableVertexAttribArray(i);
        glVertexAttribPointer(i, sizes[i], GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset * sizeof(float)));
        offset += static_cast<size_t>(sizes[i]);
    }
}

// Tileable value noise: the lattice wraps every `period` cells.
float Lattice(int x, int y, int period, uint32_t seed) {
    // The remainder of a negative number is negative in C++, hence the second step: with a period
    // of 4, -1 gives -1, then 3, the last cell of the tile.
    x = ((x % period) + period) % period;
    y = ((y % period) + period) % period;
    // Unsigned arithmetic wraps by definition, so the hash gives the same value for the same cell
    // on every run.
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    // Sixteen bits divided by 65535 give a value from 0 to 1, both ends included.
    return static_cast<float>((h ^ (h >> 16)) & 0xffffu) / 65535.0f;
}
float ValueNoise(float x, float y, int period, uint32_t seed) {
    // Floor, not a plain cast, so that negative coordinates fall in the cell to their left and the
    // fractions stay from 0 up to 1.
    int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
    float fx = x - xi, fy = y - yi;
    // Smoothstep: the blend weight has no slope at the cell's edges, so neighbouring cells meet
    // without a crease. A fraction of 0.25 becomes 0.0625 * 2.5 = 0.156.
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    float a = Lattice(xi, yi, period, seed), b = Lattice(xi + 1, yi, period, seed);
    float c = Lattice(xi, yi + 1, period, seed), d = Lattice(xi + 1, yi + 1, period, seed);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}
// Sums octaves of ValueNoise, each with twice the cells and half the weight of the one before. The
// coordinates run from 0 to 1 over one tile; since each octave scales them by its own whole
// period, the sum tiles as well. At least one octave is required, as the result is divided by the
// sum of the weights.
float Fbm(float u, float v, int basePeriod, int octaves, uint32_t seed) {
    float sum = 0, amp = 0.5f, norm = 0;
    int period = basePeriod;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * ValueNoise(u * period, v * period, period, seed + static_cast<uint32_t>(o));
        norm += amp;
        amp *= 0.5f;
        period *= 2;
    }
    // Five octaves weigh 0.96875 together; dividing by that brings the sum back to the range 0 to
    // 1.
    return sum / norm;
}

struct Plane {
    Vec3 n;
    float d;
};
// Takes the six planes of a view-projection matrix in the order left, right, bottom, top, near,
// far, with normals pointing into the frustum. SphereVisible relies on the far plane being the
// last.
void FrustumPlanes(const Mat4& m, Plane out[6]) {
    // Rows of the clip matrix combined (Gribb and Hartmann); glm is column-major.
    auto row = [&](int r) { return Vec4(m[0][r], m[1][r], m[2][r], m[3][r]); };
    Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    Vec4 p[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (int i = 0; i < 6; ++i) {
        // Dividing the offset by the normal's length too turns dot(n, c) + d into a distance in
        // world units, which can be compared with a radius.
        float len = glm::length(Vec3(p[i]));
        out[i] = {Vec3(p[i]) / len, p[i].w / len};
    }
}
// Rejects a sphere only when it lies wholly outside one plane. One near a corner of the frustum
// can pass though no part of it shows, which costs a draw but loses nothing visible.
bool SphereVisible(const Plane planes[6], Vec3 c, float r, bool skipFar) {
    for (int i = 0; i < 6; ++i) {
        if (skipFar && i == 5) continue;
        if (glm::dot(planes[i].n, c) + planes[i].d < -r) return false;
    }
    return true;
}

// The program has to be in use already, because glUniform writes to the current one. A uniform the
// program lacks is passed over; the three setters below work the same way.
void SetVec3(const Program* p, const char* name, Vec3 v) {
    if (GLint l = p->Loc(name); l >= 0) glUniform3f(l, v.x, v.y, v.z);
}
void SetVec4(const Program* p, const char* name, Vec4 v) {
    if (GLint l = p->Loc(name); l >= 0) glUniform4f(l, v.x, v.y, v.z, v.w);
}
void SetFloat(const Program* p, const char* name, float v) {
    if (GLint l = p->Loc(name); l >= 0) glUniform1f(l, v);
}
void SetMat4(const Program* p, const char* name, const Mat4& m) {
    // No transpose: glm stores columns first, as GL expects.
    if (GLint l = p->Loc(name); l >= 0) glUniformMatrix4fv(l, 1, GL_FALSE, &m[0][0]);
}
Vec3 Rgb(Color c, float k = 1.0f) { return Vec3{c.r, c.g, c.b} * k; }

// The material's properties that the program has, as they stand.
void UploadProperties(const Program* p, const Material& m) {
    for (auto& [name, prop] : m.properties()) {
        const Uniform* u = p->Find(name);
        if (!u) continue;
        const Vec4& v = prop.value;
        // The type comes from the program's uniform, not from the material: each value is kept as
        // four floats and cut down to what the shader declares.
        switch (u->type) {
            case GL_FLOAT: glUniform1f(u->location, v.x); break;
            case GL_FLOAT_VEC2: glUniform2f(u->location, v.x, v.y); break;
            case GL_FLOAT_VEC3: glUniform3f(u->location, v.x, v.y, v.z); break;
            case GL_FLOAT_VEC4: glUniform4f(u->location, v.x, v.y, v.z, v.w); break;
            case GL_FLOAT_MAT4: glUniformMatrix4fv(u->location, 1, GL_FALSE, &prop.matrix[0][0]); break;
            case GL_INT:
            // The cast cuts off the fraction, so 2.9 arrives as 2.
            case GL_BOOL: glUniform1i(u->location, static_cast<int>(v.x)); break;
            // Uniforms of other types, samplers among them, are left as they are.
            default: break;
        }
    }
}

// Half-octaves of distance: 1, 1.4, 2, 2.8, 4 ... m, so near walls come well before what they hide while a
// big raft still changes program only a few dozen times. (One band for all past 16 m measured slower on two
// cores: the far half of a big raft hides much of itself too.)
int DistanceBand(float dist) {
    // Anything closer than 1 m shares band 0. At 10 m, log2 is 3.32, doubled 6.64, so band 6; the
    // 1e30 that RenderCamera gives to things at infinity still fits, as band 199.
    return static_cast<int>(std::floor(2.0f * std::log2(std::max(dist, 1.0f))));
}

bool IsSky(const Material& m) { return m.shader() == shaders::kSky; }
// Materials this accepts skip the frustum test in RenderCamera and sort as the farthest of all.
bool AtInfinity(const Material& m) { return m.shader() == shaders::kCloud; }

}  // namespace

// The GL context has to be current here. Objects that were not made hold the name 0, which GL
// ignores on deletion: sceneFbo_ is 0 whenever the scene is drawn straight into the window.
Renderer::~Renderer() {
    for (auto& [id, g] : meshes_) {
        glDeleteVertexArrays(1, &g.vao);
        glDeleteBuffers(1, &g.vbo);
        glDeleteBuffers(1, &g.ibo);
    }
    for (auto& [id, t] : uiTextures_) glDeleteTextures(1, &t.tex);
    GLuint textures[] = {noiseTex_, whiteTex_, lutTex_, depthTex_};
    glDeleteTextures(4, textures);
    GLuint fbos[] = {lutFbo_, sceneFbo_, depthFbo_};
    glDeleteFramebuffers(3, fbos);
    GLuint rbs[] = {sceneColor_, sceneDepth_};
    glDeleteRenderbuffers(2, rbs);
    GLuint vaos[] = {emptyVao_, lineVao_, uiVao_, starVao_};
    glDeleteVertexArrays(4, vaos);
    GLuint bufs[] = {lineVbo_, uiVbo_, uiIbo_, starVbo_};
    glDeleteBuffers(4, bufs);
}

bool Renderer::Init(std::string& error) {
    // A core profile refuses to draw without a vertex array, even when no attribute is read. The
    // look-up faces, the sun and the moon are drawn with this empty one.
    glGenVertexArrays(1, &emptyVao_);
    GLint depthBits = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &depthBits);
    // With fewer bits than this EnsureTargets gives the scene its own target with 24 bits of
    // depth.
    windowHasDepth_ = depthBits >= 24;
    const char* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // glGetString can return null, so the pointer is tested before the searches. The result sets
    // the default render scale and turns on the extra flushes in RenderCamera.
    software_ = name && (std::strstr(name, "llvmpipe") || std::strstr(name, "softpipe") || std::strstr(name, "SwiftShader"));
    // A software rasteriser bins every frame into blocks it frees at the frame's end; the C library then hands
    // the top of the heap back to the system and faults it in again page by page on the next frame (a tenth
    // of the drawing thread's time with a big raft). Keep up to 64 MiB of freed heap instead.
    if (software_) {
        mallopt(M_TRIM_THRESHOLD, 64 << 20);
        // Each time the heap grows it takes 8 MiB more than was asked for, so it grows less often.
        // Both settings hold for the whole process, not only for the renderer.
        mallopt(M_TOP_PAD, 8 << 20);
    }

    // Noise: r = fbm height, g/b = its slope, a = a finer fbm. Used by the sea, the clouds and the moon.
    std::vector<float> h(kNoiseSize * kNoiseSize), fine(kNoiseSize * kNoiseSize);
    for (int y = 0; y < kNoiseSize; ++y)
        for (int x = 0; x < kNoiseSize; ++x) {
            float u = static_cast<float>(x) / kNoiseSize, v = static_cast<float>(y) / kNoiseSize;
            // Four cells across in the first octave and 64 in the fifth, so the smallest cell is
            // still 4 texels wide.
            h[y * kNoiseSize + x] = Fbm(u, v, 4, 5, 11);
            // Octaves of 16 to 128 cells, the last only 2 texels wide.
            fine[y * kNoiseSize + x] = Fbm(u, v, 16, 4, 23);
        }
    std::vector<uint8_t> noise(kNoiseSize * kNoiseSize * 4);
    // Wraps one step past either edge, at(-1, y) reading column 255, so the slopes below tile
    // without a seam just like the heights.
    auto at = [&](int x, int y) { return h[((y + kNoiseSize) % kNoiseSize) * kNoiseSize + (x + kNoiseSize) % kNoiseSize]; };
    for (int y = 0; y < kNoiseSize; ++y)
        for (int x = 0; x < kNoiseSize; ++x) {
            // Central difference: the two neighbours lie two texels apart, so times 256 and a half
            // gives the rise per tile. The division by 24 then fits slopes of -12 to 12 around 0.5
            // in a byte. A difference of 0.03 gives 0.16, stored as 0.66, byte 168. The slope is
            // taken from the floats, before rounding to bytes could turn it into steps.
            float gx = (at(x + 1, y) - at(x - 1, y)) * kNoiseSize * 0.5f / 24.0f;
            float gy = (at(x, y + 1) - at(x, y - 1)) * kNoiseSize * 0.5f / 24.0f;
            uint8_t* p = &noise[(y * kNoiseSize + x) * 4];
            // The cast cuts off the fraction, so the added half makes it round to the nearest
            // byte.
            p[0] = static_cast<uint8_t>(std::clamp(h[y * kNoiseSize + x], 0.0f, 1.0f) * 255.0f + 0.5f);
            p[1] = static_cast<uint8_t>(std::clamp(0.5f + gx, 0.0f, 1.0f) * 255.0f + 0.5f);
            p[2] = static_cast<uint8_t>(std::clamp(0.5f + gy, 0.0f, 1.0f) * 255.0f + 0.5f);
            p[3] = static_cast<uint8_t>(std::clamp(fine[y * kNoiseSize + x], 0.0f, 1.0f) * 255.0f + 0.5f);
        }
    glGenTextures(1, &noiseTex_);
    glBindTexture(GL_TEXTURE_2D, noiseTex_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kNoiseSize, kNoiseSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, noise.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Repeating is seamless because the lattice behind the noise wraps at the same edges.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);

    // One white texel, bound by DrawUi for commands that have no usable image.
    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTex_);
    glBindTexture(GL_TEXTURE_2D, whiteTex_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    // The sky by direction, as a cube map the sky pass, fog, water and clouds all read.
    glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    glGenTextures(1, &lutTex_);
    glBindTexture(GL_TEXTURE_CUBE_MAP, lutTex_);
    // Half floats keep sky colours brighter than 1, which 8-bit channels would cut off.
    for (int f = 0; f < 6; ++f)
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, GL_RGBA16F, kLutSize, kLutSize, 0, GL_RGBA, GL_HALF_FLOAT, nullptr);
    // There is a single mip level, so the filter must not ask for mipmaps; with the default one
    // the texture would count as incomplete.
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    glGenFramebuffers(1, &lutFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, lutFbo_);
    // One face is enough for the check below, since all six have the same size and format.
    // RenderSkyLut attaches them in turn.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X, lutTex_, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        error = "the sky look-up framebuffer is incomplete";
        return false;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    glGenVertexArrays(1, &lineVao_);
    glGenBuffers(1, &lineVbo_);
    glBindVertexArray(lineVao_);
    glBindBuffer(GL_ARRAY_BUFFER, lineVbo_);
    // Lines use the mesh layout, so a line's material can name any shader that reads mesh
    // vertices. The buffer itself is filled anew by DrawLines.
    SetupMeshLayout();

    glGenVertexArrays(1, &uiVao_);
    glGenBuffers(1, &uiVbo_);
    glGenBuffers(1, &uiIbo_);
    glBindVertexArray(uiVao_);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
    // The index buffer's binding is stored in the vertex array, so it has to be made while uiVao_
    // is bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, u)));
    glEnableVertexAttribArray(2);
    // Normalised bytes: 255 reaches the shader as 1.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, rgba)));
    glBindVertexArray(0);

    // Every built-in shader must compile here, not in the middle of a frame.
    for (const char* s : {shaders::kLit, shaders::kUnlit, shaders::kSea, shaders::kCloud, shaders::kLine})
        if (!shaders_.Get(s, {})) {
            error = std::string("shader ") + s + " does not compile";
            return false;
        }
    // These are the pass strings that RenderSkyLut and DrawSky ask for. The entry with a leading
    // space is no slip: DrawSky puts its cloud suffix after an empty pass name. A new pass or
    // suffix there needs its entries here, or it is first compiled during a frame.
    for (const char* pass : {"SKY_LUT", "", "SKY_NO_NIGHT", "SKY_SUN", "SKY_MOON", "SKY_STARS", " SKY_CLOUDS",
                             "SKY_NO_NIGHT SKY_CLOUDS", "SKY_SUN SKY_CLOUDS", "SKY_MOON SKY_CLOUDS", "SKY_STARS SKY_CLOUDS"})
        if (!shaders_.Get(shaders::kSky, {"SKY_HDR_OFF"}, pass)) {
            error = std::string("the sky shader does not compile (") + pass + ")";
            return false;
        }
    if (!shaders_.Get("Tideborne/UI", {})) {
        error = "the interface shader does not compile";
        return false;
    }
    BuildStars();
    return true;
}

void Renderer::BuildStars() {
    // Fixed points on the sphere, most faint, a few bright, white to a little blue or warm.
    std::vector<float> data;
    data.reserve(static_cast<size_t>(kStars) * 8);
    // Hashes a star's index to a value from 0 up to but not including 1. The second argument picks
    // an unrelated sequence for each use. The 24 bits kept fit a float exactly, and the stars are
    // the same on every run.
    auto hash = [](uint32_t i, uint32_t k) {
        uint32_t h = i * 2654435761u ^ k * 2246822519u;
        h = (h ^ (h >> 15)) * 2246822519u;
        h = (h ^ (h >> 13)) * 3266489917u;
        return static_cast<float>((h ^ (h >> 16)) & 0xffffffu) / 16777216.0f;
    };
    for (uint32_t i = 0; i < static_cast<uint32_t>(kStars); ++i) {
        // An even spread of heights with an even spread of angles covers a sphere evenly; even
        // latitudes would crowd the poles. The height goes into the y component below.
        float z = hash(i, 1) * 2.0f - 1.0f, a = hash(i, 2) * 2.0f * math::kPi, ring = std::sqrt(1.0f - z * z);
        float f = hash(i, 3);
        // Squared here and cubed on the next line, the hash is raised to the sixth power, which
        // keeps bright stars rare. With the other factor at 0.8, a hash of 0.5 gives a brightness
        // of 0.13 and one near 1 gives 2.1.
        f *= f;
        float brightness = (f * f * f * 2.5f + 0.12f) * (0.45f + 0.7f * hash(i, 6));
        float warm = hash(i, 4);
        Vec3 tint = glm::mix(Vec3{0.75f, 0.85f, 1.0f}, Vec3{1.0f, 0.9f, 0.75f}, warm);
        // Eight floats a star: direction, then brightness and a random value that share the second
        // attribute, then tint. The offsets of 3 and 5 floats below depend on this order.
        const float v[8] = {ring * std::cos(a), z, ring * std::sin(a), brightness, hash(i, 5), tint.x, tint.y, tint.z};
        data.insert(data.end(), v, v + 8);
    }
    glGenVertexArrays(1, &starVao_);
    glGenBuffers(1, &starVbo_);
    glBindVertexArray(starVao_);
    glBindBuffer(GL_ARRAY_BUFFER, starVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
    const GLsizei stride = 8 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(5 * sizeof(float)));
    glBindVertexArray(0);
    starCount_ = kStars;
}

// Queues a draw for the next RenderFrame only, which empties the queue once its cameras are done.
// Until then the queue shares ownership of the mesh and the material, so the caller may let go of
// both. Every camera whose culling mask has the layer considers the draw.
void Renderer::QueueDraw(std::shared_ptr<Mesh> mesh, const Mat4& matrix, std::shared_ptr<Material> material,
                         int layer) {
    queued_.push_back({std::move(mesh), matrix, std::move(material), layer});
}

// Returns the mesh's buffers, filling them on first use and again when the mesh's version has
// changed. RenderCamera keeps the returned pointers in items_ while further calls add entries, so
// meshes_ has to be a container whose elements stay in place as it grows.
const Renderer::GpuMesh* Renderer::Upload(const std::shared_ptr<Mesh>& mesh) {
    GpuMesh& g = meshes_[mesh->id()];
    if (g.vao && g.version == mesh->version()) return &g;
    // The vertex array remembers both buffers and the layout, so this is done once; later versions
    // only refill the buffers.
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        SetupMeshLayout();
    }
    const Mesh& m = *mesh;
    std::vector<float> data(m.vertices.size() * kFloatsPerVertex);
    for (size_t i = 0; i < m.vertices.size(); ++i) {
        float* d = &data[i * kFloatsPerVertex];
        // Streams may be shorter than the vertex list or empty. The gaps get an upward normal,
        // zero coordinates and white.
        Vec3 n = i < m.normals.size() ? m.normals[i] : Vec3{0, 1, 0};
        Vec2 uv = i < m.uv.size() ? m.uv[i] : Vec2{0.0f};
        Vec2 uv2 = i < m.uv2.size() ? m.uv2[i] : Vec2{0.0f};
        Color c = i < m.colors.size() ? m.colors[i] : Color::White();
        const float v[kFloatsPerVertex] = {m.vertices[i].x, m.vertices[i].y, m.vertices[i].z, n.x, n.y, n.z,
                                           uv.x, uv.y, c.r, c.g, c.b, c.a, uv2.x, uv2.y};
        std::memcpy(d, v, sizeof v);
    }
    // The vertex array has to be bound before the index upload: GL_ELEMENT_ARRAY_BUFFER means the
    // buffer recorded in the bound array, so otherwise another mesh's indices would be
    // overwritten.
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.triangles.size() * sizeof(uint32_t)),
                 m.triangles.data(), GL_STATIC_DRAW);
    // Counts indices, three to a triangle, as glDrawElements wants it.
    g.count = static_cast<GLsizei>(m.triangles.size());
    g.version = m.version();
    // Does not keep the mesh alive; once its last owner is gone CollectGarbage sees the reference
    // as expired.
    g.mesh = mesh;
    return &g;
}

// Frees the buffers of meshes that no longer exist. It must not run between the filling of items_
// and its drawing, since the items point into meshes_; RenderFrame calls it after everything is
// drawn.
void Renderer::CollectGarbage() {
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (it->second.mesh.expired()) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
}

float Renderer::RenderScale() const {
    float s = QualitySettings::renderScale;
    // A software rasteriser shades every pixel on the processor; three quarters of the width and height is
    // 56 % of the pixels, and stretched back to the window the picture stays close to the full one.
    if (s <= 0.0f) s = software_ ? kSoftwareRenderScale : 1.0f;
    return std::clamp(s, 0.25f, 1.0f);
}

// Makes the targets for a window size, sample count and render scale, and returns at once while
// none of them has changed. It decides sceneW_ and sceneH_, the size cameras draw at, and
// drawFbo_, where they draw; RenderFrame therefore calls it before anything else that touches the
// scene.
void Renderer::EnsureTargets(int w, int h, int msaa) {
    const float scale = RenderScale();
    if (w == targetW_ && h == targetH_ && msaa == targetMsaa_ && scale == targetScale_) return;
    targetW_ = w;
    targetH_ = h;
    targetMsaa_ = msaa;
    targetScale_ = scale;
    // A width of 1366 at 0.75 is 1024.5 and rounds up to 1025. The lower limit of 1 keeps a tiny
    // window from asking for an empty target.
    sceneW_ = scale < 1.0f ? std::max(1, static_cast<int>(std::lround(w * scale))) : w;
    sceneH_ = scale < 1.0f ? std::max(1, static_cast<int>(std::lround(h * scale))) : h;
    const bool scaled = sceneW_ != w || sceneH_ != h;
    if (sceneFbo_) {
        glDeleteFramebuffers(1, &sceneFbo_);
        glDeleteRenderbuffers(1, &sceneDepth_);
        glDeleteRenderbuffers(1, &sceneColor_);
        // Cleared because the new settings may need no scene target, and old names left here would
        // be deleted a second time later.
        sceneFbo_ = sceneDepth_ = sceneColor_ = 0;
    }
    // These two are not set to 0, as they are always made again below.
    if (depthFbo_) {
        glDeleteFramebuffers(1, &depthFbo_);
        glDeleteTextures(1, &depthTex_);
    }
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // A scaled picture is not multisampled: a multisampled one would need a resolve before the stretch, and
    // the stretch softens its edges about as much.
    int samples = msaa > 1 && !scaled ? std::min(msaa, static_cast<int>(maxSamples)) : 0;
    // Without multisampling or scaling the scene goes straight into the window's buffer: a copy of the
    // whole picture costs a software rasteriser a full-screen pass and a wait for the frame.
    drawFbo_ = 0;
    if (samples > 0 || scaled || !windowHasDepth_) {
        glGenFramebuffers(1, &sceneFbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
        glGenRenderbuffers(1, &sceneColor_);
        glBindRenderbuffer(GL_RENDERBUFFER, sceneColor_);
        // Zero samples gives ordinary storage without multisampling, so one path serves both
        // cases.
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, sceneW_, sceneH_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, sceneColor_);
        glGenRenderbuffers(1, &sceneDepth_);
        glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth_);
        // Has the same format as depthTex_, because GL copies depth between framebuffers only when
        // the formats match.
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, sceneW_, sceneH_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, sceneDepth_);
        drawFbo_ = sceneFbo_;
    }

    glGenTextures(1, &depthTex_);
    glBindTexture(GL_TEXTURE_2D, depthTex_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH24_STENCIL8, sceneW_, sceneH_, 0, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenFramebuffers(1, &depthFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, depthFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, depthTex_, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Picks the two strongest directional lights of the scene, the strongest in slot 0. The ranking is
// by intensity alone, not by colour, and equal lights keep their order in the list, so they do not
// swap slots from frame to frame.
void Renderer::CollectLights(const Scene& scene) {
    std::vector<const Light*> lights;
    for (auto* l : Light::All())
        if (&l->scene() == &scene && l->isActiveAndEnabled() && l->type == LightType::Directional) lights.push_back(l);
    std::stable_sort(lights.begin(), lights.end(), [](auto* a, auto* b) { return a->intensity > b->intensity; });
    for (int i = 0; i < 2; ++i) {
        if (i < static_cast<int>(lights.size())) {
            lightDir_[i] = math::Normalized(lights[i]->direction());
            lightColor_[i] = Rgb(lights[i]->color, lights[i]->intensity);
        } else {
            // An empty slot is black, so its direction has no effect. RenderCamera tests slot 1
            // for black to leave the second light out of the shaders.
            lightDir_[i] = Vec3{0, -1, 0};
            lightColor_[i] = Vec3{0.0f};
        }
    }
}

// Puts a program in use and, the first time in each pass, sends it the uniforms shared by all
// draws of the pass. Whoever starts a new pass has to raise passStamp_ first, or programs keep the
// last pass's camera. False means there is no program, and the caller skips the draw.
bool Renderer::Bind(Program* p, const Pass& pass) {
    if (!p) return false;
    glUseProgram(p->id);
    // Uniform values stay in the program when another is used, so going back to it within a pass
    // costs only the switch.
    if (p->passStamp == passStamp_) return true;
    p->passStamp = passStamp_;
    SetMat4(p, "tb_ViewProj", pass.viewProj);
    SetMat4(p, "tb_ViewProjSky", pass.viewProjSky);
    SetMat4(p, "tb_InvViewProjSky", pass.invViewProjSky);
    SetVec3(p, "tb_CameraPos", pass.camPos);
    float t = static_cast<float>(Time::timeSinceLevelLoad);
    // Four speeds of the same clock: at 10 seconds it holds 0.5, 10, 20 and 30.
    SetVec4(p, "tb_Time", {t / 20.0f, t, t * 2.0f, t * 3.0f});
    // Carries the reciprocals as well, so neither size may be 0; RenderCamera keeps both at 1 or
    // more.
    SetVec4(p, "tb_ScreenSize", {static_cast<float>(pass.vw), static_cast<float>(pass.vh), 1.0f / pass.vw, 1.0f / pass.vh});
    SetVec4(p, "tb_ClipPlanes", {pass.nearP, pass.farP, 0.0f, 0.0f});
    SetVec3(p, "tb_SunDir", sunDir_);
    SetVec3(p, "tb_LightDir0", lightDir_[0]);
    SetVec3(p, "tb_LightColor0", lightColor_[0]);
    SetVec3(p, "tb_LightDir1", lightDir_[1]);
    SetVec3(p, "tb_LightColor1", lightColor_[1]);
    float ai = RenderSettings::ambientIntensity;
    if (RenderSettings::ambientMode == AmbientMode::Trilight) {
        SetVec3(p, "tb_AmbientSky", Rgb(RenderSettings::ambientSkyColor, ai));
        SetVec3(p, "tb_AmbientEquator", Rgb(RenderSettings::ambientEquatorColor, ai));
        SetVec3(p, "tb_AmbientGround", Rgb(RenderSettings::ambientGroundColor, ai));
    } else {
        // A flat ambient is sent as three equal colours, so the shaders need no second path for
        // it.
        Vec3 a = Rgb(RenderSettings::ambientLight, ai);
        SetVec3(p, "tb_AmbientSky", a);
        SetVec3(p, "tb_AmbientEquator", a);
        SetVec3(p, "tb_AmbientGround", a);
    }
    // The numbers are a code shared with the shaders: 0 none, 1 linear, 2 exponential, 3 for
    // whatever other mode is set.
    float mode = !RenderSettings::fog ? 0.0f
                 : RenderSettings::fogMode == FogMode::Linear      ? 1.0f
                 : RenderSettings::fogMode == FogMode::Exponential ? 2.0f
                                                                   : 3.0f;
    SetVec4(p, "tb_FogParams", {mode, RenderSettings::fogDensity, RenderSettings::fogStartDistance, RenderSettings::fogEndDistance});
    Color fc = RenderSettings::fogColor;
    // The fourth component is a switch, not an alpha: 1 takes the fog's colour from the sky
    // look-up, and only when there is a sky to look up.
    SetVec4(p, "tb_FogColor", {fc.r, fc.g, fc.b, RenderSettings::fogFromSky && hasSky_ ? 1.0f : 0.0f});
    SetFloat(p, "tb_FogMax", RenderSettings::fogMaximum);
    SetFloat(p, "tb_HasDepth", pass.depth ? 1.0f : 0.0f);
    // Makes the next ApplyMaterial send everything, so nothing remembered from an earlier pass can
    // stand in for a material that has since changed.
    p->lastMaterial = nullptr;
    return true;
}

// Sends a material's values to the program, which has to be in use already. It returns early when
// the same material at the same version went up last, which is what makes sorting draws by program
// and material worthwhile.
void Renderer::ApplyMaterial(Program* p, const Material& m) {
    if (p->lastMaterial == &m && p->lastMaterialVersion == m.version()) return;
    // Uniforms the material does not set go back to the shader's own initial values, so one material's
    // settings never leak into the next.
    if (p->lastMaterial != &m)
        for (auto& [name, u] : p->uniforms) {
            // The tb_ names belong to Bind and DrawItem and must survive a change of material. The
            // rfind from position 0 is a test for that prefix.
            if (name.rfind("tb_", 0) == 0 || !u.hasDefault || m.HasProperty(name)) continue;
            switch (u.type) {
                case GL_FLOAT: glUniform1fv(u.location, 1, u.initial); break;
                case GL_FLOAT_VEC2: glUniform2fv(u.location, 1, u.initial); break;
                case GL_FLOAT_VEC3: glUniform3fv(u.location, 1, u.initial); break;
                case GL_FLOAT_VEC4: glUniform4fv(u.location, 1, u.initial); break;
                case GL_FLOAT_MAT4: glUniformMatrix4fv(u.location, 1, GL_FALSE, u.initial); break;
                default: break;
            }
        }
    UploadProperties(p, m);
    p->lastMaterial = &m;
    p->lastMaterialVersion = m.version();
}

// Settles hasSky_ and sunDir_ for the frame and redraws the sky cube map if needed. Bind reads
// both values in every camera pass, so this has to come before the cameras. It leaves lutFbo_
// bound; RenderFrame binds the drawing target again afterwards.
void Renderer::RenderSkyLut(const Scene& scene) {
    (void)scene;
    const auto& sky = RenderSettings::skybox;
    hasSky_ = sky && IsSky(*sky);
    if (hasSky_) {
        // Without a sky material this block is skipped and sunDir_ keeps its last value.
        Vec4 sd = sky->HasProperty("_SunDir") ? sky->GetVector("_SunDir") : Vec4{0.321f, 0.766f, -0.557f, 0};
        sunDir_ = math::Normalized(Vec3(sd));
    }
    glBindFramebuffer(GL_FRAMEBUFFER, lutFbo_);
    glViewport(0, 0, kLutSize, kLutSize);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    Program* p = hasSky_ ? shaders_.Get(shaders::kSky, sky->keywords(), "SKY_LUT") : nullptr;
    // The sky changes slowly: redraw the look-up when its material changed, at most every fourth frame.
    if (p && sky.get() == lutMaterial_ && sky->version() == lutVersion_) return;
    // Reached when the same material has a new version: drawn at frame 100 and changing all the
    // time, it is drawn next at frame 104. A different material does not match and is drawn at
    // once.
    if (p && sky.get() == lutMaterial_ && frame_ - lutFrame_ < 4) return;
    if (p) {
        lutMaterial_ = sky.get();
        lutVersion_ = sky->version();
        lutFrame_ = frame_;
    } else {
        // Forgetting the material makes a sky that comes back redraw immediately, over the plain
        // colour written below.
        lutMaterial_ = nullptr;
    }
    if (!p) {
        // No sky material: fog and reflections take the background colour.
        for (int f = 0; f < 6; ++f) {
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, lutTex_, 0);
            glClearColor(skyFallback_.r, skyFallback_.g, skyFallback_.b, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        // Also covers a sky material whose program could not be had: DrawSky and the fog then
        // treat the scene as having no sky.
        hasSky_ = false;
        return;
    }
    // Only the size is filled in, as the faces are drawn without a camera.
    Pass pass{};
    pass.vw = kLutSize;
    pass.vh = kLutSize;
    // The look-up counts as a pass of its own, so the program gets these uniforms now and the
    // camera's afresh later.
    ++passStamp_;
    Bind(p, pass);
    ApplyMaterial(p, *sky);
    glBindVertexArray(emptyVao_);
    GLint face = p->Loc("tb_CubeFace");
    for (int f = 0; f < 6; ++f) {
        // Each face is attached in turn and covered by one triangle of three vertices without
        // attributes; tb_CubeFace tells the shader which face it is.
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, lutTex_, 0);
        if (face >= 0) glUniform1i(face, f);
        glDrawArrays(GL_TRIANGLES, 0, 3);
    }
}

// Draws the sky around the camera, then the sun, stars and moon over it. RenderCamera calls it
// after the opaque surfaces, so the depth test drops what they hide, and before the blended ones,
// which need the sky behind them.
void Renderer::DrawSky(const Pass& pass) {
    // Built once and held here, so that its buffers are not collected as those of a dead mesh.
    if (!skyDome_) skyDome_ = MeshBuilder::Sphere(1.0f, 64, 48);
    const auto& sky = RenderSettings::skybox;
    if (!hasSky_ || !sky) return;
    Vec4 mult = sky->HasProperty("_SkyMultiplier") ? sky->GetVector("_SkyMultiplier") : Vec4{1, 4, 0, 0};
    // The night part is left out when its multiplier is next to nothing or a keyword turns it off;
    // the cheaper program without it is then used, and no stars or moon are drawn.
    const bool night = mult.z > 0.0005f && !sky->IsKeywordEnabled("NIGHTSKY_OFF");
    const std::string clouds = cloudLayer_ ? " SKY_CLOUDS" : "";
    Program* p = shaders_.Get(shaders::kSky, sky->keywords(), (night ? "" : "SKY_NO_NIGHT") + clouds);
    if (!Bind(p, pass)) return;
    ApplyMaterial(p, *sky);
    // Goes up after the sky's own values, so where both materials set the same name the cloud
    // layer's value stands.
    if (cloudLayer_) UploadProperties(p, *cloudLayer_);
    glDepthMask(GL_FALSE);
    // Equal depth has to pass: sky placed exactly on the far plane would fail a plain less-than
    // test against the cleared depth.
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    // A dense dome carries the look-up's colour per vertex: the sky costs the fragments next to nothing.
    const GpuMesh* dome = Upload(skyDome_);
    glBindVertexArray(dome->vao);
    glDrawElements(GL_TRIANGLES, dome->count, GL_UNSIGNED_INT, nullptr);

    // The sun, the stars and the moon over it, each only where it shows.
    glEnable(GL_BLEND);
    // Draws one overlay with its own sky program. The source factor is always one: a destination
    // factor of one adds light, as for the sun and stars, while one minus alpha lets the moon
    // cover what is behind it.
    auto sprite = [&](const char* pass_, GLenum dstFactor, GLuint vao, GLenum mode, GLsizei count) {
        Program* sp = shaders_.Get(shaders::kSky, sky->keywords(), pass_ + clouds);
        if (!Bind(sp, pass)) return;
        ApplyMaterial(sp, *sky);
        if (cloudLayer_) UploadProperties(sp, *cloudLayer_);
        glBlendFunc(GL_ONE, dstFactor);
        glBindVertexArray(vao);
        glDrawArrays(mode, 0, count);
    };
    // Six vertices without attributes, that is, two triangles.
    if (mult.y > 0.0f) sprite("SKY_SUN", GL_ONE, emptyVao_, GL_TRIANGLES, 6);
    if (night) {
        glEnable(GL_PROGRAM_POINT_SIZE);
        // The stars come before the moon, so that its disc can hide those behind it.
        sprite("SKY_STARS", GL_ONE, starVao_, GL_POINTS, starCount_);
        glDisable(GL_PROGRAM_POINT_SIZE);
        sprite("SKY_MOON", GL_ONE_MINUS_SRC_ALPHA, emptyVao_, GL_TRIANGLES, 6);
    }
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
}

// Draws one entry of items_. The program, material, point lights and cull state are each settled
// here, so entries may come in any order; the sorting in RenderCamera only makes the changes
// fewer.
void Renderer::DrawItem(const Item& it, const Pass& pass) {
    if (!Bind(it.program, pass)) return;
    ApplyMaterial(it.program, *it.material);
    // Only the point lights that reach the item go up, packed: far from every lamp the shader loops no time.
    if (GLint count = it.program->Loc("tb_PointCount");
        count >= 0 && (it.program->pointStamp != passStamp_ || it.program->pointMask != it.lights)) {
        // The arrays have room for kMaxPointLights, so points_ must not hold more than that.
        Vec4 pos[kMaxPointLights], col[kMaxPointLights];
        int n = 0;
        for (size_t k = 0; k < points_.size(); ++k) {
            // Bit k of the mask stands for points_[k]. A mask of binary 101 sends lights 0 and 2
            // as entries 0 and 1.
            if (!(it.lights & (1u << k))) continue;
            const Light& l = *points_[k];
            // The fourth component is one over the range squared, 0.01 for a range of 10, so the
            // shader can compare squared distances without a root.
            pos[n] = Vec4(l.transform().position(), 1.0f / (l.range * l.range));
            col[n++] = Vec4(Rgb(l.color, l.intensity), 0.0f);
        }
        // With no light in reach only the count goes up; the arrays keep old values that nothing
        // loops over.
        if (n > 0) {
            glUniform4fv(it.program->Loc("tb_PointPos"), n, &pos[0].x);
            glUniform4fv(it.program->Loc("tb_PointColor"), n, &col[0].x);
        }
        glUniform1i(count, n);
        // The stamp is kept with the mask because points_ is chosen anew for each camera: the same
        // bits in another pass can mean other lights.
        it.program->pointStamp = passStamp_;
        it.program->pointMask = it.lights;
    }
    SetMat4(it.program, "tb_Model", it.model);
    if (it.material->doubleSided) glDisable(GL_CULL_FACE);
    else glEnable(GL_CULL_FACE);
    glBindVertexArray(it.gpu->vao);
    glDrawElements(GL_TRIANGLES, it.gpu->count, GL_UNSIGNED_INT, nullptr);
}

// Turns each visible line into a flat strip facing the camera and draws the strips last in the
// pass, in the order of the list, not by distance. The vertices of all lines go up in one buffer
// first; then each line is drawn with its own material.
void Renderer::DrawLines(const Scene& scene, const Camera& cam, const Pass& pass) {
    std::vector<float> data;
    std::vector<std::pair<Material*, std::pair<GLint, GLsizei>>> batches;
    // Stands in for lines that have no material. It is static because the batches hold plain
    // pointers and ApplyMaterial remembers the address.
    static Material plain(shaders::kLine);
    for (auto* r : tb::Renderer::All()) {
        auto* line = dynamic_cast<LineRenderer*>(r);
        if (!line || &line->scene() != &scene || !line->isActiveAndEnabled() || !line->visible) continue;
        if (!(cam.cullingMask & (1u << (line->gameObject().layer() & 31)))) continue;
        Vec3 a, b;
        line->WorldPoints(a, b);
        Vec3 d = b - a;
        // Ends less than 0.00001 apart give no direction to build a strip along.
        if (math::SqrMagnitude(d) < 1e-10f) continue;
        auto side = [&](Vec3 p, float w) {
            // Perpendicular to both the line and the view towards this end, so the strip shows its
            // full width. Half the width goes to each side; each end has its own offset, since the
            // widths and view directions can differ.
            Vec3 s = glm::cross(d, pass.camPos - p);
            return math::Normalized(s) * (w * 0.5f);
        };
        Vec3 sa = side(a, line->startWidth), sb = side(b, line->endWidth);
        Vec3 pts[4] = {a - sa, a + sa, b + sb, b - sb};
        Color cols[4] = {line->startColor, line->startColor, line->endColor, line->endColor};
        int order[6] = {0, 1, 2, 0, 2, 3};
        // The vertex number at which this line starts, not a float offset: the third line finds
        // 168 floats in the buffer and starts at vertex 12.
        GLint first = static_cast<GLint>(data.size() / kFloatsPerVertex);
        for (int i : order) {
            const float v[kFloatsPerVertex] = {pts[i].x, pts[i].y, pts[i].z, 0, 1, 0, 0, 0,
                                               cols[i].r, cols[i].g, cols[i].b, cols[i].a, 0, 0};
            data.insert(data.end(), v, v + kFloatsPerVertex);
        }
        Material* m = line->sharedMaterial() ? line->sharedMaterial().get() : &plain;
        batches.push_back({m, {first, 6}});
    }
    if (batches.empty()) return;
    glBindVertexArray(lineVao_);
    glBindBuffer(GL_ARRAY_BUFFER, lineVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STREAM_DRAW);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    for (auto& [m, range] : batches) {
        Program* p = shaders_.Get(m->shader(), m->keywords());
        if (!Bind(p, pass)) continue;
        ApplyMaterial(p, *m);
        // The strip's corners are already in world space, so the model matrix is the identity.
        SetMat4(p, "tb_Model", Mat4(1.0f));
        glBindVertexArray(lineVao_);
        glDrawArrays(GL_TRIANGLES, range.first, range.second);
    }
    glDisable(GL_BLEND);
}

// Draws the scene as one camera sees it into drawFbo_. It first gathers the visible draws into
// items_ and sorts them, then draws them in one run: opaque, depth copy, late opaque, sky,
// blended, lines. The sizes passed in are those of the scene target, which can be smaller than the
// window.
void Renderer::RenderCamera(const Scene& scene, const Camera& cam, int w, int h) {
    Pass pass{};
    // The camera's rectangle is given in fractions, measured from the bottom left as GL does. A
    // right half, 0.5, 0, 0.5, 1, on 960 x 540 becomes x 480, width 480, height 540.
    int vx = static_cast<int>(std::lround(cam.rect.x * w)), vy = static_cast<int>(std::lround(cam.rect.y * h));
    pass.vw = std::max(1, static_cast<int>(std::lround(cam.rect.z * w)));
    pass.vh = std::max(1, static_cast<int>(std::lround(cam.rect.w * h)));
    pass.view = cam.worldToCameraMatrix();
    pass.proj = glm::perspective(cam.fieldOfView * math::kDeg2Rad, static_cast<float>(pass.vw) / pass.vh,
                                 cam.nearClipPlane, cam.farClipPlane);
    pass.viewProj = pass.proj * pass.view;
    // Cutting the view down to 3 x 3 drops the camera's position, so the sky turns with the camera
    // but does not move as it travels.
    pass.viewProjSky = pass.proj * Mat4(glm::mat3(pass.view));
    pass.invViewProjSky = glm::inverse(pass.viewProjSky);
    pass.camPos = cam.transform().position();
    pass.nearP = cam.nearClipPlane;
    pass.farP = cam.farClipPlane;
    pass.depth = cam.depthTextureMode == DepthTextureMode::Depth;
    // Has to come before the first Bind of the pass, or programs used for the last camera would
    // keep its matrices.
    ++passStamp_;

    glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
    glViewport(vx, vy, pass.vw, pass.vh);
    // A clear of the whole target is free on a tiled rasteriser; a scissored one is drawn.
    const bool whole = vx == 0 && vy == 0 && pass.vw == w && pass.vh == h;
    // glClear ignores the viewport and keeps only to the scissor; without it a camera covering
    // part of the picture would wipe what the others drew.
    if (!whole) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(vx, vy, pass.vw, pass.vh);
    }
    // A depth clear does nothing while depth writes are off.
    glDepthMask(GL_TRUE);
    Color bg = cam.backgroundColor;
    glClearColor(bg.r, bg.g, bg.b, 1.0f);
    switch (cam.clearFlags) {
        case CameraClearFlags::Skybox:
        // The colour is cleared even for a sky camera, because DrawSky draws nothing when the
        // scene has no sky.
        case CameraClearFlags::SolidColor: glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); break;
        case CameraClearFlags::Depth: glClear(GL_DEPTH_BUFFER_BIT); break;
        case CameraClearFlags::Nothing: break;
    }
    glDisable(GL_SCISSOR_TEST);

    // The world is mirrored into GL's frame by the view matrix, so outward faces wind clockwise there.
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, lutTex_);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, noiseTex_);
    glActiveTexture(GL_TEXTURE2);
    // Unit 2 may still hold the depth image of an earlier camera. It is unbound until this pass
    // has made its own copy.
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);

    Plane planes[6];
    FrustumPlanes(pass.viewProj, planes);
    // Pass variants by bit: 1 reads the depth image, 2 the moon shines with the sun, 4 nearer than any fog,
    // 8 a lamp reaches the draw, 16 both faces are drawn, 32 a lit surface without grain.
    static const std::vector<std::string> kDefines = [] {
        // The order has to match the bits added up where the program is chosen below. Bits 1 and
        // 4, for instance, give index 5, the first and third names. All 64 strings are built once,
        // so no draw pays for joining them.
        const char* names[6] = {"TB_DEPTH_TEXTURE", "TB_LIGHT1", "TB_NO_FOG", "TB_POINT_LIGHTS", "TB_TWO_SIDED", "TB_NO_GRAIN"};
        std::vector<std::string> v(64);
        for (int bits = 0; bits < 64; ++bits)
            for (int k = 0; k < 6; ++k)
                if (bits & (1 << k)) v[static_cast<size_t>(bits)] += (v[static_cast<size_t>(bits)].empty() ? "" : " ") + std::string(names[k]);
        return v;
    }();
    const bool light1 = math::SqrMagnitude(lightColor_[1]) > 0.0f;
    const float fogFree = RenderSettings::FogFreeDistance();
    // The light masks in items_ are positions in this list, so it must stay unchanged until the
    // pass is drawn.
    points_ = NearestPointLights(scene, pass.camPos);
    items_.clear();
    cloudLayer_ = nullptr;
    const bool foldClouds = hasSky_ && RenderSettings::skybox && cam.clearFlags == CameraClearFlags::Skybox;
    // Takes one candidate draw through culling, the choice of program and the choice of detail,
    // and adds it to items_. The bounds are in world space; half their diagonal serves as the
    // radius of a sphere around them.
    auto add = [&](const std::shared_ptr<Mesh>& mesh, Material* mat, const Mat4& model, Bounds b) {
        if (!mesh || !mat || mesh->triangles.empty()) return;
        bool inf = AtInfinity(*mat);
        // The cloud layer lies over the sky only: where the camera draws the sky it is drawn in the sky's
        // own passes, which spares a software rasteriser a blended pass over the whole sky.
        if (inf && foldClouds && !cloudLayer_) {
            // Only the first such material is folded into the sky; further ones go on as ordinary
            // draws at infinity.
            cloudLayer_ = mat;
            return;
        }
        // The sea is tested without the far plane, so it is kept even where it lies wholly beyond
        // it.
        if (!inf && !SphereVisible(planes, b.center, glm::length(b.extents()), mat->shader() == shaders::kSea)) return;
        // Surfaces drawn after the depth copy may read it; the others are built without that code.
        // A second light (the moon with the sun) is compiled in only while it shines.
        bool readsDepth = pass.depth && mat->usesDepthTexture && mat->renderQueue >= 2500;
        // Wholly nearer than the fog's first visible step: built without the fog, whose sky look-up costs
        // every vertex of a raft of structures.
        float dist = inf ? 1e30f : glm::length(b.center - pass.camPos);
        const float radius = glm::length(b.extents());
        // Measured to the farthest point of the sphere: at distance 30 with radius 5 the fog has
        // to begin beyond 35 before it can be left out.
        bool fogless = dist + radius < fogFree;
        uint32_t lit = points_.empty() ? 0u : PointLightsReaching(points_, b.center, radius);
        // Grain off costs a texture read a pixel all the same: such surfaces are built without it.
        const bool grainless = mat->shader() == shaders::kLit && !(mat->HasProperty("_Grain") && mat->GetFloat("_Grain") > 0.0f);
        Program* p = shaders_.Get(mat->shader(), mat->keywords(),
                                  kDefines[(readsDepth ? 1u : 0u) + (light1 ? 2u : 0u) + (fogless ? 4u : 0u) + (lit ? 8u : 0u) +
                                           (mat->doubleSided ? 16u : 0u) + (grainless ? 32u : 0u)]);
        if (!p) return;
        // Past where its small parts shrink under two pixels a model is drawn without them.
        const bool coarse = mesh->coarse && dist - radius > Mesh::kCoarseFrom;
        // Level of detail goes by the nearest point of the sphere, so a large mesh is not
        // simplified while part of it is close. Uploading here, before the drawing starts, keeps
        // buffer work out of the draw loops.
        items_.push_back({Upload(coarse ? mesh->coarse : mesh), mat, p, model, dist, mat->renderQueue, lit, DistanceBand(dist)});
    };
    for (auto* r : tb::Renderer::All()) {
        auto* mr = dynamic_cast<MeshRenderer*>(r);
        if (!mr || &mr->scene() != &scene || !mr->isActiveAndEnabled() || !mr->visible || !mr->mesh) continue;
        // The mask by 31 keeps the shift within 32 bits; layer 33 counts as layer 1.
        if (!(cam.cullingMask & (1u << (mr->gameObject().layer() & 31)))) continue;
        Bounds b = mr->worldBounds();
        add(mr->MeshAt(glm::length(b.center - pass.camPos)), mr->sharedMaterial().get(), mr->transform().localToWorldMatrix(), b);
    }
    for (auto& q : queued_) {
        if (!(cam.cullingMask & (1u << (q.layer & 31)))) continue;
        Vec3 c = Vec3(q.matrix * Vec4(q.mesh->bounds.center, 1.0f));
        // The longest axis scales the whole box: with scales of 1, 2 and 1 the size is doubled all
        // round. The sphere may come out too large, but never so small that a stretched mesh is
        // culled while visible.
        float s = std::max({glm::length(Vec3(q.matrix[0])), glm::length(Vec3(q.matrix[1])), glm::length(Vec3(q.matrix[2]))});
        add(q.mesh, q.material.get(), q.matrix, {c, q.mesh->bounds.size * s});
    }
    // Opaque draws go near to far in bands of distance, by program inside each band: what the near walls of a
    // raft hide then fails the depth test before it is shaded, for a few program changes a band.
    std::stable_sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
        if (a.queue != b.queue) return a.queue < b.queue;
        // Within one queue value blended draws go far to near, since each has to mix with what is
        // behind it. Both queues are equal here, so testing one is enough.
        if (a.queue >= kRenderQueueTransparent) return a.dist > b.dist;
        if (a.band != b.band) return a.band < b.band;
        // The addresses have no meaning as an order; comparing them only brings draws with the
        // same program together.
        if (a.program != b.program) return a.program < b.program;
        return a.dist < b.dist;
    });

    // One index runs through all three loops below, which works because items_ is sorted by queue:
    // under 2500, then up to kRenderQueueTransparent, then the rest.
    size_t i = 0;
    // Opaque geometry.
    // A software rasteriser shades nothing until a flush: handing it the opaque pass in slices of about
    // kFlushIndices lets its threads fill in the first structures while this one still sets up the rest,
    // where one flush at the end left them idle for the whole submission of a big raft.
    size_t sinceFlush = 0;
    for (; i < items_.size() && items_[i].queue < 2500; ++i) {
        DrawItem(items_[i], pass);
        sinceFlush += static_cast<size_t>(items_[i].gpu->count);
        // 60,000 indices are 20,000 triangles. The check follows the draw, so one large mesh can
        // overshoot a slice but is not split.
        if (software_ && sinceFlush >= kFlushIndices) {
            glFlush();
            sinceFlush = 0;
        }
    }
    // A software rasteriser starts shading what it has been given at a flush: its threads fill in the raft
    // and the islands while this one sets up the sea and the sky.
    if (software_ && sinceFlush > 0) glFlush();
    // Depth image for the water and sky effects: what the opaque pass left, taken only when read.
    bool depthWanted = false;
    for (size_t k = i; k < items_.size(); ++k) depthWanted = depthWanted || (pass.depth && items_[k].material->usesDepthTexture);
    if (depthWanted) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, drawFbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, depthFbo_);
        // Copies only this camera's rectangle, to the same place in the depth image. GL allows
        // nothing but GL_NEAREST for depth, and a multisampled source needs equal rectangles.
        glBlitFramebuffer(vx, vy, vx + pass.vw, vy + pass.vh, vx, vy, vx + pass.vw, vy + pass.vh, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
        glActiveTexture(GL_TEXTURE2);
        // Bound only after the copy, so the image is not readable by a shader while it is being
        // written.
        glBindTexture(GL_TEXTURE_2D, depthTex_);
        glActiveTexture(GL_TEXTURE0);
    }
    // Water and other late opaque surfaces.
    for (; i < items_.size() && items_[i].queue < kRenderQueueTransparent; ++i) DrawItem(items_[i], pass);
    if (cam.clearFlags == CameraClearFlags::Skybox) DrawSky(pass);
    // Blended surfaces, farthest first (things at infinity, like the cloud dome, before everything).
    glEnable(GL_BLEND);
    // Set again because DrawSky leaves its own blend factors behind.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Blended surfaces are still hidden by solid ones but write no depth, so they cannot cut holes
    // in each other.
    glDepthMask(GL_FALSE);
    for (; i < items_.size(); ++i) DrawItem(items_[i], pass);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    DrawLines(scene, cam, pass);
}

// Draws the interface straight into the window at its full size, after a scaled scene has been
// stretched, so text and edges stay sharp. With nothing to draw it returns before changing any GL
// state.
void Renderer::DrawUi(UiDrawSource* ui, int w, int h) {
    if (!ui) return;
    const UiDrawList& list = ui->BuildDrawList(w, h);
    if (list.commands.empty() || list.vertices.empty()) return;
    Program* p = shaders_.Get("Tideborne/UI", {});
    if (!p) return;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, w, h);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that it adds up as coverage: half-transparent over opaque gives
    // 0.5 + 0.5 = 1. With the colour's factors it would give 0.25 + 0.5 and leave the window's
    // alpha at 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(p->id);
    if (GLint l = p->Loc("tb_UiScreen"); l >= 0) glUniform2f(l, static_cast<float>(w), static_cast<float>(h));
    glBindVertexArray(uiVao_);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.vertices.size() * sizeof(UiVertex)), list.vertices.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.indices.size() * sizeof(uint32_t)), list.indices.data(), GL_STREAM_DRAW);
    glActiveTexture(GL_TEXTURE3);
    for (auto& cmd : list.commands) {
        // Skips empty commands and those whose range runs past the index list, which would make GL
        // read beyond the buffer.
        if (cmd.indexCount == 0 || cmd.firstIndex + cmd.indexCount > list.indices.size()) continue;
        GLuint tex = whiteTex_;
        // An image is used only if it really holds four bytes for each pixel; otherwise the upload
        // would read past its end, and the white texel is drawn instead.
        if (const UiImage* img = cmd.image; img && img->width > 0 && img->height > 0 &&
                                            img->rgba.size() >= static_cast<size_t>(img->width) * img->height * 4) {
            UiTexture& t = uiTextures_[img->id];
            if (!t.tex) {
                glGenTextures(1, &t.tex);
                glBindTexture(GL_TEXTURE_2D, t.tex);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            }
            glBindTexture(GL_TEXTURE_2D, t.tex);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            // A change of size needs new storage, so the whole image goes up whatever its version
            // says.
            if (t.w != img->width || t.h != img->height) {
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img->width, img->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, img->rgba.data());
                t.w = img->width;
                t.h = img->height;
                t.version = img->version;
            } else if (t.version != img->version) {
                // Only the changed rows, when this is the one change since the last upload.
                int y0 = 0, rows = img->height;
                // The dirty rows describe only the latest change. From version 7 to 8 they are
                // enough; from 7 to 9 the rows changed by version 8 are unknown, so the whole
                // image is sent.
                if (img->dirtyH > 0 && img->version == t.version + 1) {
                    // Keeps the rows inside the image: rows 250 to 270 of an image 256 high become
                    // 6 rows from 250.
                    y0 = std::clamp(img->dirtyY, 0, img->height);
                    rows = std::clamp(img->dirtyH, 0, img->height - y0);
                }
                if (rows > 0)
                    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y0, img->width, rows, GL_RGBA, GL_UNSIGNED_BYTE,
                                    img->rgba.data() + static_cast<size_t>(y0) * img->width * 4);
                // Noted even when no row was sent, so the same version is not looked at again.
                t.version = img->version;
            }
            tex = t.tex;
        }
        glBindTexture(GL_TEXTURE_2D, tex);
        if (cmd.clip) {
            glEnable(GL_SCISSOR_TEST);
            // Clip boxes count from the top, GL from the bottom: in a window 720 high, a box at
            // 100 with height 50 starts at 570. GL rejects negative sizes, so these become 0 and
            // nothing is drawn.
            glScissor(cmd.clipX, h - (cmd.clipY + cmd.clipH), std::max(0, cmd.clipW), std::max(0, cmd.clipH));
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(cmd.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<size_t>(cmd.firstIndex) * sizeof(uint32_t)));
    }
    // A scissor left on would also clip the next frame's sky look-up, clears and copy to the
    // window.
    glDisable(GL_SCISSOR_TEST);
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_BLEND);
}

// Draws one whole frame into the window's back buffer; showing it is left to the caller. The order
// matters: targets before anything drawn, lights and sky before the cameras that read them, the
// interface last. The queue is emptied only after all cameras, so each of them sees the queued
// draws.
void Renderer::RenderFrame(const Scene& scene, int w, int h, int msaa, UiDrawSource* ui) {
    ++frame_;
    EnsureTargets(w, h, msaa);
    CollectLights(scene);

    std::vector<const Camera*> cams;
    for (auto* c : Camera::All())
        if (&c->scene() == &scene && c->isActiveAndEnabled()) cams.push_back(c);
    // Lower depth is drawn first, so cameras with a higher one draw over it; equal ones keep their
    // order in the list.
    std::stable_sort(cams.begin(), cams.end(), [](auto* a, auto* b) { return a->depth < b->depth; });
    // Has to be set before RenderSkyLut, which fills the look-up with this colour when there is no
    // sky.
    skyFallback_ = cams.empty() ? Color::Black() : cams.front()->backgroundColor;
    RenderSkyLut(scene);

    glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
    // With no camera nothing else would clear the picture, and the last frame would show through
    // behind the interface.
    if (cams.empty()) {
        glViewport(0, 0, sceneW_, sceneH_);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    for (auto* c : cams) RenderCamera(scene, *c, sceneW_, sceneH_);
    queued_.clear();

    // Zero means the scene was drawn into the window already and needs no copy.
    if (drawFbo_) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, drawFbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        const bool scaled = sceneW_ != w || sceneH_ != h;
        // A multisampled source may only be copied at equal size. That holds here because
        // EnsureTargets gives a scaled target no samples, so stretching and resolving never meet.
        glBlitFramebuffer(0, 0, sceneW_, sceneH_, 0, 0, w, h, GL_COLOR_BUFFER_BIT, scaled ? GL_LINEAR : GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    DrawUi(ui, w, h);
    if (frame_ % 120 == 0) CollectGarbage();
}

// Reads the back buffer as rows from top to bottom. It has to be called after RenderFrame and
// before the buffers are swapped, since the back buffer's contents are undefined after a swap.
PixelImage Renderer::ReadPixels(int w, int h) {
    PixelImage img;
    img.width = w;
    img.height = h;
    img.rgba.resize(static_cast<size_t>(w) * h * 4);
    std::vector<uint8_t> tmp(img.rgba.size());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, tmp.data());
    // GL delivers the bottom row first, so the rows are turned over: with a height of 4, row 0 of
    // the image comes from row 3.
    for (int y = 0; y < h; ++y)
        std::memcpy(&img.rgba[static_cast<size_t>(y) * w * 4], &tmp[static_cast<size_t>(h - 1 - y) * w * 4], static_cast<size_t>(w) * 4);
    return img;
}

}  // namespace tb::gl
