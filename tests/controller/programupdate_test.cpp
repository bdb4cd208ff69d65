// The program update as the "update" command runs it: the version check's pages and the download
// with its signed manifest, against scripted answers of the update server.

#include "controller/vdadmin.h"
#include "net/manifest.h"
#include "net/netlibs.h"
#include "net/signature.h"
#include "net/updater.h"
#include "support/adminfixture.h"
#include "util/appversion.h"
#include "util/dates.h"
#include "util/files.h"
#include "util/strutil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include <unistd.h>

namespace vdp {
namespace {

namespace fs = std::filesystem;
using test::TAdminFixture;

const std::string CheckTitle = "<font size=+2><h2>Updating: software version</h2>";
const std::string DownloadTitle = "<font size=+2><h2>Updating: software download</h2>";
const std::string BackLink = "<h3><a href=\"cmd:reload_song\">Back to the player</a></h3>";

const std::string Server = "http://update.example.org";

// A scripted update server: a version answer and release files as vdp-tool writes them. The
// controller trusts one key, as a build would.
struct ProgramUpdateTest : ::testing::Test {
    TAdminFixture f;
    std::string version;
    std::map<std::string, std::string> files; // below /download/
    std::string privateKey, publicKey;
    std::vector<std::string> asked;

    void SetUp() override {
        GenerateSigningKey(privateKey, publicKey);
        // Below /download/ the files, anything else the version answer.
        f.Http.OnRequest = [this](const test::TFakeRequest& request) {
            const std::string path = request.Url.substr(Server.size());
            if (!path.starts_with("/download/")) {
                asked.push_back("op=" + test::QueryValue(request.Url, "op"));
                f.Http.Answer(request.Url, 200, version);
                return;
            }
            const std::string name = path.substr(std::string("/download/").size());
            asked.push_back(name);
            if (const auto file = files.find(name); file != files.end())
                f.Http.Answer(request.Url, 200, file->second);
            else
                f.Http.Answer(request.Url, 404, "<html>not found</html>");
        };
        f.Paths.UpdateKeys = {publicKey};
        TVdAdmin& admin = f.Start();
        admin.Setup().FindNode("url", true)->SetValue(Server);
        Announce("App_99_0");
        Release("App_99_0", "99.0", std::string(MinProgramSize, 'p'));
    }

    void Announce(const std::string& file) {
        version = "<vdp_server><response><ver><mac_update>linux/" + file +
                  "</mac_update></ver></response></vdp_server>";
    }

    // linux/`file` with its signature and its signed manifest.
    void Release(const std::string& file, const std::string& fileVersion, const std::string& bytes,
                 const std::string& pem = "") {
        const std::string& key = pem.empty() ? privateKey : pem;
        const std::string manifest = ManifestText(ManifestOf(bytes, file, fileVersion));
        files["linux/" + file] = bytes;
        files["linux/" + file + ".sig"] = SignData(bytes, key);
        files["linux/" + file + ".manifest"] = manifest;
        files["linux/" + file + ".manifest.sig"] = SignData(manifest, key);
    }

    std::string LastPage() const {
        for (auto note = f.Notes.rbegin(); note != f.Notes.rend(); ++note)
            if (note->Code == uiShowPage) return note->Text;
        return "";
    }

    std::string Run(const std::string& what) {
        f.Admin->DoCmd("cmd:update=" + what);
        EXPECT_EQ(f.Admin->AppStatus(), asReady);
        EXPECT_FALSE(f.Admin->IsBusy());
        return LastPage();
    }

    fs::path Lib() const { return Utf16ToUtf8(f.Admin->ProgramUpdate().UpdaterFileName()); }

    // Files beside the program named after it (its manifest, signature, temporary files).
    std::vector<std::string> Beside() const {
        std::vector<std::string> names;
        if (!fs::exists(Lib().parent_path())) return names;
        const std::string stem = Lib().filename().string();
        for (const auto& entry : fs::directory_iterator(Lib().parent_path())) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with(stem) && name != stem) names.push_back(name);
        }
        return names;
    }
    void ExpectNothingWritten() const {
        EXPECT_FALSE(fs::exists(Lib()));
        EXPECT_EQ(Beside(), std::vector<std::string>{});
    }
};

