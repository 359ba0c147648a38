#pragma once
// The device's plain settings store: string keys to string values.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tb {

class PlainStore {
public:
    virtual ~PlainStore() = default;
    virtual std::optional<std::string> Get(std::string_view key) const = 0;
    virtual void Set(std::string_view key, std::string_view value) = 0;
    virtual bool Has(std::string_view key) const = 0;
    virtual void Delete(std::string_view key) = 0;
    virtual void DeleteAll() = 0;
    /// Writes to the device; false when it could not (the old copy is then intact).
    virtual bool Save() = 0;
    virtual const std::map<std::string, std::string, std::less<>>& Entries() const = 0;
};

/// Kept in memory only (tests).
class MemoryStore : public PlainStore {
public:
    std::optional<std::string> Get(std::string_view key) const override;
    void Set(std::string_view key, std::string_view value) override;
    bool Has(std::string_view key) const override;
    void Delete(std::string_view key) override;
    void DeleteAll() override;
    bool Save() override { return true; }
    const std::map<std::string, std::string, std::less<>>& Entries() const override { return map_; }

protected:
    std::map<std::string, std::string, std::less<>> map_;
};

/// One JSON object in a file (prefs.json), replaced atomically on save. A file that does not parse is moved
/// aside to "<file>.bad" and the store starts empty, saying so once on stderr.
class JsonFileStore : public MemoryStore {
public:
    explicit JsonFileStore(std::string path);
    bool Save() override;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace tb
