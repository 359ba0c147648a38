/*
 * Adds commands to the script runner for inspecting and steering a running scene. Each handler
 * captures nothing and looks its objects up afresh in the scene it is given, so none keeps a
 * pointer between calls. The dump commands write plain lines to `out`; a handler that cannot do
 * its work fills `error` and returns false. RegisterScriptExtensions has to run before a script
 * uses any of them.
 */
#include "game/script_extensions.h"

#include <ostream>

#include "core/prefs_store.h"
#include "core/scene.h"
#include "game/script_runner.h"
#include "items/inventory.h"
#include "items/message_array.h"
#include "items/message_block.h"
#include "items/slot.h"
#include "core/text.h"
#include "platform/ads.h"
#include "player/player_stats.h"
#include "platform/ui.h"
#include "quests/localization.h"

namespace tb {
namespace {

// Rebuilds a phrase that was split into words, with one space between them: {"text", "Title",
// "Game", "over"} from 2 gives "Game over". If `from` is past the end the result is empty.
std::string Joined(const std::vector<std::string>& a, size_t from) {
    std::string s;
    for (size_t i = from; i < a.size(); ++i) s += (i > from ? " " : "") + a[i];
    return s;
}

// Prints the slot's index, the item's name and the number stored in the preferences under that
// name. Empty slots are skipped but still counted, so an item in slot 3 prints 3 even if 0 to 2
// are empty.
void DumpSlots(std::ostream& out, const char* what, const std::vector<Slot*>& slots) {
    for (size_t i = 0; i < slots.size(); ++i) {
        GameObject* item = slots[i]->item();
        if (!item) continue;
        // Items in a hidden panel have not come to life yet, so go by the object's name.
        std::string name = TemplateName(item->name());
        out << what << " " << i << " " << name << " " << PrefsStore::GetInt(name) << "\n";
    }
}

}  // namespace

void RegisterScriptExtensions() {
    ScriptRunner::AddExtension("dump items", [](Scene& scene, const std::vector<std::string>&, std::ostream& out,
                                                std::string& error) {
        GameObject* gc = scene.Find("GameController");
        Inventory* inv = gc ? gc->GetComponent<Inventory>() : nullptr;
        if (!inv) {
            error = "no inventory in this scene";
            return false;
        }
        DumpSlots(out, "hotbar", inv->HotbarSlots());
        DumpSlots(out, "grid", inv->GridSlots());
        return true;
    });
    ScriptRunner::AddExtension("dump feed", [](Scene& scene, const std::vector<std::string>&, std::ostream& out,
                                               std::string&) {
        // Blocks already marked destroyed can still be found, so they are left out; the second
        // loop adds messages still waiting in the static queue.
        for (auto* b : scene.FindObjectsOfType<MessageBlock>())
            if (!b->gameObject().destroyed()) out << "feed " << b->message << "\n";
        for (const auto& m : MessageArray::message)
            if (!m.empty()) out << "queued " << m << "\n";
        return true;
    });
    ScriptRunner::AddExtension("expect text", [](Scene& scene, const std::vector<std::string>& args, std::ostream&,
                                                 std::string& error) {
        // The object's path is args[1] and the expected text starts at args[2], so at least three
        // entries are needed.
        if (args.size() < 3) {
            error = "expect text OBJECT TEXT";
            return false;
        }
        GameObject* o = scene.Find(args[1]);
        // Searches the object and its children, so a button can be named directly and its caption
        // is what gets compared.
        Text* t = o ? o->GetComponentInChildren<Text>() : nullptr;
        if (!t) {
            error = "no active text in \"" + args[1] + "\"";
            return false;
        }
        std::string want = Joined(args, 2);
        // The comparison is exact, including case, and goes by the text shown now, so the result
        // depends on the current language.
        if (t->text != want) {
            error = "expected \"" + args[1] + "\" to read \"" + want + "\", it reads \"" + t->text + "\"";
            return false;
        }
        return true;
    });
    ScriptRunner::AddExtension("ads", [](Scene& scene, const std::vector<std::string>& args, std::ostream&,
                                         std::string& error) {
        auto* ads = scene.GetSystem<ads::RewardedVideoService>();
        if (!ads) {
            error = "this run has no rewarded-video service";
            return false;
        }
        if (args.size() == 2 && args[0] == "available" && (args[1] == "on" || args[1] == "off")) {
            ads->SetRewardedAvailable(args[1] == "on");
            return true;
        }
        if (args.size() == 1 && args[0] == "show") {
            // The game's mediation wrapper starts the service; a script may ask for a video before that.
            if (!ads->isInitialized()) {
                ads->SetClientSideCallbacks(true);
                ads->Init(ads->config().appKey);
            }
            ads->ShowRewardedVideo();
            return true;
        }
        error = "ads available on|off, or ads show";
        return false;
    });
    ScriptRunner::AddExtension("dump ads", [](Scene& scene, const std::vector<std::string>&, std::ostream& out,
                                              std::string& error) {
        auto* ads = scene.GetSystem<ads::RewardedVideoService>();
        if (!ads) {
            error = "this run has no rewarded-video service";
            return false;
        }
        // Indexed by the service's state value, so the words must stay in the order of that enum,
        // and a new state needs a word here.
        const char* state[] = {"hidden", "playing", "watched"};
        out << "ads state " << state[static_cast<int>(ads->state())] << " available "
            << (ads->IsRewardedVideoAvailable() ? "yes" : "no") << " rewards " << ads->rewardsRaised() << "\n";
        return true;
    });
    ScriptRunner::AddExtension("vitals", [](Scene& scene, const std::vector<std::string>& args, std::ostream&,
                                            std::string& error) {
        GameObject* player = scene.FindWithTag("Player");
        auto* ps = player ? player->GetComponent<PlayerStats>() : nullptr;
        float v[3];
        // All three numbers are parsed before any is stored, so a bad third value leaves the
        // player unchanged. The player is tested first, and `ps` then decides which message is
        // given.
        if (!ps || args.size() != 3 || !ParseFloat(args[0], v[0]) || !ParseFloat(args[1], v[1]) ||
            !ParseFloat(args[2], v[2])) {
            error = ps ? "vitals HEALTH HUNGER THIRST" : "no player in this scene";
            return false;
        }
        // Sets the current values directly, without going through a PlayerStats method.
        ps->currentHealth = v[0];
        ps->currentHungry = v[1];
        ps->currentThirst = v[2];
        return true;
    });
    ScriptRunner::AddExtension("dump vitals", [](Scene& scene, const std::vector<std::string>&, std::ostream& out,
                                                 std::string& error) {
        GameObject* player = scene.FindWithTag("Player");
        auto* ps = player ? player->GetComponent<PlayerStats>() : nullptr;
        if (!ps) {
            error = "no player in this scene";
            return false;
        }
        // One decimal keeps the line steady for comparison; " game over" is added only when that
        // flag is set.
        out << "vitals health " << FormatFixed(ps->currentHealth, 1) << " hunger " << FormatFixed(ps->currentHungry, 1)
            << " thirst " << FormatFixed(ps->currentThirst, 1) << (ps->gameOver ? " game over" : "") << "\n";
        return true;
    });
    ScriptRunner::AddExtension("language", [](Scene&, const std::vector<std::string>& args, std::ostream&,
                                              std::string& error) {
        // An unknown code gives a negative index and is refused here, before SetLanguage is
        // reached.
        if (args.size() != 1 || Localization::IndexOf(args[0]) < 0) {
            error = "language takes one of EN DE CN PT FR UA RU SP TR TH";
            return false;
        }
        Localization::SetLanguage(args[0]);
        return true;
    });
}

}  // namespace tb
