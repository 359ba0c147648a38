// Clips, the sound bank, sound sources and the audio system's voice bookkeeping.

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include <nlohmann/json.hpp>

#include "core/time.h"
#include "platform/audio.h"
#include "platform/files.h"
#include "platform/openal/backend.h"
#include "platform/openal/sound_synth.h"

namespace tb {

using audio_detail::ClipData;

// ------------------------------------------------------------------------------------------------ clips

namespace {
// A static object, because samples() returns a reference and an empty clip has no data of its own
// to refer to.
const std::vector<float>& NoSamples() {
    static const std::vector<float> none;
    return none;
}
const std::string& NoName() {
    static const std::string none;
    return none;
}
}  // namespace

const std::string& AudioClip::name() const { return data_ ? data_->name : NoName(); }
// Seconds at normal pitch, one sample per step: 22050 samples at 44100 Hz last 0.5. The frequency
// test keeps a zero rate from dividing.
float AudioClip::length() const {
    return data_ && data_->frequency > 0 ? float(data_->samples.size()) / float(data_->frequency) : 0.0f;
}
int AudioClip::frequency() const { return data_ ? data_->frequency : 0; }
int AudioClip::sampleCount() const { return data_ ? static_cast<int>(data_->samples.size()) : 0; }
bool AudioClip::loopable() const { return data_ && data_->loopable; }
const std::vector<float>& AudioClip::samples() const { return data_ ? data_->samples : NoSamples(); }

// Each call gets a fresh id, even for equal samples; copies of the returned clip share the same
// data and so the same id.
AudioClip AudioClip::FromSamples(std::string name, int frequency, std::vector<float> samples, bool loopable) {
    static std::atomic<uint64_t> nextId{1};
    auto d = std::make_shared<ClipData>();
    d->id = nextId++;
    d->name = std::move(name);
    d->frequency = frequency;
    d->samples = std::move(samples);
    d->loopable = loopable;
    AudioClip c;
    c.data_ = std::move(d);
    return c;
}

// ------------------------------------------------------------------------------------------------ bank

SoundBank SoundBank::Load(const std::string& folder) {
    namespace fs = std::filesystem;
    struct Job {
        std::string file, name;
        nlohmann::json desc;
        audio_detail::SynthResult out;
        std::exception_ptr error;
    };
    std::vector<fs::path> paths;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(folder, ec))
        if (e.path().extension() == ".json") paths.push_back(e.path());
    if (ec) throw std::runtime_error("sounds: cannot read folder " + folder + ": " + ec.message());
    // Directory order is unspecified. Sorting makes the job order, and with it which file a
    // duplicate or synthesis error names, the same on each run.
    std::sort(paths.begin(), paths.end());

    std::vector<Job> jobs;
    for (auto& p : paths) {
        std::ifstream in(p);
        nlohmann::json doc;
        try {
            in >> doc;
        } catch (const std::exception& e) {
            throw std::runtime_error(p.string() + ": " + e.what());
        }
        auto clips = doc.find("clips");
        if (!doc.is_object() || clips == doc.end() || !clips->is_object())
            throw std::runtime_error(p.string() + ": expected an object with \"clips\"");
        for (auto it = doc.begin(); it != doc.end(); ++it)
            if (it.key() != "clips" && it.key() != "comment")
                throw std::runtime_error(p.string() + ": unknown key \"" + it.key() + "\"");
        for (auto it = clips->begin(); it != clips->end(); ++it) {
            // A clip name must be unique across the whole folder. Without this check Add would
            // quietly let the later file replace the earlier clip.
            for (auto& j : jobs)
                if (j.name == it.key())
                    throw std::runtime_error(p.string() + ": clip \"" + it.key() + "\" is also in " + j.file);
            jobs.push_back({p.string(), it.key(), it.value(), {}, nullptr});
        }
    }

