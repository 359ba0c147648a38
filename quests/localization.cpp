#include "quests/localization.h"

#include <algorithm>
#include <cstdio>
#include <pugixml.hpp>

#include "core/prefs_store.h"
#include "core/text.h"
#include "platform/files.h"

namespace tb {
namespace {

std::string DefaultLoad() {
    std::string path = files::AssetPath("localization/Localization.xml");
    auto text = files::ReadFile(path);
    if (!text) {
        std::fprintf(stderr, "tideborne: cannot read %s; every text shows its key\n", path.c_str());
        return {};
    }
    return *text;
}

std::string_view LocalName(const pugi::xml_node& n) {
    std::string_view name = n.name();
    size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Deeper than any translation needs; the recursive walks of a hostile file would overflow the stack long
// before pugixml refuses it.
constexpr int kMaxDepth = 64;

// The deepest element nesting of the document, walked without recursion.
int Depth(const pugi::xml_document& doc) {
    int depth = 0, deepest = 0;
    pugi::xml_node n = doc.first_child();
    while (n) {
        deepest = std::max(deepest, depth + 1);
        if (n.first_child()) {
            n = n.first_child();
            ++depth;
            continue;
        }
        while (n && !n.next_sibling()) {
            n = n.parent();
            --depth;
            if (n == doc) return deepest;
        }
        if (n) n = n.next_sibling();
    }
    return deepest;
}

// The text of every text and CDATA node below `n`, in document order.
void InnerText(const pugi::xml_node& n, std::string& out) {
    std::vector<pugi::xml_node> todo;
    for (auto c = n.last_child(); c; c = c.previous_sibling()) todo.push_back(c);
    while (!todo.empty()) {
        pugi::xml_node c = todo.back();
        todo.pop_back();
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
            out += c.value();
        } else if (c.type() == pugi::node_element) {
            for (auto k = c.last_child(); k; k = k.previous_sibling()) todo.push_back(k);
        }
    }
}

}  // namespace

const std::vector<std::string>& Localization::Codes() {
    static const std::vector<std::string> codes = {"EN", "DE", "CN", "PT", "FR", "UA", "RU", "SP", "TR", "TH"};
    return codes;
}

int Localization::IndexOf(std::string_view code) {
    const auto& c = Codes();
    for (size_t i = 0; i < c.size(); ++i)
        if (c[i] == code) return static_cast<int>(i);
    return -1;
}

std::string Localization::Parse(const std::string& text, pugi::xml_document& doc) {
    // Declarations and comments count as nodes: the root element is the document's second node.
    auto result = doc.load_string(text.c_str(), pugi::parse_default | pugi::parse_declaration | pugi::parse_comments);
    if (!result) return std::string(result.description()) + " at offset " + std::to_string(result.offset);
    if (Depth(doc) > kMaxDepth) return "elements nested deeper than " + std::to_string(kMaxDepth);
    return {};
}

std::string Localization::CheckAsset(const std::string& text) {
    pugi::xml_document doc;
    return Parse(text, doc);
}

void Localization::SetSource(std::function<std::string()> loader) { loader_ = std::move(loader); }

void Localization::ResetForTests() {
    content_.clear();
    loaded_ = false;
    language_ = "EN";
    subscribers_.clear();
    loader_ = nullptr;
}

void Localization::CreateContent() {
    // Read once per language even when the asset is damaged: a bad file is told about once and every text then
    // shows its key, instead of the file being read and reported again at each look-up.
    loaded_ = true;
    std::string text = loader_ ? loader_() : DefaultLoad();
    content_.clear();
    pugi::xml_document doc;
    if (std::string fault = Parse(text, doc); !fault.empty()) {
        std::fprintf(stderr, "tideborne: localization/Localization.xml: %s; every text shows its key\n", fault.c_str());
        return;
    }
    pugi::xml_node root = doc.first_child().next_sibling();
    pugi::xml_node container = root.first_child();
    for (auto v : container.children()) {
        if (v.type() != pugi::node_element || LocalName(v) != "Value") continue;
        std::string key = v.attribute("name").value();
        pugi::xml_node match;
        for (auto c : v.children())
            if (c.type() == pugi::node_element && LocalName(c) == language_) {
                match = c;
                break;
            }
        if (!match) continue;
        std::string t;
        InnerText(match, t);
        auto it = content_.find(key);
        if (it != content_.end()) {
            it->second = key + " has been found multiple times in the XML allowed only once!";
            continue;
        }
        if (t.empty()) t = "No text for " + key + " found";
        content_.emplace(std::move(key), std::move(t));
    }
}

const std::unordered_map<std::string, std::string>& Localization::GetContent() {
    if (!loaded_) CreateContent();
    return content_;
}

std::string Localization::GetText(std::string_view key) {
    const auto& c = GetContent();
    auto it = c.find(std::string(key));
    if (it == c.end() || it->second.empty()) {
        std::string s(key);
        s.append("[").append(language_).append("] No text defined");
        return s;
    }
    return it->second;
}

void Localization::SetLanguageCode(std::string_view code) {
    if (code == language_) return;
    language_ = std::string(code);
    CreateContent();
}

void Localization::SetLanguage(std::string_view code) {
    SetLanguageCode(code);
    // A copy: a subscriber may subscribe or unsubscribe while being told.
    auto subs = subscribers_;
    for (auto& [ticket, fn] : subs) {
        (void)ticket;
        fn();
    }
}

void Localization::SaveLanguage() {
    if (!PrefsStore::IsOpen()) return;
    int i = IndexOf(language_);
    PrefsStore::SetInt("Language", i < 0 ? 0 : i);
}

int Localization::Subscribe(std::function<void()> fn) {
    int t = nextTicket_++;
    subscribers_.emplace_back(t, std::move(fn));
    return t;
}

void Localization::Unsubscribe(int ticket) {
    std::erase_if(subscribers_, [ticket](auto& s) { return s.first == ticket; });
}

int LanguageIndexForSystemLanguage(std::string_view sys) {
    std::string s = ToLower(sys);
    struct Entry {
        const char* posix;  // ISO 639-1 code as in POSIX locale names
        const char* name;   // the language's English name
        int index;
    };
    static const Entry table[] = {
        {"ru", "russian", 6},    {"be", "belarusian", 6}, {"bg", "bulgarian", 6}, {"zh", "chinese", 2},
        {"fr", "french", 4},     {"de", "german", 1},     {"pt", "portuguese", 3}, {"es", "spanish", 7},
        {"th", "thai", 9},       {"tr", "turkish", 8},    {"uk", "ukrainian", 5},
    };
    // "zh_TW.UTF-8" -> "zh"; "Chinese Simplified" -> "chinese"
    std::string lang = s.substr(0, s.find_first_of("_.@- "));
    for (const auto& e : table)
        if (lang == e.posix || lang == e.name) return e.index;
    return 0;
}

}  // namespace tb
