// `vdp-tool play` run as the user would: with the null sound device, without any device, and on
// a file that is not an MP3. Skipped when the tool next to the tests lacks the command (a
// build of the tests alone).

#include "realaudio.h"
#include "util/files.h"
#include "util/strutil.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

namespace vdp {
namespace {

// Runs a shell command; its standard output, and its exit status in `exit` (-1 if it did not exit).
std::string Capture(const std::string& cmd, int& exit) {
    std::string text;
    exit = -1;
    if (FILE* out = popen(cmd.c_str(), "r")) {
        char buf[256];
        for (size_t n; (n = fread(buf, 1, sizeof buf, out)) > 0;)
            text.append(buf, n);
        const int status = pclose(out);
        if (WIFEXITED(status)) exit = WEXITSTATUS(status);
    }
    return text;
}

struct TRun {
    int Exit = -1;
    std::string Out, Err;
};

class PlayToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        Tool = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "vdp-tool";
        if (!HasPlayCommand()) GTEST_SKIP() << "vdp-tool with the play command is not built here";
        if (!test::HaveToneTools()) GTEST_SKIP() << "sox and lame are needed (scripts/setup.sh)";
        Tone = test::ToneMp3(1.0);
        ASSERT_FALSE(Tone.empty());
    }
    bool HasPlayCommand() {
        if (!std::filesystem::exists(Tool)) return false;
        int exit = 0;
        return Capture("'" + Tool.string() + "' --help", exit).find("vdp-tool play FILE") !=
               std::string::npos;
    }
    // Runs `vdp-tool play file` with ALSA's default device set to `defaultPcm`.
    TRun Play(const std::string& file, const std::string& defaultPcm) {
        test::UseAlsaDefault("tool", defaultPcm);
        const std::string err = test::AudioScratch().File("tool.err");
        // A sanitizer build of the tool must not fail on ALSA's own leaks (see the file).
        const auto supp = std::filesystem::path(__FILE__).parent_path() / "alsa.lsan.supp";
        const std::string cmd = "ASAN_OPTIONS=fast_unwind_on_malloc=0 LSAN_OPTIONS=suppressions='" +
                                supp.string() + "' '" + Tool.string() + "' play '" + file + "' 2>'" + err +
                                "'";
        TRun run;
        run.Out = Capture(cmd, run.Exit);
        run.Err = FileToString(Utf8ToUtf16(err));
        test::UseNullSoundDevice();
        return run;
    }

    std::filesystem::path Tool;
    std::string Tone;
};

TEST_F(PlayToolTest, PlaysAFileToItsEnd) {
    const TRun run = Play(Tone, "type null");
    EXPECT_EQ(run.Exit, 0) << run.Err;
    EXPECT_EQ(run.Out, "length 1000\nend\n");
}

TEST_F(PlayToolTest, WithoutASoundDeviceItSaysSoAndFails) {
    const TRun run = Play(Tone, "type hw card 99");
    EXPECT_NE(run.Exit, 0);
    EXPECT_EQ(run.Out, "");
    EXPECT_NE(run.Err.find("vdp-tool: No sound device could be opened: "), std::string::npos) << run.Err;
    // The sound system's own probe messages stay off the terminal.
    for (const char* probe : {"ALSA lib", "jack", "JACK"})
        EXPECT_EQ(run.Err.find(probe), std::string::npos) << run.Err;
}

TEST_F(PlayToolTest, AFileThatIsNotAnMp3Fails) {
    const std::string page = test::AudioScratch().File("tool-page.mp3");
    StringToFile("<html><body>Not Found</body></html>", Utf8ToUtf16(page));
    const TRun run = Play(page, "type null");
    EXPECT_NE(run.Exit, 0);
    EXPECT_NE(run.Err.find("not a playable MP3"), std::string::npos) << run.Err;
    EXPECT_NE(Play(test::AudioScratch().File("absent.mp3"), "type null").Exit, 0);
}

} // namespace
} // namespace vdp
