#pragma once
// The old-key door set into the quest island's hill: the player who holds the old key (from the key chest)
// opens it with the door button shown at the door; it swings out on its hinge with a groan and stays open,
// now and after every later start. Without the key the pickup zone says that one is needed.

#include <string>

#include "core/component.h"
#include "core/ref.h"
#include "platform/animation.h"

namespace tb {

class AudioSource;
class Scene;

class OldKeyDoor : public Component {
    TB_COMPONENT(OldKeyDoor)
public:
    /// The clip player on the leaf, with the clip "DoorOpen".
    Ref<Animation> animation;
    Ref<AudioSource> audioSource;

    /// How far from the door the door button still opens it (metres, from the player to the door's base).
    static constexpr float kReach = 4.0f;

    /// Store key of the door named `name`: 1 once opened.
    static std::string Key(const std::string& name);
    bool isOpen() const { return open_; }
    /// The door button: opens the door when the old key is held ("OldKey" 1 or more; the key is kept) and
    /// says "NEED_KEY" otherwise. True when the door opened now.
    bool Open();

    /// The door nearest `at` within kReach that is still closed, or null.
    static OldKeyDoor* Nearest(Scene& scene, const Vec3& at);
    /// Splits the door object's model into its frame and a leaf "Leaf" hung on the hinge with its clip player
    /// and sound, and adds the component. Idempotent.
    static OldKeyDoor* Outfit(Scene& scene, GameObject& door, const AnimationClip& open);

protected:
    void Start() override;
    void RemapReferences(const CloneMap& map) override;

private:
    void MarkOpen();
    bool open_ = false;
};

}  // namespace tb
