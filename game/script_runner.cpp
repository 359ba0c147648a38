/*
 * Parses a script into one flat list of lines, checks its commands up front, and runs it in step
 * with the game's frames. Loading splices included files in place and links block openers, "else"
 * and "end" by line index, so running needs just a program counter and a stack of open loops.
 * BeforeFrame runs lines until one waits; AfterFrame, called once the frame has run, advances the
 * clock and counts the wait down. Conditions capture what commands print and search that text. A
 * failure while running goes through Fail, which stops the script for good.
 */
#include "game/script_runner.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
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
        // A # starts a comment only where a word would begin: "echo a # b" gives two words, while
        // "a#b" stays one word.
        if (line[i] == '#') break;
        std::string w;
        // A quote opens a phrase only at the start of a word, and there is no escape for a quote
        // inside it. An empty pair of quotes yields an empty word, which still counts as an
        // argument.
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

// Allowed argument counts, both ends included, not counting the command word itself.
struct Shape {
    size_t minArgs, maxArgs;
};

// Apart from "dump" and "expect", a first word listed here belongs to the runner: IsBuiltIn claims
// the line, so a registered command starting with the same word is not looked up.
const std::map<std::string, Shape>& BuiltIns() {
    static const std::map<std::string, Shape> m = {
        {"wait", {1, 1}},   {"frames", {1, 1}}, {"tap", {1, 3}},    {"press", {1, 1}},  {"release", {1, 1}},
        {"drag", {2, 2}},   {"axis", {3, 3}},   {"button", {2, 2}}, {"key", {2, 2}},    {"pause", {0, 0}},
        {"resume", {0, 0}}, {"quit", {0, 0}},   {"reload", {0, 0}},   {"dump", {1, 99}},  {"expect", {2, 99}}, {"echo", {0, 99}},
        {"fail", {0, 99}},  {"include", {1, 1}}, {"repeat", {1, 1}}, {"while", {1, 99}}, {"until", {1, 99}},
        {"if", {1, 99}},    {"else", {0, 0}},   {"end", {0, 0}},
    };
    return m;
}

GameObject* FindAny(Scene& scene, const std::string& name) {
    if (auto* o = scene.Find(name)) return o;
    return nullptr;
}

bool IsLoop(const std::string& cmd) { return cmd == "repeat" || cmd == "while" || cmd == "until"; }
bool IsBlock(const std::string& cmd) { return IsLoop(cmd) || cmd == "if"; }

bool IsOp(const std::string& op) {
    return op == "<" || op == "<=" || op == "==" || op == "!=" || op == ">=" || op == ">";
}

bool Compare(double a, const std::string& op, double b) {
    if (op == "<") return a < b;
    if (op == "<=") return a <= b;
    if (op == "==") return a == b;
    if (op == "!=") return a != b;
    if (op == ">=") return a >= b;
    return a > b;
}

// The numbers that follow `word` in printed text, read past the brackets and commas of "(x, y, z)".
bool NumbersAfter(const std::string& printed, const std::string& word, size_t count, std::vector<float>& out) {
    std::istringstream in(printed);
    std::string token;
    while (in >> token) {
        // Only a whole token matches, and the first match decides. In "debris Wood (-12.3, 0.0,
        // -10.1)", asking for three numbers after "Wood" strips "(-12.3," to "-12.3" and yields
        // -12.3, 0.0 and -10.1. A token that is no number, or text that ends too soon, gives
        // false.
        if (token != word) continue;
        out.clear();
        while (out.size() < count && in >> token) {
            std::string t;
            for (char ch : token)
                if (ch != '(' && ch != ')' && ch != ',') t.push_back(ch);
            float f = 0;
            if (!ParseFloat(t, f)) return false;
            out.push_back(f);
        }
        return out.size() == count;
    }
    return false;
}

// "dump time": the runner's own clock, printed by the runner rather than a module.
bool IsTimeDump(const std::vector<std::string>& w) { return w.size() == 2 && w[0] == "dump" && w[1] == "time"; }

