/*
 * Keeps a table from command words to handlers and finds, for a script line already split into
 * words, the longest command it begins with.
 */
#include "core/script_commands.h"

namespace tb {

void ScriptCommands::Add(const std::string& words, std::string usage, ScriptCommand fn) {
    commands_[words] = Entry{std::move(usage), std::move(fn)};
}

const ScriptCommands::Entry* ScriptCommands::Match(const std::vector<std::string>& line, size_t& wordsUsed) const {
    const Entry* best = nullptr;
    std::string key;
    // Commands of more than four words never match. wordsUsed is left untouched when nothing does.
    for (size_t n = 1; n <= line.size() && n <= 4; ++n) {
        if (n > 1) key += ' ';
        key += line[n - 1];
        if (auto it = commands_.find(key); it != commands_.end()) {
            best = &it->second;
            wordsUsed = n;
        }
    }
    return best;
}

}  // namespace tb
