// The update service as deployed: nginx with deploy/nginx/veladrin-update.conf on a loopback port
// in a scratch folder, two vdp-server instances behind it, and the program's own song-data update,
// version check, signed program download and recording download run through it; then a new
// master is published and the next update brings its songs.

#include "controller/vdadmin.h"
#include "net/loopback.h"
#include "programs.h"
#include "serverdata.h"
#include "support/adminfixture.h"
#include "util/files.h"
#include "util/strutil.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace vdp {
namespace {

namespace fs = std::filesystem;
using test::HeaderOf;
using test::RawGet;
using test::ReadAll;
using test::RunTool;
using test::StillOpen;
using test::WriteAll;

std::string Recording(const std::string& number) {
    return "ID3 recording of song " + number + std::string(5000, '.');
}

std::string LastPage(const test::TAdminFixture& f) {
    for (auto note = f.Notes.rbegin(); note != f.Notes.rend(); ++note)
        if (note->Code == uiShowPage) return note->Text;
    return "";
}

int CountOf(const std::string& text, const std::string& what) {
    int count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

struct NginxDeployment : ::testing::Test {
    test::TTempDir root;
    fs::path data = root.Path() / "data";
    fs::path scratch = root.Path() / "nginx";
    fs::path program = root.Path() / "program";
    int port = 0;
    std::string audioBase, publicKey, newBytes;
    test::TServerProcess first, second;
    pid_t nginx = -1;

    void SetUp() override {
        if (!test::NginxBinary()) GTEST_SKIP() << "nginx is not installed (scripts/setup.sh installs it)";
        // Room for a test's thousand connections, here and in nginx, which inherits it.
        rlimit files{};
        if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < 8192 &&
            files.rlim_cur < files.rlim_max) {
            files.rlim_cur = std::min<rlim_t>(files.rlim_max, 8192);
            ::setrlimit(RLIMIT_NOFILE, &files);
        }
        port = test::FreeLoopbackPort();
        audioBase = Url("/audio/");
        test::WriteMaster(data / "master.db", 3, audioBase);
        for (int n = 41; n <= 45; ++n)
            WriteAll(data / "audio" / ("00" + std::to_string(n)) / "take.mp3", Recording(std::to_string(n)));
        MakeRelease();
        ASSERT_TRUE(first.Start(data, 2, {"--max-age", "1"}));
        ASSERT_TRUE(second.Start(data, 2, {"--max-age", "1"}));
        StartNginx();
    }

    void TearDown() override {
        if (nginx <= 0) return;
        ::kill(nginx, SIGTERM);
        ::waitpid(nginx, nullptr, 0);
    }

    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }

    // A signed release of a stand-in program, as the self-update test makes one.
    void MakeRelease() {
        fs::create_directories(program);
        newBytes = ReadAll(test::BinDir() / "vdp-upgrade-stub") + "NEW BUILD";
        WriteAll(root.Path() / "build" / "vdp", newBytes);
        const fs::path key = root.Path() / "keys" / "release.pem";
        const test::TToolRun keygen = RunTool(root, {"keygen", key.string()});
        ASSERT_EQ(keygen.Status, 0) << keygen.Err;
        publicKey = keygen.Out;
        const test::TToolRun release =
            RunTool(root, {"release", data.string(), (root.Path() / "build" / "vdp").string(), "99.1.0.2",
                           key.string()});
        ASSERT_EQ(release.Status, 0) << release.Err;
    }

    int Run(const std::string& program, const std::vector<std::string>& args) {
        const pid_t pid = test::Spawn(program, args, root.File("run.out"), root.File("run.err"));
        int status = 0;
        ::waitpid(pid, &status, 0);
        return test::ExitCode(status);
    }

