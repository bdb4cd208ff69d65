/*
 * Checks the argument list and the program paths against what the kernel reports in
 * /proc/self/exe. SetProgramArgs changes state shared by the whole process, so the fixture clears
 * it after each test.
 */
#include "util/exepath.h"

#include "util/strutil.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vdp {
namespace {

class ExePathTest : public ::testing::Test {
protected:
    void TearDown() override { SetProgramArgs(0, nullptr); }
    const std::string Exe = std::filesystem::read_symlink("/proc/self/exe").string();
    // parent_path leaves out the final slash, which ExeDir is expected to include.
    const std::string Folder = std::filesystem::path(Exe).parent_path().string() + "/";
};

TEST_F(ExePathTest, GivenArgumentsFollowTheResolvedProgramPath) {
    // Not the real path of the test program, so finding Exe in first place shows that argv[0] is
    // replaced.
    char arg0[] = "relative/vdp";
    char arg1[] = "--upgrading";
    char arg2[] = "caf\xC3\xA9 x";
    char* argv[] = {arg0, arg1, arg2, nullptr};
    SetProgramArgs(3, argv);
    EXPECT_EQ(WslParamStr(), (std::vector<std::string>{Exe, "--upgrading", "caf\xC3\xA9 x"}));
    EXPECT_EQ(Utf16ToUtf8(ExeFile()), Exe);
    EXPECT_EQ(Utf16ToUtf8(ExeDir()), Folder);

    char* other[] = {arg0, nullptr};
    SetProgramArgs(1, other); // main's hand-over replaces an earlier list
    EXPECT_EQ(WslParamStr(), std::vector<std::string>{Exe});
}

TEST_F(ExePathTest, WithoutArgumentsTheKernelsCommandLineIsUsed) {
    SetProgramArgs(0, nullptr);
    // Held by reference, since the last check compares addresses: a rebuilt copy with equal
    // contents would not pass.
    const std::vector<std::string>& first = WslParamStr();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.front(), Exe);
    EXPECT_EQ(Utf16ToUtf8(ExeDir()), Folder);
    // Built once: later calls see the same list.
    CalcWslParamStr();
    EXPECT_EQ(&WslParamStr(), &first);
}

} // namespace
} // namespace vdp
