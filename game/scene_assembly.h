#pragma once
// Builds scene 0 from the authored data: which objects exist, their components, values and references.

namespace tb {
class Scene;
struct GameOptions;

/// Registers the builder of scene 0 (and the hooks that reset class-wide fields on every load).
void RegisterScenes(Scene& scene, const GameOptions& options);
}  // namespace tb
