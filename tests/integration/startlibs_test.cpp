// What the programs map before their main runs: libcurl and libcrypto (and all they bring) are
// loaded at the first network use, never with the program.

#include "programs.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

namespace vdp::test {
namespace {

// The shared libraries the loader maps for `program`, as ldd lists them.
std::string LinkedLibraries(const fs::path& program) {
    TTempDir dir;
    const pid_t pid = Spawn("/usr/bin/ldd", {program.string()}, dir.File("ldd.out"), dir.File("ldd.err"));
    if (pid < 0) return {};
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(ExitCode(status), 0) << ReadAll(dir.File("ldd.err"));
    return ReadAll(dir.File("ldd.out"));
}

TEST(ProgramStart, MapsNeitherLibcurlNorLibcrypto) {
    // The stand-in runs the start-up hand-over, which checks a downloaded program's digest.
    std::vector<fs::path> programs{BinDir() / "vdp-upgrade-stub"};
    if (fs::exists(BinDir() / "vdp")) programs.push_back(BinDir() / "vdp");
    for (const fs::path& program : programs) {
        SCOPED_TRACE(program.string());
        const std::string libraries = LinkedLibraries(program);
        ASSERT_NE(libraries.find("libc.so.6"), std::string::npos) << libraries;
        for (const char* name : {"libcurl", "libcrypto.so", "libssl.so"})
            EXPECT_EQ(libraries.find(name), std::string::npos) << name << " in\n" << libraries;
    }
}

} // namespace
} // namespace vdp::test
