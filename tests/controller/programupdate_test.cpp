// The program update as the "update" command runs it: the version check's pages and the signed
// download, against a scripted update server.

#include "controller/vdadmin.h"
#include "net/loopback.h"
#include "net/signature.h"
#include "net/updater.h"
#include "support/adminfixture.h"
#include "util/appversion.h"
#include "util/dates.h"
#include "util/files.h"
#include "util/strutil.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vdp {
namespace {

namespace fs = std::filesystem;
using test::TAdminFixture;

const std::string CheckTitle = "<font size=+2><h2>Updating: software version</h2>";
const std::string DownloadTitle = "<font size=+2><h2>Updating: software download</h2>";
const std::string BackLink = "<h3><a href=\"cmd:reload_song\">Back to the player</a></h3>";

// A scripted update server: a version answer, a program and its signature.
struct ProgramUpdateTest : ::testing::Test {
    TAdminFixture f;
    test::TScriptServer server;
    std::string version, program, signature;
    bool hasSignature = true;
    std::string privateKey, publicKey;
    std::vector<std::string> asked;

    void SetUp() override {
        GenerateSigningKey(privateKey, publicKey);
        server.Svr.Get("/", [this](const httplib::Request& req, httplib::Response& res) {
            asked.push_back("op=" + req.get_param_value("op"));
            res.set_content(version, "text/xml");
        });
        server.Svr.Get(R"(/download/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string name = req.matches[1];
            asked.push_back(name);
            if (name == "linux/App_99_0.sig" && hasSignature)
                res.set_content(signature, "text/plain");
            else if (name == "linux/App_99_0")
                res.set_content(program, "application/octet-stream");
            else
                res.status = 404;
        });
        server.Start();
        TVdAdmin& admin = f.Start();
        admin.Setup().FindNode("url", true)->SetValue(server.Url(""));
        admin.Setup().FindNode("update_key", true)->SetValue(publicKey);
        version = "<vdp_server><response><ver><mac_update>linux/App_99_0</mac_update></ver></response></"
                  "vdp_server>";
        Offer(std::string(MinProgramSize, 'p'));
    }

    void Offer(const std::string& bytes) {
        program = bytes;
        signature = SignData(bytes, privateKey);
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
         {std::string("<?xml version=\"1.0\"?><vdp_server/>"), std::string("oops")}) {
        version = answer;
        EXPECT_EQ(Run("check_latest"), failure) << answer;
        const std::string saved = FileToString(f.Admin->DirData() + u"LastError.txt");
        EXPECT_TRUE(saved.ends_with(" API response:\r\n" + answer)) << saved;
        EXPECT_TRUE(saved.starts_with(YYYYMMDDHHMMSS("-").substr(0, 8))) << saved; // the date comes first
    }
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
    EXPECT_EQ(FileToString(Lib().u16string()), program);
    EXPECT_EQ(asked, (std::vector<std::string>{"op=get_ver", "linux/App_99_0", "linux/App_99_0.sig"}));

    f.Notes.clear();
    f.Admin->DoCmd("cmd:upgrade_now");
    EXPECT_EQ(f.Codes(), std::vector<TNoteKind>{uiUpgradeNow});
}

TEST_F(ProgramUpdateTest, UnverifiedOrShortDownloadsAreNeverWritten) {
    const std::string refused = "could not be verified as ours";
    const std::string failed = "Sorry, there was a problem with the download";
    struct TCase {
        const char* What;
        std::function<void()> Arrange;
        std::string Expected;
    } cases[] = {
        {"one byte changed after signing", [&] { program[5000] ^= 1; }, refused},
        {"no signature", [&] { hasSignature = false; }, refused},
        {"signed by another key",
         [&] {
             std::string otherPem, otherPublic;
             GenerateSigningKey(otherPem, otherPublic);
             signature = SignData(program, otherPem);
         },
         refused},
        {"signature is not base64", [&] { signature = "not a signature"; }, refused},
        {"one byte short", [&] { Offer(std::string(MinProgramSize - 1, 'p')); }, failed},
    };
    Run("check_latest");
    for (TCase& c : cases) {
        SCOPED_TRACE(c.What);
        Offer(std::string(MinProgramSize, 'p'));
        hasSignature = true;
        c.Arrange();
        const std::string page = Run("download_latest");
        EXPECT_EQ(page.rfind(DownloadTitle, 0), 0u);
        EXPECT_NE(page.find(c.Expected), std::string::npos) << page;
        EXPECT_FALSE(fs::exists(Lib()));
        EXPECT_FALSE(fs::exists(Lib().string() + ".part"));
    }
}

TEST_F(ProgramUpdateTest, AProgramFolderThatCannotBeWrittenStillEndsTheUpdate) {
    Run("check_latest");
    fs::create_directories(Lib().parent_path());
    fs::create_directory(Lib()); // "vdp.lib" cannot be replaced by a file
    const std::string page = Run("download_latest");
    EXPECT_NE(page.find("could not be saved in the program folder"), std::string::npos) << page;
    EXPECT_TRUE(fs::is_directory(Lib()));
    EXPECT_FALSE(fs::exists(Lib().string() + ".part"));
}

TEST_F(ProgramUpdateTest, WithoutACheckTheDownloadGoesToTheServerItselfAndFails) {
    EXPECT_NE(Run("download_latest").find("Sorry, there was a problem with the download"), std::string::npos);
    EXPECT_EQ(asked, std::vector<std::string>{"op="}); // the base URL answered with the short version text
    EXPECT_FALSE(fs::exists(Lib()));
}

} // namespace
} // namespace vdp
