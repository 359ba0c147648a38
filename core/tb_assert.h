#pragma once
// Programming errors: checked in Debug builds, where they abort with a message naming the broken rule;
// Release builds leave the check out.

#include <cstdio>
#include <cstdlib>

#ifdef NDEBUG
#define TB_ASSERT(cond, message) ((void)0)
#else
#define TB_ASSERT(cond, message) \
    ((cond) ? (void)0 : ::tb::detail::AssertFailed(#cond, message, __FILE__, __LINE__))
#endif

namespace tb::detail {

[[noreturn]] inline void AssertFailed(const char* cond, const char* message, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: %s (%s)\n", file, line, message, cond);
    std::fflush(stderr);
    std::abort();
}

}  // namespace tb::detail