// Where an "until"/"while" condition ends: before a trailing "within S".
size_t ConditionEnd(const std::vector<std::string>& w) {
    // In "until shown Shop within 5" the size is 5 and the word at index 3 is "within", so the
    // condition ends at 3. An "if" has no time limit: there the two words stay part of the
    // condition and fail its word count at load.
    if ((w[0] == "until" || w[0] == "while") && w.size() >= 4 && w[w.size() - 2] == "within") return w.size() - 2;
    return w.size();
}

}  // namespace

ScriptRunner::ScriptRunner(Scene& scene, std::ostream& out, const ScriptCommands& commands)
    : scene_(scene), out_(out), commands_(commands) {}

// "dump" and "expect" are shared with the modules. The runner keeps just the second words tested
// here; other "dump" and "expect" lines are matched against the registered commands.
bool ScriptRunner::IsBuiltIn(const std::vector<std::string>& w) {
    if (w.empty() || !BuiltIns().count(w[0])) return false;
    if (w[0] == "dump") return w.size() >= 2 && (w[1] == "prefs" || IsTimeDump(w));
    if (w[0] == "expect") return w.size() >= 2 && (w[1] == "prefs" || w[1] == "object" || w[1] == "text");
    return true;
}

bool ScriptRunner::Load(const std::string& text, const std::string& fileName, std::string& error) {
    file_ = fileName;
    files_.clear();
    lines_.clear();
    blocks_.clear();
    loops_.clear();
    pc_ = 0;
    return LoadFile(text, fileName, 0, error);
}

std::string ScriptRunner::Where(const Line& l) const {
    return files_[static_cast<size_t>(l.file)] + ":" + std::to_string(l.number) + ": ";
}

