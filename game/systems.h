#pragma once
// Which engine systems a run has: all of them in a window; no window, renderer or sound device headless.

#include <string>

namespace tb {
class Scene;
struct GameOptions;

/// Adds the run's systems to the scene; false with a message when a required one cannot start
/// (a window without a display).
bool AddSystems(Scene& scene, const GameOptions& options, std::string& error);
}  // namespace tb
