// Sound sources, one-shots and the listener, on the recording backend (and the device path on OpenAL Soft's
// null driver).

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/scene.h"
#include "core/time.h"
#include "platform/audio.h"
#include "platform/openal/backend.h"

namespace tb {
namespace {

// Plays short test clips through the audio system and checks what was recorded, how many voices
// are still active and where the listener is. Most tests use a backend that only records, with
// time moved on by scene frames of 1/30 s, so results follow from frame counts and clip lengths:
// 0.1 s for the tick, 0.5 s for the hum. Further tests cover sources that outlive their system,
// and the OpenAL path with its buffers on a silent driver.
const std::string kSounds = std::string(TB_SOURCE_DIR) + "/tests/audio/sounds";
constexpr float kFrame = 1.0f / 30.0f;

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::Reset();
        audio = scene.AddSystem(CreateAudioSystem(AudioBackendKind::Recording, kSounds));
        tick = audio->Clip("Tick");
        hum = audio->Clip("Hum");
        // A clip that isn't found converts to false. A fatal failure in SetUp keeps the test body
        // from running with empty clips.
        ASSERT_TRUE(tick && hum);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scene.Frame(kFrame);
    }
    AudioSource* SourceAt(Vec3 p, AudioClip clip = {}) {
        GameObject* o = scene.CreateObject("Speaker");
        // Placed before the source is added, so the source finds its object where it belongs.
        // Without a clip, the source serves for one-shots, which bring their own.
        o->transform().SetPosition(p);
        return o->AddComponent<AudioSource>(clip);
    }

    Scene scene;
    AudioSystem* audio = nullptr;
    AudioClip tick, hum;
};

TEST_F(AudioTest, a_one_shot_at_a_point_is_recorded_with_its_position_volume_and_time_and_ends_after_its_length) {
    // Runs the clock to 0.1 s first, so that the recorded time can be told from a default of 0.
    Frames(3);
    PlayClipAtPoint(scene, tick, {4, 1, -2}, 0.75f);
    ASSERT_EQ(audio->played().size(), 1u);
    const PlayRecord& r = audio->played()[0];
    EXPECT_EQ(r.clip, "Tick");
    EXPECT_FLOAT_EQ(r.volume, 0.75f);
    EXPECT_EQ(r.position, Vec3(4, 1, -2));
    EXPECT_TRUE(r.spatial);
    EXPECT_TRUE(r.oneShot);
    // A sound played at a point belongs to no source, so no object is recorded.
    EXPECT_EQ(r.object, nullptr);
    EXPECT_NEAR(r.time, 3 * kFrame, 1e-6);
    EXPECT_EQ(audio->activeVoices(), 1);
    Frames(2);  // 0.067 s of a 0.1 s clip
    EXPECT_EQ(audio->activeVoices(), 1);
    // 4 frames are 0.133 s, past the 0.1 s of the clip, and the voice goes without a Stop.
    Frames(2);
    EXPECT_EQ(audio->activeVoices(), 0);
}

TEST_F(AudioTest, a_source_one_shot_plays_at_its_object_at_source_volume_times_scale_and_stop_ends_it) {
    AudioSource* s = SourceAt({1, 2, 3});
    s->SetVolume(0.5f);
    s->PlayOneShot(tick, 0.6f);
    ASSERT_EQ(audio->played().size(), 1u);
    // Source volume times the one-shot's scale: 0.5 * 0.6 = 0.3.
    EXPECT_FLOAT_EQ(audio->played()[0].volume, 0.3f);
    EXPECT_EQ(audio->played()[0].position, Vec3(1, 2, 3));
    EXPECT_EQ(audio->played()[0].object, &s->gameObject());
    // A source counts as playing while one of its one-shots sounds, even with no clip of its own,
    // and Stop ends those as well.
    EXPECT_TRUE(s->isPlaying());
    s->Stop();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(audio->activeVoices(), 0);

    // One-shots overlap: three at once are three voices.
    for (int i = 0; i < 3; ++i) s->PlayOneShot(tick);
    EXPECT_EQ(audio->activeVoices(), 3);
    // 0.133 s outlasts all three, so the source falls silent by itself.
    Frames(4);
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioTest, a_looping_source_keeps_playing_past_its_length_until_stopped) {
    AudioSource* s = SourceAt({0, 0, 0}, hum);
    s->SetLoop(true);
    s->Play();
    Frames(60);  // 2 s of a 0.5 s loop
    EXPECT_TRUE(s->isPlaying());
    // The playhead wraps at the end of each pass and stays below the clip's length, instead of
    // adding up to 2 s.
    EXPECT_LT(s->time(), hum.length());
    s->Stop();
    EXPECT_FALSE(s->isPlaying());
    // One more frame, to see that the system's update doesn't start the loop again.
    Frames(1);
    EXPECT_FALSE(s->isPlaying());
    // A loop is recorded once, when it is played, not at each pass.
    ASSERT_EQ(audio->played().size(), 1u);
    EXPECT_TRUE(audio->played()[0].loop);
    EXPECT_FALSE(audio->played()[0].oneShot);
}

