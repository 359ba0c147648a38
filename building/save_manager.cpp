#include "building/save_manager.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <ostream>
#include <set>
#include <sstream>

#include "building/database_manager.h"
#include "core/game_module.h"
#include "core/game_object.h"
#include "core/position_text.h"
#include "core/prefs_store.h"
#include "core/scene.h"
#include "core/text.h"
#include "items/message_array.h"
#include "platform/files.h"
#include "quests/localization.h"

namespace tb {
namespace {

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A released structure's coordinates were written as text; a comma may stand for the point.
bool ParseCoordinate(std::string_view s, float& out) {
    std::string t(Trim(s));
    for (char& c : t)
        if (c == ',') c = '.';
    return ParseFloat(t, out);
}

// Forgets every entry of this element at this position; the number forgotten.
int Forget(Save& save, const std::string& element, Vec3 at) {
    auto& list = save.savedObjects;
    int n = 0;
    for (size_t i = list.size(); i-- > 0;) {
        const Info& e = list[i];
        if (e.name == element && SamePosition(Vec3{e.pos[0], e.pos[1], e.pos[2]}, at)) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            ++n;
        }
    }
    return n;
}

// The settings store's note of the last change paid for from the inventory: "DIGEST OP X Y Z RX RY RZ NAME",
// DIGEST being that of the list after the change. The whole list would cost a cipher pass per entry at every
// save; the digest only tells whether the structure file already holds the change.
constexpr const char* kChangeKey = "StructureChange";

std::string Digest(const Save& save) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* p, size_t n) {
        for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const unsigned char*>(p)[i]) * 1099511628211ull;
    };
    const uint64_t count = save.savedObjects.size();
    mix(&count, sizeof count);
    for (const Info& e : save.savedObjects) {
        mix(e.name.data(), e.name.size() + 1);
        mix(e.pos, sizeof e.pos);
        mix(e.rot, sizeof e.rot);
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

}  // namespace

StructureSaveConfig StructureSaveConfigFromJson(std::string_view text) {
    auto doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded()) throw std::runtime_error("config.json: not valid JSON");
    if (!doc.contains("structures") || !doc["structures"].is_object())
        throw std::runtime_error("config.json: \"structures\" is missing");
    const auto& s = doc["structures"];
    auto textField = [&](const char* key, size_t minBytes, size_t maxBytes) {
        if (!s.contains(key) || !s[key].is_string())
            throw std::runtime_error(std::string("config.json: \"structures\".") + key + " must be a text");
        std::string v = s[key].get<std::string>();
        // The values are secret: only their lengths may be said.
        if (v.size() < minBytes || v.size() > maxBytes)
            throw std::runtime_error(std::string("config.json: \"structures\".") + key + " must be " +
                                     (minBytes == maxBytes ? std::to_string(minBytes) : "at least " + std::to_string(minBytes)) +
                                     " bytes long, it is " + std::to_string(v.size()));
        return v;
    };
    StructureSaveConfig c;
    c.connectUrl = textField("connectUrl", 1, SIZE_MAX);
    c.passPhrase = textField("passPhrase", 16, 16);  // it is the IV too: one AES block
    c.salt = textField("salt", 8, SIZE_MAX);
    if (s.contains("keyLength")) {
        const auto& k = s["keyLength"];
        if (!k.is_number_integer() || (k.get<int>() != 128 && k.get<int>() != 192 && k.get<int>() != 256))
            throw std::runtime_error("config.json: \"structures\".keyLength must be 128, 192 or 256");
        c.keyLength = k.get<int>();
    }
    if (s.contains("path")) c.path = textField("path", 2, SIZE_MAX);
    return c;
}

std::optional<StructureSaveConfig> LoadStructureSaveConfig(ContentErrors& errors) {
    return errors.Load("config.json", [] {
        auto text = files::ReadFile(files::AssetPath("config.json"));
        if (!text) throw std::runtime_error("config.json: cannot be read");
        return std::optional(StructureSaveConfigFromJson(*text));
    });
}

void BuildStructureSave(Scene& scene, const StructureSaveConfig& config) {
    GameObject* controller = scene.FindWithTag("GameController");
    if (!controller) return;
    controller->AddConfigured<DatabaseManager>([&](DatabaseManager& d) {
        d.connectUrl = config.connectUrl;
        d.passPhrase = config.passPhrase;
        d.salt = config.salt;
        d.keyLength = config.keyLength;
        d.path = config.path;
    });
    controller->AddComponent<SaveManager>();
}

bool DumpStructures(const Scene& scene, std::ostream& out, std::string& error) {
    const SaveManager* m = SaveManager::OfScene(scene);
    if (!m) {
        error = "no structure list in this scene";
        return false;
    }
    out << "structures count " << m->sv.savedObjects.size() << "\n";
    for (const Info& e : m->sv.savedObjects) {
        out << "structure " << e.name << " pos";
        for (float v : e.pos) out << ' ' << PrefsStore::FloatText(v);
        out << " rot";
        for (float v : e.rot) out << ' ' << PrefsStore::FloatText(v);
        out << "\n";
    }
    return true;
}

