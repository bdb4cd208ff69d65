// Recordings downloaded by a controller with the libcurl client over real connections: files
// served by nginx land whole under their names, and an answer cut short or stalled on the wire
// leaves no file. (tests/controller/downloadqueue_test.cpp checks the queue on scripted answers.)

#include "net/loopback.h"
#include "support/adminfixture.h"
#include "util/files.h"
#include "util/strutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vdp::test {
namespace {

namespace fs = std::filesystem;

std::string Content(const std::string& name) {
    return std::string(3000 + name.size() * 7, name[0]);
}

struct RealDownloads : ::testing::Test {
    // Ships songs n0001 (two recordings) and n0002 (one) at these URLs and starts a controller
    // that reaches them through libcurl.
    TVdAdmin& StartWith(const std::string& a, const std::string& b, const std::string& c) {
        F.RealHttp = true;
        F.ShipSongs({{"n0001", "Amar praner", "My heart", {a, b}}, {"n0002", "Ogo tumi", "O where", {c}}});
        TVdAdmin& admin = F.Start();
        Media = {F.Song("n0001")->GetMedia(0), F.Song("n0001")->GetMedia(1), F.Song("n0002")->GetMedia(0)};
        return admin;
    }

    // Queues every recording and ticks as the idle timer does until the queue is empty.
    void DownloadAll(TVdAdmin& admin) {
        for (TVdMedia* m : Media)
            admin.DownloadSong(m, false);
        for (int tick = 0; admin.Downloads().IsPending() && tick < 20; ++tick)
            admin.Downloads().DownloadNext();
    }

    fs::path MediaDir() const { return fs::path(Utf16ToUtf8(F.Admin->DirMedia())); }

    TAdminFixture F;
    std::vector<TVdMedia*> Media;
};

TEST_F(RealDownloads, RecordingsFromNginxLandWholeUnderTheirNames) {
    if (!NginxBinary()) GTEST_SKIP() << "nginx is not installed";
    TNginx nginx;
    fs::create_directories(nginx.Root() / "audio");
    for (const char* name : {"One A.mp3", "One B.mp3", "Two.mp3"})
        std::ofstream(nginx.Root() / "audio" / name, std::ios::binary) << Content(name);
    ASSERT_TRUE(nginx.Start());
    TVdAdmin& admin = StartWith(nginx.Url("/audio/One%20A.mp3"), nginx.Url("/audio/One%20B.mp3"),
                                nginx.Url("/audio/Two.mp3"));
    DownloadAll(admin);

    EXPECT_EQ(FilesUnder(MediaDir()),
              (std::vector<std::string>{"0001-0100/0001_one_a.mp3", "0001-0100/0001_one_b.mp3",
                                        "0001-0100/0002_two.mp3"}));
    EXPECT_EQ(FileToString(Media[0]->FileNameW(false)), Content("One A.mp3"));
    EXPECT_EQ(FileToString(Media[1]->FileNameW(false)), Content("One B.mp3"));
    EXPECT_EQ(FileToString(Media[2]->FileNameW(false)), Content("Two.mp3"));
    for (TVdMedia* m : Media) {
        EXPECT_FALSE(admin.DownloadFailed(*m));
        EXPECT_EQ(admin.DownloadStatus(*m), dsDownloaded);
    }
}

// The server closes the connection short of the announced length, stops sending for longer than
// the stall time-out, or sends an empty file: each recording is marked, and nothing stays on disk.
TEST_F(RealDownloads, ACutStalledOrEmptyAnswerLeavesNoFile) {
    TScriptServer s;
    s.Svr.Get("/cut.mp3", [](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(100000, "audio/mpeg", [](size_t, size_t, httplib::DataSink& sink) {
            sink.write(std::string(5000, 'c').data(), 5000);
            return false;
        });
    });
    s.Svr.Get("/stall.mp3", [&s](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(100000, "audio/mpeg", [&s](size_t, size_t, httplib::DataSink& sink) {
            sink.write(std::string(5000, 's').data(), 5000);
            s.Nap(30000); // until the client gives up, or the server stops
            return false;
        });
    });
    s.Svr.Get("/empty.mp3", [](const httplib::Request&, httplib::Response& res) { res.status = 200; });
    s.Start();
    TVdAdmin& admin = StartWith(s.Url("/cut.mp3"), s.Url("/stall.mp3"), s.Url("/empty.mp3"));
    admin.Setup().FOCN("stall_timeout", "")->SetValue("1"); // seconds
    DownloadAll(admin);

    const struct {
        TVdMedia* Media;
        std::string Reason;
    } cases[] = {
        {Media[0], HttpFailureText(HttpClientError)},
        {Media[1], HttpFailureText(HttpClientError)},
        {Media[2], "the server sent an empty file"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(admin.DownloadFailed(*c.Media)) << c.Reason;
        EXPECT_EQ(admin.FailureReason(*c.Media), c.Reason);
        EXPECT_EQ(admin.DownloadStatus(*c.Media), dsNone);
    }
    EXPECT_EQ(FilesUnder(MediaDir()), std::vector<std::string>{});
}

} // namespace
} // namespace vdp::test