TEST_F(AudioTest, play_restarts_a_clip_and_a_plain_clip_stops_by_itself) {
    AudioSource* s = SourceAt({0, 0, 0}, hum);
    s->Play();
    Frames(6);
    EXPECT_NEAR(s->time(), 0.2f, 1e-3);
    s->Play();  // from the start again, one voice
    EXPECT_FLOAT_EQ(s->time(), 0.0f);
    EXPECT_EQ(audio->activeVoices(), 1);
    // 16 frames from the restart are 0.533 s, just past the end.
    Frames(16);  // past 0.5 s
    EXPECT_FALSE(s->isPlaying());
    // The restart reused the one voice but is recorded as a play of its own.
    EXPECT_EQ(audio->played().size(), 2u);
}

TEST_F(AudioTest, pause_holds_the_playhead_and_a_paused_source_is_not_playing) {
    AudioSource* s = SourceAt({0, 0, 0}, hum);
    s->Play();
    Frames(3);
    s->Pause();
    EXPECT_FALSE(s->isPlaying());
    float t = s->time();
    // A full second, twice the clip's length: an unpaused hum would have ended by now.
    Frames(30);
    EXPECT_FLOAT_EQ(s->time(), t);
    s->UnPause();
    EXPECT_TRUE(s->isPlaying());
}

TEST_F(AudioTest, disabling_or_destroying_a_source_silences_it_and_a_disabled_source_does_not_play) {
    AudioSource* a = SourceAt({0, 0, 0}, hum);
    // Looping, so the voice can't end by itself and only the deactivation can account for the
    // silence.
    a->SetLoop(true);
    a->Play();
    // Takes effect at once; no frame is needed before the voice is gone.
    a->gameObject().SetActive(false);
    EXPECT_EQ(audio->activeVoices(), 0);
    // Both calls are ignored on an inactive object, and neither leaves a voice behind.
    a->Play();
    a->PlayOneShot(tick);
    EXPECT_EQ(audio->activeVoices(), 0);

    AudioSource* b = SourceAt({0, 0, 0}, hum);
    b->SetLoop(true);
    b->Play();
    scene.Destroy(&b->gameObject());
    // The destroyed object's voice is checked after a frame, unlike the deactivated one's above.
    Frames(1);
    EXPECT_EQ(audio->activeVoices(), 0);
}

