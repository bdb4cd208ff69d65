// The program update's pieces: version answers and the start-up hand-over's files.

#include "net/updater.h"
#include "support/tempdir.h"
#include "util/appversion.h"
#include "util/files.h"
#include "util/strutil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace vdp {
namespace {

namespace fs = std::filesystem;

TEST(ExtractVersion, ReadsTheNumbersOfTheFileName) {
    const std::pair<std::string, std::string> cases[] = {
        {"x/App_3_1_30_5.zip", "3.1.30.5"},
        {"linux/VeladrinPlayer_0_1_0_1", "0.1.0.1"},
        {"/App_1.zip", ""}, // the "/" must come after the first character
        {"App_1_2.zip", ""},
        {"a/b/App_2_0", "2.0"}, // only the text up to the first "/" goes
        {"dir/no-digits", ""},
        {"", ""},
    };
    for (const auto& [text, version] : cases)
        EXPECT_EQ(ExtractVersion(text), version) << text;
}

TEST(Updater, NewerVersionComparesNumberByNumber) {
    // The running version is fixed by the build; compare against versions around it.
    const std::string now = AppVersion();
    ASSERT_EQ(now.find("N/A"), std::string::npos);
    auto pathFor = [](const std::string& version) {
        std::string name = "d/App_" + version;
        for (char& c : name)
            if (c == '.') c = '_';
        return name;
    };
    auto answerFor = [&](const std::string& version) {
        return "<vdp_server><response><ver><mac_update>" + pathFor(version) +
               "</mac_update></ver></response></vdp_server>";
    };
    TVdUpdater updater;
    updater.AnalyzeGetVer(answerFor(now), false);
    EXPECT_FALSE(updater.HasErrors());
    EXPECT_FALSE(updater.HasNewVer());
    EXPECT_EQ(updater.DownloadURL(), "/download/" + pathFor(now));
    EXPECT_EQ(updater.VerNew(), now);
    updater.AnalyzeGetVer(answerFor(now + ".1"), false);
    EXPECT_TRUE(updater.HasNewVer());
    updater.AnalyzeGetVer(answerFor("999"), false);
    EXPECT_TRUE(updater.HasNewVer());
    updater.AnalyzeGetVer(answerFor("0.0.1"), false);
    EXPECT_FALSE(updater.HasNewVer());
    // No program file named: nothing newer, nothing to download.
    updater.AnalyzeGetVer("<vdp_server><response/></vdp_server>", false);
    EXPECT_FALSE(updater.HasErrors());
    EXPECT_FALSE(updater.HasNewVer());
    EXPECT_EQ(updater.DownloadURL(), "");
}

// ------------------------------------------------------------------ hand-over files

struct HandOverTest : ::testing::Test {
    test::TTempDir dir;
    std::u16string Dir() const { return Utf8ToUtf16(dir.Dir()); }
    std::u16string Exe() const { return Utf8ToUtf16(dir.File("vdp")); }
    fs::path Path(const char* name) const { return dir.File(name); }
};

TEST_F(HandOverTest, AnOrdinaryStartWithoutADownloadGoesOnAndRemovesALeftoverCopy) {
    EXPECT_FALSE(LaunchUpgrade(Dir(), Exe()));
    std::ofstream(Path("vdp_new")) << "left from the last hand-over";
    EXPECT_FALSE(LaunchUpgrade(Dir(), Exe()));
    EXPECT_FALSE(fs::exists(Path("vdp_new")));
    EXPECT_FALSE(fs::exists(Path("old.dat")));
}

// Only the running program's own name marks the new instance, never a folder on its path.
TEST_F(HandOverTest, AProgramInAFolderNamedLikeTheCopyStartsNormally) {
    for (const char* folder : {"vdp_new_stuff/", "vdp_new/", "old/vdp_new/bin/"}) {
        SCOPED_TRACE(folder);
        const std::string programDir = dir.Dir() + folder;
        fs::create_directories(programDir);
        std::ofstream(programDir + "vdp_new") << "left from the last hand-over";
        EXPECT_FALSE(LaunchUpgrade(Utf8ToUtf16(programDir), Utf8ToUtf16(programDir + "vdp")));
        EXPECT_FALSE(fs::exists(programDir + "vdp_new"));
    }
}

TEST_F(HandOverTest, ACopyThatCannotBeMadeKeepsTheDownloadAndStartsNormally) {
    std::ofstream(Path("vdp.lib")) << "new program";
    fs::create_directories(Path("vdp_new") / "blocked"); // a folder in the copy's place
    EXPECT_FALSE(LaunchUpgrade(Dir(), Exe()));
    EXPECT_TRUE(fs::exists(Path("vdp.lib")));
}

TEST_F(HandOverTest, TheNewInstanceEndsWithoutTouchingAnythingWhenTheOldProgramIsGone) {
    std::ofstream(Path("old.dat")) << dir.File("missing-program");
    std::ofstream(Path("vdp_new")) << "copy";
    EXPECT_TRUE(LaunchUpgrade(Dir(), Utf8ToUtf16(dir.File("vdp_new"))));
    EXPECT_TRUE(fs::exists(Path("old.dat")));
    EXPECT_FALSE(fs::exists(Path("missing-program")));
}

} // namespace
} // namespace vdp
