// The download queue worked off as the window's timer does, against nginx serving real files
// and against scripted answers for the failures: statuses, notifications, files on disk.

#include "net/http.h"
#include "net/loopback.h"
#include "net/netlibs.h"

#include "support/adminfixture.h"
#include "util/files.h"
#include "util/strutil.h"

#include <gtest/gtest.h>

namespace vdp::test {
namespace {

namespace fs = std::filesystem;

std::string Content(const std::string& name) {
    return std::string(3000 + name.size() * 7, name[0]);
}

// Every file below `dir`, relative to it.
std::vector<std::string> FilesUnder(const fs::path& dir) {
    std::vector<std::string> names;
    if (!fs::exists(dir)) return names;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file()) names.push_back(fs::relative(entry.path(), dir).string());
    std::sort(names.begin(), names.end());
    return names;
}

class DownloadNextTest : public ::testing::Test {
protected:
    void SetUp() override {
        FSaved = HttpOptions();
        HttpOptions().StallTimeoutMs = 1000;
    }
    void TearDown() override { HttpOptions() = FSaved; }

    // Ships songs n0001 (two recordings) and n0002 (one), at these URLs, and starts.
    TVdAdmin& StartWith(const std::string& a, const std::string& b, const std::string& c) {
        F.ShipSongs({{"n0001", "Amar praner", "My heart", {a, b}}, {"n0002", "Ogo tumi", "O where", {c}}});
        TVdAdmin& admin = F.Start();
        Media = {F.Song("n0001")->GetMedia(0), F.Song("n0001")->GetMedia(1), F.Song("n0002")->GetMedia(0)};
        return admin;
    }

    // Ticks as the idle timer does until the queue is empty.
    void RunQueue(TVdAdmin& admin) {
        for (int tick = 0; admin.Downloads().IsPending() && tick < 20; ++tick)
            admin.Downloads().DownloadNext();
    }

    std::vector<TNote> DownloadNotes() const {
        std::vector<TNote> notes;
        for (const TNote& n : F.Notes)
            if (n.Code == uiDownload) notes.push_back(n);
        return notes;
    }
    static TNote Dl(TDownloadNote sub, const TVdMedia* m) { return {uiDownload, sub, 0, "", m}; }
    static TNote Len(int64_t n) { return {uiDownload, dlQueueLength, n}; }

    fs::path MediaDir() const { return fs::path(Utf16ToUtf8(F.Admin->DirMedia())); }
    fs::path LastError() const { return fs::path(Utf16ToUtf8(F.Admin->DirData())) / "_last_error.dat"; }

    TAdminFixture F;
    std::vector<TVdMedia*> Media;
    THttpOptions FSaved;
};

TEST_F(DownloadNextTest, ThreeRecordingsFromNginx) {
    if (!NginxBinary()) GTEST_SKIP() << "nginx is not installed";
    TNginx nginx;
    for (const char* name : {"One A.mp3", "One B.mp3", "Two.mp3"}) {
        fs::create_directories(nginx.Root() / "audio");
        std::ofstream(nginx.Root() / "audio" / name, std::ios::binary) << Content(name);
    }
    ASSERT_TRUE(nginx.Start());
    TVdAdmin& admin = StartWith(nginx.Url("/audio/One%20A.mp3"), nginx.Url("/audio/One%20B.mp3"),
                                nginx.Url("/audio/Two.mp3"));
    for (TVdMedia* m : Media)
        admin.DownloadSong(m, false);
    F.Notes.clear();

    // What the song page would show at the moment each download starts.
    std::vector<std::vector<TDownloadStatus>> seen;
    F.View.OnNote = [&](const TNote& note) {
        if (note.Code == uiDownload && note.A == dlStarted)
            seen.push_back({admin.DownloadStatus(*Media[0]), admin.DownloadStatus(*Media[1]),
                            admin.DownloadStatus(*Media[2])});
    };
    RunQueue(admin);

    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], (std::vector<TDownloadStatus>{dsDownloading, dsNext, dsQueued}));
    EXPECT_EQ(seen[1], (std::vector<TDownloadStatus>{dsDownloaded, dsDownloading, dsNext}));
    EXPECT_EQ(seen[2], (std::vector<TDownloadStatus>{dsDownloaded, dsDownloaded, dsDownloading}));
    EXPECT_EQ(DownloadNotes(), (std::vector<TNote>{Dl(dlStarted, Media[0]), Dl(dlDone, Media[0]), Len(2),
                                                   Dl(dlStarted, Media[1]), Dl(dlDone, Media[1]), Len(1),
                                                   Dl(dlStarted, Media[2]), Dl(dlDone, Media[2]), Len(0)}));
    EXPECT_EQ(FilesUnder(MediaDir()),
              (std::vector<std::string>{"0001-0100/0001_one_a.mp3", "0001-0100/0001_one_b.mp3",
                                        "0001-0100/0002_two.mp3"}));
    EXPECT_EQ(FileToString(Media[0]->FileNameW(false)), Content("One A.mp3"));
    EXPECT_EQ(FileToString(Media[2]->FileNameW(false)), Content("Two.mp3"));
    for (TVdMedia* m : Media)
        EXPECT_FALSE(admin.DownloadFailed(*m));
}