// Calls itself for includes and appends to the same lines_, so line indexes run on across files.
// Each inclusion adds its own entry to files_, which Where uses to name the right file in
// messages.
bool ScriptRunner::LoadFile(const std::string& text, const std::string& fileName, int depth, std::string& error) {
    files_.push_back(fileName);
    const int file = static_cast<int>(files_.size()) - 1;
    // A block has to close in the file that opened it. Blocks opened by the including file lie
    // below this mark, so an "end" or "else" in the included file cannot reach them.
    const size_t openAtStart = blocks_.size();
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        // Blank and comment lines count too, so that messages give the line number seen in an
        // editor.
        ++number;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();  // scripts written on other systems
        Line l{number, {}, file};
        std::string why;
        if (!SplitWords(raw, l.words, why)) {
            error = Where(l) + why;
            return false;
        }
        if (l.words.empty()) continue;
        const std::string& cmd = l.words[0];
        // An "include" with the wrong number of words falls through to CheckLine, which reports
        // the argument count.
        if (cmd == "include" && l.words.size() == 2) {
            // Nesting is bounded so that a file including itself fails instead of recursing without end.
            if (depth >= 8) {
                // The first file has depth 0, so files at depths 1 to 8 load and an include inside
                // a depth 8 file fails here.
                error = Where(l) + "includes nest more than 8 deep";
                return false;
            }
            std::filesystem::path path(l.words[1]);
            // Relative names start from the including file's folder, not the working directory:
            // "parts/a.txt" named in scripts/main.txt opens scripts/parts/a.txt, and a "b.txt"
            // named in there opens scripts/parts/b.txt.
            if (path.is_relative()) path = std::filesystem::path(fileName).parent_path() / path;
            // Only a plain file of script size: a device or a pipe named here would never end.
            std::error_code ec;
            constexpr std::uintmax_t kMaxScriptBytes = 4u << 20;
            std::ifstream f;
            if (std::filesystem::is_regular_file(path, ec) && std::filesystem::file_size(path, ec) <= kMaxScriptBytes &&
                !ec)
                f.open(path, std::ios::binary);
            // The stream stays closed unless every test above passed, so a missing, oversized or
            // special file ends in this one message.
            if (!f.is_open() || !f) {
                error = Where(l) + "cannot read \"" + path.string() + "\"";
                return false;
            }
            std::ostringstream body;
            body << f.rdbuf();
            if (!LoadFile(body.str(), path.string(), depth + 1, error)) return false;
            // The included lines already stand in lines_ at this place, so the include itself
            // leaves no line to run.
            continue;
        }
        if (!CheckLine(l, raw, error)) return false;
        if (IsBlock(cmd)) {
            // The line is appended at the bottom of the loop, so the current size is the index it
            // will have.
            blocks_.push_back(lines_.size());
        } else if (cmd == "else") {
            // An elseAt of 0 can stand for "no else yet" because an "else" comes after its "if"
            // and so never has index 0. A second "else" in the same block is refused by the same
            // test.
            if (blocks_.size() <= openAtStart || lines_[blocks_.back()].words[0] != "if" ||
                lines_[blocks_.back()].elseAt) {
                error = Where(l) + "\"else\" without an open \"if\"";
                return false;
            }
            lines_[blocks_.back()].elseAt = lines_.size();
            // Provisional: the matching "end" overwrites it with its own index.
            l.jump = blocks_.back();
        } else if (cmd == "end") {
            if (blocks_.size() <= openAtStart) {
                error = Where(l) + "\"end\" without an open block";
                return false;
            }
            size_t opener = blocks_.back();
            blocks_.pop_back();
            // For if, echo, else, echo, end at indexes 0 to 4, the "if" gets elseAt 2 and jump 4,
            // the "else" gets jump 4, and the "end" gets jump 0. A loop's "end" uses that last
            // link to go back to its opener.
            lines_[opener].jump = lines_.size();
            if (size_t e = lines_[opener].elseAt) lines_[e].jump = lines_.size();
            l.jump = opener;
        }
        // cmd refers into l.words, so it must not be read after this move.
        lines_.push_back(std::move(l));
    }
    if (blocks_.size() > openAtStart) {
        error = Where(lines_[blocks_.back()]) + "\"" + lines_[blocks_.back()].words[0] + "\" has no \"end\"";
        return false;
    }
    return true;
}

// Checks the shape of a condition at load, which lets Condition index words and parse numbers
// without testing again. For "until held Wood >= 20", at is 1 and the end is 5, so the four words
// fit, the operator is word 3 and the number word 4.
bool ScriptRunner::CheckCondition(const std::vector<std::string>& w, size_t at, std::string& error) const {
    const size_t end = ConditionEnd(w);
    // Has to come first in the chains below: it proves that the words which op, number and command
    // index exist. The count includes the condition's own word, which the message leaves out.
    auto n = [&](size_t words) {
        if (end != at + words) {
            error = "\"" + w[at] + "\" takes " + std::to_string(words - 1) + " word(s)";
            return false;
        }
        return true;
    };
    auto number = [&](size_t i) {
        float f = 0;
        if (!ParseFloat(w[i], f) || !std::isfinite(f)) {
            error = "bad number \"" + w[i] + "\"";
            return false;
        }
        return true;
    };
    auto op = [&](size_t i) {
        if (!IsOp(w[i])) {
            error = "expected one of < <= == != >= > for \"" + w[i] + "\"";
            return false;
        }
        return true;
    };
    // The quoted command is a single word here, so it is split again. It has to be "dump time" or
    // a registered command, since Capture can run nothing else.
    auto command = [&](const std::string& text) {
        std::vector<std::string> words;
        std::string why;
        size_t used = 0;
        const bool time = SplitWords(text, words, why) && IsTimeDump(words);
        if (!time && (words.empty() || !commands_.Match(words, used))) {
            error = "no command \"" + text + "\" to read";
            return false;
        }
        return true;
    };
    if (at >= end) {
        error = "a condition is missing";
        return false;
    }
    const std::string& c = w[at];
    if (c == "not") return CheckCondition(w, at + 1, error);
    if (c == "shown") return n(2);
    if (c == "held" || c == "prefs") return n(4) && op(at + 2) && number(at + 3);
    // Only the shape is checked. Whether a "dump quest" command is registered shows when the
    // condition first runs, and the same goes for "near" and "dump player".
    if (c == "quest" || c == "progress") return n(3) && op(at + 1) && number(at + 2);
    if (c == "near") return n(5) && number(at + 1) && number(at + 2) && number(at + 3) && number(at + 4);
    if (c == "output") {
        if (!n(4)) return false;
        if (w[at + 2] != "has") {
            error = "expected output \"COMMAND\" has TEXT";
            return false;
        }
        return command(w[at + 1]);
    }
    if (c == "value") return n(5) && command(w[at + 1]) && op(at + 3) && number(at + 4);
    error = "unknown condition \"" + c + "\"";
    return false;
}

