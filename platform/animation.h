#pragma once
// Keyframed clips on object hierarchies: the legacy clip player (Animation), a two-state animator driven by
// boolean parameters (Animator), and the system that advances both after the frame's updates and routines.
//
// How it behaves:
// - A clip is data (assets/animations/*.json, format in assets/animations/FORMAT.md): tracks of position,
//   rotation (Euler degrees, interpolated per angle so that spins of 360 degrees and more work) and scale keys on
//   objects named by a path below the animated object ("" is the object itself, "Arm/Hand" a grandchild).
// - Each clip on an Animation has a state: speed (negative runs backwards), time in seconds, and a wrap mode.
//   Once: the clip stops at its end (or at its start when running backwards), leaves the last pose and rewinds
//   to 0. Loop and PingPong: time keeps running and the pose wraps or bounces (so normalizedTime passes 1).
//   ClampForever: it keeps playing, holding the end pose.
// - Playing a clip that is not playing, with a negative speed and its time at 0, starts it from its end; with a
//   positive speed and its time at or past its length (Once, ClampForever), from its start. Playing a clip that
//   is already playing changes nothing. Stop rewinds.
// - Poses are written in AnimationSystem::AfterUpdate (after Update and the routines, before LateUpdate), after
//   the playing states advance by the frame's scaled time; clips playing together apply in the order they were
//   started, so the last one started wins where they touch the same object.

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/component.h"
#include "core/math.h"
#include "core/ref.h"
#include "core/scene.h"
#include "core/system_link.h"

namespace tb {

class AnimationSystem;

enum class WrapMode { Default, Once, Loop, PingPong, ClampForever };

enum class AnimatedProperty { Position, Rotation, Scale };
enum class KeyInterpolation { Linear, Smooth, Step };

/// One animated property of one object. Values are local position, local Euler degrees or local scale.
struct AnimationTrack {
    std::string path;
    AnimatedProperty property = AnimatedProperty::Position;
    KeyInterpolation interpolation = KeyInterpolation::Linear;
    std::vector<float> times;  // seconds, ascending
    std::vector<Vec3> values;

    /// The value at `time`, holding the first and last keys outside them.
    Vec3 Evaluate(float time) const;
};

/// A clip: shared, immutable data. Null when default-constructed.
class AnimationClip {
public:
    AnimationClip() = default;
    /// Length 0 takes the last key's time.
    static AnimationClip Make(std::string name, float length, WrapMode wrap, std::vector<AnimationTrack> tracks);

    explicit operator bool() const { return data_ != nullptr; }
    bool operator==(const AnimationClip& o) const { return data_ == o.data_; }
    const std::string& name() const;
    /// Seconds.
    float length() const;
    WrapMode wrapMode() const;
    const std::vector<AnimationTrack>& tracks() const;
    /// Poses `root`'s hierarchy as the clip stands at `time` seconds (clamped to the clip).
    void SampleAnimation(GameObject& root, float time) const;

private:
    struct Data;
    std::shared_ptr<const Data> data_;
};

/// Parses the clips of one animation file; throws std::runtime_error naming `file` and the clip when wrong.
std::vector<AnimationClip> ParseAnimationClips(const std::string& jsonText, const std::string& file);
/// The clips of assets/animations/<set>.json, read once and kept.
const std::vector<AnimationClip>& LoadAnimationClips(std::string_view set);
/// One clip of a set; throws when it is not there.
AnimationClip LoadAnimationClip(std::string_view set, std::string_view clip);

/// The play state of one clip on an Animation. Fields may be written at any time.
class AnimationState {
public:
    /// Playback rate; negative runs backwards.
    float speed = 1.0f;
    /// Seconds into the clip (may run past the length for Loop, PingPong and ClampForever).
    float time = 0.0f;
    /// Default takes the Animation's wrap mode, then the clip's.
    WrapMode wrapMode = WrapMode::Default;
    float weight = 1.0f;

