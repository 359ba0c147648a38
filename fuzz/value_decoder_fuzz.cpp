// fuzz-libs: tb_core
// The settings store's value decoder over damaged stored values: Base64, then DES-CBC with its padding, then
// UTF-16. A value either decodes to UTF-8 text that encodes back to a value decoding the same, or it is refused;
// a refused value is absent to the game and every typed read gives the caller's default, never NaN.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>

#include "core/plain_store.h"
#include "core/prefs_store.h"
#include "core/text.h"

namespace {

void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "value_decoder_fuzz: %s\n", what);
    std::abort();
}

// The smallest plain store: this harness needs none of platform/.
class MapStore : public tb::PlainStore {
public:
    std::optional<std::string> Get(std::string_view key) const override {
        auto it = map_.find(key);
        return it == map_.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    bool Set(std::string_view key, std::string_view value) override {
        map_[std::string(key)] = std::string(value);
        return true;
    }
    bool Has(std::string_view key) const override { return map_.find(key) != map_.end(); }
    void Delete(std::string_view key) override {
        if (auto it = map_.find(key); it != map_.end()) map_.erase(it);
    }
    void DeleteAll() override { map_.clear(); }
    bool Save() override { return true; }
    const std::map<std::string, std::string, std::less<>>& Entries() const override { return map_; }

private:
    std::map<std::string, std::string, std::less<>> map_;
};

MapStore& Store() {
    static MapStore* store = [] {
        auto* s = new MapStore;
        std::ifstream in(std::string(TB_ASSETS_DIR) + "/config.json");
        std::string config((std::istreambuf_iterator<char>(in)), {});
        tb::PrefsStore::Open(s, tb::PrefsCipher::FromConfigJson(config), "fuzz-device");
        return s;
    }();
    return *store;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MapStore& store = Store();
    std::string_view raw(reinterpret_cast<const char*>(data), size);

    std::string text;
    const bool decodes = tb::PrefsStore::DecodeValue(raw, text);
    if (decodes) {
        Check(tb::IsValidUtf8(text), "a decoded value is not UTF-8");
        std::string back;
        Check(tb::PrefsStore::DecodeValue(tb::PrefsStore::EncodeValue(text), back) && back == text,
              "a decoded value does not survive encoding again");
    }

    store.Set(tb::PrefsStore::StoredKey("Health"), raw);
    tb::PrefsStore::ClearCache();
    Check(tb::PrefsStore::HasKey("Health") == decodes, "a value that does not decode counts as present");
    const float health = tb::PrefsStore::GetFloat("Health", 100.0f);
    Check(std::isfinite(health), "a stored value read as a non-finite number");
    if (!decodes) {
        Check(health == 100.0f, "an undecodable value did not read as the default");
        Check(tb::PrefsStore::GetInt("Health", 7) == 7, "an undecodable value did not read as the default int");
        Check(tb::PrefsStore::GetString("Health", "d") == "d", "an undecodable value did not read as the default text");
    }

    // The same text parsers the store and the command line use, on the raw bytes.
    float f = 0.0f;
    if (tb::ParseFloat(raw, f)) Check(std::isfinite(f), "ParseFloat accepted a non-finite number");
    int n = 0;
    tb::ParseInt(raw, n);
    return 0;
}
