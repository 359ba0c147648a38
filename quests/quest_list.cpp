/*
 * Turns the quest file into a list of Quest records in the order of the file. Each entry is
 * checked as it is read, and the first fault throws, so a caller gets the whole chain or nothing.
 * The index in the message counts from 0.
 */
#include "quests/quest_list.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "core/json_file.h"

namespace tb {

std::vector<Quest> LoadQuestList(const std::string& path) {
    nlohmann::json j = ReadJsonFile(path);
    if (!j.contains("quests") || !j["quests"].is_array()) throw std::runtime_error(path + ": missing \"quests\"");
    std::vector<Quest> out;
    for (size_t i = 0; i < j["quests"].size(); ++i) {
        const auto& e = j["quests"][i];
        std::string where = path + ": quest " + std::to_string(i);
        if (!e.contains("lines") || !e["lines"].is_array() || e["lines"].empty())
            throw std::runtime_error(where + ": needs at least one line");
        Quest q;
        for (const auto& l : e["lines"]) {
            if (!l.is_string()) throw std::runtime_error(where + ": lines are text keys");
            q.Dialog_ID.push_back(l.get<std::string>());
        }
        // A reward that is left out counts as 0. One that is present has to be an integer: 2.5,
        // "3" and -1 all throw, with the quest and the field in the message.
        auto amount = [&](const char* f) {
            if (!e.contains(f)) return 0;
            if (!e[f].is_number_integer() || e[f].get<int>() < 0)
                throw std::runtime_error(where + ": \"" + f + "\" must be a whole number >= 0");
            return e[f].get<int>();
        };
        q.woodReward = amount("woodReward");
        q.logReward = amount("logReward");
        q.leavesReward = amount("leavesReward");
        q.scrapReward = amount("scrapReward");
        out.push_back(std::move(q));
    }
    return out;
}

}  // namespace tb
