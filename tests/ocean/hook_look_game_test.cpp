// Following the thrown hook with the eyes, in a whole game headless: `look at hook` says where the hook lies and
// how far out, so a bot can tell a throw that reached the sea from one that caught on something aboard.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace tb {
namespace {

TEST(HookLookGame, says_none_before_the_throw_and_how_far_out_the_hook_glides_after_it) {
    testing::TempDir dir("tb-hook-look");
    // The starting raft has nothing standing on it: a 0.4 s throw to the north-west comes down on the sea about
    // 3.4 m out and glides on to about 10 m.
    std::ofstream(dir / "script.txt") << "frames 3\ntap \"Canvas/Hotbar/Slot 0\"\nframes 2\n"
                                         "tap \"Canvas/Panels/CraftsPanel/HookCraft\"\nframes 2\n"
                                         "tap \"Canvas/Panels/CraftsPanel/CloseCrafts\"\nframes 2\n"
                                         "choose Hook\nframes 2\nlook at hook\n"
                                         "look at -16 1.6 15\nframes 2\npress HookButton\nwait 0.4\n"
                                         "release HookButton\nframes 15\nlook at hook\nframes 345\nlook at hook\nquit\n";
    const std::string cmd = std::string(TB_GAME_EXE) + " --headless --device-id test-dev --seed 7 --data-dir " +
                            (dir / "data") + " --script " + (dir / "script.txt") + " 2>&1";
    auto [status, out] = testing::RunCommand(cmd);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("hook none distance 9999"), std::string::npos) << out;
    // The distances the two looks after the throw print, in order.
    std::vector<float> far;
    for (size_t at = out.find("hook at ("); at != std::string::npos; at = out.find("hook at (", at + 1)) {
        const size_t d = out.find("distance ", at);
        ASSERT_NE(d, std::string::npos) << out;
        far.push_back(std::stof(out.substr(d + 9)));
    }
    ASSERT_EQ(far.size(), 2u) << out;
    EXPECT_LT(far[0], 4.0f) << "half a second after the throw the hook is still near\n" << out;
    EXPECT_GT(far[1], 8.0f) << "after 12 s it has glided far out on the sea\n" << out;
    EXPECT_LT(far[1], 12.0f) << out;
}

}  // namespace
}  // namespace tb
