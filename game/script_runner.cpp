#include "game/script_runner.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>

#include "core/application.h"
#include "core/prefs_store.h"
#include "core/scene.h"
#include "core/text.h"
#include "platform/input.h"
#include "platform/system.h"
#include "platform/ui.h"
#include "platform/ui_pointer.h"

namespace tb {
namespace {

// Words, with "double quoted" phrases kept together (object names may hold spaces).
bool SplitWords(std::string_view line, std::vector<std::string>& words, std::string& error) {
    words.clear();
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) break;
        if (line[i] == '#') break;
        std::string w;
        if (line[i] == '"') {
            size_t end = line.find('"', i + 1);
            if (end == std::string_view::npos) {
                error = "unterminated quote";
                return false;
            }
            w = std::string(line.substr(i + 1, end - i - 1));
            i = end + 1;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') w.push_back(line[i++]);
        }
        words.push_back(std::move(w));
    }
    return true;
}

// Longer than any run a script could mean; a typo such as "wait inf" fails at load instead of hanging.
constexpr float kMaxWaitSeconds = 1e6f;

struct Shape {
    size_t minArgs, maxArgs;
};

const std::map<std::string, Shape>& BuiltIns() {
    static const std::map<std::string, Shape> m = {
        {"wait", {1, 1}},   {"frames", {1, 1}}, {"tap", {1, 3}},    {"press", {1, 1}},  {"release", {1, 1}},
        {"drag", {2, 2}},   {"axis", {3, 3}},   {"button", {2, 2}}, {"key", {2, 2}},    {"pause", {0, 0}},
        {"resume", {0, 0}}, {"quit", {0, 0}},   {"reload", {0, 0}},   {"dump", {1, 99}},  {"expect", {2, 99}}, {"echo", {0, 99}},
    };
    return m;
}

GameObject* FindAny(Scene& scene, const std::string& name) {
    if (auto* o = scene.Find(name)) return o;
    return nullptr;
}

}  // namespace

ScriptRunner::ScriptRunner(Scene& scene, std::ostream& out, const ScriptCommands& commands)
    : scene_(scene), out_(out), commands_(commands) {}

bool ScriptRunner::IsBuiltIn(const std::vector<std::string>& w) {
    if (w.empty() || !BuiltIns().count(w[0])) return false;
    if (w[0] == "dump") return w.size() >= 2 && w[1] == "prefs";
    if (w[0] == "expect") return w.size() >= 2 && (w[1] == "prefs" || w[1] == "object" || w[1] == "text");
    return true;
}

bool ScriptRunner::Load(const std::string& text, const std::string& fileName, std::string& error) {
    file_ = fileName;
    lines_.clear();
    pc_ = 0;
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        ++number;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();  // scripts written on other systems
        Line l{number, {}};
        std::string why;
        if (!SplitWords(raw, l.words, why)) {
            error = file_ + ":" + std::to_string(number) + ": " + why;
            return false;
        }
        if (l.words.empty()) continue;
        const std::string& cmd = l.words[0];
        size_t args = l.words.size() - 1;
        auto where = [&] { return file_ + ":" + std::to_string(number) + ": "; };
        if (!IsBuiltIn(l.words)) {
            size_t used = 0;
            if (!commands_.Match(l.words, used)) {
                if ((cmd == "dump" || cmd == "expect") && args >= 1)
                    error = where() + "nothing to " + cmd + " called \"" + l.words[1] + "\"";
                else
                    error = where() + "unknown command \"" + cmd + "\"";
                return false;
            }
            lines_.push_back(std::move(l));
            continue;
        }
        auto b = BuiltIns().find(cmd);
        if (args < b->second.minArgs || args > b->second.maxArgs) {
            error = where() + "\"" + cmd + "\" takes " + std::to_string(b->second.minArgs) +
                    (b->second.maxArgs != b->second.minArgs ? " or more" : "") + " argument(s)";
            return false;
        }
        // Check what can be checked before the run starts.
        float f = 0;
        int n = 0;
        if ((cmd == "wait" && (!ParseFloat(l.words[1], f) || !std::isfinite(f) || f < 0 || f > kMaxWaitSeconds)) ||
            (cmd == "frames" && (!ParseInt(l.words[1], n) || n < 0)) ||
            (cmd == "axis" && (!ParseFloat(l.words[2], f) || !ParseFloat(l.words[3], f)))) {
            error = where() + "bad number in \"" + raw + "\"" +
                    (cmd == "wait" ? " (a wait is 0 to " + std::to_string(static_cast<int>(kMaxWaitSeconds)) + " seconds)" : "");
            return false;
        }
        if ((cmd == "button" || cmd == "key") && l.words[2] != "down" && l.words[2] != "up" && l.words[2] != "tap") {
            error = file_ + ":" + std::to_string(number) + ": expected down, up or tap";
            return false;
        }
        if (cmd == "tap" && l.words.size() != 2 && (l.words.size() != 4 || l.words[2] != "if" || l.words[3] != "shown")) {
            error = file_ + ":" + std::to_string(number) + ": expected tap OBJECT or tap OBJECT if shown";
            return false;
        }
        if (cmd == "key" && KeyFromName(l.words[1]) == Key::None) {
            error = file_ + ":" + std::to_string(number) + ": unknown key \"" + l.words[1] + "\"";
            return false;
        }
        lines_.push_back(std::move(l));
    }
    return true;
}

