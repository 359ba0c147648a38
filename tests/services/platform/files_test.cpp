/*
 * Checks file handling against a real file system: atomic writes, reads with error codes, moving
 * damaged files aside, clearing leftover temporaries and choosing the data folder. Tests work in a
 * temporary directory and often compare its whole listing, so a stray file fails them as surely as
 * wrong content. Some change state that belongs to the whole process, such as limits, umask,
 * environment or current folder, and must put it back. Where the code under test keeps a result
 * for the life of the process, a forked child runs the check and reports through its exit status.
 */
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/files.h"
#include "tests/services/platform/services_fixture.h"

namespace tb::testing {
namespace {

std::vector<std::string> Entries(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted to compare equal to a
    // literal list.
    std::sort(out.begin(), out.end());
    return out;
}

// Lowers the file-size limit for one call, so that writing past `bytes` fails the way a full disk does.
template <class Fn>
bool WithFileSizeLimit(rlim_t bytes, Fn fn) {
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // By default SIGXFSZ kills the process; ignored, it lets the write fail with an error that the
    // code under test can handle.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit low = old;
    // Only the soft limit drops. An unprivileged process may raise it again up to the hard limit,
    // but could not restore a lowered hard limit.
    low.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &low);
    // The limit covers every file the process writes, so `fn` should do nothing but the write
    // being tested.
    bool r = fn();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    return r;
}

TEST(AtomicWriteTest, a_failed_write_leaves_the_old_file_whole_and_no_temporary_behind) {
    TempDir dir;
    const std::string path = dir / "services_version.txt";
    ASSERT_TRUE(files::WriteFileAtomic(path, "old save"));

    // 65536 bytes against a limit of 4096: the write starts well and fails part way, which is the
    // case that could leave a partial file.
    const std::string big(64 * 1024, 'x');
    EXPECT_FALSE(WithFileSizeLimit(4096, [&] { return files::WriteFileAtomic(path, big); }))
        << "a write cut short was reported as done";
    EXPECT_EQ(files::ReadFile(path), "old save");
    EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"services_version.txt"}));

    EXPECT_FALSE(files::WriteFileAtomic(dir / "no-such-folder/file", "x"));
    EXPECT_FALSE(files::Exists(dir / "no-such-folder"));

    // The same data goes through once the limit is back, so the limit alone caused the failure
    // above.
    ASSERT_TRUE(files::WriteFileAtomic(path, big));
    EXPECT_EQ(files::ReadFile(path), big);
    EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"services_version.txt"}));
}

TEST(AtomicWriteTest, a_link_planted_where_the_temporary_or_the_file_goes_is_never_written_through) {
    TempDir dir;
    const std::string path = dir / "prefs.json", victim = dir / "victim";
    ASSERT_TRUE(files::WriteFileAtomic(victim, "keep me"));
    // The name older builds always used, and the file itself.
    std::filesystem::create_symlink(victim, path + ".tmp" + std::to_string(::getpid()));
    // Both links lead to `victim`. Opening either one for writing would overwrite it, whereas
    // renaming a finished file over `path` replaces the link itself.
    std::filesystem::create_symlink(victim, path);
    ASSERT_TRUE(files::WriteFileAtomic(path, "new save"));
    EXPECT_EQ(files::ReadFile(victim), "keep me");
    EXPECT_FALSE(std::filesystem::is_symlink(path)) << "the link itself is replaced";
    EXPECT_EQ(files::ReadFile(path), "new save");
}

TEST(AtomicWriteTest, saves_and_new_folders_are_private_to_the_player) {
    TempDir dir;
    // With this mask, ordinary creation modes would give 0755 and 0644, so the 0700 and 0600 below
    // can only come from the code under test. The checks before the mask is restored are EXPECTs,
    // since an ASSERT would return early and leave it changed.
    const mode_t oldMask = ::umask(022);
    const std::string folder = dir / "share/tideborne";
    EXPECT_TRUE(files::CreateDirectories(folder));
    EXPECT_TRUE(files::CreateDirectories(folder)) << "an existing folder is fine";
    EXPECT_TRUE(files::WriteFileAtomic(folder + "/prefs.json", "{}"));
    ::umask(oldMask);
    auto mode = [](const std::string& p) {
        struct stat st {};
        ::stat(p.c_str(), &st);
        // Keeps the permission bits and drops the file type. If stat fails, the zeroed struct
        // gives 0, which matches no expectation.
        return st.st_mode & 07777;
    };
    // The folder created on the way must be as private as the last one.
    EXPECT_EQ(mode(dir / "share"), 0700u);
    EXPECT_EQ(mode(folder), 0700u);
    EXPECT_EQ(mode(folder + "/prefs.json"), 0600u);

    ASSERT_TRUE(files::WriteFileAtomic(dir / "a-file", "x"));
    EXPECT_FALSE(files::CreateDirectories(dir / "a-file")) << "a file is no folder";
    EXPECT_FALSE(files::CreateDirectories(dir / "a-file/below"));
}

