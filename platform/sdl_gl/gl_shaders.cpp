/*
 * Turns a shader name, a keyword list and pass defines into a linked GL program, building each
 * combination once and keeping it. Get answers from the program cache or assembles both stages
 * from one source text, which Source reads and expands from the asset files. After linking it
 * records the active uniforms and their defaults and fixes the sampler units. File texts and
 * programs, failures included, stay cached for the cache's lifetime. It needs a current GL context
 * throughout, destruction included.
 */
#include "platform/sdl_gl/gl_shaders.h"

#include <cctype>
#include <cstdio>

#include "platform/files.h"

namespace tb::gl {
namespace {

// Drops everything up to the first slash only, then lowercases: "A/Sky" gives "sky.glsl", while
// "A/B/Sky" gives "b/sky.glsl".
std::string FileFor(const std::string& shader) {
    std::string base = shader.substr(shader.find('/') == std::string::npos ? 0 : shader.find('/') + 1);
    for (auto& c : base) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return base + ".glsl";
}

// Returns 0 on failure with the reason in log; otherwise the caller owns the shader object and
// must delete it.
GLuint Compile(GLenum stage, const std::string& src, std::string& log) {
    GLuint s = glCreateShader(stage);
    const char* p = src.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char buf[4096];
        glGetShaderInfoLog(s, sizeof buf, nullptr, buf);
        log = buf;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

ShaderCache::~ShaderCache() {
    for (auto& [k, p] : programs_)
        if (p && p->id) glDeleteProgram(p->id);
}

std::string ShaderCache::Source(const std::string& file, int depth) {
    auto it = files_.find(file);
    if (it == files_.end()) {
        auto text = files::ReadFile(files::AssetPath("shaders/" + file));
        // A missing file is cached as empty text, so it is reported once and not looked for again.
        it = files_.emplace(file, text ? *text : std::string()).first;
        if (!text) std::fprintf(stderr, "render: missing shader file assets/shaders/%s\n", file.c_str());
    }
    // Resolve `#include "x.glsl"` lines textually (GLSL has no includes of its own).
    std::string out;
    size_t pos = 0;
    // The recursive call below may add to files_ while this reference is in use, so files_ must be
    // a container whose references survive insertion.
    const std::string& src = it->second;
    while (pos < src.size()) {
        size_t end = src.find('\n', pos);
        if (end == std::string::npos) end = src.size();
        std::string line = src.substr(pos, end - pos);
        // The depth limit ends circular includes: files at depths 0 to 3 are expanded, and at
        // depth 4 the line is copied through unchanged.
        if (line.rfind("#include \"", 0) == 0 && depth < 4) {
            size_t q = line.find('"', 10);
            out += Source(line.substr(10, q - 10), depth + 1);
        } else {
            out += line;
        }
        out += '\n';
        pos = end + 1;
    }
    return out;
}

Program* ShaderCache::Get(const std::string& shader, const std::vector<std::string>& keywords,
                          const std::string& passDefine) {
    std::string key = shader + "|" + passDefine;
    // Keyword order is part of the key, so the same keywords in another order build a second
    // program.
    for (auto& k : keywords) key += "|" + k;
    auto it = programs_.find(key);
    if (it != programs_.end()) return it->second.get();

    std::string defines;
    for (auto& k : keywords) defines += "#define " + k + " 1\n";
    // Pass defines: space-separated names.
    for (size_t a = 0; a < passDefine.size();) {
        size_t b = passDefine.find(' ', a);
        if (b == std::string::npos) b = passDefine.size();
        if (b > a) defines += "#define " + passDefine.substr(a, b - a) + " 1\n";
        a = b + 1;
    }
    std::string body = Source(FileFor(shader), 0);
    // GLSL wants #version ahead of everything else, so the shader files must not carry their own.
    std::string vsrc = "#version 330 core\n#define VERTEX 1\n" + defines + body;
    std::string fsrc = "#version 330 core\n#define FRAGMENT 1\n" + defines + body;

    std::string log;
    auto prog = std::make_unique<Program>();
    GLuint vs = Compile(GL_VERTEX_SHADER, vsrc, log);
    // Skipped when the vertex stage fails, which keeps that stage's message in log.
    GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, fsrc, log) : 0;
    if (vs && fs) {
        GLuint p = glCreateProgram();
        glAttachShader(p, vs);
        glAttachShader(p, fs);
        glLinkProgram(p);
        GLint ok = 0;
        glGetProgramiv(p, GL_LINK_STATUS, &ok);
        if (ok) {
            prog->id = p;
        } else {
            char buf[4096];
            glGetProgramInfoLog(p, sizeof buf, nullptr, buf);
            log = buf;
            glDeleteProgram(p);
        }
    }
    // A linked program no longer needs its shader objects; GL frees them once the program goes
    // too.
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    if (!prog->id) {
        ++failures_;
        std::fprintf(stderr, "render: shader %s (%s) failed: %s\n", shader.c_str(), key.c_str(), log.c_str());
        // The null entry makes later requests return at once instead of recompiling and printing
        // again.
        programs_[key] = nullptr;
        return nullptr;
    }

    GLint n = 0;
    glGetProgramiv(prog->id, GL_ACTIVE_UNIFORMS, &n);
    for (GLint i = 0; i < n; ++i) {
        char name[256];
        GLsizei len = 0;
        Uniform u;
        glGetActiveUniform(prog->id, static_cast<GLuint>(i), sizeof name, &len, &u.count, &u.type, name);
        std::string nm(name, static_cast<size_t>(len));
        // GL reports an array as "x[0]"; it is stored as "x".
        if (auto b = nm.find('['); b != std::string::npos) nm = nm.substr(0, b);
        u.location = glGetUniformLocation(prog->id, nm.c_str());
        if (u.count == 1 && (u.type == GL_FLOAT || u.type == GL_FLOAT_VEC2 || u.type == GL_FLOAT_VEC3 ||
                             u.type == GL_FLOAT_VEC4 || u.type == GL_FLOAT_MAT4)) {
            // Straight after linking, the uniforms still hold the initial values declared in the
            // GLSL, so this must precede any upload.
            glGetUniformfv(prog->id, u.location, u.initial);
            u.hasDefault = true;
        }
        prog->uniforms[nm] = u;
    }
    // Samplers sit on fixed units.
    glUseProgram(prog->id);
    const std::pair<const char*, int> units[] = {{"tb_SkyCube", 0}, {"tb_Noise", 1}, {"tb_DepthTexture", 2}, {"tb_UiTexture", 3}};
    for (auto& [nm, unit] : units)
        if (GLint loc = prog->Loc(nm); loc >= 0) glUniform1i(loc, unit);
    Program* raw = prog.get();
    programs_[key] = std::move(prog);
    return raw;
}

}  // namespace tb::gl