bool ScriptRunner::Fail(const Line& l, const std::string& why) {
    failed_ = true;
    failure_ = file_ + ":" + std::to_string(l.number) + ": " + why;
    return false;
}

bool ScriptRunner::BeforeFrame() {
    if (failed_) return false;
    if (waitFrames_ > 0 || waitSeconds_ > 1e-9) return true;
    while (pc_ < lines_.size()) {
        const Line& l = lines_[pc_++];
        bool waits = false;
        if (!Run(l, waits)) return false;
        if (waits) break;
    }
    return true;
}

void ScriptRunner::AfterFrame(float frameSeconds) {
    if (waitFrames_ > 0) --waitFrames_;
    if (waitSeconds_ > 0) waitSeconds_ -= frameSeconds;
}

bool ScriptRunner::Run(const Line& l, bool& waits) {
    const auto& w = l.words;
    const std::string& cmd = w[0];
    auto* pointer = scene_.GetSystem<UiPointerInjector>();
    std::string error;

    if (cmd == "wait") {
        float s = 0;
        ParseFloat(w[1], s);
        // A frame is counted after it ran; wait until at least that much time has passed.
        waitSeconds_ = s - 1e-6;
        waits = waitSeconds_ > 0;
        return true;
    }
    if (cmd == "frames") {
        int n = 0;
        ParseInt(w[1], n);
        waitFrames_ = n;
        waits = n > 0;
        return true;
    }
    if (cmd == "tap" || cmd == "press" || cmd == "release" || cmd == "drag") {
        GameObject* target = FindAny(scene_, w[1]);
        // A bot cannot know when the game opens an offer of its own: "tap X if shown" passes over it otherwise.
        if (!target && w.size() == 4) return true;
        if (!target) return Fail(l, "no active object \"" + w[1] + "\"");
        if (!pointer) return Fail(l, "this run has no interface to tap");
        bool ok;
        if (cmd == "tap")
            ok = pointer->Tap(*target, error);
        else if (cmd == "press")
            ok = pointer->PointerDown(*target, error);
        else if (cmd == "release")
            ok = pointer->PointerUp(*target, error);
        else {
            GameObject* to = FindAny(scene_, w[2]);
            if (!to) return Fail(l, "no active object \"" + w[2] + "\"");
            ok = pointer->Drag(*target, *to, error);
        }
        if (!ok) return Fail(l, error.empty() ? cmd + " failed" : error);
        return true;
    }
    if (cmd == "axis") {
        float x = 0, y = 0;
        ParseFloat(w[2], x);
        ParseFloat(w[3], y);
        Input::SetAxis2(w[1], Vec2{x, y}, Input::kSourceScript);
        return true;
    }
    if (cmd == "button") {
        if (w[2] == "down" || w[2] == "tap") Input::SetButton(w[1], true, Input::kSourceScript);
        if (w[2] == "up" || w[2] == "tap") Input::SetButton(w[1], false, Input::kSourceScript);
        return true;
    }
    if (cmd == "key") {
        Key k = KeyFromName(w[1]);
        if (w[2] == "down" || w[2] == "tap") Input::SetKey(k, true);
        if (w[2] == "up" || w[2] == "tap") Input::SetKey(k, false);
        return true;
    }
    if (cmd == "pause" || cmd == "resume") {
        sys::SetApplicationPaused(scene_, cmd == "pause");
        return true;
    }
    if (cmd == "reload") {
        scene_.LoadScene(0);
        return true;
    }
    if (cmd == "quit") {
        Application::Quit();
        waits = true;
        pc_ = lines_.size();
        return true;
    }
    if (cmd == "echo") {
        std::string text;
        for (size_t i = 1; i < w.size(); ++i) text += (i > 1 ? " " : "") + w[i];
        out_ << text << "\n";
        return true;
    }
    if ((cmd == "dump" || cmd == "expect") && w[1] == "prefs") {
        if (!PrefsStore::IsOpen()) return Fail(l, "the settings store is not open");
        if (cmd == "dump") {
            std::vector<std::pair<std::string, std::string>> rows;
            if (w.size() == 2) {
                rows = PrefsStore::Dump();
                std::sort(rows.begin(), rows.end());
            } else {
                for (size_t i = 2; i < w.size(); ++i)
                    rows.emplace_back(w[i], PrefsStore::HasKey(w[i]) ? PrefsStore::GetString(w[i]) : "<missing>");
            }
            for (auto& [k, v] : rows) out_ << "prefs " << k << "=" << v << "\n";
            out_.flush();
            return true;
        }
        if (w.size() != 4) return Fail(l, "expect prefs KEY VALUE|missing");
        bool has = PrefsStore::HasKey(w[2]);
        if (w[3] == "missing") {
            if (has) return Fail(l, "expected " + w[2] + " to be missing, found \"" + PrefsStore::GetString(w[2]) + "\"");
            return true;
        }
        if (!has) return Fail(l, "expected " + w[2] + "=" + w[3] + ", the key is missing");
        std::string v = PrefsStore::GetString(w[2]);
        if (v != w[3]) return Fail(l, "expected " + w[2] + "=" + w[3] + ", found \"" + v + "\"");
        return true;
    }
    if (cmd == "expect" && w[1] == "text") {
        if (w.size() < 4) return Fail(l, "expect text OBJECT TEXT");
        GameObject* o = scene_.Find(w[2]);
        Text* t = o ? o->GetComponentInChildren<Text>() : nullptr;
        if (!t) return Fail(l, "no active text in \"" + w[2] + "\"");
        std::string want;
        for (size_t i = 3; i < w.size(); ++i) want += (i > 3 ? " " : "") + w[i];
        if (t->text != want)
            return Fail(l, "expected \"" + w[2] + "\" to read \"" + want + "\", it reads \"" + t->text + "\"");
        return true;
    }
    if (cmd == "expect" && w[1] == "object") {
        if (w.size() < 3 || w.size() > 4) return Fail(l, "expect object OBJECT [active|inactive|missing]");
        std::string want = w.size() == 4 ? w[3] : "active";
        GameObject* o = scene_.Find(w[2]);
        if (want == "active" && !o) return Fail(l, "expected an active object \"" + w[2] + "\"");
        if (want == "missing" || want == "inactive") {
            if (o) return Fail(l, "expected no active object \"" + w[2] + "\"");
        }
        return true;
    }
    size_t used = 0;
    if (const ScriptCommands::Entry* ext = commands_.Match(w, used)) {
        std::vector<std::string> args(w.begin() + static_cast<long>(used), w.end());
        if (!ext->fn(scene_, args, out_, error)) return Fail(l, error.empty() ? ext->usage : error);
        out_.flush();
        return true;
    }
    return Fail(l, "unknown command \"" + cmd + (w.size() > 1 ? " " + w[1] : "") + "\"");
}

}  // namespace tb
