/*
 * Takes a layout from its file to bound buttons in three calls: load, build, bind. The same hooks
 * serve the check at load and the build. Faults found while loading go into the caller's error
 * list, whereas those of building and binding are printed.
 */
#include "quests/game_layouts.h"

#include <cstdio>

#include "core/game_module.h"
#include "quests/localized_text.h"

namespace tb {
namespace {

// The hooks hold the addresses of both arguments, so these must outlive them; building passes null
// actions because binding comes later.
ui::LayoutHooks Hooks(const ui::LayoutComponents& components, const ui::LayoutActions* actions) {
    ui::LayoutHooks h;
    h.components = &components;
    h.actions = actions;
    h.textKey = [](Text& t, const std::string& key) {
        t.gameObject().AddConfigured<LocalizedText>([&](LocalizedText& l) { l.key = key; });
    };
    return h;
}

void Print(const ui::BuiltLayout& built) {
    if (!built.ok()) std::fprintf(stderr, "%s", built.ErrorText().c_str());
}

}  // namespace

std::optional<ui::LayoutDocument> LoadGameLayout(const std::string& file, const ui::LayoutComponents& components,
                                                 const ui::LayoutActions& actions, ContentErrors& errors) {
    ui::LayoutDocument doc;
    std::vector<ui::LayoutError> faults;
    if (ui::LoadLayout(file, doc, faults)) ui::CheckLayout(doc, Hooks(components, &actions), faults);
    for (auto& f : faults) errors.Add(std::move(f.file), std::move(f.node), std::move(f.message));
    if (!faults.empty()) return std::nullopt;
    return doc;
}

ui::BuiltLayout BuildGameLayout(Scene& scene, const ui::LayoutDocument& doc, const ui::LayoutComponents& components) {
    ui::BuiltLayout built = ui::BuildLayout(scene, doc, Hooks(components, nullptr));
    Print(built);
    return built;
}

void BindGameLayout(ui::BuiltLayout& built, const ui::LayoutActions& actions) {
    // The list may already hold errors of the build, so printing starts after them: with 2 before
    // and 3 after, just index 2 is printed.
    size_t before = built.errors().size();
    built.Bind(actions);
    for (size_t i = before; i < built.errors().size(); ++i) std::fprintf(stderr, "%s\n", built.errors()[i].text().c_str());
}

}  // namespace tb
