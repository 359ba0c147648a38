// The game's sound bank: every sound the game asks for exists and is clean, and bad descriptions fail at load
// naming the clip.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/audio.h"
#include "platform/openal/sound_synth.h"

namespace tb {
namespace {

// Checks sound at two levels: the shipped bank as loaded from the assets folder, and single
// descriptions handed straight to the synthesizer as inline JSON. The bank tests share one const
// bank, a function-local static built by the first call, so the clips load once per run and the
// tests can run in any order. The synthesizer tests leave the bank alone, so they don't depend on
// the asset files.
const SoundBank& GameBank() {
    static const SoundBank bank = SoundBank::Load(std::string(TB_ASSETS_DIR) + "/sounds");
    return bank;
}

// Cue names the game plays by name, and the clips its scene hands to components.
const char* const kRequired[] = {
    "Drink", "Eat", "Rom", "Trash", "Cough", "Craft", "Hammer", "RifleShoot", "Notification", "Write",
    "FootstepRaft1", "FootstepRaft2", "FootstepRaft3", "FootstepRaft4",
    "FootstepIsland1", "FootstepIsland2", "FootstepIsland3", "FootstepIsland4",
    "SwimStroke", "Jump", "WaterJump", "Land",
    "Rain", "HoistMotor", "Generator", "Bell", "CannonShot", "AxeChop", "TreeFall", "QuestGiver", "Splash",
    "HookThrow", "SharkBite", "SharkSplash",
    "BearAttack1", "BearAttack2", "BearRun", "BearDeath", "BoarAttack1", "BoarAttack2", "BoarRun", "BoarDeath",
    "RabbitRun", "RabbitDeath", "StagAttack1", "StagAttack2", "StagRun", "StagDeath",
    "SpiderAttack1", "SpiderAttack2", "SpiderRun", "SpiderDeath",
    "UIClick", "UIOpen", "UIClose", "CaseTick", "CaseWin"};

// Each name here also stands in kRequired, so a missing clip is reported there as missing as well
// as here for not looping.
const char* const kLoops[] = {"Rain", "HoistMotor", "Generator", "Bell", "QuestGiver"};

TEST(SoundBank, every_sound_the_game_names_exists_and_the_machine_sounds_loop) {
    for (const char* n : kRequired) EXPECT_TRUE(GameBank().Get(n)) << n;
    for (const char* n : kLoops) EXPECT_TRUE(GameBank().Get(n).loopable()) << n;
    // The counter-example: a bank that marked every clip loopable would pass the loop above.
    EXPECT_FALSE(GameBank().Get("Hammer").loopable());
}

TEST(SoundBank, every_clip_is_clean_no_clipping_no_clicks_at_its_edges_and_loops_join) {
    // Walks the bank's own names rather than kRequired, so a newly added clip is checked without
    // editing the lists.
    for (const auto& name : GameBank().names()) {
        AudioClip c = GameBank().Get(name);
        const auto& s = c.samples();
        // Fatal, unlike the checks below, because front() and back() on an empty vector are
        // undefined.
        ASSERT_FALSE(s.empty()) << name;
        float peak = 0;
        for (float v : s) peak = std::max(peak, std::abs(v));
        EXPECT_LE(peak, 0.98f) << name;
        EXPECT_GE(peak, 0.2f) << name << " is barely audible";
        EXPECT_GT(c.length(), 0.05f) << name;
        EXPECT_LT(c.length(), 5.0f) << name;
        if (c.loopable()) {
            // The step from the last sample back to the first is no bigger than the clip's ordinary steps.
            float maxStep = 0;
            // The clip sets its own limit: with a largest inner step of 0.10, a seam of up to
            // 0.101 passes.
            for (size_t i = 1; i < s.size(); ++i) maxStep = std::max(maxStep, std::abs(s[i] - s[i - 1]));
            EXPECT_LE(std::abs(s.front() - s.back()), maxStep * 1.01f) << name;
        } else {
            // A one-shot starts from silence and returns to it, so a first or last sample far from
            // zero would be heard as a click.
            EXPECT_LT(std::abs(s.front()), 0.02f) << name;
            EXPECT_LT(std::abs(s.back()), 0.02f) << name;
        }
    }
}

TEST(SoundBank, no_two_clips_sound_alike) {
    // Normalised correlation of the first half second: variants of one sound (footsteps) must still differ.
    auto names = GameBank().names();
    const size_t window = 22050;
    for (size_t i = 0; i < names.size(); ++i) {
        const auto& a = GameBank().Get(names[i]).samples();
        // Starting at i + 1 takes each pair once and never sets a clip against itself, which would
        // correlate at about 1.
        for (size_t j = i + 1; j < names.size(); ++j) {
            const auto& b = GameBank().Get(names[j]).samples();
            size_t n = std::min({a.size(), b.size(), window});
            double ab = 0, aa = 0, bb = 0;
            for (size_t k = 0; k < n; ++k) ab += double(a[k]) * b[k], aa += double(a[k]) * a[k], bb += double(b[k]) * b[k];
            // Dividing by both energies takes loudness out: a copy at half volume has ab = 0.5 aa
            // and bb = 0.25 aa, which still gives 1. The absolute value below also catches an
            // inverted copy, at -1. The small constant keeps the divisor above zero for silent
            // input.
            double corr = ab / std::sqrt(aa * bb + 1e-12);
            EXPECT_LT(std::abs(corr), 0.9) << names[i] << " and " << names[j];
        }
    }
}

TEST(SoundSynth, the_same_description_renders_the_same_samples) {
    auto desc = nlohmann::json::parse(R"({"length": 0.3, "layers": [{"wave": "noise"}, {"wave": "crackle"}]})");
    EXPECT_EQ(audio_detail::Synthesize("A", desc).samples, audio_detail::Synthesize("A", desc).samples);
    // The clip's name takes part in the rendering, so renaming a clip with such layers changes its
    // samples.
    EXPECT_NE(audio_detail::Synthesize("A", desc).samples, audio_detail::Synthesize("B", desc).samples);
}

TEST(SoundSynth, a_repeated_layer_places_its_events_at_their_intervals) {
    auto desc = nlohmann::json::parse(R"({"length": 1.0, "layers": [{"wave": "sine", "freq": 800, "duration": 0.05,
        "envelope": {"attack": 0.001, "decay": 0.05}, "repeat": {"count": 3, "interval": 0.3}}]})");
    auto s = audio_detail::Synthesize("R", desc).samples;
    // Peak over the 20 ms from t. That spans 16 periods of the 800 Hz tone, so the result hardly
    // depends on phase. The window must end within the one-second clip, since the indexing is
    // unchecked.
    auto level = [&](double t) {
        float m = 0;
        for (size_t i = size_t(t * 44100); i < size_t((t + 0.02) * 44100); ++i) m = std::max(m, std::abs(s[i]));
        return m;
    };
    for (double t : {0.0, 0.3, 0.6}) EXPECT_GT(level(t), 0.3f) << t;
    // The events cover 0 to 0.05, 0.3 to 0.35 and 0.6 to 0.65 s, so these windows fall between
    // them or after the last.
    for (double t : {0.15, 0.45, 0.8}) EXPECT_LT(level(t), 0.01f) << t;
}