SaveManager* SaveManager::OfScene(const Scene& scene) {
    // Every structure asks when it is made: the search of every object's components made a raft's load grow
    // with the square of its size.
    if (GameObject* o = scene.Find("GameController"))
        if (auto* m = o->GetComponent<SaveManager>()) return m;
    for (SaveManager* m : scene.FindObjectsOfType<SaveManager>(true))
        if (m->gameObject().name() == "GameController") return m;
    return nullptr;
}

SaveManager::NameParts SaveManager::SplitName(std::string_view nameBlock) {
    size_t cut = nameBlock.find_first_of("(|");
    NameParts parts{std::string(nameBlock.substr(0, cut)), std::nullopt};
    if (cut == std::string_view::npos) return parts;
    std::string_view rest = nameBlock.substr(cut);
    if (rest.front() == '(') {
        parts.position = ParsePositionText(rest);
        return parts;
    }
    // "|x|y|z": all three must read, or the name carries no position.
    float v[3];
    for (int i = 0; i < 3; ++i) {
        if (rest.empty() || rest.front() != '|') return parts;
        rest.remove_prefix(1);
        size_t end = rest.find('|');
        if ((end == std::string_view::npos) != (i == 2)) return parts;
        if (!ParseCoordinate(rest.substr(0, end), v[i])) return parts;
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
    }
    parts.position = Vec3{v[0], v[1], v[2]};
    return parts;
}

void SaveManager::Start() {
    sv = Save{};
    DatabaseManager* db = DatabaseManager::instance.get();
    if (!db) {
        std::fprintf(stderr, "tideborne: no structure database in the scene; structures are not kept\n");
        writesRefused_ = true;
        return;
    }
    try {
        sv = db->LoadData();
    } catch (const StructureFileError& e) {
        KeepDamagedFileAside(e.what());
        return;
    } catch (const StructureReadError& e) {
        // Not damaged, only unreadable now: the next placement must not write over it.
        std::fprintf(stderr, "tideborne: %s; structures will not be saved this run\n", e.what());
        MessageArray::Post(Localization::GetText("SaveRefused"));
        writesRefused_ = true;
        return;
    }
    FinishNotedChange();
    std::set<std::string> missing;
    for (const Info& e : sv.savedObjects) {
        Vec3 pos{e.pos[0], e.pos[1], e.pos[2]}, rot{e.rot[0], e.rot[1], e.rot[2]};
        if (scene().LoadTemplate("Prefabs/" + e.name)) {
            InstantiateBuilds(e.name, pos, rot);
        } else if (missing.insert(e.name).second) {
            // The entry stays: a later version that has the template builds it again.
            std::fprintf(stderr, "tideborne: the structure file names \"%s\", which has no template; skipped\n",
                         e.name.c_str());
        }
    }
}

void SaveManager::KeepDamagedFileAside(const std::string& why) {
    DatabaseManager* db = DatabaseManager::instance.get();
    std::string file = db ? db->FilePath() : std::string();
    std::error_code ec;
    auto kept = files::MoveAside(file, &ec);
    if (!kept) {
        std::fprintf(stderr, "tideborne: the structure file %s is damaged (%s) and could not be moved aside (%s); "
                     "structures will not be saved this run\n", file.c_str(), why.c_str(), ec.message().c_str());
        MessageArray::Post(Localization::GetText("SaveRefused"));
        writesRefused_ = true;
        return;
    }
    std::fprintf(stderr, "tideborne: the structure file was damaged (%s); it is kept as %s and the raft starts empty\n",
                 why.c_str(), kept->c_str());
    MessageArray::Post(Localization::GetText("StructuresKept"));
}

bool SaveManager::SaveNow() {
    std::string error = "structures are not saved this run";
    DatabaseManager* db = DatabaseManager::instance.get();
    bool ok = !writesRefused_ && db && db->SaveData(sv, &error);
    if (!ok) {
        DatabaseManager::ReportSaveFailed();
        // One message for a run of failures: a removal of several entries must not fill the feed.
        if (!lastSaveFailed_) {
            std::fprintf(stderr, "tideborne: %s\n", error.c_str());
            MessageArray::Post(Localization::GetText("SaveFailed"));
        }
    }
    lastSaveFailed_ = !ok;
    return ok;
}

void SaveManager::CreateNew(const std::string& name, Vec3 pos, Vec3 rot) {
    if (!Finite(pos) || !Finite(rot)) {
        std::fprintf(stderr, "tideborne: %s placed at a position that is not a number; not recorded\n", name.c_str());
        return;
    }
    RetireNote();
    sv.savedObjects.push_back(Info{name, {pos.x, pos.y, pos.z}, {rot.x, rot.y, rot.z}});
    SaveNow();
}

