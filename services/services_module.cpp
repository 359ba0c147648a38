// Services: the rewarded-video wrapper and its full-screen panel, over the advertising service.

#include <ostream>

#include "core/game_module.h"
#include "core/scene.h"
#include "platform/ads.h"
#include "platform/ads/rewarded_panel.h"
#include "services/free_bonus.h"
#include "services/mediation_manager.h"

namespace tb {
namespace {

// Gives the commands below their service; when there is none it fills in the error and returns
// null, and the caller only has to return false.
ads::RewardedVideoService* Ads(Scene& scene, std::string& error) {
    auto* ads = scene.GetSystem<ads::RewardedVideoService>();
    if (!ads) error = "this run has no rewarded-video service";
    return ads;
}

}  // namespace
}  // namespace tb

TB_GAME_MODULE(services) {
    GameModule m{"services"};
    m.after = {"feedback"};
    // The first wrapper starts the advertising service.
    m.build = [](Scene& s, const Content&) { s.CreateObject("MediationManager")->AddComponent<MediationManager>(); };
    // The video's panel covers everything, so it is made last.
    m.load = [](ContentContext& c) { LoadBonusPanel(c); };
    m.link = [](Scene& s, const Content& c) {
        // The bonus panel is built first so that the video's panel, attached next, comes after it.
        // Without an advertising service the offers are still built, but no video panel is
        // attached.
        LinkBonusPanel(s, c);
        if (auto* ads = s.GetSystem<ads::RewardedVideoService>()) ads::AttachRewardedPanel(s, *ads);
    };
    m.commands = [](ScriptCommands& cmds) {
        AddBonusCommands(cmds);
        cmds.Add("ads", "ads available on|off, or ads show",
                 [](Scene& scene, const std::vector<std::string>& args, std::ostream&, std::string& error) {
                     auto* ads = Ads(scene, error);
                     if (!ads) return false;
                     // Both the count and the words must match; anything else, such as "ads
                     // available" without on or off, falls through to the usage error at the end.
                     if (args.size() == 2 && args[0] == "available" && (args[1] == "on" || args[1] == "off")) {
                         ads->SetRewardedAvailable(args[1] == "on");
                         return true;
                     }
                     if (args.size() == 1 && args[0] == "show") {
                         // The game's wrapper starts the service; a script may ask for a video before that.
                         if (!ads->isInitialized()) {
                             // The same order as in MediationManager::Init: the callback mode is
                             // set before the service is started.
                             ads->SetClientSideCallbacks(true);
                             ads->Init(ads->config().appKey);
                         }
                         // This goes straight to the service, past MediationManager, so no reward
                         // action is registered for the video. A reward then runs nothing unless
                         // an earlier request is still pending.
                         ads->ShowRewardedVideo();
                         return true;
                     }
                     error = "ads available on|off, or ads show";
                     return false;
                 });
        cmds.Add("dump ads", "dump ads", [](Scene& scene, const std::vector<std::string>&, std::ostream& out,
                                            std::string& error) {
            auto* ads = Ads(scene, error);
            if (!ads) return false;
            // Indexed by the numeric value of the service's state, so the names must stay in the
            // order of that enumeration, and a new state needs a name here. A line reads, for
            // example, "ads state hidden available yes rewards 0".
            const char* state[] = {"hidden", "playing", "watched"};
            out << "ads state " << state[static_cast<int>(ads->state())] << " available "
                << (ads->IsRewardedVideoAvailable() ? "yes" : "no") << " rewards " << ads->rewardsRaised() << "\n";
            return true;
        });
    };
    return m;
}