TEST_F(DownloadNextTest, NotFoundMarksAnErrorAndTheQueueGoesOn) {
    if (!NginxBinary()) GTEST_SKIP() << "nginx is not installed";
    TNginx nginx;
    fs::create_directories(nginx.Root() / "audio");
    std::ofstream(nginx.Root() / "audio" / "Two.mp3", std::ios::binary) << Content("Two.mp3");
    ASSERT_TRUE(nginx.Start());
    TVdAdmin& admin =
        StartWith(nginx.Url("/audio/gone.mp3"), nginx.Url("/audio/gone2.mp3"), nginx.Url("/audio/Two.mp3"));
    admin.DownloadSong(Media[0], false);
    admin.DownloadSong(Media[2], false);
    F.Notes.clear();
    RunQueue(admin);

    EXPECT_EQ(DownloadNotes(), (std::vector<TNote>{Dl(dlStarted, Media[0]), Dl(dlFailed, Media[0]), Len(1),
                                                   Dl(dlStarted, Media[2]), Dl(dlDone, Media[2]), Len(0)}));
    EXPECT_TRUE(admin.DownloadFailed(*Media[0]));
    EXPECT_EQ(admin.DownloadStatus(*Media[0]), dsNone);
    EXPECT_EQ(FilesUnder(MediaDir()), (std::vector<std::string>{"0001-0100/0002_two.mp3"}));
    EXPECT_FALSE(fs::exists(LastError()));

    // Asking again clears the mark when the next attempt starts.
    admin.DownloadSong(Media[0], false);
    F.View.OnNote = [&](const TNote& note) {
        if (note.Code == uiDownload && note.A == dlStarted) {
            EXPECT_FALSE(admin.DownloadFailed(*Media[0]));
        }
    };
    RunQueue(admin);
    EXPECT_TRUE(admin.DownloadFailed(*Media[0]));
}

class DownloadFailureTest : public DownloadNextTest {
protected:
    void SetUp() override {
        DownloadNextTest::SetUp();
        S.Svr.Get("/cut.mp3", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(100000, "audio/mpeg", [](size_t, size_t, httplib::DataSink& sink) {
                sink.write(std::string(5000, 'c').data(), 5000);
                return false;
            });
        });
        S.Svr.Get("/stall.mp3", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(100000, "audio/mpeg", [this](size_t, size_t, httplib::DataSink& sink) {
                sink.write(std::string(5000, 's').data(), 5000);
                S.Nap(5000);
                return false;
            });
        });
        S.Svr.Get("/partial.mp3", [](const httplib::Request&, httplib::Response& res) {
            res.status = 206;
            res.set_content("range answer", "audio/mpeg");
        });
        S.Svr.Get("/empty.mp3", [](const httplib::Request&, httplib::Response& res) { res.status = 200; });
        S.Svr.Get(R"(/x+\.mp3)", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(Content("long"), "audio/mpeg");
        });
        S.Svr.Get("/good.mp3", [this](const httplib::Request&, httplib::Response& res) {
            if (GoodGone)
                res.status = 404;
            else
                res.set_content(Content("good"), "audio/mpeg");
        });
        S.Start();
    }
    TScriptServer S;
    std::atomic<bool> GoodGone{false};
};

