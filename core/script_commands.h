#pragma once
// Script commands that subsystems add to the script language ("dump sky", "place player X Y Z").

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace tb {

class Scene;

/// Gets the words after the command's own words; false with `error` set on failure.
using ScriptCommand =
    std::function<bool(Scene&, const std::vector<std::string>& args, std::ostream& out, std::string& error)>;

/// Commands by their words: one word ("hour") or several ("dump sky"); the longest match wins.
class ScriptCommands {
public:
    /// `words` is the command's words separated by single spaces. `usage` is shown in errors and the help.
    void Add(const std::string& words, std::string usage, ScriptCommand fn);
    struct Entry {
        std::string usage;
        ScriptCommand fn;
    };
    /// The command that the longest prefix of `line` names, and how many words that prefix has; null if none.
    const Entry* Match(const std::vector<std::string>& line, size_t& wordsUsed) const;
    const std::map<std::string, Entry>& all() const { return commands_; }

private:
    std::map<std::string, Entry> commands_;
};

}  // namespace tb
