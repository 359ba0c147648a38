#include "platform/settings_store.h"

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/files.h"

namespace tb {

std::optional<std::string> MemoryStore::Get(std::string_view key) const {
    auto it = map_.find(key);
    if (it == map_.end()) return std::nullopt;
    return it->second;
}

void MemoryStore::Set(std::string_view key, std::string_view value) {
    auto it = map_.find(key);
    if (it == map_.end())
        map_.emplace(std::string(key), std::string(value));
    else
        it->second = std::string(value);
}

bool MemoryStore::Has(std::string_view key) const { return map_.find(key) != map_.end(); }

void MemoryStore::Delete(std::string_view key) {
    auto it = map_.find(key);
    if (it != map_.end()) map_.erase(it);
}

void MemoryStore::DeleteAll() { map_.clear(); }

JsonFileStore::JsonFileStore(std::string path) : path_(std::move(path)) {
    auto text = files::ReadFile(path_);
    if (!text) return;  // first run
    try {
        auto j = nlohmann::json::parse(*text);
        if (!j.is_object()) throw std::runtime_error("not a JSON object");
        for (auto& [k, v] : j.items()) {
            if (!v.is_string()) throw std::runtime_error("value of \"" + k + "\" is not a string");
            map_.emplace(k, v.get<std::string>());
        }
    } catch (const std::exception& e) {
        map_.clear();
        std::string bad = path_ + ".bad";
        std::error_code ec;
        std::filesystem::rename(path_, bad, ec);
        std::fprintf(stderr, "tideborne: %s is damaged (%s); moved aside to %s, starting with empty settings\n",
                     path_.c_str(), e.what(), bad.c_str());
    }
}

bool JsonFileStore::Save() {
    nlohmann::json j = nlohmann::json::object();
    for (auto& [k, v] : map_) j[k] = v;
    bool ok = files::WriteFileAtomic(path_, j.dump(1) + "\n");
    if (!ok) std::fprintf(stderr, "tideborne: could not write %s; the previous copy is kept\n", path_.c_str());
    return ok;
}

}  // namespace tb
