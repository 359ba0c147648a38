#include <sys/resource.h>

#include <csignal>
#include <filesystem>

#include "platform/files.h"
#include "tests/services/platform/services_fixture.h"

namespace tb::testing {
namespace {

std::vector<std::string> Entries(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Lowers the file-size limit for one call, so that writing past `bytes` fails the way a full disk does.
template <class Fn>
bool WithFileSizeLimit(rlim_t bytes, Fn fn) {
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit low = old;
    low.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &low);
    bool r = fn();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    return r;
}

TEST(AtomicWriteTest, a_failed_write_leaves_the_old_file_whole_and_no_temporary_behind) {
    TempDir dir;
    const std::string path = dir / "services_version.txt";
    ASSERT_TRUE(files::WriteFileAtomic(path, "old save"));

    const std::string big(64 * 1024, 'x');
    EXPECT_FALSE(WithFileSizeLimit(4096, [&] { return files::WriteFileAtomic(path, big); }))
        << "a write cut short was reported as done";
    EXPECT_EQ(files::ReadFile(path), "old save");
    EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"services_version.txt"}));

    EXPECT_FALSE(files::WriteFileAtomic(dir / "no-such-folder/file", "x"));
    EXPECT_FALSE(files::Exists(dir / "no-such-folder"));

    ASSERT_TRUE(files::WriteFileAtomic(path, big));
    EXPECT_EQ(files::ReadFile(path), big);
    EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"services_version.txt"}));
}

}  // namespace
}  // namespace tb::testing
