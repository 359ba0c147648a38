// Checks the authored text and item data against each other, so that a text key used by code or by the
// item catalogue can never reach the player as "Key[EN] No text defined".

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

// TB_ASSETS_DIR has to be defined by the build as a string literal, or this does not compile; the
// paths below are appended to it with a leading slash.
const std::string kAssets = TB_ASSETS_DIR;
// Decides two things at once: which child tags of a Value count as texts, and which texts a key
// must have. Adding a code here makes the tests demand that language for all keys.
const std::array<const char*, 10> kLanguages = {"EN", "DE", "CN", "PT", "FR", "UA", "RU", "SP", "TR", "TH"};

// Texts are kept in a vector per language, not as one string, so that a language given twice for a
// key can still be counted after loading.
struct Entry {
    std::map<std::string, std::vector<std::string>> texts;  // language code -> every text given for it
    std::vector<std::string> otherChildren;                  // child elements that are no language code
};

// Read failures are stored here as data instead of being asserted while loading, so the tests that
// need a file can stop with its own message and the others still run.
struct Assets {
    pugi::xml_document xml;
    pugi::xml_parse_result xmlResult;
    std::map<std::string, Entry> entries;
    std::vector<std::string> duplicateKeys;
    std::vector<std::string> unnamedValues;
    nlohmann::json items;
    std::string itemsError;
    std::vector<std::string> requiredKeys;
    bool requiredFileRead = false;
};

// Compares contents, because one side is a std::string, and is case-sensitive: a child named "en"
// is no language and ends up in otherChildren.
bool IsLanguage(const std::string& name) {
    for (const char* code : kLanguages)
        if (name == code) return true;
    return false;
}

// Narrows the half-open range [b, e) from both ends: for "  ab " b stops at 2 and e at 4, giving
// "ab". Text made of whitespace alone lets b run up to e and yields an empty string. The casts
// matter because isspace is undefined for negative values, which UTF-8 bytes become where char is
// signed.
std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

// The container as the game's loader finds it: the document's second child node, then its first child node.
pugi::xml_node Container(const pugi::xml_document& doc) {
    // With the declaration kept as first child, its next sibling is the root element. On an empty
    // document pugixml hands back null nodes, so the caller's loop simply runs zero times.
    pugi::xml_node root = doc.first_child().next_sibling();
    return root ? root.first_child() : pugi::xml_node();
}

const Assets& Load() {
    // A function-local static: the lambda runs on the first call, and later calls get the same
    // object, so the files are parsed once per test process. Tests share it and get it as const.
    static Assets a = [] {
        Assets r;
        // parse_declaration keeps the declaration node, so the node positions match the game's loader.
        r.xmlResult = r.xml.load_file((kAssets + "/localization/Localization.xml").c_str(),
                                      pugi::parse_default | pugi::parse_declaration);
        for (pugi::xml_node v : Container(r.xml).children("Value")) {
            pugi::xml_attribute name = v.attribute("name");
            if (!name) {
                // child_value gives "" when there is no EN child, so a nameless Value is recorded
                // even without a text to identify it by.
                r.unnamedValues.push_back(v.child_value("EN"));
                continue;
            }
            const std::string key = name.value();
            // Must come before the operator[] below, which creates the entry. A key defined three
            // times is listed twice here, and the texts of its definitions are merged into one
            // entry.
            if (r.entries.count(key)) r.duplicateKeys.push_back(key);
            Entry& e = r.entries[key];
            for (pugi::xml_node c : v.children()) {
                // Character data lying directly inside a Value has no element name, so it must not
                // be taken for an unknown language.
                if (c.type() != pugi::node_element) continue;
                if (IsLanguage(c.name()))
                    e.texts[c.name()].push_back(c.text().get());
                else
                    e.otherChildren.push_back(c.name());
            }
        }

        std::ifstream items(kAssets + "/items/items.json");
        // A missing file fails here too, since parsing an unopened stream throws. items then stays
        // null, so users must check itemsError before calling at() on it.
        try {
            r.items = nlohmann::json::parse(items);
        } catch (const std::exception& ex) {
            r.itemsError = ex.what();
        }

        std::ifstream req(kAssets + "/localization/required_keys.txt");
        // Taken before reading, as the loop leaves the stream in a failed state. Without it a
        // missing file would look the same as one that lists no keys.
        r.requiredFileRead = static_cast<bool>(req);
        for (std::string line; std::getline(req, line);) {
            // Trimming also removes the carriage return of a Windows line ending, which would
            // otherwise become part of the key, and lets an indented # still start a comment.
            line = Trim(line);
            if (!line.empty() && line[0] != '#') r.requiredKeys.push_back(line);
        }
        return r;
    }();
    return a;
}

class LocalizationAsset : public ::testing::Test {
protected:
    // gtest builds a new fixture object for each test, but this reference binds to the one shared
    // result of Load.
    const Assets& a = Load();

