// The whole program update against vdp-server: a release and its manifest made and signed with
// vdp-tool, the check and download by a controller, then the hand-over cycle run by a stand-in
// program.

#include "controller/vdadmin.h"
#include "net/updater.h"
#include "programs.h"
#include "songs/vddata.h"
#include "support/adminfixture.h"
#include "util/buildconfig.h"
#include "util/strutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <sstream>

namespace vdp {
namespace {

namespace fs = std::filesystem;
using test::ReadAll;
using test::RunTool;
using test::WriteAll;

const std::string NewMarker = "VDP-TEST-NEW-BUILD";

std::vector<std::string> SortedLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

struct SelfUpdateCycle : ::testing::Test {
    test::TTempDir root;
    fs::path program = root.Path() / "program";
    fs::path data = root.Path() / "data";
    fs::path key = root.Path() / "keys" / "release.pem";
    std::string oldBytes, newBytes, publicKey;
    test::TServerProcess server;

    void SetUp() override {
        // The installed "old" program, and its next version: the same stand-in with a marker.
        fs::create_directories(program);
        fs::copy_file(test::BinDir() / "vdp-upgrade-stub", program / "vdp");
        oldBytes = ReadAll(program / "vdp");
        newBytes = oldBytes + NewMarker;
        WriteAll(root.Path() / "build" / "vdp", newBytes);

        TVdData master("vd");
        fs::create_directories(data);
        master.FileName = Utf8ToUtf16((data / "master.db").string());
        master.Save();

        const test::TToolRun keygen = RunTool(root, {"keygen", key.string()});
        ASSERT_EQ(keygen.Status, 0) << keygen.Err;
        publicKey = keygen.Out;
        // Installed beside the program, as the build's key file: the stand-in trusts it.
        WriteAll(root.Path() / "share" / "veladrin-player" / "update-key.pub", publicKey);
        EXPECT_EQ(fs::status(key).permissions() & fs::perms::group_all, fs::perms::none);
        const test::TToolRun release =
            RunTool(root, {"release", data.string(), (root.Path() / "build" / "vdp").string(), "99.1.0.2",
                           key.string()});
        ASSERT_EQ(release.Status, 0) << release.Err;
        ASSERT_TRUE(server.Start(data, 10));
    }

    // Check and download as the window's links do; answers the last page.
    std::string CheckAndDownload(test::TAdminFixture& f) {
        f.Paths.ProgramDir = Utf8ToUtf16(program.string() + "/");
        f.Paths.UpdateKeys = {publicKey};
        f.RealHttp = true;
        TVdAdmin& admin = f.Start();
        admin.Setup().FindNode("url", true)->SetValue(server.Url());
        admin.DoCmd("cmd:update=check_latest");
        EXPECT_NE(LastPage(f).find("<p>The latest version is 99.1.0.2"), std::string::npos) << LastPage(f);
        admin.DoCmd("cmd:update=download_latest");
        return LastPage(f);
    }

    // Starts the installed program as the user would and waits until it has ended.
    void StartProgram(const std::string& log) {
        setenv("VDP_STUB_LOG", log.c_str(), 1);
        const pid_t first =
            test::Spawn((program / "vdp").string(), {}, root.File("vdp.out"), root.File("vdp.err"));
        ASSERT_GT(first, 0);
        int status = 0;
        waitpid(first, &status, 0);
    }

    // The stand-in trusts the build's key, and the key file only when the build names none.
    static bool TrustsTheKeyFile() { return *config::UpdateKey == '\0'; }