TEST_F(AudioTest, play_on_awake_starts_with_the_object_and_a_copy_plays_on_its_own) {
    GameObject* tmpl = scene.CreateTemplate("Test/Motor");
    // Clip, loop and flag are set before the component wakes, as waking is what starts the sound
    // on each copy.
    tmpl->AddConfigured<AudioSource>([&](AudioSource& s) {
        s.SetClip(hum);
        s.SetLoop(true);
        s.playOnAwake = true;
    });
    EXPECT_EQ(audio->activeVoices(), 0);  // templates never sound
    GameObject* a = scene.Instantiate(*tmpl, Vec3(5, 0, 0), Quat(1, 0, 0, 0));
    GameObject* b = scene.Instantiate(*tmpl, Vec3(-5, 0, 0), Quat(1, 0, 0, 0));
    // Both copies sound as soon as they are made, before any frame.
    EXPECT_EQ(audio->activeVoices(), 2);
    a->GetComponent<AudioSource>()->Stop();
    EXPECT_FALSE(a->GetComponent<AudioSource>()->isPlaying());
    EXPECT_TRUE(b->GetComponent<AudioSource>()->isPlaying());
    ASSERT_EQ(audio->played().size(), 2u);
    // Records are in order of playing. The copy's own position shows that it was placed before it
    // began to sound.
    EXPECT_EQ(audio->played()[1].position, Vec3(-5, 0, 0));
}

TEST_F(AudioTest, the_listener_follows_the_main_camera) {
    GameObject* cam = scene.CreateObject("Camera");
    cam->SetTag("MainCamera");
    cam->transform().SetPosition({3, 2, 1});
    SourceAt({0, 0, 0});  // tells the system its scene
    // The listener is moved during a frame, so a camera's new position is seen only after the next
    // one.
    Frames(1);
    EXPECT_EQ(audio->listenerPosition(), Vec3(3, 2, 1));
    cam->transform().SetPosition({-7, 1, 0});
    Frames(1);
    EXPECT_EQ(audio->listenerPosition(), Vec3(-7, 1, 0));
    // A new camera takes over when the old one goes.
    scene.Destroy(cam);
    GameObject* cam2 = scene.CreateObject("Camera2");
    cam2->SetTag("MainCamera");
    cam2->transform().SetPosition({0, 9, 0});
    // The camera is found again by its tag; two frames are allowed for the old one to go and the
    // new one to take over.
    Frames(2);
    EXPECT_EQ(audio->listenerPosition(), Vec3(0, 9, 0));
}

TEST_F(AudioTest, an_unknown_clip_is_null_and_playing_it_does_nothing) {
    // An unknown name gives an empty clip of length 0 and no exception, so callers may play it
    // without a check.
    AudioClip none = audio->Clip("NoSuchSound");
    EXPECT_FALSE(none);
    EXPECT_EQ(none.length(), 0.0f);
    AudioSource* s = SourceAt({0, 0, 0}, none);
    s->Play();
    s->PlayOneShot(none);
    PlayClipAtPoint(scene, none, {0, 0, 0});
    EXPECT_EQ(audio->activeVoices(), 0);
    // Not even the record has an entry, so tests that count plays aren't disturbed by missing
    // sounds.
    EXPECT_TRUE(audio->played().empty());
}

TEST_F(AudioTest, the_application_pause_freezes_every_voice) {
    PlayClipAtPoint(scene, tick, {0, 0, 0});
    audio->ApplicationPause(true);
    // 0.33 s would end the 0.1 s tick three times over; while paused its voice doesn't age.
    Frames(10);
    EXPECT_EQ(audio->activeVoices(), 1);
    audio->ApplicationPause(false);
    // Once released, the tick needs its own 0.1 s to finish.
    Frames(4);
    EXPECT_EQ(audio->activeVoices(), 0);
}

// A system whose life ends while it stays in memory: what its sources see from the start of its destructor.
class EndingAudioSystem : public AudioSystem {
public:
    using AudioSystem::AudioSystem;
    // Lets the test end the system's life while the object stays valid, so its records and voices
    // can still be read.
    void End() { EndLife(); }
};

