// OpenAL Soft backend, plus the null and recording backends (they share the interface and nothing else).

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "core/time.h"
#include "platform/openal/backend.h"

namespace tb::audio_detail {
namespace {

// Ignores every call, so a voice started here lives only in the audio system's own state. It also
// serves as the base of RecordingBackend, which overrides just what it needs.
class NullBackend : public Backend {
public:
    AudioBackendKind kind() const override { return AudioBackendKind::Null; }
    void Start(const VoiceStart&) override {}
    void Update(int, float, float, const Vec3&) override {}
    void SetPaused(int, bool) override {}
    void Stop(int) override {}
    void SetListener(const Vec3&, const Vec3&, const Vec3&, float) override {}
    void PauseDevice(bool) override {}
};

// Notes each Start as a PlayRecord and makes no sound. Later calls for the voice fall through to
// the empty base methods, so a record keeps the gain and position the voice had at its start.
class RecordingBackend : public NullBackend {
public:
    AudioBackendKind kind() const override { return AudioBackendKind::Recording; }
    void Start(const VoiceStart& v) override {
        PlayRecord r;
        r.clip = v.clip ? v.clip->name : std::string();
        r.volume = v.gain;
        r.position = v.position;
        r.spatial = v.spatial;
        r.loop = v.loop;
        r.time = Time::time;
        r.object = v.object;
        r.oneShot = v.oneShot;
        records_.push_back(std::move(r));
    }
    const std::vector<PlayRecord>* records() const override { return &records_; }
    void ClearRecords() override { records_.clear(); }

private:
    std::vector<PlayRecord> records_;
};

// Our world is x right, y up, z forward; OpenAL's is right-handed with -z forward. Mirroring z on everything
// keeps left and right where they belong.
void ToAL(const Vec3& v, ALfloat out[3]) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = -v.z;
}

class OpenALBackend : public Backend {
public:
    // Takes ownership of both handles. The context must already be current, because
    // alDistanceModel acts on the current context.
    OpenALBackend(ALCdevice* dev, ALCcontext* ctx) : dev_(dev), ctx_(ctx) {
        // With a rolloff of 1 the gain is reference distance / distance, with the distance clamped
        // between reference and maximum. At the defaults of 1 and 500, a voice 4 units away plays
        // at 1/4, and beyond 500 it stays at 1/500.
        alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    }
    // The order matters: OpenAL refuses to delete a buffer that a source still uses, so sources go
    // first. The AL calls need a current context, and the context must go before its device is
    // closed.
    ~OpenALBackend() override {
        for (auto& [id, s] : sources_) {
            alSourceStop(s);
            alDeleteSources(1, &s);
        }
        for (ALuint s : idle_) alDeleteSources(1, &s);
        for (auto& [id, b] : buffers_) alDeleteBuffers(1, &b.name);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(ctx_);
        alcCloseDevice(dev_);
    }

    AudioBackendKind kind() const override { return AudioBackendKind::Device; }
    int clipBuffers() const override { return static_cast<int>(buffers_.size()); }

    void ReleaseGoneClips() override {
        // A voice holds its clip, so a clip that has gone is on no source: its buffer can go.
        std::erase_if(buffers_, [](auto& e) {
            if (!e.second.clip.expired()) return false;
            alDeleteBuffers(1, &e.second.name);
            return true;
        });
    }

    // A missing or empty clip leaves no entry in sources_, so later calls with that id find
    // nothing and return. The id must not belong to a voice still held here, since its entry would
    // be overwritten.
    void Start(const VoiceStart& v) override {
        if (!v.clip || v.clip->samples.empty()) return;
        ALuint buf = Buffer(v.clip);
        ALuint s = 0;
        // A reused source still carries the settings of its last voice, so every property is set
        // again below.
        if (!idle_.empty()) {
            s = idle_.back();
            idle_.pop_back();
        } else {
            // Clears any older error, so that the check below reports on alGenSources alone.
            alGetError();
            alGenSources(1, &s);
            if (alGetError() != AL_NO_ERROR) return;  // out of hardware voices: this one stays silent
        }
        alSourcei(s, AL_BUFFER, static_cast<ALint>(buf));
        alSourcei(s, AL_LOOPING, v.loop ? AL_TRUE : AL_FALSE);
        alSourcef(s, AL_GAIN, v.gain);
        // A pitch of zero or less becomes 0.01, as OpenAL cannot play backwards. Update applies
        // the same floor.
        alSourcef(s, AL_PITCH, std::max(0.01f, v.pitch));
        alSourcef(s, AL_REFERENCE_DISTANCE, v.minDistance);
        alSourcef(s, AL_MAX_DISTANCE, v.maxDistance);
        // A voice that is not spatial gets no distance falloff and sits at the origin relative to
        // the listener, so it is heard the same from everywhere.
        alSourcef(s, AL_ROLLOFF_FACTOR, v.spatial ? 1.0f : 0.0f);
        alSourcei(s, AL_SOURCE_RELATIVE, v.spatial ? AL_FALSE : AL_TRUE);
        ALfloat p[3] = {0, 0, 0};
        if (v.spatial) ToAL(v.position, p);
        alSourcefv(s, AL_POSITION, p);
        alSourcePlay(s);
        sources_[v.id] = s;
        spatial_[v.id] = v.spatial;
    }

