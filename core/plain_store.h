#pragma once
// The device's plain settings store as the protected store writes through it: string keys to string values.
// Backends live in platform/ (the JSON file, memory for tests); core/ knows only this interface.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tb {

class PlainStore {
public:
    virtual ~PlainStore() = default;
    virtual std::optional<std::string> Get(std::string_view key) const = 0;
    /// Stores the pair; false, with nothing stored, when the key or the value is not valid UTF-8 (such text could
    /// never be written to the device, and would make every later save fail).
    virtual bool Set(std::string_view key, std::string_view value) = 0;
    virtual bool Has(std::string_view key) const = 0;
    virtual void Delete(std::string_view key) = 0;
    virtual void DeleteAll() = 0;
    /// Writes to the device; false when it could not (the old copy is then intact and SaveError() says why).
    virtual bool Save() = 0;
    /// Why the last save failed, or why this store refuses to save at all; empty after a good save.
    virtual std::string SaveError() const { return {}; }
    virtual const std::map<std::string, std::string, std::less<>>& Entries() const = 0;
};

}  // namespace tb