TEST_F(ProgramUpdateTest, CheckPagesForNewerSameAndFailedAnswers) {
    EXPECT_EQ(
        Run("check_latest"),
        CheckTitle + "There is a new version of this software available:<p>You are running version " +
            AppVersion() + "<p>The latest version is 99.0" +
            "<h3><a href=\"cmd:update=download_latest\">Click here to start the automatic update</a></h3>"
            "(The latest version will be downloaded now and installed automatically the next time you "
            "start the program)");
    EXPECT_EQ(asked, std::vector<std::string>{"op=get_ver"});

    version =
        "<vdp_server><response><ver><mac_update>linux/App_0_0_1</mac_update></ver></response></vdp_server>";
    EXPECT_EQ(Run("exe"),
              CheckTitle + "It's all good, you are running the latest version: " + AppVersion() + BackLink);

    version = "<vdp_server><error>Server is resting</error></vdp_server>";
    EXPECT_EQ(Run("check_latest"), CheckTitle + "Server is resting" + BackLink);

    const std::string failure = CheckTitle +
                                "There was a problem checking the latest version. <p>Check your internet "
                                "connection, or try again later. <p>If you think the problem on our side, "
                                "contact support@veladrin.example for help." +
                                BackLink;
    for (const std::string& answer :
         {std::string("<?xml version=\"1.0\"?><vdp_server/>"), std::string("oops"),
          std::string("<vdp_server><response><ver><mac_update>linux/App_99_0</mac_update>")}) {
        version = answer;
        EXPECT_EQ(Run("check_latest"), failure) << answer;
        const std::string saved = FileToString(f.Admin->DirData() + u"LastError.txt");
        EXPECT_TRUE(saved.ends_with(" API response:\r\n" + answer)) << saved;
        EXPECT_TRUE(saved.starts_with(YYYYMMDDHHMMSS("-").substr(0, 8))) << saved; // the date comes first
    }
}

// What the server says is shown as text: neither its version nor its error message can plant
// markup or a command link on the page.
TEST_F(ProgramUpdateTest, TheServersTextIsShownAsText) {
    const std::string planted = "<a href=\"cmd:pl=delete@1\">x</a>";
    const std::string shown = "&lt;a href=&quot;cmd:pl=delete@1&quot;&gt;x&lt;/a&gt;";
    auto answer = [](const std::string& path, const std::string& value) {
        TXMLNode root("vdp_server"); // written with its encoding, as a server would
        root.FindNode(path, true)->SetValue(value);
        std::string text = root.IndentedText2("");
        return "<vdp_server>" + text.substr(text.find('>') + 1); // as the answer must begin
    };
    version = answer("response > ver > mac_update", "linux/App_99_0" + planted + "_1");
    std::string page = Run("check_latest");
    EXPECT_EQ(page.find(planted), std::string::npos) << page;
    EXPECT_NE(page.find("The latest version is 99.0" + shown + ".1"), std::string::npos) << page;

    version = answer("error", "Resting " + planted);
    page = Run("check_latest");
    EXPECT_EQ(page, CheckTitle + "Resting " + shown + BackLink);
}

TEST_F(ProgramUpdateTest, SignedProgramIsSavedAndOffersTheRestart) {
    Run("check_latest");
    const std::string page = Run("download_latest");
    EXPECT_EQ(page,
              DownloadTitle +
                  "Done! <p>The latest version has been downloaded. <p>The program will update itself  "
                  "automatically the next time you start it." +
                  BackLink +
                  "<h3><a href=\"cmd:upgrade_now\">Restart the program and update immediately</a>.</h3>");
    const std::string program = FileToString(Lib().u16string());
    EXPECT_EQ(program, files["linux/App_99_0"]);
    const std::string manifest = FileToString(Lib().u16string() + u".manifest");
    const std::string signature = FileToString(Lib().u16string() + u".manifest.sig");
    EXPECT_EQ(manifest, files["linux/App_99_0.manifest"]);
    EXPECT_EQ(signature, files["linux/App_99_0.manifest.sig"]);
    // What the hand-over will check again.
    EXPECT_EQ(
        CheckRelease(manifest, signature, {{publicKey}, AppVersion()}, program.size(), Sha256Hex(program)),
        rcTrusted);
    EXPECT_EQ(asked, (std::vector<std::string>{"op=get_ver", "linux/App_99_0", "linux/App_99_0.manifest",
                                               "linux/App_99_0.manifest.sig"}));

    f.Notes.clear();
    f.Admin->DoCmd("cmd:upgrade_now");
    EXPECT_EQ(f.Codes(), std::vector<TNoteKind>{uiUpgradeNow});
}

