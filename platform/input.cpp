/*
 * Keeps one process-wide input state that backends write through the setters and game code reads
 * through the getters. Key events pass through the rebinding table first, so keys are stored under
 * the key they stand for, while axes and buttons are stored by control name with one slot per
 * source. Edges build up as events arrive and last until BeginFrame, which must therefore run
 * before a frame's events are fed. Held keys, axis values and the pointer position carry over from
 * frame to frame until they are written again.
 */
#include "platform/input.h"

#include <algorithm>
#include <array>
#include <map>

namespace tb {
namespace {

// Indexed by the Key value, so the order must match the enum exactly. A name left out still
// compiles: later names shift down and the last entry becomes empty.
constexpr std::array<std::string_view, static_cast<size_t>(Key::Count)> kNames = {
    "", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "r", "s", "t",
    "u", "v", "w", "x", "y", "z", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "space", "escape", "enter",
    "tab", "backspace", "leftshift", "rightshift", "leftctrl", "rightctrl", "leftalt", "up", "down", "left",
    "right", "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10", "f11", "f12", "mouseleft",
    "mouseright", "mousemiddle", "gamepadsouth", "gamepadeast", "gamepadwest", "gamepadnorth", "gamepadstart",
    "gamepadback", "gamepadleftshoulder", "gamepadrightshoulder"};

struct ButtonState {
    std::array<bool, Input::kSourceCount> src{};
    bool now = false, before = false;
    bool pressedSinceFrame = false;  // a down and up inside one frame still reads as a click
};

struct State {
    std::array<bool, static_cast<size_t>(Key::Count)> keys{}, prevKeys{}, downEdge{}, upEdge{};
    Vec2 mouse{0.0f}, delta{0.0f};
    int touches = 0;
    std::map<std::string, std::array<Vec2, Input::kSourceCount>, std::less<>> axes;
    std::map<std::string, ButtonState, std::less<>> buttons;
    bool locked = false, visible = true;
    std::array<Key, static_cast<size_t>(Key::Count)> remap{};  // None: the key itself
};

// Built on first use, so it does not depend on the initialisation order of other globals.
State& S() {
    static State s;
    return s;
}

size_t Idx(Key k) { return static_cast<size_t>(k); }

}  // namespace

std::string_view KeyName(Key k) {
    size_t i = Idx(k);
    return i < kNames.size() ? kNames[i] : std::string_view{};
}

Key KeyFromName(std::string_view name) {
    // Starts at 1 because entry 0 is the empty name of None; an empty or unknown name falls
    // through to None.
    for (size_t i = 1; i < kNames.size(); ++i)
        if (kNames[i] == name) return static_cast<Key>(i);
    return Key::None;
}

// The down edge is included so that a key pressed and released between two frames still reads as
// held for one frame.
bool Input::GetKey(Key k) { return S().keys[Idx(k)] || S().downEdge[Idx(k)]; }
bool Input::GetKeyDown(Key k) { return S().downEdge[Idx(k)]; }
bool Input::GetKeyUp(Key k) { return S().upEdge[Idx(k)]; }
Vec2 Input::mousePosition() { return S().mouse; }
Vec2 Input::mouseDelta() { return S().delta; }
int Input::touchCount() { return S().touches; }

Vec2 Input::GetAxis2(std::string_view control) {
    auto it = S().axes.find(control);
    if (it == S().axes.end()) return Vec2{0.0f};
    Vec2 sum{0.0f};
    for (auto& v : it->second) sum += v;
    if (control == "Touchpad") return sum;
    // Each component is clamped by itself: sources giving 0.8 and 0.7 on x sum to 1.5 and read as
    // 1, while a full diagonal stays (1, 1).
    return glm::clamp(sum, Vec2{-1.0f}, Vec2{1.0f});
}

bool Input::GetButton(std::string_view control) {
    auto it = S().buttons.find(control);
    return it != S().buttons.end() && (it->second.now || it->second.pressedSinceFrame);
}
bool Input::GetButtonDown(std::string_view control) {
    auto it = S().buttons.find(control);
    return it != S().buttons.end() && (it->second.now || it->second.pressedSinceFrame) && !it->second.before;
}
bool Input::GetButtonUp(std::string_view control) {
    auto it = S().buttons.find(control);
    // For a click inside one frame, before and now are both false but pressedSinceFrame is true,
    // so held, down and up all report true in that frame.
    return it != S().buttons.end() && !it->second.now && (it->second.before || it->second.pressedSinceFrame);
}

bool Input::pointerLocked() { return S().locked; }
bool Input::pointerVisible() { return S().visible; }
void Input::SetPointerLock(bool locked) { S().locked = locked; }
void Input::SetPointerVisible(bool visible) { S().visible = visible; }

void Input::SetKey(Key k, bool down) {
    auto& s = S();
    size_t i = Idx(Remapped(k));
    if (i == 0 || i >= s.keys.size()) return;
    // Only a change of state makes an edge, so repeated down events for a held key do not count as
    // new presses.
    if (down && !s.keys[i]) s.downEdge[i] = true;
    if (!down && s.keys[i]) s.upEdge[i] = true;
    s.keys[i] = down;
}

void Input::RemapKey(Key physical, Key logical) {
    auto& s = S();
    size_t i = Idx(physical);
    if (i == 0 || i >= s.remap.size()) return;
    s.remap[i] = logical == physical ? Key::None : logical;
    // Every held key gets an up edge, not just the rebound one. Its later physical release finds
    // the key already up and adds no second edge.
    for (size_t k = 0; k < s.keys.size(); ++k)
        if (s.keys[k]) s.upEdge[k] = true;
    s.keys.fill(false);
}

Key Input::Remapped(Key physical) {
    size_t i = Idx(physical);
    if (i == 0 || i >= S().remap.size()) return Key::None;
    Key r = S().remap[i];
    return r == Key::None ? physical : r;
}

void Input::ClearRemaps() { S().remap.fill(Key::None); }

void Input::SetMousePosition(Vec2 p) { S().mouse = p; }
void Input::AddMouseDelta(Vec2 d) { S().delta += d; }
void Input::SetTouchCount(int n) { S().touches = n; }

void Input::SetAxis2(std::string_view control, Vec2 v, int source) {
    auto& s = S();
    auto it = s.axes.find(control);
    if (it == s.axes.end()) it = s.axes.emplace(std::string(control), std::array<Vec2, kSourceCount>{}).first;
    // An out-of-range source lands in the nearest slot: 7 writes to slot 3, -1 to slot 0.
    it->second[static_cast<size_t>(std::clamp(source, 0, kSourceCount - 1))] = v;
}

void Input::SetButton(std::string_view control, bool down, int source) {
    auto& s = S();
    auto it = s.buttons.find(control);
    if (it == s.buttons.end()) it = s.buttons.emplace(std::string(control), ButtonState{}).first;
    auto& b = it->second;
    b.src[static_cast<size_t>(std::clamp(source, 0, kSourceCount - 1))] = down;
    // The button stays down until the last source holding it lets go.
    b.now = std::any_of(b.src.begin(), b.src.end(), [](bool x) { return x; });
    if (b.now) b.pressedSinceFrame = true;
}

void Input::BeginFrame() {
    // Called before this frame's events are fed: last frame's edges and motion end here.
    auto& s = S();
    s.downEdge.fill(false);
    s.upEdge.fill(false);
    s.delta = Vec2{0.0f};
    for (auto& entry : s.buttons) {
        // Saves the held state before new events change it; the down and up tests compare against
        // this.
        entry.second.before = entry.second.now;
        entry.second.pressedSinceFrame = false;
    }
}

// Unlike BeginFrame, this also drops rebindings, held keys, axes and the pointer flags.
void Input::Reset() { S() = State{}; }

}  // namespace tb
