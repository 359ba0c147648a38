#pragma once
// The device's plain settings store: string keys to string values, in memory or in a JSON file.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/plain_store.h"

namespace tb {

/// Kept in memory only (tests).
class MemoryStore : public PlainStore {
public:
    std::optional<std::string> Get(std::string_view key) const override;
    bool Set(std::string_view key, std::string_view value) override;
    bool Has(std::string_view key) const override;
    void Delete(std::string_view key) override;
    void DeleteAll() override;
    bool Save() override { return true; }
    const std::map<std::string, std::string, std::less<>>& Entries() const override { return map_; }

protected:
    std::map<std::string, std::string, std::less<>> map_;
};

/// One JSON object in a file (prefs.json), replaced atomically on save.
/// - A missing file is a first run: the store starts empty.
/// - A file that does not parse is moved aside to the first free "<file>.bad", "<file>.bad.1", ... and the store
///   starts empty, saying so once on stderr.
/// - A file that is there but cannot be read (permissions, an I/O error, a folder in its place), or a damaged
///   one that cannot be moved aside, leaves the store empty and refusing every save, so this session never
///   overwrites what may still be the player's game. readFailed() tells the game.
class JsonFileStore : public MemoryStore {
public:
    explicit JsonFileStore(std::string path);
    bool Save() override;
    std::string SaveError() const override { return saveError_; }
    const std::string& path() const { return path_; }
    /// The file could not be taken in (see above): saves are refused for the whole session.
    bool readFailed() const { return readFailed_; }
    /// Why, as one line naming the file ("" when the file was read or absent).
    const std::string& readError() const { return readError_; }
    /// Parses a store file's text into `out`; false with the reason in `why` when it is not one JSON object of
    /// string values (the reader the constructor uses; exposed for fuzzing).
    static bool ParseText(std::string_view text, std::map<std::string, std::string, std::less<>>& out,
                          std::string& why);

private:
    bool Fail(std::string message);

    std::string path_;
    bool readFailed_ = false;
    std::string readError_;
    std::string saveError_;
};

}  // namespace tb