    // Expects rather than asserts, so one run reports all missing keys of a loop and not just the
    // first. It checks presence only; the quality of the texts is tested separately.
    void ExpectKey(const std::string& key, const std::string& usedBy) const {
        EXPECT_TRUE(a.entries.count(key)) << "text key \"" << key << "\" used by " << usedBy
                                          << " is missing from Localization.xml";
    }
};

TEST_F(LocalizationAsset, parses_in_the_layout_the_loader_walks) {
    ASSERT_TRUE(a.xmlResult) << a.xmlResult.description() << " at offset " << a.xmlResult.offset;
    EXPECT_EQ(a.xml.first_child().type(), pugi::node_declaration) << "the first node must be the declaration";
    pugi::xml_node root = a.xml.first_child().next_sibling();
    ASSERT_EQ(root.type(), pugi::node_element) << "the second node must be the root element";
    ASSERT_EQ(root.first_child().type(), pugi::node_element) << "the root's first child must be the container";
    // Guards the loops of the other tests, which would pass without checking anything if the walk
    // found few or no entries.
    EXPECT_GT(a.entries.size(), 100u);
    // The message is evaluated only when the check fails, so indexing element 0 never touches an
    // empty vector.
    EXPECT_TRUE(a.unnamedValues.empty()) << "a Value without a name attribute, EN text: " << a.unnamedValues[0];
}

TEST_F(LocalizationAsset, has_each_key_once) {
    for (const std::string& key : a.duplicateKeys) ADD_FAILURE() << "key \"" << key << "\" is defined twice";
}

TEST_F(LocalizationAsset, every_key_has_one_nonempty_text_per_language_with_the_english_placeholders) {
    // Matches digits in braces, such as {0} or {12}; something like {name} is treated as plain
    // text and not compared.
    const std::regex placeholder(R"(\{\d+\})");
    for (const auto& [key, e] : a.entries) {
        for (const std::string& other : e.otherChildren)
            ADD_FAILURE() << key << ": child <" << other << "> is no language code";
        // A multiset ignores order but keeps counts: "{0} of {1}" agrees with "{1}: {0}", while
        // "{0} {0}" does not agree with "{0}". Translations may therefore reorder placeholders but
        // not drop or repeat them.
        std::multiset<std::string> englishPlaceholders;
        if (auto en = e.texts.find("EN"); en != e.texts.end() && !en->second.empty())
            for (std::sregex_iterator m(en->second[0].begin(), en->second[0].end(), placeholder), end; m != end; ++m)
                englishPlaceholders.insert(m->str());
        // EN is in the list as well. Its placeholder comparison is with itself, but the checks for
        // presence, count, emptiness and spaces apply to it like to the rest.
        for (const char* lang : kLanguages) {
            auto it = e.texts.find(lang);
            if (it == e.texts.end()) {
                ADD_FAILURE() << key << ": no " << lang << " text";
                continue;
            }
            // The loader takes the first match only, so a second one is a silent authoring mistake.
            EXPECT_EQ(it->second.size(), 1u) << key << ": " << lang << " given " << it->second.size() << " times";
            // Element 0 exists, because a language gets into the map only by a push_back of its
            // first text.
            const std::string& text = it->second[0];
            EXPECT_FALSE(Trim(text).empty()) << key << ": empty " << lang << " text";
            EXPECT_EQ(Trim(text), text) << key << ": " << lang << " text has leading or trailing spaces";
            std::multiset<std::string> found;
            for (std::sregex_iterator m(text.begin(), text.end(), placeholder), end; m != end; ++m)
                found.insert(m->str());
            EXPECT_EQ(found, englishPlaceholders) << key << ": " << lang << " placeholders differ from EN";
        }
    }
}

TEST_F(LocalizationAsset, holds_every_required_key) {
    ASSERT_TRUE(a.requiredFileRead) << "required_keys.txt not found";
    ASSERT_FALSE(a.requiredKeys.empty());
    for (const std::string& key : a.requiredKeys) ExpectKey(key, "required_keys.txt");
}

TEST_F(LocalizationAsset, holds_every_name_and_announcement_of_the_item_catalogue) {
    ASSERT_TRUE(a.itemsError.empty()) << "items.json: " << a.itemsError;
    for (const auto& item : a.items.at("items")) {
        // The "?" stands in for a missing name, so that the message can still be built.
        const std::string where = "item " + item.value("name", std::string("?"));
        ASSERT_TRUE(item.contains("display")) << where << " has no display key";
        ExpectKey(item.at("display").get<std::string>(), where);
        // Unlike display, announce is optional, but once given its key must exist.
        if (item.contains("announce")) ExpectKey(item.at("announce").get<std::string>(), where);
    }
}

