#pragma once
// The authored quest chain (assets/quests/quests.json).

#include <string>
#include <vector>

#include "quests/dialogue_manager.h"

namespace tb {

/// Reads {"quests": [{"lines": [text keys], "woodReward", "logReward", "leavesReward", "scrapReward"}]};
/// throws std::runtime_error naming the file and the quest when an entry is wrong.
std::vector<Quest> LoadQuestList(const std::string& path);

}  // namespace tb