TEST_F(DownloadFailureTest, CutStalledOrEmptyLeavesNoFile) {
    TVdAdmin& admin = StartWith(S.Url("/cut.mp3"), S.Url("/stall.mp3"), S.Url("/empty.mp3"));
    for (TVdMedia* m : Media)
        admin.DownloadSong(m, false);
    F.Notes.clear();
    RunQueue(admin);

    EXPECT_EQ(DownloadNotes(), (std::vector<TNote>{Dl(dlStarted, Media[0]), Dl(dlFailed, Media[0]), Len(2),
                                                   Dl(dlStarted, Media[1]), Dl(dlFailed, Media[1]), Len(1),
                                                   Dl(dlStarted, Media[2]), Dl(dlFailed, Media[2]), Len(0)}));
    for (TVdMedia* m : Media) {
        EXPECT_TRUE(admin.DownloadFailed(*m));
        EXPECT_EQ(admin.DownloadStatus(*m), dsNone);
    }
    EXPECT_EQ(FilesUnder(MediaDir()), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(LastError()));
}

TEST_F(DownloadFailureTest, NothingUnderTheFinalNameWhileTheBodyArrives) {
    TVdAdmin& admin = StartWith(S.Url("/stall.mp3"), S.Url("/good.mp3"), S.Url("/good.mp3"));
    admin.DownloadSong(Media[0], false);
    std::vector<std::string> during;
    F.Platform.OnProcessMessages = [&] {
        for (const std::string& name : FilesUnder(MediaDir()))
            if (std::find(during.begin(), during.end(), name) == during.end()) during.push_back(name);
    };
    RunQueue(admin);
    F.Platform.OnProcessMessages = nullptr;
    // The body arrives under a name of its own: "<final name>.<unique part>.part".
    EXPECT_NE(
        std::find_if(during.begin(), during.end(),
                     [](const std::string& name) { return name.starts_with("0001-0100/0001_stall.mp3."); }),
        during.end());
    for (const std::string& name : during)
        EXPECT_TRUE(name.ends_with(".part")) << name;
    EXPECT_EQ(FilesUnder(MediaDir()), std::vector<std::string>{});
}

// Cancel ends the transfer under way (its part file goes, nothing counts as failed) and takes a
// queued recording off the queue; the rest of the queue goes on.
TEST_F(DownloadFailureTest, CancelEndsTheTransferOrTakesARecordingOffTheQueue) {
    TVdAdmin& admin = StartWith(S.Url("/stall.mp3"), S.Url("/good.mp3"), S.Url("/good.mp3"));
    for (TVdMedia* m : Media)
        admin.DownloadSong(m, false);
    bool cancelled = false;
    F.Platform.OnProcessMessages = [&] {
        // Once the first recording's body arrives: both cancels while it is being fetched.
        if (cancelled || FilesUnder(MediaDir()).empty()) return;
        cancelled = true;
        EXPECT_EQ(admin.Downloads().Queued().Count(), 2);
        admin.CancelDownload(Media[0]);
        admin.CancelDownload(Media[2]);
        EXPECT_EQ(admin.Downloads().Queued().Count(), 1);
    };
    RunQueue(admin);
    F.Platform.OnProcessMessages = nullptr;
    ASSERT_TRUE(cancelled);
    EXPECT_FALSE(admin.DownloadFailed(*Media[0]));
    EXPECT_EQ(admin.DownloadStatus(*Media[0]), dsNone);
    EXPECT_EQ(admin.DownloadStatus(*Media[2]), dsNone);
    EXPECT_FALSE(admin.Downloads().IsPending());
    EXPECT_EQ(FilesUnder(MediaDir()), (std::vector<std::string>{"0001-0100/0001_good.mp3"}));
    EXPECT_FALSE(admin.Downloads().Cancel(Media[2]));
}

