#pragma once
// Files and the application's data folder.

#include <optional>
#include <string>
#include <string_view>

namespace tb::files {

/// The persistent data folder: --data-dir, else $XDG_DATA_HOME/tideborne, else ~/.local/share/tideborne.
const std::string& DataDir();
/// Sets the data folder (created if missing). Called once at start.
void SetDataDir(const std::string& dir);
/// DataDir() + "/" + name.
std::string DataPath(std::string_view name);

bool Exists(const std::string& path);
std::optional<std::string> ReadFile(const std::string& path);
/// Writes a temporary file beside `path`, flushes it to disk and renames it over `path`.
/// On failure the old file is intact and false is returned.
bool WriteFileAtomic(const std::string& path, std::string_view bytes);
bool CreateDirectories(const std::string& path);

/// The authored data folder (assets/): --assets, $TIDEBORNE_ASSETS, or the source tree's.
const std::string& AssetsDir();
void SetAssetsDir(const std::string& dir);
std::string AssetPath(std::string_view relative);

}  // namespace tb::files