TEST(SoundSynth, bad_descriptions_fail_naming_the_clip_and_the_fault) {
    struct Case {
        const char* json;
        const char* message;
    } cases[] = {
        {R"({"layers": [{"wave": "sine"}]})", "\"length\" is required"},
        {R"({"length": 1, "layers": []})", "non-empty list"},
        {R"({"length": 1, "layers": [{"wave": "wobble"}]})", "unknown wave \"wobble\""},
        {R"({"length": 1, "layers": [{"wave": "sine", "frq": 3}]})", "unknown key \"frq\""},
        {R"({"length": 1, "layers": [{"wave": "sine", "filters": [{"type": "comb"}]}]})", "unknown filter type"},
        {R"({"length": 1, "layers": [{"wave": "sine", "freq": -5}]})", "\"freq\""},
        {R"({"length": 1, "layers": [{"wave": "sine", "gain": 0}]})", "silence"},
        {R"({"length": 1, "layers": [{"wave": "partials"}]})", "needs \"partials\""},
    };
    for (const auto& c : cases) {
        try {
            // A JSON syntax error is not a std::runtime_error, so a typo in a case escapes the
            // catch and fails the test instead of passing as a rejection.
            audio_detail::Synthesize("Broken", nlohmann::json::parse(c.json));
            ADD_FAILURE() << "accepted " << c.json;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("clip \"Broken\""), std::string::npos) << e.what();
            // Matches a fragment, so the rest of the message may be reworded freely.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace tb
