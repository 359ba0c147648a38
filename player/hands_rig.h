#pragma once
// The first-person hands: "Hand" under the camera carries the clip player; its children "ArmR" and "ArmL" are
// the arms the clips swing about the shoulders, each with a fist ("FistR", "FistL") that holds the in-hand
// models. How each thing is held is data (assets/player/hands.json); the hand clips are
// assets/animations/hands.json, one per hand action.
//
//   MainCamera / Hand [Animation, HandsRig] / ArmR / FistR [hand_right] / axeObject, ..., HookInHand
//                                           / ArmL / FistL [hand_left]  / boat_lObject, knife_lObject

#include <string>
#include <utility>
#include <vector>

#include "core/component.h"
#include "core/math.h"
#include "core/ref.h"
#include "platform/animation.h"

namespace tb {

class AnimationManager;
class ContentErrors;
class Hook;
class Mesh;
class Scene;

/// How one thing sits in a fist: the fist's pitch, yaw and roll and its place, both in the camera's frame
/// (metres), and the thing's turn about its own grip axis.
struct HandHold {
    std::string model;
    /// The `Inventory` model reference it fills ("axeObject"); empty for holds only the model viewer shows.
    std::string field;
    bool left = false;
    Vec3 pose{-60.0f, -10.0f, 0.0f};
    float roll = 0.0f;
    Vec3 grip{0.2f, -0.17f, 0.45f};
    /// A model drawn in two parts: `lit` shaded, `unlit` glowing (the torch's flame); both empty: `model`.
    std::string lit, unlit;
    /// For a model the inventory has no field for: the action button ("binocularButton") it is held with.
    std::string shownWith;
};

struct HandSide {
    std::string model;
    /// Where the arm turns, in the camera's frame.
    Vec3 shoulder{0.22f, -0.36f, 0.05f};
    /// The empty fist.
    HandHold rest;
};

struct HandsRigData {
    HandSide right, left;
    std::vector<HandHold> holds;
    /// The hook shown in hand while it can be thrown, ordinary and second kind (by `Hook::hookType`).
    HandHold hook;
    std::vector<std::string> hookModels;

    /// The hold of a model, or null.
    const HandHold* HoldOf(const std::string& model) const;
};

/// Parses hands.json; throws std::runtime_error naming `file` and the entry.
HandsRigData ParseHandsRig(const std::string& jsonText, const std::string& file);
/// Reads and checks assets/player/hands.json and every model it names; faults go to `errors`.
HandsRigData LoadHandsRig(ContentErrors& errors);

/// The clip of every hand action, from assets/animations/hands.json.
struct HandClips {
    std::vector<std::pair<std::string, AnimationClip>> clips;
};
/// Reads the hand clips; a hand action without a clip is an error naming the file and the clip.
HandClips LoadHandClips(ContentErrors& errors);

/// Keeps the fists in the hold of what they show, the left arm out only when it has something to do, and the
/// hook in hand while the hook can be thrown.
class HandsRig : public Component {
    TB_COMPONENT(HandsRig)
public:
    struct Held {
        Ref<GameObject> object;
        bool left = false;
        Vec3 grip, pose;
        /// Shown exactly while this button is (models held with a button, not an inventory field).
        Ref<GameObject> follow;
    };
    Ref<GameObject> fistR, fistL, armL;
    std::vector<Held> held;
    HandSide right, left;
    /// The hook in hand and its two models.
    Ref<GameObject> hookInHand;
    std::shared_ptr<Mesh> hookMeshes[2];
    Ref<Hook> hook;
    Ref<AnimationManager> hands;
    /// While this is shown (the binoculars' lens) the hands are out of sight.
    Ref<GameObject> hideWhile;

protected:
    void LateUpdate() override;
    void RemapReferences(const CloneMap& map) override;

private:
    void Pose(GameObject& fist, const HandSide& side, const Vec3& grip, const Vec3& pose);
};

/// Builds the rig under the camera, points the Inventory's hand models at it and puts the AnimationManager
/// with its clips on the player.
void BuildHandsRig(Scene& scene, const HandsRigData& data, const HandClips& clips);

}  // namespace tb
