#pragma once
// The program's own path and command line.

#include <string>
#include <vector>

namespace vdp {

// Hands main's arguments over; the list is built again on next use. Without a call (or with
// argc 0) the arguments are read from /proc/self/cmdline.
void SetProgramArgs(int argc, char** argv);

// Builds WslParamStr on first use; later calls do nothing.
void CalcWslParamStr();
// The program's full path (resolved from /proc/self/exe) followed by its arguments, as UTF-8.
const std::vector<std::string>& WslParamStr();

// The program's full path, with "/" separators.
std::u16string ExeFile();
// The program's folder, ending in "/".
std::u16string ExeDir();

} // namespace vdp
