// fuzz-libs: tb_gameplay
// The time service's answer and the stored claim date read from damaged text. An answer either gives a real
// calendar day or none; a day read back from the stored form must be the day written. A crash, an exception or an
// impossible date is a fault.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "quests/daily_gift.h"

namespace {

void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "time_answer_fuzz: %s\n", what);
    std::abort();
}

bool RealDay(const tb::CivilDate& d) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (d.month < 1 || d.month > 12 || d.day < 1) return false;
    bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
    return d.day <= kDays[d.month - 1] + (d.month == 2 && leap ? 1 : 0);
}

void CheckDay(const tb::CivilDate& d, const char* where) {
    Check(RealDay(d), where);
    Check(tb::AddDays(tb::AddDays(d, 1), -1) == d, "a day after and before is another day");
    auto again = tb::ParseStoredDate(tb::StoredDateText(d));
    Check(again && *again == d, "the stored form of a day reads back as another");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        if (auto day = tb::ParseTimeAnswer(text)) CheckDay(*day, "the answer gave an impossible day");
        if (auto day = tb::ParseStoredDate(text)) CheckDay(*day, "the stored date gave an impossible day");
    } catch (const std::exception&) {
        Check(false, "an exception escaped the date readers");
    }
    return 0;
}