    void Update(int id, float gain, float pitch, const Vec3& position) override {
        auto it = sources_.find(id);
        if (it == sources_.end()) return;
        alSourcef(it->second, AL_GAIN, gain);
        alSourcef(it->second, AL_PITCH, std::max(0.01f, pitch));
        // The position of a non-spatial source is relative to the listener, so a world position
        // written here would shift it off centre.
        if (spatial_[id]) {
            ALfloat p[3];
            ToAL(position, p);
            alSourcefv(it->second, AL_POSITION, p);
        }
    }

    void SetPaused(int id, bool paused) override {
        auto it = sources_.find(id);
        if (it == sources_.end()) return;
        // alSourcePlay continues a paused source where it stopped, but starts a playing one again
        // from the beginning.
        if (paused)
            alSourcePause(it->second);
        else
            alSourcePlay(it->second);
    }

    void Stop(int id) override {
        auto it = sources_.find(id);
        if (it == sources_.end()) return;
        alSourceStop(it->second);
        // Detaches the buffer, which lets ReleaseGoneClips delete it while the source waits in
        // idle_ for the next Start.
        alSourcei(it->second, AL_BUFFER, 0);
        idle_.push_back(it->second);
        sources_.erase(it);
        spatial_.erase(id);
    }

    void SetListener(const Vec3& position, const Vec3& forward, const Vec3& up, float gain) override {
        ALfloat p[3], o[6];
        ToAL(position, p);
        // OpenAL wants six floats here, forward first and then up.
        ToAL(forward, o);
        ToAL(up, o + 3);
        alListenerfv(AL_POSITION, p);
        alListenerfv(AL_ORIENTATION, o);
        alListenerf(AL_GAIN, gain);
    }

    void PauseDevice(bool paused) override {
        // Pausing every playing source keeps the device open (a re-open could fail on return).
        for (auto& [id, s] : sources_) {
            ALint st = 0;
            alGetSourcei(s, AL_SOURCE_STATE, &st);
            // Only sources playing now are noted, so a voice that SetPaused had already paused is
            // not woken on return. A second pause in a row finds nothing playing and adds nothing.
            if (paused && st == AL_PLAYING) {
                alSourcePause(s);
                devicePaused_.push_back(s);
            }
        }
        if (!paused) {
            for (ALuint s : devicePaused_) alSourcePlay(s);
            devicePaused_.clear();
        }
    }

private:
    // Converts and uploads a clip on its first use; later voices of the same clip share that
    // buffer.
    ALuint Buffer(const std::shared_ptr<const ClipData>& clip) {
        auto it = buffers_.find(clip->id);
        if (it != buffers_.end()) return it->second.name;
        std::vector<int16_t> pcm(clip->samples.size());
        // The clamp keeps loud samples inside the 16-bit range: 1.5 becomes 32767, and 0.5 becomes
        // 16384.
        for (size_t i = 0; i < pcm.size(); ++i)
            pcm[i] = static_cast<int16_t>(std::lround(std::clamp(clip->samples[i], -1.0f, 1.0f) * 32767.0f));
        ALuint b = 0;
        alGenBuffers(1, &b);
        // OpenAL positions only mono sounds in space. alBufferData copies the samples, so pcm may
        // go out of scope.
        alBufferData(b, AL_FORMAT_MONO16, pcm.data(), static_cast<ALsizei>(pcm.size() * sizeof(int16_t)),
                     clip->frequency);
        buffers_[clip->id] = {clip, b};
        return b;
    }

    struct ClipBuffer {
        std::weak_ptr<const ClipData> clip;
        ALuint name = 0;
    };

    ALCdevice* dev_;
    ALCcontext* ctx_;
    std::unordered_map<uint64_t, ClipBuffer> buffers_;  // by clip id
    // Voice id to source. A source is either here or in idle_, and spatial_ has the same keys as
    // this map.
    std::unordered_map<int, ALuint> sources_;
    std::unordered_map<int, bool> spatial_;
    std::vector<ALuint> idle_;
    std::vector<ALuint> devicePaused_;
};

}  // namespace

std::unique_ptr<Backend> CreateNullBackend() { return std::make_unique<NullBackend>(); }
std::unique_ptr<Backend> CreateRecordingBackend() { return std::make_unique<RecordingBackend>(); }

std::unique_ptr<Backend> CreateOpenALBackend(std::string& error) {
    ALCdevice* dev = alcOpenDevice(nullptr);
    if (!dev) {
        error = "no sound device could be opened";
        return nullptr;
    }
    ALCcontext* ctx = alcCreateContext(dev, nullptr);
    // The context is made current before the constructor runs, which already makes AL calls. On
    // failure, whatever was opened is closed again in reverse order.
    if (!ctx || !alcMakeContextCurrent(ctx)) {
        if (ctx) alcDestroyContext(ctx);
        alcCloseDevice(dev);
        error = "the sound device refused a context";
        return nullptr;
    }
    return std::make_unique<OpenALBackend>(dev, ctx);
}

}  // namespace tb::audio_detail