TEST(ReadFileTest, only_a_missing_file_reads_as_absent) {
    TempDir dir;
    ASSERT_TRUE(files::WriteFileAtomic(dir / "empty", ""));
    ASSERT_TRUE(files::WriteFileAtomic(dir / "text", "abc"));
    std::filesystem::create_directory(dir / "folder");
    // A link that names itself can never be resolved, which gives the too-many-links error.
    std::filesystem::create_symlink("loop", dir / "loop");
    struct Case {
        std::string path;
        std::optional<std::string> content;
        std::errc error;
    };
    const Case cases[] = {
        {dir / "text", "abc", std::errc()},
        {dir / "empty", "", std::errc()},
        {dir / "missing", std::nullopt, std::errc::no_such_file_or_directory},
        {dir / "folder", std::nullopt, std::errc::is_a_directory},
        {dir / "loop", std::nullopt, std::errc::too_many_symbolic_link_levels},
        {dir / "text/below", std::nullopt, std::errc::not_a_directory},
    };
    for (const auto& c : cases) {
        // Starts with an error in place, so a successful read passes only if ReadFile clears it.
        std::error_code ec = std::make_error_code(std::errc::io_error);
        EXPECT_EQ(files::ReadFile(c.path, &ec), c.content) << c.path;
        // A default error_code has the system category, while make_error_code(std::errc()) has the
        // generic one, and the two compare unequal. Success therefore needs its own branch.
        EXPECT_EQ(ec, c.error == std::errc() ? std::error_code() : std::make_error_code(c.error))
            << c.path << ": " << ec.message();
    }
}

TEST(MoveAsideTest, each_damaged_copy_gets_the_next_free_number) {
    TempDir dir;
    const std::string path = dir / "prefs.json";
    // Each round writes the file anew because the previous one moved it away. The copies become
    // .bad, .bad.1 and .bad.2, so the oldest keeps the plain suffix.
    for (const char* content : {"one", "two", "three"}) {
        ASSERT_TRUE(files::WriteFileAtomic(path, content));
        EXPECT_TRUE(files::MoveAside(path).has_value()) << content;
    }
    EXPECT_EQ(files::ReadFile(path + ".bad"), "one");
    EXPECT_EQ(files::ReadFile(path + ".bad.1"), "two");
    EXPECT_EQ(files::ReadFile(path + ".bad.2"), "three");
    std::error_code ec;
    EXPECT_FALSE(files::MoveAside(path, &ec).has_value()) << "nothing left to move";
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
}

TEST(StaleTemporariesTest, only_those_of_processes_that_ended_are_removed) {
    TempDir dir;
    pid_t child = ::fork();
    // _exit skips the exit handlers and stream flushing inherited from the test program.
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);  // its pid now names no process
    const std::string dead = std::to_string(child), self = std::to_string(::getpid());
    // Both accepted forms: a bare pid after ".tmp", and a pid followed by a dot and hex digits.
    const std::vector<std::string> stale = {"prefs.json.tmp" + dead, "prefs.json.tmp" + dead + ".0123456789abcdef"};
    // Kept because the process is alive, or because the name does not fit: no pid, a suffix that
    // is not hex, or a letter straight after the pid.
    const std::vector<std::string> kept = {"prefs.json.tmp" + self + ".00ff",  // a write of ours in progress
                                           "prefs.json.tmp1.00ff",              // init's, alive
                                           "prefs.json", "device-id", "notes.tmp", "a.tmp" + dead + ".xyz",
                                           "a.tmp" + dead + "x"};
    for (const auto& n : stale) ASSERT_TRUE(files::WriteFileAtomic(dir / n, "partial"));
    for (const auto& n : kept) ASSERT_TRUE(files::WriteFileAtomic(dir / n, "x"));
    std::filesystem::create_directory(dir / ("folder.tmp" + dead));
    std::filesystem::create_symlink(dir / "prefs.json", dir / ("link.tmp" + dead));  // the link goes, not its target

    // The two stale files and the link. The folder has a matching name too but stays.
    EXPECT_EQ(files::RemoveStaleTemporaries(dir.path()), 3);
    std::vector<std::string> want = kept;
    want.push_back("folder.tmp" + dead);
    std::sort(want.begin(), want.end());
    EXPECT_EQ(Entries(dir.path()), want);
    EXPECT_EQ(files::ReadFile(dir / "prefs.json"), "x");
    EXPECT_EQ(files::RemoveStaleTemporaries(dir / "no-such-folder"), 0);
}

