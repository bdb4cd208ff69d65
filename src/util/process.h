#pragma once
// Starting other programs directly, never through a shell.

#include <string>
#include <vector>

namespace vdp {

// Starts `program` (looked up on PATH when it has no "/") with `args`, without waiting for it;
// the child is reaped in the background. False when it could not be started.
bool StartDetached(const std::string& program, const std::vector<std::string>& args);

} // namespace vdp
