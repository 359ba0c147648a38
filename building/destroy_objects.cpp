/*
 * Clears the saved traces of a released structure that touches the catcher, then destroys it.
 * Trigger and solid contacts share one path, which reads the element name and recorded position
 * back out of the object's name. That position, not the current one, finds the stored station
 * state and the save entry, since the object has fallen since it was recorded.
 */
#include "building/destroy_objects.h"

#include <string>
#include <vector>

#include "building/save_manager.h"
#include "core/game_object.h"
#include "core/position_text.h"
#include "core/prefs_store.h"
#include "core/scene.h"
#include "core/text.h"
#include "platform/physics.h"
#include "stations/station.h"

namespace tb {

void DestroyObjects::Awake() {
    if (!sm) sm = SaveManager::OfScene(scene());
}

void DestroyObjects::OnTriggerEnter(Collider& other) { Catch(other.gameObject()); }

void DestroyObjects::OnCollisionEnter(const Collision& c) {
    if (c.collider) Catch(c.collider->gameObject());
}

void DestroyObjects::Catch(GameObject& o) {
    if (o.layer() != 9) return;
    std::vector<std::string> parts;
    const std::string& name = o.name();
    for (size_t start = 0;;) {
        size_t bar = name.find('|', start);
        // For the last part bar is npos, and the huge count makes substr take the rest:
        // "Wall|4|1.5|-2" gives "Wall", "4", "1.5", "-2".
        parts.push_back(name.substr(start, bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    // A name without three coordinates, such as "Wall(Clone)", was not released, so that structure
    // stays.
    if (parts.size() < 4) return;
    Vec3 p{};
    float* axes[] = {&p.x, &p.y, &p.z};
    for (int i = 0; i < 3; ++i) {
        // Names written on a device with a decimal comma still find their entry.
        std::string part = parts[static_cast<size_t>(i) + 1];
        for (char& ch : part)
            if (ch == ',') ch = '.';
        if (!ParseFloat(part, *axes[i])) *axes[i] = 0.0f;
    }
    const std::string at = PositionText(p);
    if (o.CompareTag("Cooking")) {
        PrefsStore::DeleteKey("CookState" + at);
        PrefsStore::DeleteKey("CurrentItem" + at);
        if (auto* st = o.GetComponent<Station>()) st->CleanSlot();
    } else if (o.CompareTag("PalmStand")) {
        PrefsStore::DeleteKey("Tree" + at);
    } else if (o.CompareTag("WaterFilter")) {
        PrefsStore::DeleteKey("WaterFilt" + at);
        if (auto* st = o.GetComponent<Station>()) st->CleanSlot();
    } else if (o.CompareTag("Gun")) {
        PrefsStore::DeleteKey("Cannan" + at);
    }
    if (SaveManager* s = sm.get()) s->RemoveElement(parts[0], p);
    scene().Destroy(&o);
}

}  // namespace tb
