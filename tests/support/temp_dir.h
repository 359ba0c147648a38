#pragma once
// A folder of this test's own, made fresh (mkdtemp: unique per process and per call) and removed with it, so
// that test programs running side by side on one machine never share files.

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace tb::testing {

class TempDir {
public:
    explicit TempDir(const std::string& prefix = "tb") {
        std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary folder from " + tmpl);
        path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

}  // namespace tb::testing
