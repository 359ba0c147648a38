/*
 * Takes the game's modules through their phases and turns collected content errors into text.
 * Modules are added first, then Order sorts them by their dependencies. The later phases walk
 * modules_ front to back, so that sorted order is what lets a module rely on the ones it comes
 * after. A module may leave a hook empty, and the walk then skips it.
 */
#include "core/game_module.h"

#include <map>
#include <set>

#include "core/class_wide.h"

namespace tb {

void ContentErrors::Add(std::string file, std::string entry, std::string message) {
    list_.push_back({std::move(file), std::move(entry), std::move(message)});
}

std::string ContentErrors::Text() const {
    std::string out;
    for (const auto& e : list_) {
        std::string line;
        // Loaders name their file already ("/.../sky/sky.json: ..."); do not say it twice.
        if (e.message.find(e.file) == std::string::npos) line = e.file + ": ";
        if (!e.entry.empty()) line += e.entry + ": ";
        line += e.message;
        out += line + "\n";
    }
    return out;
}

void ModuleRegistry::Add(GameModule module) { modules_.push_back(std::move(module)); }

// The result points into modules_, so do not keep it across a later Add or Order, which can
// replace the storage.
const GameModule* ModuleRegistry::Find(const std::string& name) const {
    for (const auto& m : modules_)
        if (m.name == name) return &m;
    return nullptr;
}

// On failure modules_ keeps its old order, because the sorted list replaces it only at the very
// end.
bool ModuleRegistry::Order(std::string& error) {
    std::map<std::string, size_t> index;
    for (size_t i = 0; i < modules_.size(); ++i) {
        if (!index.emplace(modules_[i].name, i).second) {
            error = "module \"" + modules_[i].name + "\" is registered twice";
            return false;
        }
    }
    // Checking the names up front means that index[a] in the search below finds an entry and never
    // inserts a false 0.
    for (const auto& m : modules_)
        for (const auto& a : m.after)
            if (!index.count(a)) {
                error = "module \"" + m.name + "\" comes after \"" + a + "\", which does not exist";
                return false;
            }
    // Depth-first, visiting modules in registration order so that independent ones keep it.
    std::vector<GameModule> ordered;
    std::vector<int> state(modules_.size(), 0);  // 0 new, 1 on the path, 2 placed
    std::vector<std::string> path;
    std::function<bool(size_t)> visit = [&](size_t i) {
        if (state[i] == 2) return true;
        // Meeting a module that is still on the path closes a circle. If a comes after b and b
        // after a, visiting a reports "a -> b -> a".
        if (state[i] == 1) {
            error = "modules depend on each other in a circle:";
            for (const auto& p : path) error += " " + p + " ->";
            error += " " + modules_[i].name;
            return false;
        }
        state[i] = 1;
        path.push_back(modules_[i].name);
        for (const auto& a : modules_[i].after)
            if (!visit(index[a])) return false;
        path.pop_back();
        state[i] = 2;
        // Copied, not moved: the old list must stay whole in case a later visit fails.
        ordered.push_back(modules_[i]);
        return true;
    };
    for (size_t i = 0; i < modules_.size(); ++i)
        if (!visit(i)) return false;
    modules_ = std::move(ordered);
    return true;
}

void ModuleRegistry::LoadContent(ContentContext& context) const {
    for (const auto& m : modules_)
        if (m.load) m.load(context);
}

void ModuleRegistry::ResetAll() const {
    ClassWideBase::ResetAll();
    for (const auto& m : modules_)
        if (m.reset) m.reset();
}

void ModuleRegistry::BuildScene(Scene& scene, const Content& content) const {
    for (const auto& m : modules_)
        if (m.build) m.build(scene, content);
    // Linking needs its own loop, since in the first one a module would link before the later ones
    // had built.
    for (const auto& m : modules_)
        if (m.link) m.link(scene, content);
}

void ModuleRegistry::AddCommands(ScriptCommands& commands) const {
    for (const auto& m : modules_)
        if (m.commands) m.commands(commands);
}

}  // namespace tb