// Sets HOME and XDG_DATA_HOME for one test (nullptr: unset) and puts the old values back.
class HomeEnv {
public:
    HomeEnv() {
        // Values are copied because a later setenv may invalidate the pointer from getenv, and
        // `had_` tells an unset variable from an empty one.
        for (int i = 0; i < 2; ++i)
            if (const char* v = std::getenv(kVars[i])) old_[i] = v, had_[i] = true;
    }
    ~HomeEnv() {
        for (int i = 0; i < 2; ++i) had_[i] ? ::setenv(kVars[i], old_[i].c_str(), 1) : ::unsetenv(kVars[i]);
    }
    // An empty string sets the variable to empty; only nullptr removes it. The cases below need
    // both.
    void Set(const char* xdg, const char* home) {
        const char* v[2] = {xdg, home};
        for (int i = 0; i < 2; ++i) v[i] ? ::setenv(kVars[i], v[i], 1) : ::unsetenv(kVars[i]);
    }

private:
    // The order matches the arguments of Set: index 0 is XDG_DATA_HOME, index 1 is HOME.
    static constexpr const char* kVars[2] = {"XDG_DATA_HOME", "HOME"};
    std::string old_[2];
    bool had_[2] = {};
};

TEST(DataDirTest, follows_the_xdg_rule_and_never_falls_back_to_the_current_folder) {
    TempDir dir;
    struct Case {
        const char* xdg;
        const char* home;
        std::string want;  // "" : no usable folder
    };
    const std::string abs = dir.path(), xdg = abs + "/xdg", home = abs + "/home";
    const Case cases[] = {
        {xdg.c_str(), home.c_str(), xdg + "/tideborne"},
        {"relative/xdg", home.c_str(), home + "/.local/share/tideborne"},
        {"", home.c_str(), home + "/.local/share/tideborne"},
        {nullptr, home.c_str(), home + "/.local/share/tideborne"},
        {xdg.c_str(), nullptr, xdg + "/tideborne"},
        {nullptr, nullptr, ""},
        {nullptr, "", ""},
        {"relative/xdg", "relative/home", ""},
    };
    HomeEnv env;
    const std::string cwd = std::filesystem::current_path();
    // From here a folder made by a relative path would land in `abs`, where the final listing
    // would show it.
    std::filesystem::current_path(abs);
    for (const auto& c : cases) {
        // The data folder is resolved once per process: ask a fresh one.
        ::fflush(nullptr);
        pid_t pid = ::fork();
        if (pid == 0) {
            env.Set(c.xdg, c.home);
            const std::string& got = files::DataDir();
            // A problem must be reported exactly when no folder is wanted. For want "" the right
            // side is false, so the text must not be empty, and DataPath must give nothing;
            // otherwise the folder must exist.
            bool ok = got == c.want && files::DataDirProblem().empty() == !c.want.empty() &&
                      (c.want.empty() ? files::DataPath("prefs.json").empty() : files::IsDirectory(c.want)) &&
                      !files::Exists(abs + "/relative") && !files::Exists(abs + "/tideborne-data");
            ::_exit(ok ? 0 : 1);
        }
        int st = 0;
        ::waitpid(pid, &st, 0);
        // A failed EXPECT in the child would not count in this process, so only the exit status
        // carries the verdict.
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0)
            << "XDG_DATA_HOME=" << (c.xdg ? c.xdg : "(unset)") << " HOME=" << (c.home ? c.home : "(unset)");
    }
    // Leaves the temporary directory before TempDir goes out of scope.
    std::filesystem::current_path(cwd);
    EXPECT_EQ(Entries(abs), (std::vector<std::string>{"home", "xdg"})) << "nothing made in the current folder";
}

TEST(DataDirTest, a_folder_that_cannot_be_made_is_reported_and_gives_no_paths) {
    TempDir dir;
    ::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        files::WriteFileAtomic(dir / "file", "x");
        // "file" is a regular file, so no folder can be made below it. This runs in a child
        // because SetDataDir changes state for the whole process.
        bool refused = !files::SetDataDir(dir / "file/data");
        bool ok = refused && files::DataDir().empty() && files::DataPath("prefs.json").empty() &&
                  files::DataDirProblem().find(dir / "file/data") != std::string::npos;
        ::_exit(ok ? 0 : 1);
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
}

}  // namespace
}  // namespace tb::testing
