#pragma once
// Opens the protected settings store over an in-memory plain store with the game's cipher settings.

#include "core/prefs_store.h"
#include "platform/files.h"
#include "platform/settings_store.h"

namespace tb::testing {

inline PrefsCipher GameCipher() {
    auto text = files::ReadFile(std::string(TB_ASSETS_DIR) + "/config.json");
    return PrefsCipher::FromConfigJson(text ? *text : std::string("{}"));
}

inline void OpenTestPrefs(PlainStore& plain, const std::string& deviceId = "dev") {
    PrefsStore::Open(&plain, GameCipher(), deviceId);
}

}  // namespace tb::testing