    // Synthesis is pure per clip: spread it over the cores so that start-up stays short.
    unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    std::atomic<size_t> next{0};
    // The atomic counter hands each index to one worker, so a job is written by a single thread
    // and needs no lock. Exceptions are stored in the job because one that left a thread function
    // would end the process.
    auto work = [&] {
        for (size_t i; (i = next++) < jobs.size();) {
            try {
                jobs[i].out = audio_detail::Synthesize(jobs[i].name, jobs[i].desc);
            } catch (...) {
                jobs[i].error = std::current_exception();
            }
        }
    };
    std::vector<std::thread> threads;
    // Starts at 1 because the calling thread works too: 8 workers mean 7 extra threads.
    // hardware_concurrency may report 0, which the clamp turns into 1, and then the caller does it
    // all.
    for (unsigned w = 1; w < workers; ++w) threads.emplace_back(work);
    work();
    for (auto& t : threads) t.join();

    SoundBank bank;
    // Runs after the joins and in job order, so with several failures the same one is reported
    // whatever the thread timing. The rethrow serves to put the file name in front of the message.
    for (auto& j : jobs) {
        if (j.error) {
            try {
                std::rethrow_exception(j.error);
            } catch (const std::exception& e) {
                throw std::runtime_error(j.file + ": " + e.what());
            }
        }
        bank.Add(AudioClip::FromSamples(j.name, audio_detail::kSampleRate, std::move(j.out.samples), j.out.loop));
    }
    return bank;
}

// Keeps clips_ sorted by name, which the binary search in Get depends on. A clip with a known name
// replaces the old one.
void SoundBank::Add(AudioClip clip) {
    auto it = std::lower_bound(clips_.begin(), clips_.end(), clip.name(),
                               [](const AudioClip& c, const std::string& n) { return c.name() < n; });
    if (it != clips_.end() && it->name() == clip.name())
        *it = std::move(clip);
    else
        clips_.insert(it, std::move(clip));
}

AudioClip SoundBank::Get(std::string_view name) const {
    auto it = std::lower_bound(clips_.begin(), clips_.end(), name,
                               [](const AudioClip& c, std::string_view n) { return c.name() < n; });
    return it != clips_.end() && it->name() == name ? *it : AudioClip{};
}

std::vector<std::string> SoundBank::names() const {
    std::vector<std::string> out;
    for (auto& c : clips_) out.push_back(c.name());
    return out;
}

// ------------------------------------------------------------------------------------------------ system

struct AudioSystem::Voice {
    // The same number identifies the voice to the backend. 0 stands for no voice, both in a
    // source's main_.id and as the result of StartVoice.
    int id = 0;
    AudioSource* source = nullptr;  // null for PlayClipAtPoint
    AudioClip clip;
    float scale = 1.0f;  // one-shot volume scale, or the point volume
    bool loop = false;
    bool oneShot = false;
    bool spatial = true;
    bool paused = false;
    Vec3 position{0.0f};
    // Seconds into the clip, advanced by EndFrame from frame time and pitch rather than read back
    // from the backend.
    double playhead = 0.0;
};

AudioSystem::AudioSystem(std::unique_ptr<audio_detail::Backend> backend, SoundBank bank)
    : backend_(std::move(backend)), bank_(std::move(bank)) {}

AudioSystem::~AudioSystem() {
    EndLife();  // sources still around read it as gone from here on
    for (auto& v : voices_) backend_->Stop(v->id);
}

void AudioSystem::Attach(AudioSource& src) {
    if (!scene_) scene_ = &src.scene();
}

AudioClip AudioSystem::Clip(std::string_view name) const {
    AudioClip c = bank_.Get(name);
    if (!c && std::find(missing_.begin(), missing_.end(), name) == missing_.end()) {
        missing_.emplace_back(name);
        std::fprintf(stderr, "audio: no sound named \"%.*s\"\n", static_cast<int>(name.size()), name.data());
    }
    return c;
}

AudioBackendKind AudioSystem::kind() const { return backend_->kind(); }