TEST(ItemCatalogue, lists_ids_in_order_with_unique_names_elements_and_valid_distinct_icons) {
    const Assets& a = Load();
    ASSERT_TRUE(a.itemsError.empty()) << "items.json: " << a.itemsError;
    const auto& items = a.items.at("items");
    // A lower bound: the catalogue may grow past id 112, but may not lose one of the first 113
    // entries.
    ASSERT_GE(items.size(), 113u) << "ids 0 to 112 are named by the game's code";

    const std::set<std::string> shapes = {"circle", "square",   "rounded", "diamond", "triangle",
                                          "hexagon", "drop",    "star",    "bar",     "cross"};
    const std::regex colour("#[0-9a-f]{6}");
    // One to three letters, digits or plus signs, or else a lower-case word of 4 to 12 letters:
    // "Ab+" and "leaf" pass, "Leaf" does not.
    const std::regex symbol("[A-Za-z0-9+]{1,3}|[a-z]{4,12}");
    std::set<std::string> names;
    std::set<int> elements;
    std::set<std::tuple<std::string, std::string, std::string, std::string>> icons;
    for (size_t i = 0; i < items.size(); ++i) {
        const auto& item = items[i];
        const std::string name = item.at("name").get<std::string>();
        // Ids equal to positions are also unique and without gaps, so no separate test for either
        // is needed.
        EXPECT_EQ(item.at("id").get<int>(), static_cast<int>(i)) << name << ": an id must equal its position";
        EXPECT_TRUE(names.insert(name).second) << "item name \"" << name << "\" is used twice";
        EXPECT_EQ(name.find('('), std::string::npos) << name << ": a counter key cannot hold \"(\"";
        if (item.contains("element")) {
            EXPECT_TRUE(elements.insert(item.at("element").get<int>()).second)
                << name << ": building element " << item.at("element") << " is taken twice";
        }

        const auto& icon = item.at("icon");
        const std::string shape = icon.at("shape"), fg = icon.at("fg"), bg = icon.at("bg"), sym = icon.at("symbol");
        EXPECT_TRUE(shapes.count(shape)) << name << ": unknown icon shape " << shape;
        EXPECT_TRUE(std::regex_match(fg, colour) && std::regex_match(bg, colour)) << name << ": bad icon colour";
        // Comparing strings is enough to compare colours, since the pattern above admits
        // lower-case hex digits only.
        EXPECT_NE(fg, bg) << name << ": the symbol would be invisible";
        EXPECT_TRUE(std::regex_match(sym, symbol)) << name << ": bad icon symbol \"" << sym << "\"";
        // The four values count together: two items may share shape and both colours as long as
        // their symbols differ.
        EXPECT_TRUE(icons.insert({shape, fg, bg, sym}).second) << name << ": icon identical to another item's";
    }
    // The hotbar maps exactly these structure ids to building elements 0..70.
    EXPECT_EQ(elements.size(), 71u);
    // A set of 71 different integers with smallest 0 and largest 70 must hold each number between
    // them. The guard is needed because an empty set has no first or last element to read.
    if (!elements.empty()) {
        EXPECT_EQ(*elements.begin(), 0);
        EXPECT_EQ(*elements.rbegin(), 70);
    }
}

}  // namespace

// Keys named in the code itself: every GetText("...") literal and every label the scene assembly gives a key.
TEST_F(LocalizationAsset, holds_every_key_the_code_and_the_quest_list_name) {
    // The re delimiter is needed because the pattern itself contains a parenthesis followed by a
    // quote, which would end a plain raw string. Calls that pass a variable are not matched.
    const std::regex getText(R"re(GetText\(\s*"([^"]+)"\s*\))re");
    // Captures the second of two neighbouring string literals: Label(parent, "Title", "some_key")
    // gives some_key. Excluding the semicolon keeps a match from running on into the next
    // statement.
    const std::regex label(R"re(Label\([^;]*?,\s*"[^"]*",\s*"([^"]+)")re");
    size_t seen = 0;
    for (const char* dir : {"items", "player", "building", "stations", "ocean", "creatures", "sky", "quests",
                            "services", "feedback", "game"}) {
        std::filesystem::path root = std::filesystem::path(TB_SOURCE_DIR) / dir;
        // Iterating over a missing directory would throw. If the source path were wrong
        // altogether, each folder would be skipped, which the check on seen below turns into a
        // failure.
        if (!std::filesystem::exists(root)) continue;
        for (const auto& f : std::filesystem::recursive_directory_iterator(root)) {
            if (f.path().extension() != ".cpp" && f.path().extension() != ".h") continue;
            std::ifstream in(f.path());
            // The file is read whole, not by line, so that calls broken over several lines are
            // found too.
            std::string src((std::istreambuf_iterator<char>(in)), {});
            for (const std::regex* re : {&getText, &label})
                for (std::sregex_iterator m(src.begin(), src.end(), *re), end; m != end; ++m, ++seen)
                    ExpectKey((*m)[1].str(), f.path().filename().string());
        }
    }
    EXPECT_GT(seen, 0u);  // the scan itself must find the keys it is meant to check

    std::ifstream q(kAssets + "/quests/quests.json");
    // Not caught here: a missing or malformed quest file throws out of the test and so fails it.
    nlohmann::json quests = nlohmann::json::parse(q);
    for (size_t i = 0; i < quests.at("quests").size(); ++i)
        for (const auto& line : quests["quests"][i].at("lines"))
            ExpectKey(line.get<std::string>(), "quest " + std::to_string(i));
}
