// Animation files: assets/animations/<set>.json (format in assets/animations/FORMAT.md).

#include <map>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/animation.h"
#include "platform/files.h"

namespace tb {
namespace {

using nlohmann::json;

// Marked noreturn so that functions such as ParseWrap may end in a call to it without returning a
// value.
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    throw std::runtime_error(where + ": " + what);
}

// Strict on purpose of the format: the optional fields have defaults, so a misspelt "lenght" would
// otherwise be ignored and the default used without a word.
void CheckKeys(const json& j, const std::string& where, std::initializer_list<const char*> allowed) {
    if (!j.is_object()) Fail(where, "must be an object");
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool ok = false;
        for (const char* a : allowed) ok = ok || it.key() == a;
        if (!ok) Fail(where, "unknown key \"" + it.key() + "\"");
    }
}

WrapMode ParseWrap(const std::string& s, const std::string& where) {
    if (s == "once") return WrapMode::Once;
    if (s == "loop") return WrapMode::Loop;
    if (s == "pingpong") return WrapMode::PingPong;
    if (s == "clamp") return WrapMode::ClampForever;
    Fail(where, "wrap must be \"once\", \"loop\", \"pingpong\" or \"clamp\", not \"" + s + "\"");
}

Vec3 ParseVec(const json& v, const std::string& where) {
    // The size is tested before the elements are touched, so a list that is too short never gets
    // indexed.
    if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number())
        Fail(where, "a key value is [x, y, z]");
    return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
}

AnimationTrack ParseTrack(const json& j, const std::string& where) {
    CheckKeys(j, where, {"path", "property", "interpolation", "keys", "comment"});
    AnimationTrack t;
    // value() falls back only when the key is absent. A value of the wrong type throws a json
    // exception, which ParseAnimationClips turns into an error naming the clip.
    t.path = j.value("path", "");
    std::string prop = j.value("property", "");
    if (prop == "position") t.property = AnimatedProperty::Position;
    else if (prop == "rotation") t.property = AnimatedProperty::Rotation;
    else if (prop == "scale") t.property = AnimatedProperty::Scale;
    else Fail(where, "property must be \"position\", \"rotation\" or \"scale\"");
    std::string in = j.value("interpolation", "linear");
    if (in == "linear") t.interpolation = KeyInterpolation::Linear;
    else if (in == "smooth") t.interpolation = KeyInterpolation::Smooth;
    else if (in == "step") t.interpolation = KeyInterpolation::Step;
    else Fail(where, "interpolation must be \"linear\", \"smooth\" or \"step\"");
    auto keys = j.find("keys");
    if (keys == j.end() || !keys->is_array() || keys->empty()) Fail(where, "\"keys\" must be a non-empty list");
    for (auto& k : *keys) {
        if (!k.is_array() || k.size() != 2 || !k[0].is_number()) Fail(where, "each key is [time, [x, y, z]]");
        float time = k[0].get<float>();
        // Equal times are refused too: 0, 0.5, 0.5 fails, while a first key at 0.2 is fine.
        // AnimationTrack::Evaluate searches the times by bisection and divides by their gaps, so
        // it depends on this order.
        if (time < 0 || (!t.times.empty() && time <= t.times.back())) Fail(where, "key times must rise from 0");
        t.times.push_back(time);
        // One value goes in for each time, which keeps the two lists equally long as Evaluate
        // needs.
        t.values.push_back(ParseVec(k[1], where));
    }
    return t;
}

}  // namespace

std::vector<AnimationClip> ParseAnimationClips(const std::string& text, const std::string& file) {
    json doc;
    try {
        doc = json::parse(text);
    } catch (const std::exception& e) {
        Fail(file, e.what());
    }
    CheckKeys(doc, file, {"clips", "comment"});
    auto clips = doc.find("clips");
    if (clips == doc.end() || !clips->is_object()) Fail(file, "expected \"clips\": {name: clip}");
    std::vector<AnimationClip> out;
    // The library's default object type is sorted by key, so the clips come out in order of name,
    // not in the order of the file.
    for (auto it = clips->begin(); it != clips->end(); ++it) {
        const std::string where = file + ": clip \"" + it.key() + "\"";
        const json& c = it.value();
        try {
            CheckKeys(c, where, {"length", "wrap", "tracks", "comment"});
            // An omitted length becomes 0, which makes AnimationClip::Make take the latest key
            // time of the tracks.
            float length = c.value("length", 0.0f);
            if (length < 0) Fail(where, "length must not be negative");
            WrapMode wrap = ParseWrap(c.value("wrap", "once"), where);
            auto tracks = c.find("tracks");
            if (tracks == c.end() || !tracks->is_array() || tracks->empty())
                Fail(where, "\"tracks\" must be a non-empty list");
            std::vector<AnimationTrack> ts;
            for (size_t i = 0; i < tracks->size(); ++i)
                ts.push_back(ParseTrack((*tracks)[i], where + " track " + std::to_string(i)));
            AnimationClip clip = AnimationClip::Make(it.key(), length, wrap, std::move(ts));
            // Checked after Make, since only then is a derived length known. A clip whose only key
            // is at 0 fails here.
            if (clip.length() <= 0) Fail(where, "has no length");
            out.push_back(std::move(clip));
        } catch (const json::exception& e) {
            // Only the library's own exceptions arrive here. Those thrown by Fail are
            // std::runtime_error and pass through, so their message does not get the clip's name
            // twice.
            Fail(where, e.what());
        }
    }
    return out;
}

const std::vector<AnimationClip>& LoadAnimationClips(std::string_view set) {
    // A map never moves its entries, so references returned earlier stay valid as more sets are
    // loaded. The transparent std::less<> allows a search by string_view without building a
    // string.
    static std::map<std::string, std::vector<AnimationClip>, std::less<>> cache;
    if (auto it = cache.find(set); it != cache.end()) return it->second;
    std::string path = files::AssetPath("animations/" + std::string(set) + ".json");
    auto text = files::ReadFile(path);
    if (!text) throw std::runtime_error(path + ": cannot be read");
    // Stored only after parsing has succeeded, so a set that failed is read again at the next
    // call.
    return cache.emplace(std::string(set), ParseAnimationClips(*text, path)).first->second;
}

AnimationClip LoadAnimationClip(std::string_view set, std::string_view name) {
    // The copy returned shares its data with the cached clip, so loading the same clip twice gives
    // clips that compare equal, which Animator::Begin relies on to recognise a clip.
    for (const auto& c : LoadAnimationClips(set))
        if (c.name() == name) return c;
    throw std::runtime_error("animations/" + std::string(set) + ".json: no clip \"" + std::string(name) + "\"");
}

}  // namespace tb