TEST_F(ProgramUpdateTest, UnverifiedOrShortDownloadsAreNeverWritten) {
    const std::string refused = "could not be verified as ours";
    const std::string failed = "Sorry, there was a problem with the download";
    const std::string program = std::string(MinProgramSize, 'p');
    std::string otherPem, otherPublic;
    GenerateSigningKey(otherPem, otherPublic);
    struct TCase {
        const char* What;
        std::function<void()> Arrange;
        std::string Expected;
    } cases[] = {
        {"one byte changed after signing", [&] { files["linux/App_99_0"][5000] ^= 1; }, refused},
        {"no manifest", [&] { files.erase("linux/App_99_0.manifest"); }, refused},
        {"no signature", [&] { files.erase("linux/App_99_0.manifest.sig"); }, refused},
        {"signed by another key", [&] { Release("App_99_0", "99.0", program, otherPem); }, refused},
        {"signature is not base64", [&] { files["linux/App_99_0.manifest.sig"] = "not a signature"; },
         refused},
        // Every file genuinely signed, but those of an old version.
        {"an older release in the announced one's place",
         [&] {
             Release("App_0_0_1", "0.0.1", std::string(MinProgramSize, 'o'));
             for (const char* suffix : {"", ".sig", ".manifest", ".manifest.sig"})
                 files[std::string("linux/App_99_0") + suffix] =
                     files[std::string("linux/App_0_0_1") + suffix];
         },
         refused},
        {"one byte short", [&] { Release("App_99_0", "99.0", std::string(MinProgramSize - 1, 'p')); },
         failed},
    };
    Run("check_latest");
    for (TCase& c : cases) {
        SCOPED_TRACE(c.What);
        fs::remove(Lib()); // each case on its own
        for (const std::string& name : Beside())
            fs::remove(Lib().parent_path() / name);
        files.clear();
        Release("App_99_0", "99.0", program);
        c.Arrange();
        const std::string page = Run("download_latest");
        EXPECT_EQ(page.rfind(DownloadTitle, 0), 0u);
        EXPECT_NE(page.find(c.Expected), std::string::npos) << page;
        ExpectNothingWritten();
    }
}

// An old release offered as itself is genuine, but installing it would go back a version.
TEST_F(ProgramUpdateTest, AReleaseNotNewerThanTheRunningProgramIsNotSaved) {
    Announce("App_0_0_1");
    Release("App_0_0_1", "0.0.1", std::string(MinProgramSize, 'o'));
    Run("check_latest");
    EXPECT_EQ(Run("download_latest"), DownloadTitle +
                                          "Sorry, the offered program (version 0.0.1) is not newer than the "
                                          "version you run (" +
                                          AppVersion() + "), so it was not saved." + BackLink);
    ExpectNothingWritten();
}

// Without the network library the page says so instead of blaming the connection.
TEST_F(ProgramUpdateTest, WithoutTheNetworkLibraryThePageSaysWhy) {
    Release("App_99_0", "99.0", std::string(MinProgramSize, 'q'));
    Run("check_latest");
    TNetLibrariesOverride missing("libcurl-missing.so.4", CryptoLibraryFile);
    f.Http.OnRequest = [this](const test::TFakeRequest& request) {
        f.Http.Answer(request.Url, HttpNoLibrary);
    };
    const std::string page = Run("download_latest");
    EXPECT_NE(
        page.find("Sorry, the download could not start: the network library could not be loaded (cannot "
                  "load libcurl-missing.so.4"),
        std::string::npos)
        << page;
    ExpectNothingWritten();
}

// The keys are the build's: a key put into the settings vouches for nothing.
TEST_F(ProgramUpdateTest, AKeyInTheSettingsIsNotTrusted) {
    std::string otherPem, otherPublic;
    GenerateSigningKey(otherPem, otherPublic);
    f.Admin->Setup().FindNode("update_key", true)->SetValue(otherPublic);
    Release("App_99_0", "99.0", std::string(MinProgramSize, 'p'), otherPem);
    Run("check_latest");
    EXPECT_NE(Run("download_latest").find("could not be verified as ours"), std::string::npos);
    ExpectNothingWritten();
}

