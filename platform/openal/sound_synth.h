#pragma once
// Synthesis of clips from their descriptions (assets/sounds/FORMAT.md). Not tied to any audio library: the
// sound bank runs it once at start, the render tool and the tests call it directly.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tb::audio_detail {

constexpr int kSampleRate = 44100;

struct SynthResult {
    std::vector<float> samples;
    bool loop = false;
};

/// Renders one clip. Throws std::runtime_error("<name>: <what>") when the description is wrong (unknown keys
/// included, so that a misspelt field is caught rather than ignored).
SynthResult Synthesize(const std::string& name, const nlohmann::json& desc, int sampleRate = kSampleRate);

}  // namespace tb::audio_detail
