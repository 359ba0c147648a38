#include "game/scene_assembly.h"

#include <cstdio>
#include <memory>

#include "core/scene.h"
#include "feedback/audios_manager.h"
#include "feedback/camera_shake.h"
#include "game/app.h"
#include "game/hud.h"
#include "game/items_assembly.h"
#include "game/world.h"
#include "items/drag_handler.h"
#include "items/item_abserb.h"
#include "items/item_catalogue.h"
#include "items/message_array.h"
#include "platform/ads.h"
#include "platform/ads/rewarded_panel.h"
#include "creatures/shark_ai.h"
#include "ocean/debris_assembly.h"
#include "ocean/float.h"
#include "player/first_person_controller.h"
#include "player/mouse_look.h"
#include "player/player_movement.h"
#include "sky/sky_assembly.h"
#include "quests/dialogue_manager.h"
#include "services/mediation_manager.h"

namespace tb {

void RegisterScenes(Scene& scene, const GameOptions& options) {
    (void)options;
    // The catalogue is read once per run; a broken one stops the start with its message.
    auto catalogue = std::make_shared<ItemCatalogue>(ItemCatalogue::LoadDefault());

    // Class-wide fields start afresh with every load of scene 0.
    scene.OnSceneLoad([] {
        DialogueManager::ResetStatics();
        AudiosManager::ResetStatics();
        CameraShake::ResetStatics();
        DragHandler::ResetStatics();
        MessageArray::ResetStatics();
        MediationManager::ResetStatics();
        MouseLook::ResetStatics();
        FirstPersonController::ResetStatics();
        SharkAI::ResetStatics();
        Float::ResetStatics();
        ItemAbserb::ResetStatics();
    });
    scene.SetSceneBuilder(0, [catalogue](Scene& s) {
        BuildWorld(s);
        BuildPlayerMovement(s);
        BuildSky(s);
        BuildDebris(s);
        BuildHud(s);
        BuildItemsAndFeedback(s, *catalogue);
        if (auto* ads = s.GetSystem<ads::RewardedVideoService>()) ads::AttachRewardedPanel(s, *ads);
    });
}

}  // namespace tb
