#include "util/versions.h"

#include "util/numbers.h"

#include <cstdint>
#include <limits>
#include <string_view>

namespace vdp {

namespace {

int32_t ToIntOrZero(std::string_view text) {
    int32_t value = 0;
    return TryStrToInt(text, value) ? value : 0;
}

// Takes the next part off the front of `rest`. A dot in the first place is not a separator:
// then the whole remainder is the part (".5" is not a number, so 0).
int32_t TakeNumber(std::string_view& rest) {
    if (rest.empty()) return 0;
    const size_t dot = rest.find('.');
    if (dot == std::string_view::npos || dot == 0) {
        const int32_t value = ToIntOrZero(rest);
        rest = {};
        return value;
    }
    const int32_t value = ToIntOrZero(rest.substr(0, dot));
    rest.remove_prefix(dot + 1);
    return value;
}

} // namespace

int CompareVersionStr(const std::string& a, const std::string& b) {
    if (a == b) return 0;
    if (a.empty()) return -1;
    if (b.empty()) return 1;
    std::string_view restA = a;
    std::string_view restB = b;
    int64_t diff = 0;
    do {
        diff = int64_t{TakeNumber(restA)} - TakeNumber(restB);
    } while (diff == 0 && !(restA.empty() && restB.empty()));
    // The difference of two 32-bit parts may not fit an int; only its sign matters to callers.
    if (diff > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (diff < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(diff);
}

} // namespace vdp