TEST_F(ProgramUpdateTest, AProgramFolderThatCannotBeWrittenStillEndsTheUpdate) {
    Run("check_latest");
    fs::create_directories(Lib().parent_path());
    fs::create_directory(Lib()); // "vdp.lib" cannot be replaced by a file
    const std::string page = Run("download_latest");
    EXPECT_NE(page.find("could not be saved in the program folder"), std::string::npos) << page;
    EXPECT_TRUE(fs::is_directory(Lib()));
    EXPECT_EQ(Beside(), std::vector<std::string>{});
}

// Installed for the whole system, the program cannot write its own folder: the check still says
// whether a newer version exists, but nothing is downloaded and the page sends the user to the
// package manager.
struct ReadOnlyInstallTest : ProgramUpdateTest {
    void ExpectCheckOnly() {
        const std::string Note = "<p>Updates of this installation come through your system's package "
                                 "manager: the program's folder (" +
                                 Lib().parent_path().string() +
                                 "/) cannot be written, so the program does not update itself.";
        EXPECT_FALSE(f.Admin->ProgramUpdate().SelfUpdating());
        EXPECT_EQ(Run("check_latest"), CheckTitle +
                                           "There is a new version of this software available:<p>You are "
                                           "running version " +
                                           AppVersion() + "<p>The latest version is 99.0" + Note + BackLink);
        EXPECT_EQ(Run("download_latest"),
                  DownloadTitle + "The new version is not downloaded." + Note + BackLink);
        EXPECT_EQ(asked, std::vector<std::string>{"op=get_ver"}); // the program was never fetched
        ExpectNothingWritten();
        // With nothing newer the page is the same as anywhere.
        Announce("App_0_0_1");
        EXPECT_EQ(Run("check_latest"), CheckTitle + "It's all good, you are running the latest version: " +
                                           AppVersion() + BackLink);
    }
};

// Decided by the system's answer for the folder (root may write anywhere: there is nothing to
// show then).
TEST_F(ReadOnlyInstallTest, AFolderWithoutWritePermission) {
    if (geteuid() == 0) GTEST_SKIP() << "root may write into any folder; the injected case covers the page";
    fs::permissions(Lib().parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
    ExpectCheckOnly();
    fs::permissions(Lib().parent_path(), fs::perms::owner_all);
}

TEST_F(ReadOnlyInstallTest, AFolderTheSystemSaysCannotBeWritten) {
    std::vector<std::string> askedFor;
    f.Admin->ProgramUpdate().WriteProblem = [&](const std::u16string& dir) {
        askedFor.push_back(Utf16ToUtf8(dir));
        return std::string("Permission denied");
    };
    ExpectCheckOnly();
    ASSERT_FALSE(askedFor.empty());
    EXPECT_EQ(askedFor.front(), Lib().parent_path().string() + "/");
}

// The same folder, writable: the page offers the download (the whole update is tested above).
TEST_F(ProgramUpdateTest, AWritableProgramFolderUpdatesItself) {
    EXPECT_TRUE(f.Admin->ProgramUpdate().SelfUpdating());
    EXPECT_NE(Run("check_latest").find("cmd:update=download_latest"), std::string::npos);
}

TEST_F(ProgramUpdateTest, WithoutACheckTheDownloadGoesToTheServerItselfAndFails) {
    EXPECT_NE(Run("download_latest").find("Sorry, there was a problem with the download"), std::string::npos);
    EXPECT_EQ(asked, std::vector<std::string>{"op="}); // the base URL answered with the short version text
    EXPECT_FALSE(fs::exists(Lib()));
}

// Checking for a newer program and downloading it leave the recordings alone: the download
// queue and the failed downloads stay (only a song-data merge replaces recordings).
TEST_F(ProgramUpdateTest, TheProgramUpdateKeepsTheDownloadQueueAndTheFailures) {
    TVdMedia* queued = f.Song("n0001")->GetMedia(0);
    TVdMedia* failed = f.Song("n0001")->GetMedia(1);
    f.Admin->Downloads().Add(queued);
    f.Admin->Downloads().MarkFailed(failed, "no connection");
    for (const char* what : {"check_latest", "download_latest"}) {
        SCOPED_TRACE(what);
        Run(what);
        EXPECT_EQ(f.Admin->Downloads().Status(*queued), dsNext);
        EXPECT_TRUE(f.Admin->Downloads().HasFailed(failed));
        EXPECT_EQ(f.Admin->Downloads().FailureReason(failed), "no connection");
    }
}

} // namespace
} // namespace vdp
