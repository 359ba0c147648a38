#pragma once
// Named one-shot sound cues: "Craft", "Hammer", "Notification"... played at the camera.

#include <string>
#include <string_view>
#include <vector>

#include "core/class_wide.h"
#include "core/component.h"
#include "core/ref.h"
#include "platform/audio.h"

namespace tb {

/// One named cue.
struct SoundGroup {
    std::string soundName;
    AudioClip audioClip;
    float volume = 0.75f;
};

class AudiosManager : public Component {
    TB_COMPONENT(AudiosManager)
public:
    /// Searched from the front; the first group of a name wins.
    std::vector<SoundGroup> musicClips;
    /// Set once before the component's first frame.
    static inline ClassWide<Ref<AudiosManager>> instance;

    /// Plays the cue once at the main camera's position. A name with no group is reported once and ignored.
    void PlayingSound(std::string_view name);
    /// PlayingSound through the instance; nothing before the instance exists.
    static void Play(std::string_view name) {
        if (auto* m = instance.get()) m->PlayingSound(name);
    }

    /// Reads the cue list (assets/feedback/sound_cues.json: [{"name", "clip", "volume"}]) against the audio system's
    /// clips; throws naming the file and the entry when a clip does not exist.
    static std::vector<SoundGroup> LoadCues(const std::string& path, const AudioSystem& audio);

protected:
    void Start() override { instance = this; }
    void OnDestroy() override {
        if (instance.get() == this) instance = nullptr;
    }

private:
    std::vector<std::string> reported_;
};

}  // namespace tb
