/*
 * Keeps string settings in a map and, for the file-backed store, loads them once at construction
 * and writes them all back on Save. Changes touch only the map, so nothing reaches the disk until
 * Save is called. A file that could neither be read nor moved aside sets readFailed_, and from
 * then on Save refuses to write. Loading and saving report trouble through saveError_ and stderr,
 * not by throwing.
 */
#include "platform/settings_store.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <system_error>

#include "core/text.h"
#include "platform/files.h"

namespace tb {

// A missing key gives nullopt, which differs from a key stored with an empty value.
std::optional<std::string> MemoryStore::Get(std::string_view key) const {
    auto it = map_.find(key);
    if (it == map_.end()) return std::nullopt;
    return it->second;
}

bool MemoryStore::Set(std::string_view key, std::string_view value) {
    // The file is JSON, which holds only UTF-8: one bad pair would make every later save throw.
    if (!IsValidUtf8(key) || !IsValidUtf8(value)) return false;
    // The map's std::less<> compares string views directly, so a string for the key is built only
    // when a new entry is added.
    auto it = map_.find(key);
    if (it == map_.end())
        map_.emplace(std::string(key), std::string(value));
    else
        it->second = std::string(value);
    return true;
}

bool MemoryStore::Has(std::string_view key) const { return map_.find(key) != map_.end(); }

void MemoryStore::Delete(std::string_view key) {
    auto it = map_.find(key);
    if (it != map_.end()) map_.erase(it);
}

void MemoryStore::DeleteAll() { map_.clear(); }

// All or nothing: on any failure out is left empty. {"a":"1","b":2} returns false and does not
// keep a.
bool JsonFileStore::ParseText(std::string_view text, std::map<std::string, std::string, std::less<>>& out,
                              std::string& why) {
    out.clear();
    try {
        auto j = nlohmann::json::parse(text);
        if (!j.is_object()) {
            why = "not a JSON object";
            return false;
        }
        for (auto& [k, v] : j.items()) {
            if (!v.is_string()) {
                why = "a value is not a string";
                out.clear();
                return false;
            }
            out.emplace(k, v.get<std::string>());
        }
        return true;
    } catch (const std::exception& e) {
        why = e.what();
        out.clear();
        return false;
    }
}

JsonFileStore::JsonFileStore(std::string path) : path_(std::move(path)) {
    std::error_code ec;
    auto text = files::ReadFile(path_, &ec);
    if (!text) {
        // The flag stays false here, so the first Save may create the file.
        if (ec == std::errc::no_such_file_or_directory) return;  // first run
        readFailed_ = true;
        readError_ = path_ + " cannot be read (" + ec.message() + "); it is left as it is and this session will not save";
        saveError_ = readError_;
        std::fprintf(stderr, "tideborne: %s\n", readError_.c_str());
        return;
    }
    std::string why;
    if (ParseText(*text, map_, why)) return;
    std::error_code moveError;
    // Once the damaged file has moved, its path is free and saving works as usual; ParseText has
    // already emptied map_.
    if (auto kept = files::MoveAside(path_, &moveError)) {
        std::fprintf(stderr, "tideborne: %s is damaged (%s); moved aside to %s, starting with empty settings\n",
                     path_.c_str(), why.c_str(), kept->c_str());
        return;
    }
    // Saving now would overwrite the only copy of the damaged file.
    readFailed_ = true;
    readError_ = path_ + " is damaged (" + why + ") and could not be moved aside (" + moveError.message() +
                 "); it is left as it is and this session will not save";
    saveError_ = readError_;
    std::fprintf(stderr, "tideborne: %s\n", readError_.c_str());
}

// Always returns false, so that Save can return its result directly. A successful save clears
// saveError_, after which the same message is printed again if it recurs.
bool JsonFileStore::Fail(std::string message) {
    // A full disk fails every save the same way: say it once, not at every pause.
    if (message != saveError_) std::fprintf(stderr, "tideborne: %s\n", message.c_str());
    saveError_ = std::move(message);
    return false;
}

bool JsonFileStore::Save() {
    if (readFailed_) return false;  // said at start
    std::string text;
    // Encoding can throw, for example on text that is not UTF-8. The whole text is made before the
    // file is touched, so such a failure costs nothing on disk.
    try {
        nlohmann::json j = nlohmann::json::object();
        for (auto& [k, v] : map_) j[k] = v;
        text = j.dump(1) + "\n";
    } catch (const std::exception& e) {
        return Fail("could not encode the settings for " + path_ + " (" + e.what() + "); the previous copy is kept");
    }
    std::error_code ec;
    if (!files::WriteFileAtomic(path_, text, &ec))
        return Fail("could not write " + path_ + " (" + ec.message() + "); the previous copy is kept");
    saveError_.clear();
    return true;
}

}  // namespace tb