void SaveManager::RemoveElement(const std::string& nameBlock, Vec3 pos) {
    NameParts parts = SplitName(nameBlock);
    // A released structure is recorded where it stood, however far it has fallen since.
    Vec3 at = parts.position.value_or(pos);
    auto& list = sv.savedObjects;
    for (size_t i = list.size(); i-- > 0;) {
        const Info& e = list[i];
        if (e.name == parts.element && SamePosition(Vec3{e.pos[0], e.pos[1], e.pos[2]}, at)) {
            RetireNote();
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            SaveNow();
        }
    }
}

void SaveManager::RetireNote() {
    if (!PrefsStore::IsOpen() || !PrefsStore::HasKey(kChangeKey)) return;
    // A change of no cost leaves the last paid one's note behind it; kept on the device, the next start would
    // take this file for one that missed that change and make it again (a bitten-away piece back).
    PrefsStore::DeleteKey(kChangeKey);
    if (!PrefsStore::Save()) MessageArray::Post(Localization::GetText("SaveFailed"));
}

void SaveManager::CreateNewPaid(const std::string& name, Vec3 pos, Vec3 rot) {
    if (!Finite(pos) || !Finite(rot)) {
        std::fprintf(stderr, "tideborne: %s placed at a position that is not a number; not recorded\n", name.c_str());
        return;
    }
    Info entry{name, {pos.x, pos.y, pos.z}, {rot.x, rot.y, rot.z}};
    sv.savedObjects.push_back(entry);
    SaveWithStore('+', entry);
}

void SaveManager::RemoveElementRefunded(const std::string& nameBlock, Vec3 pos) {
    NameParts parts = SplitName(nameBlock);
    Vec3 at = parts.position.value_or(pos);
    if (Forget(sv, parts.element, at) == 0) {
        // Nothing recorded to forget: the refund alone still has to reach the device.
        if (PrefsStore::IsOpen() && !PrefsStore::Save()) MessageArray::Post(Localization::GetText("SaveFailed"));
        return;
    }
    SaveWithStore('-', Info{parts.element, {at.x, at.y, at.z}, {0, 0, 0}});
}

void SaveManager::SaveWithStore(char op, const Info& e) {
    if (PrefsStore::IsOpen() && !writesRefused_) {
        std::string note = Digest(sv) + " " + op;
        for (float v : {e.pos[0], e.pos[1], e.pos[2], e.rot[0], e.rot[1], e.rot[2]}) note += " " + PrefsStore::FloatText(v);
        PrefsStore::SetString(kChangeKey, note + " " + e.name);
        if (!PrefsStore::Save()) {
            // The store on the device still holds the cost: a structure file with the piece would make it free.
            std::fprintf(stderr, "tideborne: the settings could not be written (%s); the structure file is left as it "
                         "was\n", PrefsStore::SaveError().c_str());
            MessageArray::Post(Localization::GetText("SaveFailed"));
            return;
        }
    }
    SaveNow();
}

void SaveManager::FinishNotedChange() {
    if (!PrefsStore::IsOpen() || !PrefsStore::HasKey(kChangeKey)) return;
    std::istringstream in(PrefsStore::GetString(kChangeKey));
    std::string digest, op, num[6], name;
    in >> digest >> op;
    for (std::string& n : num) in >> n;
    std::getline(in >> std::ws, name);
    Info e{name, {}, {}};
    bool ok = !name.empty() && (op == "+" || op == "-");
    for (int i = 0; i < 6 && ok; ++i) ok = ParseFloat(num[i], i < 3 ? e.pos[i] : e.rot[i - 3]);
    if (!ok || Digest(sv) == digest) return;
    Save next = sv;
    if (op == "+")
        next.savedObjects.push_back(e);
    else
        Forget(next, e.name, Vec3{e.pos[0], e.pos[1], e.pos[2]});
    // Only the one change the note describes is made; a file that differs otherwise is left as it is.
    if (Digest(next) != digest) return;
    std::fprintf(stderr, "tideborne: the last structure change had not reached the structure file; it is made now\n");
    sv = std::move(next);
    SaveNow();
}

GameObject* SaveManager::InstantiateBuilds(const std::string& objectName, Vec3 objectPosition, Vec3 objectRotation) {
    GameObject* prefab = scene().LoadTemplate("Prefabs/" + objectName);
    if (!prefab) {
        std::fprintf(stderr, "tideborne: there is no template Prefabs/%s\n", objectName.c_str());
        return nullptr;
    }
    return scene().Instantiate(*prefab, objectPosition, math::Euler(objectRotation));
}

}  // namespace tb
