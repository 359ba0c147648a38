#include "platform/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tb::files {
namespace {

std::string& DataDirRef() {
    static std::string dir;
    return dir;
}

std::string& AssetsDirRef() {
    static std::string dir;
    return dir;
}

std::string DefaultDataDir() {
    std::string dir;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return dir.append(x).append("/tideborne");
    if (const char* h = std::getenv("HOME"); h && *h) return dir.append(h).append("/.local/share/tideborne");
    return "./tideborne-data";
}

}  // namespace

const std::string& DataDir() {
    if (DataDirRef().empty()) SetDataDir(DefaultDataDir());
    return DataDirRef();
}

void SetDataDir(const std::string& dir) {
    DataDirRef() = dir;
    CreateDirectories(dir);
}

std::string DataPath(std::string_view name) {
    std::string p = DataDir();
    return p.append("/").append(name);
}

bool Exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool CreateDirectories(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    return !ec;
}

bool WriteFileAtomic(const std::string& path, std::string_view bytes) {
    std::string tmp = path;
    tmp.append(".tmp").append(std::to_string(::getpid()));
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const char* p = bytes.data();
    size_t left = bytes.size();
    bool ok = true;
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) {
        ::unlink(tmp.c_str());
        return false;
    }
    // Make the rename itself durable.
    std::string dir = std::filesystem::path(path).parent_path().string();
    if (dir.empty()) dir.assign(1, '.');
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

const std::string& AssetsDir() {
    if (AssetsDirRef().empty()) {
        if (const char* e = std::getenv("TIDEBORNE_ASSETS"); e && *e)
            AssetsDirRef() = e;
        else
            AssetsDirRef() = TB_DEFAULT_ASSETS_DIR;
    }
    return AssetsDirRef();
}

void SetAssetsDir(const std::string& dir) { AssetsDirRef() = dir; }

std::string AssetPath(std::string_view relative) {
    std::string p = AssetsDir();
    return p.append("/").append(relative);
}

}  // namespace tb::files
