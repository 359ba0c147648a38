#pragma once
// Audio as game code sees it: clips looked up by name, sound sources on objects, positional one-shots and a
// listener that follows the main camera. No audio-library type appears here; the OpenAL backend lives in
// platform/openal/ and the system is made with CreateAudioSystem().
//
// How it behaves:
// - Clips are synthesised once, when the system is created, from the descriptions in assets/sounds/*.json
//   (format in assets/sounds/FORMAT.md). A clip is a cheap handle; copies share the samples.
// - The system keeps the play state of every voice itself and advances it by unscaled frame time at the end of
//   each frame, so isPlaying, time and the recorded plays are the same whichever backend makes the sound (a
//   device, the silent null backend, or the recording backend of tests).
// - Spatial voices fade with distance from the listener as 1 / (1 + (d - minDistance) / minDistance), clamped
//   to [minDistance, maxDistance], and are panned around the listener; plain voices play as they are.
// - The listener sits on the active object tagged "MainCamera" (looked up again when it goes away).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/component.h"
#include "core/math.h"
#include "core/scene.h"
#include "core/system_link.h"

namespace tb {

class AudioSystem;
class AudioSource;

namespace audio_detail {
struct ClipData;
class Backend;
/// A backend voice id that a copied component does not inherit.
struct VoiceSlot {
    VoiceSlot() = default;
    VoiceSlot(const VoiceSlot&) {}
    VoiceSlot& operator=(const VoiceSlot&) { return *this; }
    int id = 0;
};
}  // namespace audio_detail

/// A sound clip: mono samples. Null when default-constructed or when a name was not found.
class AudioClip {
public:
    AudioClip() = default;
    explicit operator bool() const { return data_ != nullptr; }
    bool operator==(const AudioClip& o) const { return data_ == o.data_; }

    /// The name callers look it up by; empty for a null clip.
    const std::string& name() const;
    /// Seconds.
    float length() const;
    /// Samples per second.
    int frequency() const;
    int sampleCount() const;
    /// Authored as a seamless loop (rain, motors).
    bool loopable() const;
    /// The samples in -1..1 (tools and tests read them).
    const std::vector<float>& samples() const;

    /// Wraps synthesised samples (the sound bank makes every clip of the game this way).
    static AudioClip FromSamples(std::string name, int frequency, std::vector<float> samples, bool loopable);

private:
    friend class AudioSystem;
    std::shared_ptr<const audio_detail::ClipData> data_;
};

/// Every clip described in a folder of sound descriptions, synthesised once.
class SoundBank {
public:
    SoundBank() = default;
    /// Reads and synthesises every *.json in `folder`. Throws std::runtime_error naming the file and the clip
    /// when a description is wrong.
    static SoundBank Load(const std::string& folder);
    /// The clip of that name, or a null clip.
    AudioClip Get(std::string_view name) const;
    /// Every clip name, sorted.
    std::vector<std::string> names() const;
    void Add(AudioClip clip);

private:
    std::vector<AudioClip> clips_;  // sorted by name
};

enum class AudioBackendKind {
    /// The sound device through OpenAL; falls back to Null (with one line on stderr) when none opens.
    Device,
    /// Silent.
    Null,
    /// Silent, keeps every play for tests.
    Recording,
};

/// One play as the recording backend saw it.
struct PlayRecord {
    std::string clip;
    /// Final gain of the voice (source volume times one-shot scale), 0..1.
    float volume = 1.0f;
    /// World position of the voice when it started (the source's object, or the point of a one-shot).
    Vec3 position{0.0f};
    bool spatial = true;
    bool loop = false;
    /// Time::time when it started.
    double time = 0.0;
    /// The object whose source played it; null for PlayClipAtPoint.
    const GameObject* object = nullptr;
    bool oneShot = false;
};

/// A sound emitter on an object. Keeps its description in copyable fields; its voices live in the AudioSystem.
class AudioSource : public Component {
    TB_COMPONENT(AudioSource)
public:
    AudioSource() = default;
    explicit AudioSource(AudioClip clip, bool loop = false) : clip_(std::move(clip)), loop_(loop) {}

    const AudioClip& clip() const { return clip_; }
    /// Changing the clip stops the clip that Play started.
    void SetClip(AudioClip clip);
    /// 0..1; applies at once to what is sounding.
    float volume() const { return volume_; }
    void SetVolume(float v);
    /// Playback rate (1 = as authored); changes the pitch and the length.
    float pitch() const { return pitch_; }
    void SetPitch(float p);
    bool loop() const { return loop_; }
    void SetLoop(bool on);
    /// True: attenuated by distance and panned (3D). False: heard as it is wherever it is (2D).
    bool spatial() const { return spatial_; }
    void SetSpatial(bool on) { spatial_ = on; }
    bool mute() const { return mute_; }
    void SetMute(bool on);
    /// Plays the clip when the component is enabled.
    bool playOnAwake = false;
    /// Heard at the music volume instead of the effects volume.
    bool music = false;
    /// Distances in metres for spatial attenuation.
    float minDistance = 1.0f;
    float maxDistance = 500.0f;

