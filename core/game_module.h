#pragma once
// A game subsystem as the game sees it: one folder, registered from its own module file. The game reads every
// module's content before any scene is built (collecting every error), resets class-wide state and builds the
// scene in dependency order, and adds each module's script commands.
//
//   TB_GAME_MODULE(sky) {
//       GameModule m{"sky"};
//       m.after = {"ocean"};
//       m.load = [](ContentContext& c) { c.content.Put(c.errors.Load("sky/sky.json", LoadSky)); };
//       m.build = [](Scene& s, const Content& c) { BuildSky(s, *c.Get<SkySettings>()); };
//       return m;
//   }
//
// The build collects every `<folder>/<folder>_module.cpp` and calls each TB_GAME_MODULE function once, so a new
// subsystem is a new folder with its module file: nothing in game/ changes.

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "core/script_commands.h"

namespace tb {

class Scene;

/// One fault in authored content.
struct ContentError {
    std::string file;     // asset path as authored ("sky/sky.json")
    std::string entry;    // the entry at fault, or empty when the whole file is
    std::string message;
};

/// Every fault found in one load phase.
class ContentErrors {
public:
    void Add(std::string file, std::string entry, std::string message);
    /// Runs `load()` and returns its value; an exception becomes one error for `file` (its text kept whole, as
    /// the loaders already name the entry) and a default value is returned.
    template <class F>
    auto Load(const std::string& file, F&& load) -> decltype(load()) {
        try {
            return load();
        } catch (const std::exception& e) {
            Add(file, {}, e.what());
        } catch (...) {
            Add(file, {}, "unknown error");
        }
        return decltype(load()){};
    }
    bool empty() const { return list_.empty(); }
    const std::vector<ContentError>& list() const { return list_; }
    /// One line per error: "FILE: ENTRY: MESSAGE" (the file is left out when the message already starts with it).
    std::string Text() const;

private:
    std::vector<ContentError> list_;
};

/// Content loaded by the modules, one value per type; later modules read what earlier ones put.
class Content {
public:
    template <class T>
    const T& Put(T value) {
        auto p = std::make_shared<T>(std::move(value));
        const T& ref = *p;
        values_[std::type_index(typeid(T))] = std::move(p);
        return ref;
    }
    /// The value of type T, or null when no module put one (or its load failed).
    template <class T>
    const T* Get() const {
        auto it = values_.find(std::type_index(typeid(T)));
        return it == values_.end() ? nullptr : static_cast<const T*>(it->second.get());
    }

private:
    std::unordered_map<std::type_index, std::shared_ptr<void>> values_;
};

/// What a module's load step sees: the content so far, the error list, and the engine systems (the sound bank
/// checks clip names); no scene object exists yet.
struct ContentContext {
    Content& content;
    ContentErrors& errors;
    const Scene& systems;
};

struct GameModule {
    std::string name;
    /// Modules whose load and build run before this one's.
    std::vector<std::string> after;
    /// Reads and checks the module's authored data; every fault goes to the error list.
    std::function<void(ContentContext&)> load;
    /// Builds the module's objects into scene 0.
    std::function<void(Scene&, const Content&)> build;
    /// Runs once every module has built (partners in later modules exist now): wiring and activation.
    std::function<void(Scene&, const Content&)> link;
    /// Class-wide state beyond ClassWide fields (which reset themselves), on every load of scene 0.
    std::function<void()> reset;
    /// Script commands of the subsystem ("dump sky", "hour").
    std::function<void(ScriptCommands&)> commands;
};

/// The game's modules in dependency order.
class ModuleRegistry {
public:
    void Add(GameModule module);
    /// Orders by `after` (registration order among independent ones). False with a message on an unknown name,
    /// a duplicate or a cycle.
    bool Order(std::string& error);
    const std::vector<GameModule>& modules() const { return modules_; }
    const GameModule* Find(const std::string& name) const;

    /// Every module's load step, in order.
    void LoadContent(ContentContext& context) const;
    /// Every module's reset, build and link steps: the builder of scene 0.
    void ResetAll() const;
    void BuildScene(Scene& scene, const Content& content) const;
    void AddCommands(ScriptCommands& commands) const;

private:
    std::vector<GameModule> modules_;
};

/// Registers every gameplay module (the list is made by the build from the module files).
void RegisterGameplayModules(ModuleRegistry& registry);

}  // namespace tb

/// Defines the registration function of the module in folder `folder` (see the top of this file).
#define TB_GAME_MODULE(folder)                                    \
    namespace tb {                                                \
    GameModule Module_##folder();                                 \
    void RegisterModule_##folder(ModuleRegistry& r) { r.Add(Module_##folder()); } \
    }                                                             \
    tb::GameModule tb::Module_##folder()