    static std::string LastPage(const test::TAdminFixture& f) {
        for (auto note = f.Notes.rbegin(); note != f.Notes.rend(); ++note)
            if (note->Code == uiShowPage) return note->Text;
        return "";
    }
};

TEST_F(SelfUpdateCycle, ASignedDownloadReplacesTheProgramThroughTheHandOver) {
    if (!TrustsTheKeyFile()) GTEST_SKIP() << "built with VDP_UPDATE_KEY: the test's key is not trusted";
    test::TAdminFixture f;
    const std::string page = CheckAndDownload(f);
    ASSERT_NE(page.find("Done! <p>The latest version has been downloaded."), std::string::npos) << page;
    ASSERT_EQ(ReadAll(program / "vdp.lib"), newBytes);
    // An installed program's mode, which the replacement keeps (not the download's).
    const fs::perms mode =
        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_exec;
    fs::permissions(program / "vdp", mode, fs::perm_options::replace);

    // Start the old program: it hands over to "vdp_new", which replaces it and starts it again.
    const std::string log = root.File("stub.log");
    StartProgram(log);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((SortedLines(ReadAll(log)).size() < 3 || fs::exists(program / "vdp_new")) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    unsetenv("VDP_STUB_LOG");

    EXPECT_EQ(SortedLines(ReadAll(log)),
              (std::vector<std::string>{"vdp --restart_updated runs new", "vdp ends old",
                                        "vdp_new --upgrading ends new"}));
    EXPECT_EQ(ReadAll(program / "vdp"), newBytes);
    EXPECT_EQ(fs::status(program / "vdp").permissions(), mode);
    for (const char* gone :
         {"vdp.lib", "vdp.lib.manifest", "vdp.lib.manifest.sig", "vdp_new", "old.dat", "vdp.update"})
        EXPECT_FALSE(fs::exists(program / gone)) << gone;
}

// A program put in the download's place after it was checked never runs.
TEST_F(SelfUpdateCycle, ADownloadChangedBeforeTheNextStartIsRefusedAtTheHandOver) {
    if (!TrustsTheKeyFile()) GTEST_SKIP() << "built with VDP_UPDATE_KEY: the test's key is not trusted";
    test::TAdminFixture f;
    const std::string page = CheckAndDownload(f);
    ASSERT_NE(page.find("Done! <p>The latest version has been downloaded."), std::string::npos) << page;
    WriteAll(program / "vdp.lib", oldBytes + "tampered" + NewMarker); // would run, and say "new"

    const std::string log = root.File("stub.log");
    StartProgram(log);
    unsetenv("VDP_STUB_LOG");

    EXPECT_EQ(SortedLines(ReadAll(log)), std::vector<std::string>{"vdp runs old"});
    EXPECT_EQ(ReadAll(program / "vdp"), oldBytes);
    for (const char* gone : {"vdp.lib", "vdp.lib.manifest", "vdp.lib.manifest.sig", "vdp_new", "old.dat"})
        EXPECT_FALSE(fs::exists(program / gone)) << gone;
}

TEST_F(SelfUpdateCycle, ATamperedReleaseIsRefusedAndNothingIsHandedOver) {
    const fs::path released = data / "releases" / "linux" / "VeladrinPlayer_99_1_0_2";
    std::string bytes = ReadAll(released);
    bytes[bytes.size() / 2] ^= 0x20;
    WriteAll(released, bytes);

    test::TAdminFixture f;
    const std::string page = CheckAndDownload(f);
    EXPECT_NE(page.find("could not be verified as ours"), std::string::npos) << page;
    for (const char* gone : {"vdp.lib", "vdp.lib.manifest", "vdp.lib.manifest.sig"})
        EXPECT_FALSE(fs::exists(program / gone)) << gone;
    EXPECT_EQ(ReadAll(program / "vdp"), oldBytes);
}

// The demo server offers the built program as the next version, with a manifest signed with the
// key the build's programs trust.
TEST(DemoRelease, IsTheNextVersionSignedWithTheBuildsKey) {
    const fs::path releases = test::ShareDir() / "demo" / "releases";
    if (!fs::exists(releases / "version.xml")) GTEST_SKIP() << "built without the window";
    TVdUpdater updater;
    updater.AnalyzeGetVer(ReadAll(releases / "version.xml"), false);
    ASSERT_FALSE(updater.HasErrors());
    EXPECT_TRUE(updater.HasNewVer());
    const fs::path program = releases / updater.UpdateInfo();
    EXPECT_GE(fs::file_size(program), MinProgramSize);
    const TReleaseTrust trust{{ReadAll(test::ShareDir() / "update-key.pub")}, updater.VerNow()};
    EXPECT_EQ(updater.CheckDownload(ReadAll(program), ReadAll(program.string() + ".manifest"),
                                    ReadAll(program.string() + ".manifest.sig"), trust),
              rcTrusted);
}

} // namespace
} // namespace vdp