bool ScriptRunner::CheckLine(const Line& l, const std::string& raw, std::string& error) {
    const std::string& cmd = l.words[0];
    size_t args = l.words.size() - 1;
    auto where = [&] { return Where(l); };
    if (!IsBuiltIn(l.words)) {
        size_t used = 0;
        if (!commands_.Match(l.words, used)) {
            if ((cmd == "dump" || cmd == "expect") && args >= 1)
                error = where() + "nothing to " + cmd + " called \"" + l.words[1] + "\"";
            else
                error = where() + "unknown command \"" + cmd + "\"";
            return false;
        }
        return true;
    }
    auto b = BuiltIns().find(cmd);
    // Must precede the checks below, which index words without looking at the size again.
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
        (cmd == "repeat" && (!ParseInt(l.words[1], n) || n < 0)) ||
        (cmd == "axis" && (!ParseFloat(l.words[2], f) || !ParseFloat(l.words[3], f)))) {
        error = where() + "bad number in \"" + raw + "\"" +
                (cmd == "wait" ? " (a wait is 0 to " + std::to_string(static_cast<int>(kMaxWaitSeconds)) + " seconds)" : "");
        return false;
    }
    // The two ends differ only when a trailing "within" was found, so a loop without a limit skips
    // this check.
    if ((cmd == "until" || cmd == "while") && ConditionEnd(l.words) != l.words.size() &&
        (!ParseFloat(l.words.back(), f) || !std::isfinite(f) || f <= 0)) {
        error = where() + "\"within\" takes a number of seconds above 0";
        return false;
    }
    if (cmd == "until" || cmd == "while" || cmd == "if") {
        std::string why;
        if (!CheckCondition(l.words, 1, why)) {
            error = where() + why;
            return false;
        }
    }
    if ((cmd == "button" || cmd == "key") && l.words[2] != "down" && l.words[2] != "up" && l.words[2] != "tap") {
        error = where() + "expected down, up or tap";
        return false;
    }
    // The argument table lets one to three words through; of those only one word, or three ending
    // in "if shown", are valid.
    if (cmd == "tap" && l.words.size() != 2 && (l.words.size() != 4 || l.words[2] != "if" || l.words[3] != "shown")) {
        error = where() + "expected tap OBJECT or tap OBJECT if shown";
        return false;
    }
    if (cmd == "key" && KeyFromName(l.words[1]) == Key::None) {
        error = where() + "unknown key \"" + l.words[1] + "\"";
        return false;
    }
    return true;
}

std::string ScriptRunner::TimeLine() const {
    return "time frames " + std::to_string(frame_) + " seconds " + FormatFixed(gameSeconds_, 1) + "\n";
}

