#pragma once
// Starting other programs directly, never through a shell.

#include <string>
#include <vector>

namespace vdp {

// Starts `program` (looked up on PATH when it has no "/") with `args`, without waiting for it;
// the child is reaped in the background. False when it could not be started.
bool StartDetached(const std::string& program, const std::vector<std::string>& args);

// Runs `program` (a path) with `args`, hands it `input` on its standard input and waits for it to
// end; what it wrote to standard error lands in `errors` (its standard output goes where this
// program's goes). Returns its exit status, 128 + the signal that ended it, or -1 when it could
// not be started.
int RunWithInput(const std::string& program, const std::vector<std::string>& args, const std::string& input,
                 std::string& errors);

} // namespace vdp
