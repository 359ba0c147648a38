/*
 * Plays named one-shot cues and reads their table from JSON. LoadCues resolves each clip while
 * reading, so once its groups are in musicClips, PlayingSound needs only a name match to play one.
 */
#include "feedback/audios_manager.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "core/json_file.h"

namespace tb {

void AudiosManager::PlayingSound(std::string_view name) {
    for (const auto& g : musicClips) {
        if (g.soundName != name) continue;
        // Without a tagged camera the cue plays at the world origin.
        Vec3 at{0.0f};
        if (GameObject* cam = scene().FindWithTag("MainCamera")) at = cam->transform().position();
        PlayClipAtPoint(scene(), g.audioClip, at, g.volume);
        return;
    }
    std::string n(name);
    // Unknown names are remembered, so a cue asked for every frame prints one line, not a flood.
    if (std::find(reported_.begin(), reported_.end(), n) == reported_.end()) {
        reported_.push_back(n);
        std::fprintf(stderr, "tideborne: no sound cue named \"%s\"\n", n.c_str());
    }
}

// Throws at the first bad entry, so the caller gets the whole list or nothing; an empty array
// gives an empty list.
std::vector<SoundGroup> AudiosManager::LoadCues(const std::string& path, const AudioSystem& audio) {
    nlohmann::json j = ReadJsonFile(path);
    if (!j.is_array()) throw std::runtime_error(path + ": expected a list of cues");
    std::vector<SoundGroup> out;
    for (size_t i = 0; i < j.size(); ++i) {
        const auto& e = j[i];
        std::string where = path + ": cue " + std::to_string(i);
        if (!e.is_object() || !e.contains("name") || !e["name"].is_string() || !e.contains("clip") ||
            !e["clip"].is_string())
            throw std::runtime_error(where + ": needs \"name\" and \"clip\"");
        SoundGroup g;
        g.soundName = e["name"].get<std::string>();
        g.audioClip = audio.bank().Get(e["clip"].get<std::string>());
        if (!g.audioClip)
            throw std::runtime_error(where + " (" + g.soundName + "): no clip \"" + e["clip"].get<std::string>() + "\"");
        // An entry without a volume keeps SoundGroup's 0.75.
        if (e.contains("volume")) {
            if (!e["volume"].is_number()) throw std::runtime_error(where + ": \"volume\" must be a number");
            g.volume = e["volume"].get<float>();
        }
        out.push_back(std::move(g));
    }
    return out;
}

}  // namespace tb