const std::vector<PlayRecord>& AudioSystem::played() const {
    static const std::vector<PlayRecord> none;
    auto* r = backend_->records();
    return r ? *r : none;
}
void AudioSystem::ClearPlayed() { backend_->ClearRecords(); }
int AudioSystem::activeVoices() const { return static_cast<int>(voices_.size()); }
int AudioSystem::clipBuffers() const { return backend_->clipBuffers(); }
// Only stored here: it takes effect as the listener's gain when UpdateListener next runs with a
// camera. The effects and music setters below update the running voices at once instead.
void AudioSystem::SetMasterVolume(float v) { master_ = std::clamp(v, 0.0f, 1.0f); }
void AudioSystem::SetEffectsVolume(float v) {
    effects_ = std::clamp(v, 0.0f, 1.0f);
    KindVolumeChanged();
}
void AudioSystem::SetMusicVolume(float v) {
    music_ = std::clamp(v, 0.0f, 1.0f);
    KindVolumeChanged();
}

namespace {
// Mute is applied here and leaves the volume itself alone, so unmuting brings back the old level.
// Voices without a source get 1 and depend on their scale and kind gain.
float SourceGain(const AudioSource* s) { return s ? (s->mute() ? 0.0f : s->volume()) : 1.0f; }
}  // namespace

// Creates the bookkeeping entry and the backend voice under one id. An empty clip starts nothing
// and returns 0. The clip, scale and loop flag are fixed for the life of the voice, while gain and
// pitch can be updated later.
int AudioSystem::StartVoice(AudioSource* src, const AudioClip& clip, float scale, bool loop, bool oneShot,
                            const Vec3& pos) {
    if (!clip) return 0;
    auto v = std::make_unique<Voice>();
    v->id = nextVoice_++;
    v->source = src;
    v->clip = clip;
    v->scale = scale;
    v->loop = loop;
    v->oneShot = oneShot;
    v->spatial = src ? src->spatial() : true;
    v->position = pos;
    audio_detail::VoiceStart s;
    s.id = v->id;
    s.clip = clip.data_;
    // Three factors multiply: a source volume of 0.8, a one-shot scale of 0.5 and a kind gain of
    // 0.5 give 0.2. The places that call Update must use the same product, or the level would jump
    // on the first update.
    s.gain = SourceGain(src) * scale * KindGain(src);
    s.pitch = src ? src->pitch() : 1.0f;
    s.loop = loop;
    s.spatial = v->spatial;
    s.position = pos;
    if (src) {
        s.minDistance = src->minDistance;
        s.maxDistance = src->maxDistance;
        s.object = &src->gameObject();
    }
    s.oneShot = oneShot;
    backend_->Start(s);
    int id = v->id;
    voices_.push_back(std::move(v));
    return id;
}

AudioSystem::Voice* AudioSystem::FindVoice(int id) {
    for (auto& v : voices_)
        if (v->id == id) return v.get();
    return nullptr;
}
const AudioSystem::Voice* AudioSystem::FindVoice(int id) const {
    for (auto& v : voices_)
        if (v->id == id) return v.get();
    return nullptr;
}

// An unknown id is ignored, so a voice that has already ended may be stopped again. The source's
// main_.id is not touched here; the callers reset or overwrite it.
void AudioSystem::StopVoice(int id) {
    auto it = std::find_if(voices_.begin(), voices_.end(), [&](auto& v) { return v->id == id; });
    if (it == voices_.end()) return;
    backend_->Stop(id);
    voices_.erase(it);
}

