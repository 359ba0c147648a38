/*
 * Shows how many of one resource the player holds, read from PrefsStore, beside the needed
 * `count`. Until Awake has found the Text, NeedUpdate refreshes only `current`.
 */
#include "items/resource_update.h"

#include "core/prefs_store.h"

namespace tb {

const char* ResourceUpdate::KeyOf(ResourceType t) {
    switch (t) {
        case ResourceType::LEAVES: return "Leaves";
        case ResourceType::ROPE: return "Ropes";
        case ResourceType::SCRAP: return "Metal";
        case ResourceType::WOOD: return "Wood";
        case ResourceType::LEG: return "BigWood";
        case ResourceType::PALM: return "PalmBob";
        case ResourceType::ANTENN: return "Antenna";
        case ResourceType::SKIN: return "AnimalSkin";
    }
    return "";
}

void ResourceUpdate::Awake() { info = GetComponent<Text>(); }

void ResourceUpdate::NeedUpdate() {
    const char* key = KeyOf(resourceType);
    // A type without a key leaves `current` as it was.
    if (*key) current = PrefsStore::GetInt(key);
    if (auto* t = info.get()) {
        // Holding exactly enough is enough: 3 / 3 is white, 2 / 3 red.
        t->color = current < count ? Color{1.0f, 0.3f, 0.3f, 1.0f} : Color::White();
        t->text = std::to_string(current) + " / " + std::to_string(count);
    }
}

}  // namespace tb
