#pragma once
// Names from request paths that may be joined to a folder of the server's data: nothing may
// climb out of it or name something else than a plain file below it.

#include <string>

namespace vdp {

// One path segment: not empty, not "." or "..", no "/", "\" or NUL.
bool IsSafeName(const std::string& name);

// Segments joined by "/", each of them safe.
bool IsSafeRelativePath(const std::string& path);

// Ends in ".mp3", in any letter case (the recordings' URLs use both).
bool HasMp3Extension(const std::string& path);

} // namespace vdp
