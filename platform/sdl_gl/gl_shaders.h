#pragma once
// Programs built from the GLSL files in assets/shaders/: one per shader, keyword set and pass define, with
// their active uniforms looked up once.

#include <epoxy/gl.h>

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace tb::gl {

struct Uniform {
    GLint location = -1;
    GLenum type = 0;
    GLint count = 1;
    /// The value the shader gives it (its initializer), restored when a material leaves it unset.
    bool hasDefault = false;
    float initial[16] = {};
};

struct Program {
    GLuint id = 0;
    std::unordered_map<std::string, Uniform> uniforms;
    /// Which camera pass last received the frame uniforms (so they are set once per pass).
    uint64_t passStamp = 0;
    /// Material last applied and its version (skips re-uploading unchanged properties).
    const void* lastMaterial = nullptr;
    uint64_t lastMaterialVersion = 0;
    /// The pass and the set of point lights last uploaded (most draws share them).
    uint64_t pointStamp = 0;
    uint32_t pointMask = 0;
    const Uniform* Find(const std::string& name) const {
        auto it = uniforms.find(name);
        return it == uniforms.end() ? nullptr : &it->second;
    }
    GLint Loc(const std::string& name) const {
        auto* u = Find(name);
        return u ? u->location : -1;
    }
};

class ShaderCache {
public:
    ~ShaderCache();
    /// The program for `shader` ("Tideborne/Sea") with `keywords` defined and the space-separated names in
    /// `passDefine` (may be empty);
    /// null when it does not compile (logged once per variant).
    Program* Get(const std::string& shader, const std::vector<std::string>& keywords, const std::string& passDefine = {});
    /// Number of programs that failed (tests check that the built-in shaders all compile).
    int failures() const { return failures_; }

private:
    std::string Source(const std::string& file, int depth);
    std::map<std::string, std::unique_ptr<Program>> programs_;
    std::map<std::string, std::string> files_;
    int failures_ = 0;
};

}  // namespace tb::gl