// Runs a command with a string stream in place of the script's output, so its text can be read
// without being shown. The command takes full effect: a loop condition that captures "place player
// 1 2 3" moves the player at each test.
bool ScriptRunner::Capture(const std::string& command, std::string& printed, std::string& error) {
    std::vector<std::string> words;
    size_t used = 0;
    const ScriptCommands::Entry* ext = nullptr;
    if (SplitWords(command, words, error) && !words.empty()) ext = commands_.Match(words, used);
    if (!ext && IsTimeDump(words)) {
        printed = TimeLine();
        return true;
    }
    if (!ext) {
        error = "no command \"" + command + "\"";
        return false;
    }
    std::ostringstream out;
    // The first "used" words name the command; what follows them is passed on as its arguments.
    std::vector<std::string> args(words.begin() + static_cast<long>(used), words.end());
    if (!ext->fn(scene_, args, out, error)) {
        if (error.empty()) error = ext->usage;
        error = "\"" + command + "\" failed: " + error;
        return false;
    }
    printed = out.str();
    return true;
}

// Two answers are kept apart: the return value says whether the condition could be evaluated, and
// result says whether it holds. A false return makes the script fail, even under "not".
bool ScriptRunner::Condition(const std::vector<std::string>& w, size_t at, bool& result, std::string& error) {
    const std::string& c = w[at];
    if (c == "not") {
        if (!Condition(w, at + 1, result, error)) return false;
        result = !result;
        return true;
    }
    if (c == "shown") {
        result = FindAny(scene_, w[at + 1]) != nullptr;
        return true;
    }
    auto numberAt = [&](size_t i) {
        float f = 0;
        ParseFloat(w[i], f);
        return static_cast<double>(f);
    };
    if (c == "held" || c == "prefs") {
        if (!PrefsStore::IsOpen()) {
            error = "the settings store is not open";
            return false;
        }
        // An item's count lives under its name in the settings store, as the inventory keeps it.
        result = Compare(PrefsStore::GetInt(w[at + 1]), w[at + 2], numberAt(at + 3));
        return true;
    }
    std::string printed;
    std::vector<float> v;
    // The condition's own word doubles as the label to look for in the printed text, so "dump
    // quest" has to print that word followed by its number.
    if (c == "quest" || c == "progress") {
        if (!Capture("dump quest", printed, error)) return false;
        if (!NumbersAfter(printed, c, 1, v)) {
            error = "\"dump quest\" printed no " + c;
            return false;
        }
        result = Compare(v[0], w[at + 1], numberAt(at + 2));
        return true;
    }
    if (c == "near") {
        if (!Capture("dump player", printed, error)) return false;
        if (!NumbersAfter(printed, "position", 3, v)) {
            error = "\"dump player\" printed no position";
            return false;
        }
        // Distance is measured across the ground; the Y value takes no part. With the player at
        // -6.00 0.20 5.00, "near -3 0 1 5" gives dx -3 and dz 4, a distance of 5, which still
        // counts as near.
        double dx = v[0] - numberAt(at + 1), dz = v[2] - numberAt(at + 3);
        result = std::sqrt(dx * dx + dz * dz) <= numberAt(at + 4);
        return true;
    }
    if (c == "output") {
        if (!Capture(w[at + 1], printed, error)) return false;
        result = printed.find(w[at + 3]) != std::string::npos;
        return true;
    }
    // value "COMMAND" WORD OP N
    if (!Capture(w[at + 1], printed, error)) return false;
    if (!NumbersAfter(printed, w[at + 2], 1, v)) {
        error = "\"" + w[at + 1] + "\" printed no number after \"" + w[at + 2] + "\"";
        return false;
    }
    result = Compare(v[0], w[at + 3], numberAt(at + 4));
    return true;
}

