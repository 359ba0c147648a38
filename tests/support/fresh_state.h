#pragma once
// One call that puts process-wide state back as a new game process has it: the clock, input, every class-wide
// field and, in test programs that link the gameplay library, every module's reset. Fixtures call this instead
// of resetting their own subset; they seed the random source themselves, each with its own seed.

#include <string>

#include "core/class_wide.h"
#include "core/time.h"
#include "platform/input.h"
#if defined(TB_TESTS_LINK_GAMEPLAY)
#include "core/game_module.h"
#endif

namespace tb::testing {

inline void ResetGlobalState() {
    Time::Reset();
    Input::Reset();
#if defined(TB_TESTS_LINK_GAMEPLAY)
    static const ModuleRegistry modules = [] {
        ModuleRegistry r;
        RegisterGameplayModules(r);
        std::string error;
        r.Order(error);
        return r;
    }();
    modules.ResetAll();  // class-wide fields included
#else
    ClassWideBase::ResetAll();
#endif
}

}  // namespace tb::testing
