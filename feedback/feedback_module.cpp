// Feedback: the HUD frame, the sound cues, the camera shake and the message feed.

#include <optional>
#include <ostream>
#include <vector>

#include "core/game_module.h"
#include "core/scene.h"
#include "feedback/audios_manager.h"
#include "feedback/camera_shake.h"
#include "items/message_array.h"
#include "items/message_block.h"
#include "platform/audio.h"
#include "platform/files.h"
#include "platform/ui.h"
#include "quests/game_layouts.h"

namespace tb {
namespace {

struct SoundCues {
    std::vector<SoundGroup> groups;
};

// The HUD frame (feedback/hud.h names its areas) and the feed's message block.
struct FeedbackLayouts {
    // Kept as one record: it is stored only when both documents were read, so a fault in either
    // leaves the scene without both.
    ui::LayoutDocument hud, feed;
};

// Ties the component name MessageBlock in a layout to the code that attaches it. Loading and
// building pass the same table, so they agree on the names.
ui::LayoutComponents Components() {
    ui::LayoutComponents c;
    c.Add("MessageBlock", [](ui::ComponentParams&) -> ui::ComponentAdder {
        return [](GameObject& o) { o.AddComponent<MessageBlock>(); };
    });
    return c;
}

// The feed copies its block for each message.
void BuildFeed(Scene& scene, const ui::LayoutDocument& feed) {
    ui::BuiltLayout built = BuildGameLayout(scene, feed, Components());
    GameObject* block = built.Find("Canvas/MessageFeed/MessageBlock");
    // With no block to copy, the scene gets no MessageArray.
    if (!block) return;
    block->parent()->AddConfigured<MessageArray>([&](MessageArray& m) { m.messageBlock = block; });
}

}  // namespace
}  // namespace tb

TB_GAME_MODULE(feedback) {
    GameModule m{"feedback"};
    m.after = {"ocean"};
    m.load = [](ContentContext& c) {
        // Both files are read before either result is tested, so one run can report the faults of
        // both.
        auto hud = LoadGameLayout("ui/hud.json", Components(), {}, c.errors);
        auto feed = LoadGameLayout("ui/feed.json", Components(), {}, c.errors);
        if (hud && feed) c.content.Put(FeedbackLayouts{std::move(*hud), std::move(*feed)});
        // The cues name clips of the sound bank; without a sound system there is nothing to check them against.
        if (const auto* audio = c.systems.GetSystem<AudioSystem>())
            c.content.Put(SoundCues{c.errors.Load("feedback/sound_cues.json", [&] {
                return AudiosManager::LoadCues(files::AssetPath("feedback/sound_cues.json"), *audio);
            })});
    };
    m.build = [](Scene& s, const Content& c) {
        // Null when loading stored no layouts; the sound and the shake below are still set up.
        const auto* layouts = c.Get<FeedbackLayouts>();
        if (layouts) BuildGameLayout(s, layouts->hud, Components());
        if (s.GetSystem<AudioSystem>()) {
            const auto* cues = c.Get<SoundCues>();
            // The manager is added even without stored cues; its list is then empty, and each name
            // asked for is reported once as missing.
            s.CreateObject("Audios")->AddConfigured<AudiosManager>([&](AudiosManager& a) {
                if (cues) a.musicClips = cues->groups;
            });
        }
        // CameraShake moves the transform of the object it sits on, so it goes on the camera
        // itself.
        if (GameObject* cam = s.FindWithTag("MainCamera")) cam->AddComponent<CameraShake>();
        if (layouts) BuildFeed(s, layouts->feed);
    };
    m.commands = [](ScriptCommands& cmds) {
        cmds.Add("dump feed", "dump feed", [](Scene& scene, const std::vector<std::string>&, std::ostream& out,
                                              std::string&) {
            // Lists the blocks in the scene first, then the texts held in MessageArray's shared
            // array. The search can still return blocks marked destroyed, so those are passed
            // over.
            for (auto* b : scene.FindObjectsOfType<MessageBlock>())
                if (!b->gameObject().destroyed()) out << "feed " << b->message << "\n";
            // An empty slot holds no message and prints nothing.
            for (const auto& msg : MessageArray::message)
                if (!msg.empty()) out << "queued " << msg << "\n";
            return true;
        });
    };
    return m;
}
