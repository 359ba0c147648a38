#pragma once
// Small interface pieces that carry translated text, shared by the modules that build windows in code.

#include <string>

#include "platform/ui.h"

namespace tb {

class Scene;

/// A shadowed text whose content follows the language (LocalizedText with `key`).
Text* LocalizedLabel(GameObject* parent, const std::string& name, const std::string& key, float size, TextAnchor a);
/// A button with a translated caption filling it.
Button* CaptionButton(GameObject* parent, const std::string& name, const std::string& key, Color color, Sprite rounded);
/// A button showing an icon drawn from data (the action buttons, the bin, the close crosses).
Button* IconButton(Scene& scene, GameObject* parent, const std::string& name, const IconDesc& icon);

}  // namespace tb
