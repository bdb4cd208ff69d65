#pragma once
// Comparing dotted version strings such as "1.10.2".

#include <string>

namespace vdp {

// Negative when `a` is the older version, 0 when equal, positive when `a` is newer.
// Parts compare as numbers ("1.10" > "1.9"); a missing part counts as 0 ("1.2" == "1.2.0");
// a part that is not a number counts as 0. An empty `a` is older than anything else.
int CompareVersionStr(const std::string& a, const std::string& b);

} // namespace vdp