    /// Starts the clip from its beginning (restarting it if it is already playing).
    void Play();
    void Stop();
    void Pause();
    void UnPause();
    /// Plays `clip` once over whatever is playing, at volume() × `volumeScale`. Stop() ends it too.
    void PlayOneShot(const AudioClip& clip, float volumeScale = 1.0f);
    /// The clip started by Play, or a one-shot of this source, is sounding (paused counts as not playing).
    bool isPlaying() const;
    /// Seconds into the clip started by Play.
    float time() const;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class AudioSystem;
    AudioSystem* system() const { return sys_.get(); }

    AudioClip clip_;
    float volume_ = 1.0f;
    float pitch_ = 1.0f;
    bool loop_ = false;
    bool spatial_ = true;
    bool mute_ = false;
    audio_detail::VoiceSlot main_;
    // Found at creation (templates never find it, and never sound); null once the system has gone.
    SystemLink<AudioSystem, AudioSource> sys_;
};

/// The audio engine system: clips, voices, the listener and the backend. Sources that outlive it fall silent.
class AudioSystem : public EngineSystem, public Lifetime {
public:
    AudioSystem(std::unique_ptr<audio_detail::Backend> backend, SoundBank bank);
    ~AudioSystem() override;

    /// The clip of that name; a null clip (and one line on stderr per name) when there is none.
    AudioClip Clip(std::string_view name) const;
    const SoundBank& bank() const { return bank_; }

    /// Plays `clip` once at a world point (spatial), like a temporary source that removes itself.
    void PlayClipAtPoint(const AudioClip& clip, const Vec3& position, float volume = 1.0f);

    AudioBackendKind kind() const;
    /// Whether sound really reaches a device.
    bool hasDevice() const { return kind() == AudioBackendKind::Device; }
    /// Plays kept by the recording backend (empty with the other backends).
    const std::vector<PlayRecord>& played() const;
    void ClearPlayed();
    /// Voices sounding now (sources and one-shots).
    int activeVoices() const;
    /// Sample buffers the backend holds: one for each clip it has played that is still alive (0 without a device).
    int clipBuffers() const;

    /// Overall gain, 0..1 (the listener's volume).
    float masterVolume() const { return master_; }
    void SetMasterVolume(float v);
    /// Gains of the two kinds of sound, 0..1: sources marked `music`, and everything else.
    float effectsVolume() const { return effects_; }
    float musicVolume() const { return music_; }
    void SetEffectsVolume(float v);
    void SetMusicVolume(float v);
    /// Where the listener was put at the last frame.
    Vec3 listenerPosition() const { return listenerPos_; }
    /// The scene whose "MainCamera" carries the listener. Sources tell the system at creation; call this when
    /// only PlayClipAtPoint on the system itself is used.
    void SetScene(Scene& scene) { scene_ = &scene; }

    void EndFrame() override;
    void ApplicationPause(bool paused) override;
    void SceneUnloaded() override;

private:
    friend class AudioSource;
    friend class SystemLink<AudioSystem, AudioSource>;
    struct Voice;

    void Attach(AudioSource& src);
    /// Stops every voice of the source.
    void Detach(AudioSource& src) { StopVoicesOf(&src); }

    int StartVoice(AudioSource* src, const AudioClip& clip, float gain, bool loop, bool oneShot, const Vec3& pos);
    void StopVoice(int id);
    void StopVoicesOf(AudioSource* src);
    void SourceChanged(AudioSource* src);
    Voice* FindVoice(int id);
    const Voice* FindVoice(int id) const;
    void UpdateListener();

    std::unique_ptr<audio_detail::Backend> backend_;
    SoundBank bank_;
    std::vector<std::unique_ptr<Voice>> voices_;
    int nextVoice_ = 1;
    float master_ = 1.0f;
    float effects_ = 1.0f, music_ = 1.0f;
    float KindGain(const AudioSource* s) const { return s && s->music ? music_ : effects_; }
    void KindVolumeChanged();
    bool paused_ = false;
    Vec3 listenerPos_{0.0f};
    Ref<GameObject> listener_;
    Scene* scene_ = nullptr;  // learnt from the first source or PlayClipAtPoint(scene, ...), or SetScene
    mutable std::vector<std::string> missing_;
};

/// Makes the audio system, synthesising every clip of `soundsFolder` (default: assets/sounds). A device that
/// does not open is reported in one line and replaced by the null backend.
std::unique_ptr<AudioSystem> CreateAudioSystem(AudioBackendKind kind, const std::string& soundsFolder = {});

/// Plays a one-shot at a world point through the scene's audio system; does nothing without one.
void PlayClipAtPoint(Scene& scene, const AudioClip& clip, const Vec3& position, float volume = 1.0f);

}  // namespace tb
