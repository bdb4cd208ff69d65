/*
 * Judges names by their text alone, without looking at the disk; IsSafeRelativePath cuts a path at
 * its slashes and puts the segments through IsSafeName.
 */
#include "server_paths.h"

#include <algorithm>
#include <cctype>

namespace vdp {

bool IsSafeName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    // The length 3 keeps the NUL in the set; without it the literal would end there.
    return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

bool IsSafeRelativePath(const std::string& path) {
    size_t start = 0;
    for (;;) {
        const size_t end = path.find('/', start);
        // A leading, doubled or trailing slash makes an empty segment, which fails.
        if (!IsSafeName(path.substr(start, end == std::string::npos ? std::string::npos : end - start)))
            return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

bool HasMp3Extension(const std::string& path) {
    if (path.size() < 4) return false;
    std::string ext = path.substr(path.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".mp3";
}

} // namespace vdp
