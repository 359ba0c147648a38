#include "stations/lamp.h"

#include "core/game_object.h"
#include "core/prefs_store.h"
#include "core/scene.h"
#include "platform/render.h"
#include "stations/generator.h"

namespace tb {

Light* Lamp::light() const {
    GameObject* glass = gameObject().GetChild(0);
    return glass ? glass->GetComponentInChildren<Light>(true) : nullptr;
}

bool Lamp::lit() const {
    GameObject* glass = gameObject().GetChild(0);
    return glass && glass->activeInHierarchy();
}

void Lamp::Start() {
    // Dark until a generator runs; the generator lights every lamp, this one included, from the store.
    if (Generator* g = Generator::Find(scene()))
        g->SwitchLight(PrefsStore::GetInt("iLight") > 0);
    else if (GameObject* glass = gameObject().GetChild(0))
        glass->SetActive(false);
}

}  // namespace tb
