// Clips, the legacy clip player, the two-state animator and the system that steps them.

#include <algorithm>
#include <cmath>

#include "core/game_object.h"
#include "core/time.h"
#include "platform/animation.h"

namespace tb {

// ------------------------------------------------------------------------------------------------ clips

struct AnimationClip::Data {
    std::string name;
    float length = 0.0f;
    WrapMode wrap = WrapMode::Once;
    std::vector<AnimationTrack> tracks;
};

// Relies on times and values being equally long and times ascending. The early returns leave only
// times between the first and last key, so the search below has a key on both sides.
Vec3 AnimationTrack::Evaluate(float t) const {
    if (values.empty()) return Vec3{0.0f};
    if (values.size() == 1 || t <= times.front()) return values.front();
    if (t >= times.back()) return values.back();
    size_t i = static_cast<size_t>(std::upper_bound(times.begin(), times.end(), t) - times.begin());  // times[i-1] <= t < times[i]
    // With keys at 0, 1 and 3 and t = 2, i is 2: the segment runs from 1 to 3, span is 2 and u is
    // 0.5.
    size_t a = i - 1, b = i;
    float span = times[b] - times[a];
    float u = span > 0 ? (t - times[a]) / span : 1.0f;
    switch (interpolation) {
        case KeyInterpolation::Step: return values[a];
        case KeyInterpolation::Linear: return values[a] + (values[b] - values[a]) * u;
        case KeyInterpolation::Smooth: {
            // Catmull-Rom through the neighbouring keys, tangents scaled for uneven spacing.
            Vec3 p0 = values[a], p1 = values[b];
            // A tangent is the slope between the keys on either side of its key, times this
            // segment's span. With keys at 0, 1 and 3, m0 of the segment from 1 to 3 is (value at
            // 3 - value at 0) * 2/3. At the first and last key, where one neighbour is missing,
            // the segment's own difference is used.
            Vec3 m0 = a > 0 ? (p1 - values[a - 1]) * (span / (times[b] - times[a - 1])) : p1 - p0;
            Vec3 m1 = b + 1 < values.size() ? (values[b + 1] - p0) * (span / (times[b + 1] - times[a])) : p1 - p0;
            float u2 = u * u, u3 = u2 * u;
            return p0 * (2 * u3 - 3 * u2 + 1) + m0 * (u3 - 2 * u2 + u) + p1 * (-2 * u3 + 3 * u2) + m1 * (u3 - u2);
        }
    }
    return values[a];
}

AnimationClip AnimationClip::Make(std::string name, float length, WrapMode wrap, std::vector<AnimationTrack> tracks) {
    auto d = std::make_shared<Data>();
    d->name = std::move(name);
    // A stored clip never has Default, so Animation::ModeOf can fall back on the clip and still
    // get a real mode.
    d->wrap = wrap == WrapMode::Default ? WrapMode::Once : wrap;
    // Has to run before tracks is moved away below. Tracks ending at 1.5 and 2 give a length of 2;
    // without a single key the length stays as passed.
    if (length <= 0)
        for (auto& t : tracks)
            if (!t.times.empty()) length = std::max(length, t.times.back());
    d->length = length;
    d->tracks = std::move(tracks);
    AnimationClip c;
    c.data_ = std::move(d);
    return c;
}

namespace {
// The static gives name() something to refer to when the clip is null; NoTracks does the same for
// tracks().
const std::string& EmptyName() {
    static const std::string s;
    return s;
}
const std::vector<AnimationTrack>& NoTracks() {
    static const std::vector<AnimationTrack> t;
    return t;
}

GameObject* Target(GameObject& root, const std::string& path) {
    return path.empty() ? &root : root.FindChild(path);
}
}  // namespace

const std::string& AnimationClip::name() const { return data_ ? data_->name : EmptyName(); }
float AnimationClip::length() const { return data_ ? data_->length : 0.0f; }
WrapMode AnimationClip::wrapMode() const { return data_ ? data_->wrap : WrapMode::Once; }
const std::vector<AnimationTrack>& AnimationClip::tracks() const { return data_ ? data_->tracks : NoTracks(); }

void AnimationClip::SampleAnimation(GameObject& root, float time) const {
    if (!data_) return;
    time = math::Clamp(time, 0.0f, data_->length);
    for (const auto& tr : data_->tracks) {
        // Looked up by path at every sample, not kept, so the hierarchy may change between frames.
        GameObject* o = Target(root, tr.path);
        if (!o) continue;  // a missing part is skipped, as a renamed bone would be
        Vec3 v = tr.Evaluate(time);
        Transform& t = o->transform();
        switch (tr.property) {
            case AnimatedProperty::Position: t.SetLocalPosition(v); break;
            case AnimatedProperty::Rotation: t.SetLocalRotation(math::Euler(v)); break;
            case AnimatedProperty::Scale: t.SetLocalScale(v); break;
        }
    }
}

// ------------------------------------------------------------------------------------------------ states

float AnimationState::normalizedTime() const {
    float len = length();
    return len > 0 ? time / len : 0.0f;
}

// ------------------------------------------------------------------------------------------------ Animation

void Animation::Awake() {
    // A clip added under this name before Awake keeps its state and settings.
    if (clip && !State(clip.name())) AddClip(clip);
}

void Animation::OnEnable() {
    system_.Register(*this);
    // Disabling leaves the playing flags set. On re-enabling, a default clip that was still
    // playing therefore goes on from its time, while this Play stops and rewinds the others.
    // Without playAutomatically, every clip that was playing goes on.
    if (playAutomatically && clip) Play();
}

void Animation::OnDisable() { system_.Unregister(); }

void Animation::OnDestroy() { system_.Unregister(); }

void Animation::AddClip(const AnimationClip& c, std::string name) {
    if (!c) return;
    if (name.empty()) name = c.name();
    if (AnimationState* s = State(name)) {
        // Only the clip is swapped: speed, time, wrap mode and the playing flag carry over to the
        // new one.
        s->clip_ = c;
        return;
    }
    AnimationState s;
    s.name_ = std::move(name);
    s.clip_ = c;
    // A deque does not move its elements on push_back, so pointers handed out by State survive the
    // adding of clips.
    states_.push_back(std::move(s));
}

void Animation::RemoveClip(std::string_view name) {
    std::erase_if(states_, [&](const AnimationState& s) { return s.name_ == name; });
}

AnimationState* Animation::State(std::string_view name) {
    for (auto& s : states_)
        if (s.name_ == name) return &s;
    return nullptr;
}
const AnimationState* Animation::State(std::string_view name) const {
    for (auto& s : states_)
        if (s.name_ == name) return &s;
    return nullptr;
}

bool Animation::Play() { return clip && Play(clip.name()); }

bool Animation::Play(std::string_view name, bool stopOthers) {
    AnimationState* s = State(name);
    if (!s) return false;
    // Comes before the check for a clip that is already playing, so playing a running clip again
    // still stops the rest.
    if (stopOthers)
        for (auto& o : states_)
            if (&o != s && o.playing_) o.playing_ = false, o.time = 0.0f;
    if (s->playing_) return true;
    WrapMode m = ModeOf(*s);
    float len = s->length();
    // The forward reset leaves out Loop and PingPong, because a time past the length is normal for
    // them: 5 seconds into a 2-second loop is a valid place to resume.
    if (s->speed < 0 && s->time <= 0) s->time = len;
    else if (s->speed > 0 && s->time >= len && (m == WrapMode::Once || m == WrapMode::ClampForever)) s->time = 0;
    s->playing_ = true;
    // Each start takes a higher number, which puts the clip last in Step and Sample. A clip that
    // was already playing has returned above and keeps its place.
    s->order_ = ++nextOrder_;
    return true;
}

void Animation::Stop() {
    // No pose is written here, so the objects stay as they were last posed.
    for (auto& s : states_) s.playing_ = false, s.time = 0.0f;
}

void Animation::Stop(std::string_view name) {
    if (AnimationState* s = State(name)) s->playing_ = false, s->time = 0.0f;
}

void Animation::Rewind() {
    for (auto& s : states_) s.time = 0.0f;
}

void Animation::Rewind(std::string_view name) {
    if (AnimationState* s = State(name)) s->time = 0.0f;
}

bool Animation::isPlaying() const {
    return std::any_of(states_.begin(), states_.end(), [](const AnimationState& s) { return s.playing_; });
}

bool Animation::IsPlaying(std::string_view name) const {
    const AnimationState* s = State(name);
    return s && s->playing_;
}

// Worked out anew at each use, so a mode changed during playback takes effect at the next step.
// The result is never Default.
WrapMode Animation::ModeOf(const AnimationState& s) const {
    if (s.wrapMode != WrapMode::Default) return s.wrapMode;
    if (wrapMode != WrapMode::Default) return wrapMode;
    return s.clip_.wrapMode();
}

void Animation::Apply(const AnimationState& s, float at) { s.clip_.SampleAnimation(gameObject(), at); }

namespace {
// Where in the clip a state's time falls under its wrap mode.
float WrappedTime(WrapMode m, float t, float len) {
    // Without a length there is no period to wrap by, so the start pose is used.
    if (len <= 0) return 0.0f;
    switch (m) {
        case WrapMode::Loop: return math::Repeat(t, len);
        case WrapMode::PingPong: return math::PingPong(t, len);
        default: return math::Clamp(t, 0.0f, len);
    }
}
}  // namespace

void Animation::Sample() {
    std::vector<AnimationState*> on;
    for (auto& s : states_)
        if (s.playing_) on.push_back(&s);
    // states_ is in the order of adding, so the order of starting has to be made by sorting.
    std::sort(on.begin(), on.end(), [](auto* a, auto* b) { return a->order_ < b->order_; });
    for (auto* s : on) Apply(*s, WrappedTime(ModeOf(*s), s->time, s->length()));
}

void Animation::Step(float dt) {
    std::vector<AnimationState*> on;
    for (auto& s : states_)
        if (s.playing_) on.push_back(&s);
    std::sort(on.begin(), on.end(), [](auto* a, auto* b) { return a->order_ < b->order_; });
    for (auto* s : on) {
        const float len = s->length();
        const WrapMode m = ModeOf(*s);
        s->time += dt * s->speed;
        // Speed 0 counts as forwards. A 1-second clip at 0.95 with a dt of 0.1 reaches 1.05, is
        // posed at 1 and ends with its time at 0.
        if (m == WrapMode::Once && ((s->speed >= 0 && s->time >= len) || (s->speed < 0 && s->time <= 0))) {
            // Leave the last pose, then stop and rewind.
            Apply(*s, s->speed >= 0 ? len : 0.0f);
            s->playing_ = false;
            s->time = 0.0f;
            // Falling through would sample once more at time 0 and replace the last pose with the
            // first.
            continue;
        }
        Apply(*s, WrappedTime(m, s->time, len));
    }
}

// ------------------------------------------------------------------------------------------------ Animator

void Animator::Awake() {
    // This also discards runs begun by a SetBool before Awake. The parameter values themselves are
    // kept, so a motion whose parameter is already true is posed as true below.
    runs_.assign(motions.size(), Run{});
    // Start in the false pose of every motion.
    for (size_t i = 0; i < motions.size(); ++i) Begin(i, GetBool(motions[i].parameter), true);
}

void Animator::OnEnable() { system_.Register(*this); }

void Animator::OnDisable() { system_.Unregister(); }

void Animator::OnDestroy() { system_.Unregister(); }

bool Animator::GetBool(std::string_view name) const {
    for (auto& [n, v] : params_)
        if (n == name) return v;
    return false;
}

void Animator::SetBool(std::string_view name, bool value) {
    auto it = std::find_if(params_.begin(), params_.end(), [&](auto& p) { return p.first == name; });
    bool old = it != params_.end() && it->second;
    if (it == params_.end())
        params_.emplace_back(std::string(name), value);
    else
        it->second = value;
    // A parameter that was never set reads as false, so setting it to false for the first time
    // records it but starts no motion.
    if (old == value) return;
    // motions is public and may have changed size since Awake, while Begin uses the same index for
    // both lists.
    if (runs_.size() != motions.size()) runs_.resize(motions.size());
    for (size_t i = 0; i < motions.size(); ++i)
        if (motions[i].parameter == name) Begin(i, value, false);
}

void Animator::Begin(size_t i, bool value, bool snap) {
    const BoolMotion& m = motions[i];
    Run& r = runs_[i];
    if (value) {
        if (r.clip != m.whenTrue) r.time = 0.0f;  // coming from the other clip: start at the beginning
        r.clip = m.whenTrue;
        r.dir = 1.0f;
    } else if (m.whenFalse) {
        r.clip = m.whenFalse;
        r.time = 0.0f;
        r.dir = 1.0f;
    } else {
        // A run already on the true clip keeps its time: a 1-second opening interrupted at 0.4
        // closes from 0.4 towards 0, and if reopened at 0.2 goes forwards again from 0.2.
        if (r.clip != m.whenTrue) r.time = 0.0f;
        r.clip = m.whenTrue;  // run the true motion back from where it is
        r.dir = -1.0f;
    }
    if (snap) {
        // Initial pose: the end of the motion the parameter stands for.
        r.time = r.dir > 0 ? r.clip.length() : 0.0f;
        if (r.clip) r.clip.SampleAnimation(gameObject(), r.time);
        r.moving = false;
        return;
    }
    // Without a clip the motion never counts as moving, so Step skips it and isMoving ignores it.
    r.moving = static_cast<bool>(r.clip);
}

bool Animator::isMoving() const {
    return std::any_of(runs_.begin(), runs_.end(), [](const Run& r) { return r.moving; });
}

void Animator::Step(float dt) {
    for (auto& r : runs_) {
        // A resting motion writes nothing, so its objects keep their pose, or whatever other code
        // gives them, until the parameter changes.
        if (!r.moving) continue;
        float len = r.clip.length();
        r.time += dt * speed * r.dir;
        if (r.time >= len || r.time <= 0) {
            r.time = math::Clamp(r.time, 0.0f, len);
            r.moving = false;
        }
        r.clip.SampleAnimation(gameObject(), r.time);
    }
}

// ------------------------------------------------------------------------------------------------ system

void AnimationSystem::AfterUpdate() {
    // Stepping only writes transforms; no hook runs, so the lists cannot change underneath.
    const float dt = Time::deltaTime;
    // Animations go first, so where both kinds write the same transform, the Animator's pose
    // stands.
    for (Animation* a : animations_) a->Step(dt);
    for (Animator* a : animators_) a->Step(dt);
}

std::unique_ptr<AnimationSystem> CreateAnimationSystem() { return std::make_unique<AnimationSystem>(); }

}  // namespace tb
