/*
 * Checks that sound cues load with usable clips and that a cue played by name reaches the audio
 * system. The fixture puts a recording audio backend and a tagged camera in a scene, so a test
 * reads back what was played. Global state is reset around each test, since cues are played
 * through static calls.
 */
#include <gtest/gtest.h>

#include "tests/support/fresh_state.h"
#include "core/scene.h"
#include "feedback/audios_manager.h"
#include "platform/files.h"

namespace tb {
namespace {

class CueTest : public ::testing::Test {
protected:
    void SetUp() override {
        files::SetAssetsDir(TB_ASSETS_DIR);
        tb::testing::ResetGlobalState();
        audio = scene.AddSystem(CreateAudioSystem(AudioBackendKind::Recording));
        audio->SetScene(scene);
        cam = scene.CreateObject("Camera");
        cam->SetTag("MainCamera");
        // Three different coordinates, so a sound left at the origin or with swapped axes can't
        // match the camera.
        cam->transform().SetPosition({3, 2, 1});
    }
    void TearDown() override {
        scene.Quit();
        tb::testing::ResetGlobalState();
    }
    Scene scene;
    AudioSystem* audio = nullptr;
    GameObject* cam = nullptr;
};

TEST_F(CueTest, every_cue_the_game_names_is_in_the_authored_list_with_a_real_clip) {
    auto cues = AudiosManager::LoadCues(files::AssetPath("feedback/sound_cues.json"), *audio);
    for (const char* name : {"Drink", "Eat", "Rom", "Trash", "Cough", "Craft", "Hammer", "RifleShoot", "Notification",
                             "Write"}) {
        auto it = std::find_if(cues.begin(), cues.end(), [&](const SoundGroup& g) { return g.soundName == name; });
        ASSERT_NE(it, cues.end()) << name;
        EXPECT_TRUE(it->audioClip) << name;
        EXPECT_GT(it->audioClip.length(), 0.05f) << name;
    }
}

TEST_F(CueTest, a_cue_plays_once_at_the_camera_with_the_first_matching_group_volume) {
    GameObject* o = scene.CreateObject("Audio");
    auto* m = o->AddComponent<AudiosManager>();
    // Both groups answer to "Craft" but differ in clip and volume: a record of "Craft" at 0.4
    // proves the first won, where the second would give "Hammer" at 1.0.
    m->musicClips = {{"Craft", audio->Clip("Craft"), 0.4f}, {"Craft", audio->Clip("Hammer"), 1.0f}};
    AudiosManager::Play("Craft");  // before the first frame there is no instance
    EXPECT_TRUE(audio->played().empty());
    scene.Frame(1.0f / 30);
    AudiosManager::Play("Craft");
    AudiosManager::Play("NoSuchCue");  // reported, ignored
    // Of three calls only the middle one may leave a record; the assertion also stops the test
    // before an empty list is indexed.
    ASSERT_EQ(audio->played().size(), 1u);
    const PlayRecord& r = audio->played()[0];
    EXPECT_EQ(r.clip, "Craft");
    EXPECT_FLOAT_EQ(r.volume, 0.4f);
    EXPECT_EQ(r.position, (Vec3{3, 2, 1}));
    EXPECT_TRUE(r.oneShot || r.object == nullptr);
}

TEST_F(CueTest, a_cue_list_naming_a_missing_clip_fails_at_load) {
    std::string path = std::string(::testing::TempDir()) + "/cues.json";
    files::WriteFileAtomic(path, R"([{"name":"Craft","clip":"NoSuchClip"}])");
    try {
        AudiosManager::LoadCues(path, *audio);
        // Reached only if loading did not throw.
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("NoSuchClip"), std::string::npos);
    }
}

}  // namespace
}  // namespace tb