    const std::string& name() const { return name_; }
    const AnimationClip& clip() const { return clip_; }
    float length() const { return clip_.length(); }
    /// time / length.
    float normalizedTime() const;
    void SetNormalizedTime(float t) { time = t * length(); }
    bool enabled() const { return playing_; }

private:
    friend class Animation;
    std::string name_;
    AnimationClip clip_;
    bool playing_ = false;
    long order_ = 0;  // when it was started: later ones apply last
};

/// The legacy clip player.
class Animation : public Component {
    TB_COMPONENT(Animation)
public:
    Animation() = default;

    /// The default clip: added under its name at creation, played by Play() and, with playAutomatically, when
    /// the component is enabled.
    AnimationClip clip;
    bool playAutomatically = true;
    /// Applies to every state whose own wrap mode is Default; Default here leaves each clip's own.
    WrapMode wrapMode = WrapMode::Default;

    /// Adds (or replaces) a clip under `name` (default: the clip's name).
    void AddClip(const AnimationClip& c, std::string name = {});
    void RemoveClip(std::string_view name);
    int GetClipCount() const { return static_cast<int>(states_.size()); }
    /// The state of a clip, or null. Pointers stay valid until the clip is removed.
    AnimationState* State(std::string_view name);
    const AnimationState* State(std::string_view name) const;
    AnimationState* operator[](std::string_view name) { return State(name); }
    /// The state of the default clip, or null.
    AnimationState* defaultState() { return clip ? State(clip.name()) : nullptr; }

    /// Plays the default clip; false without one.
    bool Play();
    /// Plays a clip, stopping every other one unless `stopOthers` is false; false when there is no such clip.
    bool Play(std::string_view name, bool stopOthers = true);
    /// Stops (and rewinds) every clip, or one.
    void Stop();
    void Stop(std::string_view name);
    /// Sets the time of every clip, or of one, back to 0.
    void Rewind();
    void Rewind(std::string_view name);
    /// Writes the pose of every playing clip at its current time now.
    void Sample();
    bool isPlaying() const;
    bool IsPlaying(std::string_view name) const;

    /// Advances the playing clips by `dt` seconds and writes their poses (the system calls it).
    void Step(float dt);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void Apply(const AnimationState& s, float at);
    WrapMode ModeOf(const AnimationState& s) const;

    std::deque<AnimationState> states_;
    long nextOrder_ = 0;
    SystemLink<AnimationSystem, Animation> system_;
};

/// Boolean parameters driving two-state motions ("IsOpen" on the dialogue panel, "State" on the bin).
class Animator : public Component {
    TB_COMPONENT(Animator)
public:
    /// While `parameter` is true, `whenTrue` plays to its end and holds; when it turns false, `whenFalse` plays
    /// and holds, or, without one, `whenTrue` runs back to its start from wherever it is.
    struct BoolMotion {
        std::string parameter;
        AnimationClip whenTrue;
        AnimationClip whenFalse;
    };
    std::vector<BoolMotion> motions;
    /// Playback rate of every motion.
    float speed = 1.0f;

    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    /// Some motion is still moving.
    bool isMoving() const;

    void Step(float dt);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    struct Run {
        AnimationClip clip;
        float time = 0.0f;
        float dir = 1.0f;
        bool moving = false;
    };
    void Begin(size_t motion, bool value, bool snap);

    std::vector<std::pair<std::string, bool>> params_;
    std::vector<Run> runs_;  // one per motion
    SystemLink<AnimationSystem, Animator> system_;
};

/// Advances every enabled Animation and Animator after the frame's updates.
class AnimationSystem : public EngineSystem, public Lifetime {
public:
    ~AnimationSystem() override { EndLife(); }
    void AfterUpdate() override;
    /// Animations and animators stepped each frame.
    int count() const { return static_cast<int>(animations_.size() + animators_.size()); }

private:
    friend class SystemLink<AnimationSystem, Animation>;
    friend class SystemLink<AnimationSystem, Animator>;
    void Attach(Animation& a) { animations_.push_back(&a); }
    void Detach(Animation& a) { std::erase(animations_, &a); }
    void Attach(Animator& a) { animators_.push_back(&a); }
    void Detach(Animator& a) { std::erase(animators_, &a); }

    std::vector<Animation*> animations_;
    std::vector<Animator*> animators_;
};

std::unique_ptr<AnimationSystem> CreateAnimationSystem();

}  // namespace tb
