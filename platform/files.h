#pragma once
// Files and the application's data folder.

#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace tb::files {

/// The persistent data folder: --data-dir, else $XDG_DATA_HOME/tideborne when XDG_DATA_HOME is an absolute
/// path, else $HOME/.local/share/tideborne when HOME is an absolute path. "" when there is no usable folder
/// (no HOME, or it cannot be created): DataDirProblem() then says why, and the game must not start.
const std::string& DataDir();
/// Why DataDir() is unusable, as one line for the player ("" when it is usable).
const std::string& DataDirProblem();
/// Sets the data folder and creates it (0700) if missing. False, with DataDirProblem() set, when it cannot be
/// made or is not a folder. Called once at start.
bool SetDataDir(const std::string& dir);
/// DataDir() + "/" + name; "" when there is no usable data folder, so nothing lands in the current directory.
std::string DataPath(std::string_view name);

bool Exists(const std::string& path);
/// True when `path` names a folder (following links).
bool IsDirectory(const std::string& path);
/// The whole content of a file. Nullopt when it cannot be read: missing, a folder, no permission, an I/O error.
/// `error`, when given, receives the reason; only std::errc::no_such_file_or_directory means "not there".
std::optional<std::string> ReadFile(const std::string& path, std::error_code* error = nullptr);
/// Writes a private (0600) temporary file beside `path`, created exclusively under a random name and never
/// through a link, flushes it to disk and renames it over `path`. On failure the old file is intact, no
/// temporary is left and false is returned, with the reason in `error` when given.
bool WriteFileAtomic(const std::string& path, std::string_view bytes, std::error_code* error = nullptr);
/// Creates the folder and any missing parents, each new one private (0700). True when `path` is a folder.
bool CreateDirectories(const std::string& path);
/// Renames a damaged file aside to the first free "<path>.bad", "<path>.bad.1", "<path>.bad.2", ... without
/// replacing an earlier copy. The new name, or nullopt (with the reason in `error`) when it could not be moved.
std::optional<std::string> MoveAside(const std::string& path, std::error_code* error = nullptr);
/// Deletes the temporaries ("<name>.tmp<pid>..." ) that processes which are no longer running left in `dir`
/// when they stopped in the middle of a write. Returns how many were removed. Call once at start.
int RemoveStaleTemporaries(const std::string& dir);

/// The authored data folder (assets/): --assets, $TIDEBORNE_ASSETS, an installed game's
/// <prefix>/share/tideborne/assets (found from the program's place), or the source tree's.
const std::string& AssetsDir();
void SetAssetsDir(const std::string& dir);
std::string AssetPath(std::string_view relative);

}  // namespace tb::files
