#pragma once
// Scene 0 is what the modules build: class-wide state reset, then every module's build and link steps.

namespace tb {

class Scene;
class ModuleRegistry;
class Content;

/// Registers the builders of scene 0 and of the main menu (scene 1) over `modules` and `content` (both must outlive the scene's loads).
void RegisterScenes(Scene& scene, const ModuleRegistry& modules, const Content& content);

}  // namespace tb