TEST_F(DownloadFailureTest, OtherSuccessBodyIsKeptAsTheLastError) {
    TVdAdmin& admin = StartWith(S.Url("/partial.mp3"), S.Url("/good.mp3"), S.Url("/good.mp3"));
    admin.DownloadSong(Media[0], false);
    admin.DownloadSong(Media[1], false);
    RunQueue(admin);
    EXPECT_EQ(FileToString(Utf8ToUtf16(LastError().string())), "range answer");
    EXPECT_TRUE(admin.DownloadFailed(*Media[0]));
    EXPECT_EQ(FilesUnder(MediaDir()), (std::vector<std::string>{"0001-0100/0001_good.mp3"}));
    EXPECT_EQ(FileToString(Media[1]->FileNameW(false)), Content("good"));
}

// Whatever ends a download without the file, the recording is marked, and its cell says why and
// offers to try again.
TEST_F(DownloadFailureTest, EveryFailureIsMarkedAndSaysWhy) {
    const std::string longName = "/" + std::string(300, 'x') + ".mp3"; // more than a file name may hold
    TVdAdmin& admin = StartWith(S.Url(longName), S.Url("/gone.mp3"), S.Url("/partial.mp3"));
    for (TVdMedia* m : Media)
        admin.DownloadSong(m, false);
    RunQueue(admin);

    const struct {
        TVdMedia* media;
        std::string reason;
    } cases[] = {
        {Media[0], "the file could not be saved"},
        {Media[1], "the server answered with status 404"},
        {Media[2], "the server sent no recording (status 206)"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(admin.DownloadFailed(*c.media)) << c.reason;
        EXPECT_EQ(admin.FailureReason(*c.media).rfind(c.reason, 0), 0u) << admin.FailureReason(*c.media);
    }
    admin.ViewSong(F.Song("n0001"));
    const std::string head = admin.SongHeadHTML();
    EXPECT_NE(
        head.find("Download failed: the server answered with status 404 &middot; <a href=\"cmd:Download=" +
                  Media[1]->MyInstance() + "\">Try again</a>"),
        std::string::npos)
        << head;
    EXPECT_EQ(FilesUnder(MediaDir()), std::vector<std::string>{});
}

// Without libcurl a download fails as a lost connection does, and its cell says what is missing.
TEST_F(DownloadFailureTest, WithoutTheNetworkLibraryTheCellSaysSo) {
    TVdAdmin& admin = StartWith(S.Url("/good.mp3"), S.Url("/good.mp3"), S.Url("/good.mp3"));
    {
        TNetLibrariesOverride missing("libcurl-missing.so.4", CryptoLibraryFile);
        admin.DownloadSong(Media[0], false);
        F.Notes.clear();
        RunQueue(admin);
    }
    EXPECT_EQ(DownloadNotes(), (std::vector<TNote>{Dl(dlStarted, Media[0]), Dl(dlFailed, Media[0]), Len(0)}));
    EXPECT_TRUE(admin.DownloadFailed(*Media[0]));
    const std::string reason = "the network library could not be loaded (cannot load libcurl-missing.so.4: ";
    EXPECT_TRUE(admin.FailureReason(*Media[0]).starts_with(reason)) << admin.FailureReason(*Media[0]);
    admin.ViewSong(F.Song("n0001"));
    const std::string head = admin.SongHeadHTML();
    EXPECT_NE(head.find("Download failed: " + reason), std::string::npos) << head;
    EXPECT_EQ(FilesUnder(MediaDir()), std::vector<std::string>{});
    // Once the library is there, trying again fetches the recording.
    admin.DownloadSong(Media[0], false);
    RunQueue(admin);
    EXPECT_EQ(admin.DownloadStatus(*Media[0]), dsDownloaded);
    EXPECT_EQ(FileToString(Media[0]->FileNameW(false)), Content("good"));
}

TEST_F(DownloadFailureTest, FailedRetryKeepsTheEarlierFile) {
    TVdAdmin& admin = StartWith(S.Url("/good.mp3"), S.Url("/good.mp3"), S.Url("/good.mp3"));
    admin.DownloadSong(Media[0], false);
    RunQueue(admin);
    ASSERT_EQ(admin.DownloadStatus(*Media[0]), dsDownloaded);
    GoodGone = true;
    // A second request for the same recording while the file exists fetches it again.
    admin.DownloadSong(Media[0], false);
    RunQueue(admin);
    EXPECT_EQ(FileToString(Media[0]->FileNameW(false)), Content("good"));
}

} // namespace
} // namespace vdp::test
