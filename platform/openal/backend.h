#pragma once
// What the audio system asks of a backend. The system owns the play state of every voice; a backend only makes
// it audible (OpenAL), keeps it (recording) or ignores it (null).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio.h"

namespace tb::audio_detail {

struct ClipData {
    /// Never reused, unlike the clip's address: what a backend keys the clip's buffer by.
    uint64_t id = 0;
    std::string name;
    int frequency = 0;
    std::vector<float> samples;
    bool loopable = false;
};

struct VoiceStart {
    int id = 0;
    /// Backends that keep something for the clip hold it weakly and let it go when the clip goes.
    std::shared_ptr<const ClipData> clip;
    float gain = 1.0f;
    float pitch = 1.0f;
    bool loop = false;
    bool spatial = true;
    Vec3 position{0.0f};
    float minDistance = 1.0f;
    float maxDistance = 500.0f;
    // For the record only.
    const GameObject* object = nullptr;
    bool oneShot = false;
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual AudioBackendKind kind() const = 0;
    virtual void Start(const VoiceStart& v) = 0;
    virtual void Update(int id, float gain, float pitch, const Vec3& position) = 0;
    virtual void SetPaused(int id, bool paused) = 0;
    virtual void Stop(int id) = 0;
    /// World-space listener; `gain` is the master volume.
    virtual void SetListener(const Vec3& position, const Vec3& forward, const Vec3& up, float gain) = 0;
    /// The application went to the background (true) or came back.
    virtual void PauseDevice(bool paused) = 0;
    virtual const std::vector<PlayRecord>* records() const { return nullptr; }
    /// Sample buffers held for clips.
    virtual int clipBuffers() const { return 0; }
    /// Frees what is kept for clips that have gone (once a frame).
    virtual void ReleaseGoneClips() {}
    virtual void ClearRecords() {}
};

std::unique_ptr<Backend> CreateNullBackend();
std::unique_ptr<Backend> CreateRecordingBackend();
/// Null (with `error` set) when no device opens.
std::unique_ptr<Backend> CreateOpenALBackend(std::string& error);

}  // namespace tb::audio_detail
