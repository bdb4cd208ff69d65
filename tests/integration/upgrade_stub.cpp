// Stands in for the program in the self-update tests: runs the start-up hand-over exactly as the
// program does, then appends one line to the file named by VDP_STUB_LOG:
//     <own file name> <arguments> <"ends" | "runs"> <"new" | "old">
// "new" when its own file carries the marker the tests append to the downloaded version.

#include "net/updater.h"
#include "util/exepath.h"
#include "util/strutil.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

int main(int argc, char** argv) {
    vdp::SetProgramArgs(argc, argv);
    const bool ends = vdp::LaunchUpgrade();

    const std::filesystem::path self = vdp::Utf16ToUtf8(vdp::ExeFile());
    std::ifstream in(self, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const bool isNew = bytes.ends_with("VDP-TEST-NEW-BUILD");

    std::string line = self.filename().string();
    for (int i = 1; i < argc; ++i)
        line += std::string(" ") + argv[i];
    line += ends ? " ends" : " runs";
    line += isNew ? " new\n" : " old\n";
    if (const char* log = std::getenv("VDP_STUB_LOG")) std::ofstream(log, std::ios::app) << line;
    return 0;
}