TEST(AudioLifetime, sources_whose_system_has_gone_are_silent_and_no_longer_reach_it) {
    Time::Reset();
    Scene scene;
    // Put together by hand from a recording backend and the sound bank, because the test needs its
    // own subclass.
    auto* audio = scene.AddSystem(std::make_unique<EndingAudioSystem>(audio_detail::CreateRecordingBackend(),
                                                                      SoundBank::Load(kSounds)));
    AudioClip hum = audio->Clip("Hum");
    auto* loud = scene.CreateObject("Motor")->AddComponent<AudioSource>(hum, true);
    loud->Play();
    auto* idle = scene.CreateObject("Idle")->AddComponent<AudioSource>(hum);
    idle->SetEnabled(false);
    ASSERT_TRUE(loud->isPlaying());
    audio->End();
    // From here on the source answers for itself: not playing, at time 0.
    EXPECT_FALSE(loud->isPlaying());
    EXPECT_EQ(loud->time(), 0.0f);
    loud->SetVolume(0.5f);
    loud->Play();
    loud->PlayOneShot(hum);
    idle->SetEnabled(true);
    idle->Play();
    loud->SetEnabled(false);  // would stop its voice through the system
    // Only the first Play was recorded; those made after the end never arrived.
    EXPECT_EQ(audio->played().size(), 1u);
    // The loop's voice still stands in the system, because disabling its source could no longer
    // reach it.
    EXPECT_EQ(audio->activeVoices(), 1);
}

TEST(AudioDevice, the_openal_path_plays_and_stops_on_the_null_driver) {
    // CI has no sound card; OpenAL Soft's own null driver runs the whole device path silently.
    setenv("ALSOFT_DRIVERS", "null", 1);
    Time::Reset();
    Scene scene;
    // Created after the driver is chosen, as OpenAL Soft reads that variable when it starts up.
    auto* audio = scene.AddSystem(CreateAudioSystem(AudioBackendKind::Device, kSounds));
    // Makes sure the device path is really in use; on another backend the rest would prove nothing
    // about it.
    ASSERT_EQ(audio->kind(), AudioBackendKind::Device);
    GameObject* cam = scene.CreateObject("Camera");
    cam->SetTag("MainCamera");
    auto* s = scene.CreateObject("Speaker")->AddComponent<AudioSource>(audio->Clip("Hum"), true);
    s->Play();
    s->PlayOneShot(audio->Clip("Tick"));
    audio->PlayClipAtPoint(audio->Clip("Tick"), {2, 0, 0});
    for (int i = 0; i < 10; ++i) scene.Frame(kFrame);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_EQ(audio->activeVoices(), 1);  // the loop; both ticks ended
    s->SetVolume(0.2f);
    s->Stop();
    EXPECT_EQ(audio->activeVoices(), 0);
    // The environment belongs to the whole process, so the driver choice is taken back for later
    // tests.
    unsetenv("ALSOFT_DRIVERS");
}

TEST(AudioDevice, a_clip_buffer_is_freed_once_the_clip_has_gone) {
    setenv("ALSOFT_DRIVERS", "null", 1);
    Time::Reset();
    Scene scene;
    auto* audio = scene.AddSystem(CreateAudioSystem(AudioBackendKind::Device, kSounds));
    ASSERT_EQ(audio->kind(), AudioBackendKind::Device);
    for (int round = 0; round < 3; ++round) {
        {
            // Each round a new clip, quite likely where the last one was in memory.
            AudioClip made = AudioClip::FromSamples("Made", 22050, std::vector<float>(441, 0.1f * float(round)), false);
            // The voice now shares the clip. When the block closes, the voice is the last to hold
            // it.
            audio->PlayClipAtPoint(made, {0, 0, 0});
            EXPECT_EQ(audio->clipBuffers(), 1);
        }
        for (int i = 0; i < 2; ++i) scene.Frame(kFrame);  // 20 ms of samples: done, the voice lets go of the clip
        EXPECT_EQ(audio->activeVoices(), 0);
        // With the voice finished the clip is gone, and its buffer must go too. One kept by
        // address could be mistaken for the next round's clip.
        EXPECT_EQ(audio->clipBuffers(), 0) << "round " << round;
    }
    // A clip of the bank lives as long as the system: its buffer stays for the next play.
    audio->PlayClipAtPoint(audio->Clip("Tick"), {0, 0, 0});
    for (int i = 0; i < 4; ++i) scene.Frame(kFrame);
    // The tick has ended after 0.133 s, yet its buffer is still there.
    EXPECT_EQ(audio->clipBuffers(), 1);
    unsetenv("ALSOFT_DRIVERS");
}

}  // namespace
}  // namespace tb