// Handles the commands that steer the program counter. When handled comes back false the line is
// left to Run; a false return value means the script has failed.
bool ScriptRunner::RunBlock(const Line& l, bool& waits, bool& handled) {
    const auto& w = l.words;
    const std::string& cmd = w[0];
    handled = true;
    // BeforeFrame has already moved pc_ past this line, so its own index is one less.
    const size_t here = pc_ - 1;
    std::string error;
    if (cmd == "if") {
        bool holds = false;
        if (!Condition(w, 1, holds, error)) return Fail(l, error);
        // A false "if" continues after its "else" line when it has one, otherwise after its "end".
        if (!holds) pc_ = (l.elseAt ? l.elseAt : l.jump) + 1;
        return true;
    }
    if (cmd == "else") {  // the "if" part ran to here
        pc_ = l.jump + 1;
        return true;
    }
    if (cmd == "end") {
        const Line& opener = lines_[l.jump];
        // The "end" of an "if" does nothing; the program counter already points at the next line.
        if (!IsLoop(opener.words[0])) return true;
        // A pass that let no frame run would spin inside this frame: give the game one.
        if (!loops_.empty() && loops_.back().passFrame == frame_) {
            waitFrames_ = 1;
            waits = true;
        }
        // Back to the opener, which decides on another pass. If a wait was set above, that
        // decision is made after the frame has run.
        pc_ = l.jump;
        return true;
    }
    if (IsLoop(cmd)) {
        // Loops pop their entry when they finish, so the top entry is this line's only when
        // control came back from its own "end". An inner loop reached anew in a later outer pass
        // therefore starts fresh.
        const bool again = !loops_.empty() && loops_.back().opener == here;
        bool stay = false;
        if (cmd == "repeat") {
            int n = 0;
            ParseInt(w[1], n);
            if (!again) {
                if (n > 0) loops_.push_back({here, n, gameSeconds_, frame_});
                stay = n > 0;
            } else {
                // "repeat 3" enters with 3 remaining and runs; coming back gives 2 and 1, which
                // run again, then 0, which leaves: three passes. "repeat 0" pushes no entry and
                // skips the body.
                stay = --loops_.back().remaining > 0;
            }
        } else {
            bool holds = false;
            if (!Condition(w, 1, holds, error)) return Fail(l, error);
            stay = cmd == "until" ? !holds : holds;
            // Pushed before the limit is checked, because that check reads the start time from the
            // top entry.
            if (stay && !again) loops_.push_back({here, 0, gameSeconds_, frame_});
            const size_t condEnd = ConditionEnd(w);
            if (stay && condEnd != w.size()) {
                float limit = 0;
                ParseFloat(w.back(), limit);
                // Time counts from the first arrival at the loop, in game seconds. The limit is
                // looked at only here and only if the loop would go on, so a condition met late
                // still passes, and a long wait in the body can overrun the limit before it is
                // noticed.
                if (gameSeconds_ - loops_.back().startSeconds > limit) {
                    std::string text;
                    for (size_t i = 1; i < condEnd; ++i) text += (i > 1 ? " " : "") + w[i];
                    return Fail(l, "\"" + text + "\" still " + (cmd == "until" ? "false" : "true") + " after " +
                                       w.back() + " s");
                }
            }
        }
        if (stay) {
            loops_.back().passFrame = frame_;
        } else {
            // A loop that was never entered has no entry, and popping here would remove the one of
            // an enclosing loop.
            if (again) loops_.pop_back();
            pc_ = l.jump + 1;
        }
        return true;
    }
    if (cmd == "fail") {
        std::string text;
        for (size_t i = 1; i < w.size(); ++i) text += (i > 1 ? " " : "") + w[i];
        return Fail(l, text.empty() ? "the script failed" : text);
    }
    handled = false;
    return true;
}

// Returns false so that callers can hand the result straight on. Once failed_ is set, BeforeFrame
// runs no further line.
bool ScriptRunner::Fail(const Line& l, const std::string& why) {
    failed_ = true;
    failure_ = Where(l) + why + " (game time " + FormatFixed(gameSeconds_, 1) + " s)";
    return false;
}

