#pragma once
// The game's side of the interface layouts (assets/ui/*.json, read by platform/ui/layout.h): every "textKey"
// becomes a LocalizedText, a module reads and checks its layouts in its load step (a fault stops the start like
// any other damaged asset) and builds them in its build or link step, binding the buttons once their partners
// exist.
//
//   m.load  = [](ContentContext& c) {
//       if (auto d = LoadGameLayout("ui/barrel.json", Components(), BarrelActions(nullptr), c.errors)) ...
//   };
//   m.link  = [](Scene& s, const Content& c) {
//       ui::BuiltLayout b = BuildGameLayout(s, doc, Components());
//       ... make the partner the buttons act on ...
//       BindGameLayout(b, BarrelActions(absorb));
//   };

#include <optional>
#include <string>

#include "platform/ui/layout.h"

namespace tb {

class ContentErrors;

/// Reads assets/`file` and checks it against the module's components and action names (the actions' functions
/// are not called: a module may hand in its actions bound to nothing). Every fault goes to `errors`, named by
/// file and node; nothing is returned then.
std::optional<ui::LayoutDocument> LoadGameLayout(const std::string& file, const ui::LayoutComponents& components,
                                                 const ui::LayoutActions& actions, ContentErrors& errors);

/// Builds a checked layout; its bindings wait for BindGameLayout. What only the scene can tell (a parent that
/// is not there) is printed on stderr, one line each, and the rest is built.
ui::BuiltLayout BuildGameLayout(Scene& scene, const ui::LayoutDocument& doc, const ui::LayoutComponents& components);

/// Binds a built layout's buttons to the module's actions.
void BindGameLayout(ui::BuiltLayout& built, const ui::LayoutActions& actions);

}  // namespace tb
