#include "ocean/palm_spawner.h"

#include "core/game_object.h"
#include "core/position_text.h"
#include "core/prefs_store.h"
#include "core/scene.h"

namespace tb {

void PalmSpawner::Start() {
    const Vec3 at = transform().position();
    if (PrefsStore::GetFloat("Tree" + PositionText(at), 0.0f) > 0.0f || gameObject().childCount() > 1) return;
    GameObject* t = scene().LoadTemplate("Prefabs/PalmTreeNew");
    if (!t) return;
    // As the spawner's child, the tree keys its growth by the spawner's position, the key read above.
    GameObject* tree = scene().Instantiate(*t, at + kPlantOffset, Quat{1, 0, 0, 0});
    tree->SetParent(&gameObject(), true);
}

}  // namespace tb