// Ends the one-shots of the source along with its main voice. The index stays put after an erase
// because the next voice has moved into that slot.
void AudioSystem::StopVoicesOf(AudioSource* src) {
    for (size_t i = 0; i < voices_.size();) {
        if (voices_[i]->source == src) {
            backend_->Stop(voices_[i]->id);
            voices_.erase(voices_.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
    src->main_.id = 0;
}

void AudioSystem::SourceChanged(AudioSource* src) {
    for (auto& v : voices_)
        if (v->source == src) backend_->Update(v->id, SourceGain(src) * v->scale * KindGain(src), src->pitch(), v->position);
}

void AudioSystem::KindVolumeChanged() {
    for (auto& v : voices_)
        backend_->Update(v->id, SourceGain(v->source) * v->scale * KindGain(v->source),
                         v->source ? v->source->pitch() : 1.0f, v->position);
}

void AudioSystem::PlayClipAtPoint(const AudioClip& clip, const Vec3& position, float volume) {
    StartVoice(nullptr, clip, std::clamp(volume, 0.0f, 1.0f), false, true, position);
}

// Keeps the camera found earlier and searches by tag again only when it is gone, destroyed,
// inactive or no longer tagged. Without a camera the backend is not called and keeps the last
// listener it was given; the search is repeated on the next call.
void AudioSystem::UpdateListener() {
    GameObject* cam = listener_.get();
    if (!cam || cam->destroyed() || !cam->activeInHierarchy() || !cam->CompareTag("MainCamera")) {
        listener_ = nullptr;
        cam = nullptr;
        if (scene_) {
            cam = scene_->FindWithTag("MainCamera");
            listener_ = cam;
        }
    }
    if (!cam) return;
    const Transform& t = cam->transform();
    listenerPos_ = t.position();
    backend_->SetListener(listenerPos_, t.forward(), t.up(), paused_ ? 0.0f : master_);
}

// Ages the voices, drops the finished ones and moves the rest along with their sources. While the
// application is paused dt is 0, so nothing runs out. Pitch scales the ageing: a clip of 0.5 s at
// pitch 2 ends after 0.25 s. Voices played at a point keep their starting position.
void AudioSystem::EndFrame() {
    const double dt = paused_ ? 0.0 : Time::unscaledDeltaTime;
    for (size_t i = 0; i < voices_.size();) {
        Voice& v = *voices_[i];
        float pitch = v.source ? v.source->pitch() : 1.0f;
        if (!v.paused) v.playhead += dt * pitch;
        const double len = v.clip.length();
        if (!v.loop && v.playhead >= len) {
            backend_->Stop(v.id);
            // The id is compared because a one-shot of the same source may end while the main
            // voice plays on. This must come before the erase, which destroys v.
            if (v.source && v.source->main_.id == v.id) v.source->main_.id = 0;
            voices_.erase(voices_.begin() + static_cast<long>(i));
            continue;
        }
        // Wraps instead of resetting, so the overshoot is kept: 2.3 in a clip of 2.0 s becomes
        // 0.3. A length of 0 is left out because fmod would give NaN.
        if (v.loop && len > 0) v.playhead = std::fmod(v.playhead, len);
        if (v.source) {
            v.position = v.source->transform().position();
            backend_->Update(v.id, SourceGain(v.source) * v.scale * KindGain(v.source), pitch, v.position);
        }
        ++i;
    }
    backend_->ReleaseGoneClips();
    UpdateListener();
}

// paused_ also stops the playheads in EndFrame and sets the listener's gain to 0. The paused flag
// of each voice is left alone, so a source paused by itself stays paused afterwards.
void AudioSystem::ApplicationPause(bool paused) {
    paused_ = paused;
    backend_->PauseDevice(paused);
}

void AudioSystem::SceneUnloaded() {
    // Sources stopped their voices as they were destroyed; what is left are one-shots at points.
    for (auto& v : voices_) backend_->Stop(v->id);
    voices_.clear();
    listener_ = nullptr;
}

// The bank is loaded first, so a bad sound file throws before a backend is created. If no device
// can be opened the null backend takes its place and the game goes on, with the reason logged.
std::unique_ptr<AudioSystem> CreateAudioSystem(AudioBackendKind kind, const std::string& soundsFolder) {
    std::string folder = soundsFolder.empty() ? files::AssetPath("sounds") : soundsFolder;
    SoundBank bank = SoundBank::Load(folder);
    std::unique_ptr<audio_detail::Backend> backend;
    switch (kind) {
        case AudioBackendKind::Device: {
            std::string error;
            backend = audio_detail::CreateOpenALBackend(error);
            if (!backend) {
                std::fprintf(stderr, "audio: %s; the game runs silent\n", error.c_str());
                backend = audio_detail::CreateNullBackend();
            }
            break;
        }
        case AudioBackendKind::Null: backend = audio_detail::CreateNullBackend(); break;
        case AudioBackendKind::Recording: backend = audio_detail::CreateRecordingBackend(); break;
    }
    return std::make_unique<AudioSystem>(std::move(backend), std::move(bank));
}

// Does nothing in a scene without an audio system. The scene is handed over first because no
// source may have attached yet, and UpdateListener needs a scene to find the camera.
void PlayClipAtPoint(Scene& scene, const AudioClip& clip, const Vec3& position, float volume) {
    if (auto* a = scene.GetSystem<AudioSystem>()) {
        a->SetScene(scene);
        a->PlayClipAtPoint(clip, position, volume);
    }
}

// ------------------------------------------------------------------------------------------------ source

void AudioSource::Awake() { sys_.Find(*this); }

void AudioSource::OnEnable() {
    sys_.Register(*this);
    if (playOnAwake && clip_) Play();
}

void AudioSource::OnDisable() { sys_.Unregister(); }

void AudioSource::OnDestroy() { sys_.Unregister(); }

// Setting the same clip again does not interrupt it. A different one stops the main voice but not
// the one-shots, and does not start playing until Play is called.
void AudioSource::SetClip(AudioClip clip) {
    if (clip == clip_) return;
    if (main_.id)
        if (auto* s = system()) s->StopVoice(std::exchange(main_.id, 0));
    clip_ = std::move(clip);
}

void AudioSource::SetVolume(float v) {
    volume_ = std::clamp(v, 0.0f, 1.0f);
    if (auto* s = system()) s->SourceChanged(this);
}

// The lower limit keeps the pitch above zero; at 0 the playhead would stand still and a voice
// would never finish.
void AudioSource::SetPitch(float p) {
    pitch_ = std::max(0.01f, p);
    if (auto* s = system()) s->SourceChanged(this);
}

// Running voices keep the flag they were started with; the new value counts from the next Play.
void AudioSource::SetLoop(bool on) { loop_ = on; }

void AudioSource::SetMute(bool on) {
    mute_ = on;
    if (auto* s = system()) s->SourceChanged(this);
}

// Playing again restarts the clip: the old main voice is stopped and a new one begins at 0.
// One-shots of this source go on.
void AudioSource::Play() {
    auto* s = system();
    if (!s || !clip_ || !isActiveAndEnabled()) return;
    if (main_.id) s->StopVoice(main_.id);
    main_.id = s->StartVoice(this, clip_, 1.0f, loop_, false, transform().position());
}

void AudioSource::Stop() {
    if (auto* s = system()) s->StopVoicesOf(this);
}

// Holds only the main voice; one-shots run on. EndFrame leaves the playhead of a paused voice
// alone, so UnPause goes on from the same place.
void AudioSource::Pause() {
    auto* s = system();
    if (!s || !main_.id) return;
    if (auto* v = s->FindVoice(main_.id); v && !v->paused) {
        v->paused = true;
        s->backend_->SetPaused(v->id, true);
    }
}

void AudioSource::UnPause() {
    auto* s = system();
    if (!s || !main_.id) return;
    if (auto* v = s->FindVoice(main_.id); v && v->paused) {
        v->paused = false;
        s->backend_->SetPaused(v->id, false);
    }
}

// The id of the new voice is not kept, so one-shots overlap each other and the main voice, and can
// only be stopped together through Stop.
void AudioSource::PlayOneShot(const AudioClip& clip, float volumeScale) {
    auto* s = system();
    if (!s || !clip || !isActiveAndEnabled()) return;
    s->StartVoice(this, clip, std::clamp(volumeScale, 0.0f, 1.0f), false, true, transform().position());
}

// One-shots count as well, so this can be true with no main voice. A pause of the whole
// application does not make it false.
bool AudioSource::isPlaying() const {
    auto* s = system();
    if (!s) return false;
    for (auto& v : s->voices_)
        if (v->source == this && !v->paused) return true;
    return false;
}

float AudioSource::time() const {
    auto* s = system();
    if (!s || !main_.id) return 0.0f;
    const auto* v = s->FindVoice(main_.id);
    return v ? static_cast<float>(v->playhead) : 0.0f;
}

}  // namespace tb
