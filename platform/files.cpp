/*
 * Finds the game's data and assets folders and does its file work with POSIX calls. Each folder is
 * settled on first use, unless a setter was called before, and kept in a function-local static on
 * which paths are built. Writes go to a temporary file beside the target that is renamed into
 * place, and the writer's pid in its name lets a later run clear up what a dead process left.
 * Failures come back as return values, some with an errno code or a text saying why.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

namespace tb::files {
namespace {

// Nothing the game keeps comes near this; a larger file is someone else's, and reading it whole would only
// exhaust memory.
constexpr off_t kMaxFileBytes = off_t{256} << 20;

struct DataDirState {
    bool resolved = false;
    std::string dir;
    std::string problem;
};

DataDirState& DataState() {
    static DataDirState s;
    return s;
}

std::string& AssetsDirRef() {
    static std::string dir;
    return dir;
}

std::error_code Errno(int e) { return {e, std::generic_category()}; }

// XDG base directories: a relative value is invalid and ignored, so a game started from some folder never
// scatters its saves there.
std::string DefaultDataDir(std::string& problem) {
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && x[0] == '/') return std::string(x) + "/tideborne";
    if (const char* h = std::getenv("HOME"); h && h[0] == '/') return std::string(h) + "/.local/share/tideborne";
    problem = "no usable data folder: HOME is not set to an absolute path (and XDG_DATA_HOME names none); "
              "choose one with --data-dir DIR";
    return {};
}

// Makes each missing folder along the path in turn, open to the owner only. "/a//b/" is tried as
// "/a", "/a/", "/a//b" and "/a//b/"; the empty prefix before the first slash is skipped, and
// repeats pass because they exist already. Folders made before a failure stay.
bool MakeDirectories(const std::string& path, std::error_code& ec) {
    ec.clear();
    if (path.empty()) {
        ec = Errno(ENOENT);
        return false;
    }
    size_t pos = 0;
    while (pos <= path.size()) {
        size_t next = path.find('/', pos);
        if (next == std::string::npos) next = path.size();
        std::string prefix = path.substr(0, next);
        pos = next + 1;
        if (prefix.empty()) continue;
        if (::mkdir(prefix.c_str(), 0700) == 0) continue;
        int e = errno;
        struct stat st {};
        // EEXIST, or EACCES on a parent that exists but is not ours to write (/home): fine if it is a folder.
        if (::stat(prefix.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        // mkdir says EEXIST for anything of that name, so a plain file in the way is reported as
        // not a folder.
        ec = Errno(e == EEXIST ? ENOTDIR : e);
        return false;
    }
    return true;
}

std::string RandomHex(size_t bytes) {
    unsigned char buf[16];
    bytes = std::min(bytes, sizeof buf);
    // Without blocking, getrandom can fail early in boot, before the kernel's pool is ready; the
    // bytes then come from random_device.
    if (::getrandom(buf, bytes, GRND_NONBLOCK) != static_cast<ssize_t>(bytes)) {
        std::random_device rd;
        for (size_t i = 0; i < bytes; ++i) buf[i] = static_cast<unsigned char>(rd());
    }
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < bytes; ++i) {
        out.push_back(hex[buf[i] >> 4]);
        out.push_back(hex[buf[i] & 15]);
    }
    return out;
}

// "<name>.tmp<pid>" (older builds) or "<name>.tmp<pid>.<hex>": the pid of the writer, else 0.
pid_t TemporaryOwner(std::string_view name) {
    // "save.json.tmp4312.09af" gives 4312. Other tails, such as ".tmp12x" or ".tmp12.", give 0, so
    // files that merely look alike are left alone. Nine digits at most keep the number within
    // pid_t.
    size_t at = name.rfind(".tmp");
    if (at == std::string_view::npos || at == 0) return 0;
    std::string_view rest = name.substr(at + 4);
    size_t digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
    if (digits == 0 || digits > 9) return 0;
    if (digits < rest.size()) {
        if (rest[digits] != '.' || digits + 1 == rest.size()) return 0;
        for (char c : rest.substr(digits + 1))
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return 0;
    }
    return static_cast<pid_t>(std::atol(std::string(rest.substr(0, digits)).c_str()));
}

}  // namespace

const std::string& DataDir() {
    auto& s = DataState();
    if (!s.resolved) {
        s.resolved = true;
        std::string dir = DefaultDataDir(s.problem);
        // SetDataDir would clear the problem just recorded, so it is called only when there is a
        // folder to try.
        if (!dir.empty()) SetDataDir(dir);
    }
    return s.dir;
}

const std::string& DataDirProblem() {
    DataDir();
    return DataState().problem;
}

bool SetDataDir(const std::string& dir) {
    auto& s = DataState();
    s.resolved = true;
    s.dir.clear();
    s.problem.clear();
    std::error_code ec;
    if (!MakeDirectories(dir, ec)) {
        s.problem = "no usable data folder: cannot create \"" + dir + "\" (" + ec.message() + ")";
        return false;
    }
    s.dir = dir;
    return true;
}

std::string DataPath(std::string_view name) {
    // Stays empty without a data folder; joining the name anyway would aim it at the root.
    std::string p = DataDir();
    if (p.empty()) return p;
    return p.append("/").append(name);
}

bool Exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::string> ReadFile(const std::string& path, std::error_code* error) {
    auto fail = [&](int e) -> std::optional<std::string> {
        if (error) *error = Errno(e);
        return std::nullopt;
    };
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(errno);
    struct stat st {};
    // Holds the first error until the file is closed, as close may change errno.
    int e = 0;
    if (::fstat(fd, &st) != 0) e = errno;
    // A folder opens and, through a stream, reads as empty: that would pass for an empty file.
    else if (S_ISDIR(st.st_mode)) e = EISDIR;
    else if (st.st_size > kMaxFileBytes) e = EFBIG;
    std::string out;
    if (!e) {
        if (S_ISREG(st.st_mode)) out.reserve(static_cast<size_t>(st.st_size));
        char buf[65536];
        for (;;) {
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0) {
                if (errno == EINTR) continue;
                e = errno;
                break;
            }
            if (n == 0) break;
            // The size from fstat is not enough: a file can grow while it is read, and some that
            // are not regular report 0.
            if (out.size() + static_cast<size_t>(n) > static_cast<size_t>(kMaxFileBytes)) {
                e = EFBIG;
                break;
            }
            out.append(buf, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    if (e) return fail(e);
    if (error) error->clear();
    return out;
}

bool CreateDirectories(const std::string& path) {
    std::error_code ec;
    return MakeDirectories(path, ec);
}

// Whoever opens path finds either the old content or the new, whole. The temporary sits in the
// same folder because rename cannot cross file systems, and the data is synced before the rename,
// or a crash could leave the new name on unwritten data.
bool WriteFileAtomic(const std::string& path, std::string_view bytes, std::error_code* error) {
    auto fail = [&](int e) {
        if (error) *error = Errno(e);
        return false;
    };
    if (path.empty()) return fail(ENOENT);
    // A fixed temporary name could be planted beforehand as a link to another file, which the write would then
    // overwrite: create a fresh name exclusively, and never through a link.
    std::string tmp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        tmp = path + ".tmp" + std::to_string(::getpid()) + "." + RandomHex(8);
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) return fail(errno);
    }
    if (fd < 0) return fail(EEXIST);
    int e = 0;
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            e = errno;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (!e && ::fsync(fd) != 0) e = errno;
    // Some file systems report a failed write only at close, so its result counts unless an
    // earlier error is already held.
    if (::close(fd) != 0 && !e) e = errno;
    if (!e && ::rename(tmp.c_str(), path.c_str()) != 0) e = errno;
    if (e) {
        ::unlink(tmp.c_str());
        return fail(e);
    }
    // Make the rename itself durable.
    std::string dir = std::filesystem::path(path).parent_path().string();
    if (dir.empty()) dir.assign(1, '.');
    // The new file is already in place, so trouble with this sync is not reported.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    if (error) error->clear();
    return true;
}

// Renames the file to the first free name out of path.bad, path.bad.1 and so on up to
// path.bad.999, and returns that name; an earlier one is not overwritten. With all 1000 taken it
// fails with EEXIST.
std::optional<std::string> MoveAside(const std::string& path, std::error_code* error) {
    auto fail = [&](int e) -> std::optional<std::string> {
        if (error) *error = Errno(e);
        return std::nullopt;
    };
    for (int n = 0; n < 1000; ++n) {
        std::string to = path + ".bad" + (n ? "." + std::to_string(n) : std::string());
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
            if (error) error->clear();
            return to;
        }
        int e = errno;
        if (e == EEXIST) continue;
        if (e != EINVAL && e != ENOSYS) return fail(e);
        // A file system without no-replace renames: a hard link never replaces either.
        if (::link(path.c_str(), to.c_str()) == 0) {
            if (::unlink(path.c_str()) == 0) {
                if (error) error->clear();
                return to;
            }
            // The link was made but the old name would not go: the link is dropped again, with
            // errno saved first since that unlink may change it.
            e = errno;
            ::unlink(to.c_str());
            return fail(e);
        }
        if (errno == EEXIST) continue;
        return fail(errno);
    }
    return fail(EEXIST);
}

// Removes temporaries whose writer is gone and returns how many. Signal 0 sends nothing and only
// asks whether the process exists; if another process has since been given the pid, the file stays
// until a later call.
int RemoveStaleTemporaries(const std::string& dir) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return 0;
    const int dfd = ::dirfd(d);
    const pid_t self = ::getpid();
    int removed = 0;
    while (const dirent* ent = ::readdir(d)) {
        pid_t owner = TemporaryOwner(ent->d_name);
        // Files with this process's pid may be in the middle of a write on another thread. A pid
        // of 0 must not reach kill, where it means the caller's whole process group.
        if (owner <= 0 || owner == self) continue;
        // EPERM: the process runs under another user, so it is alive.
        if (::kill(owner, 0) == 0 || errno != ESRCH) continue;
        struct stat st {};
        if (::fstatat(dfd, ent->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)) continue;
        if (::unlinkat(dfd, ent->d_name, 0) == 0) ++removed;
    }
    ::closedir(d);
    return removed;
}

// An installed game keeps its data in <prefix>/share/tideborne/assets beside <prefix>/bin: found from the
// program's own place, so that it starts from any folder and never reads a source tree left elsewhere.
static std::string InstalledAssetsDir() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return {};
    // /usr/bin/game leads to /usr/share/tideborne/assets: the first parent drops the program's
    // name, the second drops bin.
    std::filesystem::path dir = exe.parent_path().parent_path() / "share" / "tideborne" / "assets";
    return IsDirectory(dir.string()) && Exists((dir / "config.json").string()) ? dir.string() : std::string();
}

const std::string& AssetsDir() {
    // The first that applies wins: a folder from SetAssetsDir, a non-empty TIDEBORNE_ASSETS, the
    // installed folder, the built-in default. The result is kept, so later changes to the
    // environment have no effect.
    if (AssetsDirRef().empty()) {
        if (const char* e = std::getenv("TIDEBORNE_ASSETS"); e && *e)
            AssetsDirRef() = e;
        else if (std::string installed = InstalledAssetsDir(); !installed.empty())
            AssetsDirRef() = installed;
        else
            AssetsDirRef() = TB_DEFAULT_ASSETS_DIR;
    }
    return AssetsDirRef();
}

// An empty dir makes the next AssetsDir search again.
void SetAssetsDir(const std::string& dir) { AssetsDirRef() = dir; }

std::string AssetPath(std::string_view relative) {
    std::string p = AssetsDir();
    return p.append("/").append(relative);
}

}  // namespace tb::files
