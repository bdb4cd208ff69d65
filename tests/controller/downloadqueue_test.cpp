// The download queue worked off as the window's timer does, against scripted answers of the
// HTTP client: statuses, notifications, files on disk, what each failure is called.
// (tests/integration/downloads_test.cpp fetches recordings over real connections.)

#include "net/http.h"
#include "net/netlibs.h"

#include "support/adminfixture.h"
#include "util/files.h"
#include "util/strutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace vdp::test {
namespace {

namespace fs = std::filesystem;

const std::string Host = "http://media.example.org/audio/";

std::string Content(const std::string& name) {
    return std::string(3000 + name.size() * 7, name[0]);
}

class DownloadNextTest : public ::testing::Test {
protected:
    // Ships songs n0001 (two recordings) and n0002 (one), at these names below Host, and starts.
    TVdAdmin& StartWith(const std::string& a, const std::string& b, const std::string& c) {
        F.ShipSongs({{"n0001", "Amar praner", "My heart", {Host + a, Host + b}},
                     {"n0002", "Ogo tumi", "O where", {Host + c}}});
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
};

TEST_F(DownloadNextTest, ThreeRecordingsOneAfterTheOther) {
    F.Http.Answer(Host + "One%20A.mp3", 200, Content("One A.mp3"));
    F.Http.Answer(Host + "One%20B.mp3", 200, Content("One B.mp3"));
    F.Http.Answer(Host + "Two.mp3", 200, Content("Two.mp3"));
    TVdAdmin& admin = StartWith("One%20A.mp3", "One%20B.mp3", "Two.mp3");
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
    EXPECT_EQ(F.Http.Urls(),
              (std::vector<std::string>{Host + "One%20A.mp3", Host + "One%20B.mp3", Host + "Two.mp3"}));
    EXPECT_EQ(FilesUnder(MediaDir()),
              (std::vector<std::string>{"0001-0100/0001_one_a.mp3", "0001-0100/0001_one_b.mp3",
                                        "0001-0100/0002_two.mp3"}));
    EXPECT_EQ(FileToString(Media[0]->FileNameW(false)), Content("One A.mp3"));
    EXPECT_EQ(FileToString(Media[2]->FileNameW(false)), Content("Two.mp3"));
    for (TVdMedia* m : Media)
        EXPECT_FALSE(admin.DownloadFailed(*m));
}

// Once the window asks for it, the controller works the queue off by itself through the
// platform's timers: a second after a recording is queued it starts, the next a second after
// that one ended, and nothing waits once the queue is empty or the window closes.
TEST_F(DownloadNextTest, PacedDownloadsStartOneAtATimeASecondApart) {
    for (const char* name : {"One%20A.mp3", "One%20B.mp3", "Two.mp3"})
        F.Http.Answer(Host + name, 200, Content(name));
    TVdAdmin& admin = StartWith("One%20A.mp3", "One%20B.mp3", "Two.mp3");
    admin.DownloadSong(Media[0], false);
    EXPECT_FALSE(admin.Downloads().NextStartScheduled()) << "without the window nothing is paced";
    admin.PaceDownloads();
    EXPECT_TRUE(admin.Downloads().NextStartScheduled());
    admin.DownloadSong(Media[1], false);
    admin.DownloadSong(Media[2], false);

    std::vector<int64_t> startedAt;
    F.View.OnNote = [&](const TNote& note) {
        if (note.Code == uiDownload && note.A == dlStarted) startedAt.push_back(F.Platform.NowMs);
    };
    const int64_t queuedAt = F.Platform.NowMs;
    while (F.Platform.RunNextLater()) {
    }
    ASSERT_EQ(startedAt.size(), 3u);
    EXPECT_GE(startedAt[0] - queuedAt, 1000);
    EXPECT_GE(startedAt[1] - startedAt[0], 1000);
    EXPECT_GE(startedAt[2] - startedAt[1], 1000);
    EXPECT_FALSE(admin.Downloads().IsPending());
    EXPECT_FALSE(admin.Downloads().NextStartScheduled());
    EXPECT_EQ(F.Platform.LaterCount(), 0u);
    for (TVdMedia* m : Media)
        EXPECT_TRUE(m->HasFile());

    // Emptied by hand, the waiting start is dropped; a closing window starts nothing more.
    F.Notes.clear();
    fs::remove_all(MediaDir());
    admin.DownloadSong(Media[0], false);
    admin.Downloads().Clear();
    EXPECT_FALSE(admin.Downloads().NextStartScheduled());
    admin.DownloadSong(Media[1], false);
    admin.CloseQuery();
    while (F.Platform.RunNextLater()) {
    }
    EXPECT_EQ(startedAt.size(), 3u) << "nothing starts once the window closes";
}

TEST_F(DownloadNextTest, NotFoundMarksAnErrorAndTheQueueGoesOn) {
    F.Http.Answer(Host + "Two.mp3", 200, Content("Two.mp3"));
    TVdAdmin& admin = StartWith("gone.mp3", "gone2.mp3", "Two.mp3"); // the first two are not there: 404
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
    bool clearedAtStart = false;
    F.View.OnNote = [&](const TNote& note) {
        if (note.Code == uiDownload && note.A == dlStarted) clearedAtStart = !admin.DownloadFailed(*Media[0]);
    };
    RunQueue(admin);
    EXPECT_TRUE(clearedAtStart);
    EXPECT_TRUE(admin.DownloadFailed(*Media[0]));
}

TEST_F(DownloadNextTest, CutFailedOrEmptyLeavesNoFile) {
    F.Http.Answer(Host + "cut.mp3", {200, std::string(100000, 'c'), 5000, 1000}); // the connection drops
    F.Http.Answer(Host + "lost.mp3", HttpClientError);                            // no answer at all
    F.Http.Answer(Host + "empty.mp3", 200, "");
    TVdAdmin& admin = StartWith("cut.mp3", "lost.mp3", "empty.mp3");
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

TEST_F(DownloadNextTest, NothingUnderTheFinalNameWhileTheBodyArrives) {
    F.Http.Answer(Host + "slow.mp3", {200, Content("slow"), -1, 500});
    TVdAdmin& admin = StartWith("slow.mp3", "b.mp3", "c.mp3");
    admin.DownloadSong(Media[0], false);
    std::vector<std::string> during;
    F.Platform.OnProcessMessages = [&] {
        for (const std::string& name : FilesUnder(MediaDir()))
            if (std::find(during.begin(), during.end(), name) == during.end()) during.push_back(name);
    };
    RunQueue(admin);
    F.Platform.OnProcessMessages = nullptr;
    // The body arrives under a name of its own: "<final name>.<unique part>.part".
    ASSERT_FALSE(during.empty());
    for (const std::string& name : during) {
        EXPECT_TRUE(name.starts_with("0001-0100/0001_slow.mp3.")) << name;
        EXPECT_TRUE(name.ends_with(".part")) << name;
    }
    EXPECT_EQ(FilesUnder(MediaDir()), std::vector<std::string>{"0001-0100/0001_slow.mp3"});
    EXPECT_EQ(FileToString(Media[0]->FileNameW(false)), Content("slow"));
}

// Cancel ends the transfer under way (its part file goes, nothing counts as failed) and takes a
// queued recording off the queue, which is then never asked for; the rest of the queue goes on.
TEST_F(DownloadNextTest, CancelEndsTheTransferOrTakesARecordingOffTheQueue) {
    F.Http.Answer(Host + "long.mp3", {200, std::string(100000, 'l'), -1, 1000});
    F.Http.Answer(Host + "good.mp3", 200, Content("good"));
    TVdAdmin& admin = StartWith("long.mp3", "good.mp3", "other.mp3");
    for (TVdMedia* m : Media)
        admin.DownloadSong(m, false);
    F.Notes.clear();
    int64_t arrived = 0;
    F.View.OnNote = [&](const TNote& note) {
        if (note.Code == uiProgress && note.Text == Host + "long.mp3") arrived = std::max(arrived, note.A);
    };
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
    EXPECT_LT(arrived, 100000) << "the transfer went on to its end";
    // Told as a download that stored nothing, but not marked: its cell offers Download again.
    EXPECT_EQ(DownloadNotes(),
              (std::vector<TNote>{Dl(dlStarted, Media[0]), Len(1), Dl(dlFailed, Media[0]), Len(1),
                                  Dl(dlStarted, Media[1]), Dl(dlDone, Media[1]), Len(0)}));
    EXPECT_FALSE(admin.DownloadFailed(*Media[0]));
    EXPECT_EQ(admin.FailureReason(*Media[0]), "");
    EXPECT_EQ(admin.DownloadStatus(*Media[0]), dsNone);
    EXPECT_EQ(admin.DownloadStatus(*Media[2]), dsNone);
    EXPECT_FALSE(admin.Downloads().IsPending());
    EXPECT_EQ(F.Http.Urls(), (std::vector<std::string>{Host + "long.mp3", Host + "good.mp3"}));
    EXPECT_EQ(FilesUnder(MediaDir()), (std::vector<std::string>{"0001-0100/0001_good.mp3"}));
    EXPECT_FALSE(admin.Downloads().Cancel(Media[2]));
}

// The window closing ends a download as Cancel does.
TEST_F(DownloadNextTest, ClosingTheWindowEndsTheTransfer) {
    F.Http.Answer(Host + "long.mp3", {200, std::string(100000, 'l'), -1, 1000});
    TVdAdmin& admin = StartWith("long.mp3", "b.mp3", "c.mp3");
    admin.DownloadSong(Media[0], false);
    int rounds = 0, closedAfter = 0;
    F.Platform.OnProcessMessages = [&] {
        if (++rounds == 3 && admin.CloseQuery()) closedAfter = rounds;
    };
    RunQueue(admin);
    F.Platform.OnProcessMessages = nullptr;
    ASSERT_GT(closedAfter, 0);
    EXPECT_EQ(rounds, closedAfter) << "the transfer went on after the window closed";
    EXPECT_EQ(F.Http.Requests.size(), 1u);
    EXPECT_EQ(FilesUnder(MediaDir()), std::vector<std::string>{});
}

TEST_F(DownloadNextTest, OtherSuccessBodyIsKeptAsTheLastError) {
    F.Http.Answer(Host + "partial.mp3", 206, "range answer");
    F.Http.Answer(Host + "good.mp3", 200, Content("good"));
    TVdAdmin& admin = StartWith("partial.mp3", "good.mp3", "good.mp3");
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
TEST_F(DownloadNextTest, EveryFailureIsMarkedAndSaysWhy) {
    const std::string longName = std::string(300, 'x') + ".mp3"; // more than a file name may hold
    F.Http.Answer(Host + longName, 200, Content("long"));
    TVdAdmin& admin = StartWith(longName, "failing.mp3", "c.mp3");
    const struct {
        TVdMedia* Media;
        TFakeAnswer Answer; // of failing.mp3
        std::string Reason;
    } cases[] = {
        {Media[0], {}, "the file could not be saved"},
        {Media[1], {404, "<html>gone</html>"}, "the server answered with status 404"},
        {Media[1], {206, "range answer"}, "the server sent no recording (status 206)"},
        {Media[1], {200, ""}, "the server sent an empty file"},
        {Media[1], {HttpTooLarge}, "the recording is larger than a recording may be"},
        {Media[1], {200, Content("cut"), 1000}, HttpFailureText(HttpClientError)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Reason);
        F.Http.Answer(Host + "failing.mp3", c.Answer);
        admin.DownloadSong(c.Media, false);
        RunQueue(admin);
        EXPECT_TRUE(admin.DownloadFailed(*c.Media));
        EXPECT_TRUE(admin.FailureReason(*c.Media).starts_with(c.Reason)) << admin.FailureReason(*c.Media);
        admin.ViewSong(F.Song("n0001"));
        const std::string head = admin.SongHeadHTML();
        EXPECT_NE(head.find("Download failed: " + HtmlEscape(c.Reason)), std::string::npos) << head;
        EXPECT_NE(head.find("<a href=\"cmd:Download=" + c.Media->MyInstance() + "\">Try again</a>"),
                  std::string::npos)
            << head;
        EXPECT_EQ(FilesUnder(MediaDir()), std::vector<std::string>{});
    }
}

// Without libcurl a download fails as a lost connection does, and its cell says what is missing.
TEST_F(DownloadNextTest, WithoutTheNetworkLibraryTheCellSaysSo) {
    F.Http.Answer(Host + "good.mp3", HttpNoLibrary);
    TVdAdmin& admin = StartWith("good.mp3", "b.mp3", "c.mp3");
    {
        TNetLibrariesOverride missing("libcurl-missing.so.4", CryptoLibraryFile);
        admin.DownloadSong(Media[0], false);
        F.Notes.clear();
        RunQueue(admin);
        const std::string reason =
            "the network library could not be loaded (cannot load libcurl-missing.so.4: ";
        EXPECT_TRUE(admin.FailureReason(*Media[0]).starts_with(reason)) << admin.FailureReason(*Media[0]);
        admin.ViewSong(F.Song("n0001"));
        const std::string head = admin.SongHeadHTML();
        EXPECT_NE(head.find("Download failed: " + reason), std::string::npos) << head;
    }
    EXPECT_EQ(DownloadNotes(), (std::vector<TNote>{Dl(dlStarted, Media[0]), Dl(dlFailed, Media[0]), Len(0)}));
    EXPECT_TRUE(admin.DownloadFailed(*Media[0]));
    EXPECT_EQ(FilesUnder(MediaDir()), std::vector<std::string>{});
    // Once the library is there, trying again fetches the recording.
    F.Http.Answer(Host + "good.mp3", 200, Content("good"));
    admin.DownloadSong(Media[0], false);
    RunQueue(admin);
    EXPECT_EQ(admin.DownloadStatus(*Media[0]), dsDownloaded);
    EXPECT_EQ(FileToString(Media[0]->FileNameW(false)), Content("good"));
}

TEST_F(DownloadNextTest, FailedRetryKeepsTheEarlierFile) {
    F.Http.Answer(Host + "good.mp3", 200, Content("good"));
    TVdAdmin& admin = StartWith("good.mp3", "good.mp3", "good.mp3");
    admin.DownloadSong(Media[0], false);
    RunQueue(admin);
    ASSERT_EQ(admin.DownloadStatus(*Media[0]), dsDownloaded);
    F.Http.Answer(Host + "good.mp3", 404, "gone");
    // A second request for the same recording while the file exists fetches it again.
    admin.DownloadSong(Media[0], false);
    RunQueue(admin);
    EXPECT_EQ(F.Http.Requests.size(), 2u);
    EXPECT_TRUE(admin.DownloadFailed(*Media[0]));
    EXPECT_EQ(FileToString(Media[0]->FileNameW(false)), Content("good"));
}

} // namespace
} // namespace vdp::test
