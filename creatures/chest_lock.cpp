#include "creatures/chest_lock.h"

#include "core/prefs_store.h"
#include "core/scene.h"

namespace tb {

std::string ChestLock::Key(const std::string& name) { return "ChestOpened" + name; }

bool ChestLock::Opened(const std::string& name) { return PrefsStore::GetInt(Key(name)) > 0; }

void ChestLock::MarkOpened() {
    PrefsStore::SetInt(Key(gameObject().name()), 1);
    // Nothing asks for an untagged object: no second opening in the half second before it goes.
    gameObject().SetTag("Untagged");
}

void ChestLock::Start() {
    if (Opened(gameObject().name())) scene().Destroy(&gameObject());
}

}  // namespace tb
