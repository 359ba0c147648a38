/*
 * Registers two read-only script commands that print the state of the raft and its shark defences.
 * Each searches the scene afresh when it runs and succeeds even with nothing to list. The angles
 * come from TurnFromRest, so a script can check how far a part has turned and not just that its
 * clip is playing.
 */
#include "creatures/defense_commands.h"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "building/foundation_hp.h"
#include "core/game_module.h"
#include "core/position_text.h"
#include "core/scene.h"
#include "core/script_commands.h"
#include "core/text.h"
#include "creatures/defense.h"
#include "creatures/shark_bell.h"
#include "platform/animation.h"
#include "platform/audio.h"

namespace tb {
namespace {

const char* YesNo(bool b) { return b ? "yes" : "no"; }

// How far an object is turned from its rest pose, in degrees.
float TurnFromRest(const GameObject& o) {
    // A unit rotation has w = cos(angle / 2), so w = 0.7071 gives 90 degrees. The sign is dropped
    // because q and -q are the same turn, and min keeps a w rounded just above 1 from making acos
    // return NaN.
    const Quat& q = o.transform().localRotation();
    return 2.0f * std::acos(std::min(1.0f, std::fabs(q.w))) * math::kRad2Deg;
}

}  // namespace

void AddDefenseCommands(ScriptCommands& cmds) {
    cmds.Add("dump raft", "dump raft", [](Scene& scene, const std::vector<std::string>&, std::ostream& out, std::string&) {
        auto pieces = scene.FindObjectsOfType<FoundationHP>();
        out << "raft pieces " << pieces.size() << "\n";
        for (FoundationHP* f : pieces)
            out << "piece " << f->gameObject().name() << " " << PositionText(f->transform().position()) << " hp "
                << f->HP() << "\n";
        return true;
    });
    cmds.Add("dump bells", "dump bells", [](Scene& scene, const std::vector<std::string>&, std::ostream& out, std::string&) {
        for (SharkBell* b : scene.FindObjectsOfType<SharkBell>()) {
            Animation* a = b->animation.get();
            AudioSource* s = b->audioSource.get();
            out << "bell " << PositionText(b->transform().position()) << " swinging "
                << YesNo(a && a->IsPlaying("Bell")) << " ringing " << YesNo(s && s->isPlaying()) << " angle "
                << FormatFixed(a ? TurnFromRest(a->gameObject()) : 0.0f, 1) << "\n";
        }
        for (Defense* d : scene.FindObjectsOfType<Defense>()) {
            Animation* a = d->animationComponent.get();
            // OutfitTemplate puts the creak on the same object as the clip player, so without a
            // player both read "no".
            AudioSource* creak = a ? a->GetComponent<AudioSource>() : nullptr;
            out << "defense " << PositionText(d->transform().position()) << " turning " << YesNo(a && a->isPlaying())
                << " creak " << YesNo(creak && creak->isPlaying()) << " angle "
                << FormatFixed(a ? TurnFromRest(a->gameObject()) : 0.0f, 1) << "\n";
        }
        return true;
    });
}

}  // namespace tb
