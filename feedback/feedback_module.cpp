// Feedback: the HUD frame, the sound cues, the camera shake and the message feed.

#include <ostream>
#include <vector>

#include "core/game_module.h"
#include "core/scene.h"
#include "feedback/audios_manager.h"
#include "feedback/camera_shake.h"
#include "feedback/hud.h"
#include "items/message_array.h"
#include "items/message_block.h"
#include "platform/audio.h"
#include "platform/files.h"
#include "platform/ui.h"

namespace tb {
namespace {

struct SoundCues {
    std::vector<SoundGroup> groups;
};

void BuildFeed(Scene& scene) {
    GameObject* feedArea = scene.Find("Canvas/MessageFeed");
    if (!feedArea) return;
    GameObject* block = ui::CreateObject(scene, "MessageBlock", feedArea);
    ui::Rect(*block).Place({0, 1}, {0, -20}, {560, 36});
    Text* blockText = ui::CreateText(block, "Text", "", 26, Color::White(), TextAnchor::MiddleLeft);
    blockText->GetComponent<RectTransform>()->Stretch();
    blockText->shadow = true;
    block->AddComponent<MessageBlock>();
    feedArea->AddConfigured<MessageArray>([&](MessageArray& m) { m.messageBlock = block; });
}

}  // namespace
}  // namespace tb

TB_GAME_MODULE(feedback) {
    GameModule m{"feedback"};
    m.after = {"ocean"};
    m.load = [](ContentContext& c) {
        // The cues name clips of the sound bank; without a sound system there is nothing to check them against.
        if (const auto* audio = c.systems.GetSystem<AudioSystem>())
            c.content.Put(SoundCues{c.errors.Load("feedback/sound_cues.json", [&] {
                return AudiosManager::LoadCues(files::AssetPath("feedback/sound_cues.json"), *audio);
            })});
    };
    m.build = [](Scene& s, const Content& c) {
        BuildHud(s);
        if (s.GetSystem<AudioSystem>()) {
            const auto* cues = c.Get<SoundCues>();
            s.CreateObject("Audios")->AddConfigured<AudiosManager>([&](AudiosManager& a) {
                if (cues) a.musicClips = cues->groups;
            });
        }
        if (GameObject* cam = s.FindWithTag("MainCamera")) cam->AddComponent<CameraShake>();
        BuildFeed(s);
    };
    m.reset = [] {
        AudiosManager::ResetStatics();
        CameraShake::ResetStatics();
        MessageArray::ResetStatics();
    };
    m.commands = [](ScriptCommands& cmds) {
        cmds.Add("dump feed", "dump feed", [](Scene& scene, const std::vector<std::string>&, std::ostream& out,
                                              std::string&) {
            for (auto* b : scene.FindObjectsOfType<MessageBlock>())
                if (!b->gameObject().destroyed()) out << "feed " << b->message << "\n";
            for (const auto& msg : MessageArray::message)
                if (!msg.empty()) out << "queued " << msg << "\n";
            return true;
        });
    };
    return m;
}