bool ScriptRunner::BeforeFrame() {
    if (failed_) return false;
    // The small tolerance keeps a rounding remainder from costing an extra frame.
    if (waitFrames_ > 0 || waitSeconds_ > 1e-9) return true;
    while (pc_ < lines_.size()) {
        // Advanced before the line runs, so that block commands and "quit" can overwrite it with
        // their own target.
        const Line& l = lines_[pc_++];
        bool waits = false;
        if (!Run(l, waits)) return false;
        if (waits) break;
    }
    return true;
}

void ScriptRunner::AfterFrame(float frameSeconds) {
    // The frame count also tells a loop's "end" whether a frame ran during the pass.
    ++frame_;
    gameSeconds_ += frameSeconds;
    if (waitFrames_ > 0) --waitFrames_;
    if (waitSeconds_ > 0) waitSeconds_ -= frameSeconds;
}

// Carries out one checked line. Setting waits ends the batch for this frame; otherwise the next
// line runs before the same frame. Parse results are ignored because CheckLine has already
// accepted the numbers.
bool ScriptRunner::Run(const Line& l, bool& waits) {
    const auto& w = l.words;
    const std::string& cmd = w[0];
    auto* pointer = scene_.GetSystem<UiPointerInjector>();
    std::string error;

    bool handled = false;
    if (!RunBlock(l, waits, handled)) return false;
    if (handled) return true;
    if (cmd == "wait") {
        float s = 0;
        ParseFloat(w[1], s);
        // A frame is counted after it ran; wait until at least that much time has passed.
        waitSeconds_ = s - 1e-6;
        // With frames of 0.25 s, "wait 1" starts at 0.999999 and drops below zero after the fourth
        // frame. "wait 0" starts below zero and does not wait.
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
        // Among these four commands only "tap X if shown" has four words, so the size alone
        // identifies it below.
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
        // A "tap" sends down and up with no frame in between; to hold a button across frames a
        // script uses "down", "frames N" and "up".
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
        // Ends the batch, and the program counter at the end keeps later lines from running if
        // more frames follow.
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
    if (cmd == "dump" && w[1] == "time") {
        out_ << TimeLine();
        return true;
    }
    if ((cmd == "dump" || cmd == "expect") && w[1] == "prefs") {
        if (!PrefsStore::IsOpen()) return Fail(l, "the settings store is not open");
        if (cmd == "dump") {
            std::vector<std::pair<std::string, std::string>> rows;
            if (w.size() == 2) {
                rows = PrefsStore::Dump();
                // Sorted so that the listing does not depend on the store's order; keys named in
                // the command are printed in the order given.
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
        // Compared as text, so "1" and "1.0" differ.
        if (v != w[3]) return Fail(l, "expected " + w[2] + "=" + w[3] + ", found \"" + v + "\"");
        return true;
    }
    if (cmd == "expect" && w[1] == "text") {
        if (w.size() < 4) return Fail(l, "expect text OBJECT TEXT");
        GameObject* o = scene_.Find(w[2]);
        Text* t = o ? o->GetComponentInChildren<Text>() : nullptr;
        if (!t) return Fail(l, "no active text in \"" + w[2] + "\"");
        std::string want;
        // Words are joined with single spaces, so a text with wider gaps has to be quoted. The
        // whole text must match, not just a part.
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
        // Both words ask only that Find returns nothing; the two cases are not told apart.
        if (want == "missing" || want == "inactive") {
            if (o) return Fail(l, "expected no active object \"" + w[2] + "\"");
        }
        return true;
    }
    size_t used = 0;
    if (const ScriptCommands::Entry* ext = commands_.Match(w, used)) {
        std::vector<std::string> args(w.begin() + static_cast<long>(used), w.end());
        // A command that fails without a message of its own is reported with its usage text.
        if (!ext->fn(scene_, args, out_, error)) return Fail(l, error.empty() ? ext->usage : error);
        out_.flush();
        return true;
    }
    return Fail(l, "unknown command \"" + cmd + (w.size() > 1 ? " " + w[1] : "") + "\"");
}

}  // namespace tb