    void StartNginx() {
        const std::string script =
            (fs::path(VDP_SOURCE_DIR) / "deploy" / "nginx" / "scratch-conf.sh").string();
        ASSERT_EQ(Run("/bin/bash", {script, scratch.string(), std::to_string(port), data.string(),
                                    std::to_string(first.Port), std::to_string(second.Port)}),
                  0)
            << ReadAll(root.File("run.err"));
        const std::string conf = (scratch / "nginx.conf").string(), log = (scratch / "error.log").string();
        // A configuration nginx refuses is a fault of ours, never a reason to skip.
        ASSERT_EQ(Run(test::NginxBinary(), {"-t", "-p", scratch.string(), "-e", log, "-c", conf}), 0)
            << ReadAll(root.File("run.err"));
        nginx = test::Spawn(test::NginxBinary(), {"-p", scratch.string(), "-e", log, "-c", conf},
                            root.File("nginx.out"), root.File("nginx.err"));
        for (int i = 0; i < 500 && !test::CanConnect(port); ++i) {
            int status = 0;
            if (::waitpid(nginx, &status, WNOHANG) == nginx) {
                nginx = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!test::CanConnect(port))
            GTEST_SKIP() << "nginx could not be started here: " << ReadAll(log)
                         << ReadAll(root.File("nginx.err"));
    }
};

TEST_F(NginxDeployment, TheProgramUpdatesDownloadsAndSeesANewMasterThroughIt) {
    test::TAdminFixture f;
    f.Paths.UpdateServer = Url("");
    f.Paths.ProgramDir = Utf8ToUtf16(program.string() + "/");
    f.Paths.UpdateKeys = {publicKey};
    f.RealHttp = true;
    TVdAdmin& admin = f.Start();
    admin.Setup().FindNode("url", true)->SetValue(Url(""));

    // Song data, page by page.
    admin.DoCmd("cmd:update=vd.xml");
    EXPECT_EQ(LastPage(f), "<h2>Update complete</h2>Done: received 3 new or updated translations:<br>" +
                               test::LinkedSongs("41\n42\n43\n") +
                               "<p><h3><a href=\"cmd:reload_song\">Back to the program</a></h3>");
    // Asked again, a page comes from the cache (fresh, or refreshed with a 304 from upstream once
    // its second of max-age is over).
    const std::string cached = HeaderOf(RawGet(port, "/?op=update&rn=0"), "X-Cache-Status");
    EXPECT_TRUE(cached == "HIT" || cached == "REVALIDATED" || cached == "STALE" || cached == "UPDATING")
        << cached;

    // The version check and the signed program download.
    admin.DoCmd("cmd:update=check_latest");
    EXPECT_NE(LastPage(f).find("<p>The latest version is 99.1.0.2"), std::string::npos) << LastPage(f);
    admin.DoCmd("cmd:update=download_latest");
    EXPECT_NE(LastPage(f).find("Done! <p>The latest version has been downloaded."), std::string::npos)
        << LastPage(f);
    EXPECT_EQ(ReadAll(program / "vdp.lib"), newBytes);

    // A recording.
    TVdMedia* media = f.Song("n0042")->GetMedia(0);
    ASSERT_NE(media, nullptr);
    admin.DownloadSong(media, false);
    admin.Downloads().DownloadNext();
    EXPECT_EQ(FileToString(media->FileNameW(false)), Recording("42"));

    // nginx served the files itself and spread the answers over both servers.
    for (const test::TServerProcess* server : {&first, &second}) {
        EXPECT_GE(CountOf(server->Log(), "op="), 1) << server->Log();
        EXPECT_EQ(CountOf(server->Log(), "/download/") + CountOf(server->Log(), "/audio/"), 0)
            << server->Log();
    }

    // Publishing is putting a new master in place; the next updates bring its songs once the
    // cached pages have expired and nginx asked again.
    test::PublishMaster(data, 5, audioBase);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    const std::string news =
        "Done: received 2 new or updated translations:<br>" + test::LinkedSongs("44\n45\n");
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        admin.DoCmd("cmd:update=vd.xml");
    } while (LastPage(f).find("Done: you already have all the latest data") != std::string::npos &&
             std::chrono::steady_clock::now() < deadline);
    EXPECT_NE(LastPage(f).find(news), std::string::npos) << LastPage(f);
    EXPECT_EQ(admin.Data().GetRN(), 5);

    // With one server gone, the other answers everything.
    first.Stop();
    for (const char* target : {"/?op=update&rn=1", "/?op=update&rn=3", "/?op=update&rn=4"})
        EXPECT_EQ(RawGet(port, target).Status, 200) << target;
}

// What nginx does itself: files with Range, one range at most, and only the service's paths.
TEST_F(NginxDeployment, FilesAreServedByNginxWithRangesBounded) {
    const std::string path = "/audio/0041/take.mp3";
    const test::THttpAnswer whole = RawGet(port, path);
    EXPECT_EQ(whole.Status, 200);
    EXPECT_EQ(whole.Body, Recording("41"));
    EXPECT_EQ(HeaderOf(whole, "Content-Type"), "audio/mpeg");

    const test::THttpAnswer part = test::RawRequest(port, "GET", path, "Range: bytes=0-2\r\n");
    EXPECT_EQ(part.Status, 206);
    EXPECT_EQ(part.Body, "ID3");
    std::string fifty = "Range: bytes=0-";
    for (int i = 1; i < 50; ++i)
        fifty += ",0-";
    const test::THttpAnswer many = test::RawRequest(port, "GET", path, fifty + "\r\n");
    EXPECT_EQ(many.Status, 200);
    EXPECT_EQ(many.Body, Recording("41"));

    for (const char* target :
         {"/master.db", "/audio/../master.db", "/download/../master.db", "/secret", "/download/", "/audio/"})
        EXPECT_GE(RawGet(port, target).Status, 400) << target;
}

// Slow clients are nginx's to hold, not the application servers': while 1,000 connections that
// say nothing and 64 that send a request a byte a second are open, song-data pages are answered
// within seconds. (How long they take goes in the load benchmark.)
TEST_F(NginxDeployment, IdleAndTricklingClientsDoNotStarveTheService) {
    constexpr int Idle = 1000, Trickling = 64;
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_cur < Idle + Trickling + 100)
        GTEST_SKIP() << "too few open files allowed: " << files.rlim_cur;

    std::vector<int> idle, trickling;
    for (int i = 0; i < Idle; ++i)
        idle.push_back(test::ConnectLoopback(port));
    for (int i = 0; i < Trickling; ++i)
        trickling.push_back(test::ConnectLoopback(port));
    ASSERT_EQ(std::count(idle.begin(), idle.end(), -1) + std::count(trickling.begin(), trickling.end(), -1),
              0);

    std::atomic<bool> done{false};
    std::thread trickle([&] {
        const std::string request = "GET /?op=update&rn=0 HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
        for (size_t at = 0; !done; ++at) {
            const char byte = at < request.size() ? request[at] : 'a';
            for (const int fd : trickling)
                ::send(fd, &byte, 1, MSG_NOSIGNAL);
            for (int slice = 0; slice < 10 && !done; ++slice)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    for (int i = 0; i < 10; ++i) {
        const auto asked = std::chrono::steady_clock::now();
        const test::THttpAnswer answer = RawGet(port, "/?op=update&rn=" + std::to_string(i % 3));
        EXPECT_EQ(answer.Status, 200) << i;
        EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(5)) << i;
    }
    done = true;
    trickle.join();
    // The attack was still on while the pages were asked for.
    EXPECT_TRUE(StillOpen(idle.back()));
    EXPECT_TRUE(StillOpen(trickling.back()));
    for (const int fd : idle)
        ::close(fd);
    for (const int fd : trickling)
        ::close(fd);
}

} // namespace
} // namespace vdp
