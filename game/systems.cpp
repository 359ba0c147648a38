#include "game/systems.h"

#include "core/application.h"
#include "core/scene.h"
#include "game/app.h"
#include "platform/ads.h"
#include "platform/animation.h"
#include "platform/navigation.h"
#include "platform/audio.h"
#include "platform/notifications.h"
#include "platform/physics.h"
#include "platform/ui.h"

namespace tb {

// In its own file: the window's header and the interface's both speak of images.
bool AddWindow(Scene& scene, const GameOptions& options, std::string& error);

bool AddSystems(Scene& scene, const GameOptions& options, std::string& error) {
    // Order matters where systems meet in one moment: the interface reads the pointer that the window has
    // just fed, and the window draws the list the interface has just built.
    if (!options.headless && !AddWindow(scene, options, error)) return false;
    scene.AddSystem(CreateUiSystem());
    scene.AddSystem(CreatePhysicsWorld());
    scene.AddSystem(CreateAnimationSystem());
    scene.AddSystem(CreateNavigationSystem());
    auto* audio = scene.AddSystem(CreateAudioSystem(options.headless ? AudioBackendKind::Null : AudioBackendKind::Device));
    audio->SetScene(scene);
    scene.AddSystem(notify::CreateNotificationCenter());
    scene.AddSystem(ads::CreateRewardedVideoService());
    scene.AddSystem(ads::CreateSocialSdk());
    return true;
}

}  // namespace tb
