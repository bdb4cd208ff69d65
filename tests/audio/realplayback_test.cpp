// The player and the controller over the real audio library: generated MP3s play to their end
// through PortAudio into ALSA's null device, and the end call moves the program on by itself.

#include "audio/mpg123lib.h"
#include "audio/uos.h"
#include "controller/vdadmin.h"

#include "realaudio.h"
#include "support/adminfixture.h"
#include "util/files.h"
#include "util/strutil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <filesystem>
#include <vector>

namespace vdp {
namespace {

using test::TFakePlatform;

// Checks for the tone tools first and leaves ALSA alone if they are missing, so a caller that gets
// false can skip at once. On true, ALSA_CONFIG_PATH already names the null device. Both fixtures
// call this first in SetUp because ALSA must be redirected before PortAudio looks at the devices.
bool Ready() {
    if (!test::HaveToneTools()) return false;
    test::UseNullSoundDevice();
    return true;
}

class RealUosTest : public ::testing::Test {
protected:
    // GTEST_SKIP and a failed ASSERT both return from SetUp and keep the test body from running,
    // so no test sees an empty tone path.
    void SetUp() override {
        if (!Ready()) GTEST_SKIP() << "sox and lame are needed (scripts/setup.sh)";
        Tone = test::ToneMp3(2.0);
        Short = test::ToneMp3(1.0);
        ASSERT_FALSE(Tone.empty());
        ASSERT_FALSE(Short.empty());
        Uos.OnStatus = [this](TUos& u) { Statuses.push_back(u.Status()); };
    }
    // Pumps the posted tasks, for 30 seconds at most, since the end of a recording reaches the
    // player only through them. Both conditions count: usAv2 says the end call was handled, and
    // zero pending ends says no earlier recording still owes one.
    bool WaitForEnd() {
        return test::WaitFor(P, [this] { return Uos.Status() == usAv2 && Uos.PendingEnds() == 0; });
    }

    // Declared before the player because the library is built on it. Members are destroyed in
    // reverse order, so the platform outlives both.
    TFakePlatform P;
    TUos Uos{std::make_unique<TPortAudioMpg123Library>(P)};
    std::vector<TUosStatus> Statuses;
    std::string Tone, Short;
};

TEST_F(RealUosTest, PlaysAToneToItsEnd) {
    Uos.Play(Tone);
    ASSERT_EQ(Uos.Status(), usPlaying);
    EXPECT_FALSE(Uos.DeviceFailed());
    EXPECT_EQ(Uos.FileName(), Tone);
    // An MP3 consists of whole frames of 1152 samples, about 26 ms at 44.1 kHz, so the encoded
    // tone is not exactly 2000 ms long.
    EXPECT_NEAR(Uos.LengthMs(), 2000, 30);
    EXPECT_GE(Uos.PositionMsec(), 1);
    EXPECT_TRUE(WaitForEnd());
    EXPECT_EQ(Uos.LengthMs(), 0);
    EXPECT_EQ(Uos.FileName(), "");
    EXPECT_TRUE(P.Messages.empty());
}

// The null device takes audio as fast as it comes; the recording still plays in real time
// (within the second the player may run ahead), so positions and playlists behave as with a
// sound card.
TEST_F(RealUosTest, ADeviceWithoutAClockStillPlaysInRealTime) {
    // Four seconds leave room above the limit checked below, about 1400 ms after a 300 ms sleep,
    // so a player that ran through the file at full speed would exceed it.
    const std::string longer = test::ToneMp3(4.0);
    ASSERT_FALSE(longer.empty());
    const auto start = std::chrono::steady_clock::now();
    Uos.Play(longer);
    ASSERT_EQ(Uos.Status(), usPlaying);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const int32_t position = Uos.PositionMsec();
    // Taken after the position was read, so a delay between the two lines only loosens the limit
    // and cannot fail the test.
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    EXPECT_LE(position, elapsed + 1000 + 100); // one buffer of slack
    EXPECT_GT(position, 0);
    Uos.Stop();
}

TEST_F(RealUosTest, SeekingMovesThePosition) {
    Uos.Play(Tone);
    // Pausing holds the position still, so the seek to 0.75 of 2000 ms can be compared with 1500
    // before playback goes on.
    Uos.Pause();
    Uos.PlayFrom(0.75);
    EXPECT_NEAR(Uos.PositionMsec(), 1500, 30);
    Uos.Unpause();
    EXPECT_TRUE(WaitForEnd());
}

TEST_F(RealUosTest, TheNextRecordingReplacesTheFirstAndEachEndsOnce) {
    Uos.Play(Tone);
    Uos.Stop();
    Uos.Play(Short);
    ASSERT_EQ(Uos.Status(), usPlaying);
    EXPECT_NEAR(Uos.LengthMs(), 1000, 30);
    EXPECT_TRUE(WaitForEnd());
    // Keeps running posted tasks for about 100 ms more, so that a surplus end call would still
    // show up in the counts below.
    test::Settle(P);
    EXPECT_EQ(Uos.PendingEnds(), 0);
    EXPECT_EQ(std::count(Statuses.begin(), Statuses.end(), usAv2), 1); // only the second's end
}

TEST_F(RealUosTest, BadFilesLeaveThePlayerAvailable) {
    const std::string empty = test::AudioScratch().File("uos-empty.mp3");
    const std::string html = test::AudioScratch().File("uos-page.mp3");
    StringToFile("", Utf8ToUtf16(empty));
    StringToFile("<html><body>502 Bad Gateway</body></html>", Utf8ToUtf16(html));
    // The same player gets both files in turn, so the second also shows that the first failure
    // left it usable.
    for (const std::string& file : {empty, html}) {
        Uos.Play(file);
        EXPECT_TRUE(IsAvailableStatus(Uos.Status())) << file;
        EXPECT_EQ(Uos.FileName(), "");
    }
    Uos.Play(Short);
    EXPECT_EQ(Uos.Status(), usPlaying);
    EXPECT_TRUE(WaitForEnd());
}

// Uses no fixture and no tones, so it also runs where sox and lame are absent. The file does not
// exist either, but the library is loaded before the file is looked for, so the library error
// decides the status.
TEST(RealUos, AMissingLibraryLeavesThePlayerUnusableWithoutACrash) {
    TFakePlatform p;
    TUos uos(std::make_unique<TPortAudioMpg123Library>(
        p, TAudioLibraryFiles{.PortAudio = "libportaudio-missing.so.2"}));
    uos.Play("/nonexistent.mp3");
    EXPECT_EQ(uos.Status(), usErrorLib);
    // The number of messages is remembered instead of fixed. The second Play must add none,
    // because a failed load is not tried again.
    const size_t shown = p.Messages.size();
    EXPECT_GE(shown, 1u);
    uos.Play("/nonexistent.mp3");
    EXPECT_EQ(uos.Status(), usErrorLib);
    EXPECT_EQ(p.Messages.size(), shown);
}

// A controller in a temporary home with the real library behind its player.
class RealAdminTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Ready()) GTEST_SKIP() << "sox and lame are needed (scripts/setup.sh)";
        const std::string base = "http://127.0.0.1:8080/audio/";
        F.ShipSongs({{"n0001", "Alpha song", "Alpha", {base + "0001/a.mp3"}},
                     {"n0002", "Bravo song", "Bravo", {base + "0002/b.mp3"}}});
        F.Admin = std::make_unique<TVdAdmin>(F.Platform, F.Paths,
                                             std::make_unique<TPortAudioMpg123Library>(F.Platform));
        A = F.Admin.get();
        A->SetView(&F.View);
        // Each report of plPlaying adds the media playing at that moment, so Played lists the
        // recordings in the order they started.
        F.View.OnNote = [this](const test::TNote& note) {
            if (note.Code == uiPlayStatus && note.A == plPlaying)
                Played.push_back(A->Playback().PlayingMedia());
        };
        First = Place(F.Song("n0001")->GetMedia(0), test::ToneMp3(1.0));
        Second = Place(F.Song("n0002")->GetMedia(0), test::ToneMp3(1.5));
    }
    // Copies the tone's bytes to the path the media names as its own file. It uses EXPECT because
    // gtest's ASSERT macros need a function that returns void.
    TVdMedia* Place(TVdMedia* media, const std::string& mp3) {
        EXPECT_FALSE(mp3.empty());
        StringToFile(FileToString(Utf8ToUtf16(mp3)), media->FileNameW(false));
        return media;
    }
    // The pending ends are checked too, so a test does not finish with an end call still on its
    // way.
    bool IsIdle() { return !A->IsPlaying(true) && A->Playback().Player().PendingEnds() == 0; }

    test::TAdminFixture F;
    TVdAdmin* A = nullptr;
    TVdMedia* First = nullptr;
    TVdMedia* Second = nullptr;
    std::vector<TVdMedia*> Played;
};

TEST_F(RealAdminTest, ARecordingPlaysToItsEndAndTheControllerFinishes) {
    A->DoCmd("cmd:Play=" + First->MyInstance());
    EXPECT_EQ(A->Playback().PlayingMedia(), First);
    EXPECT_TRUE(
        test::WaitFor(F.Platform, [this] { return A->Playback().PlayStatus() == plFinished && IsIdle(); }));
    EXPECT_EQ(Played, std::vector<TVdMedia*>{First});
}

TEST_F(RealAdminTest, APlaylistAdvancesFromTheFirstRecordingToTheSecond) {
    TVdPlaylist* fav = A->Setup().Playlists()->GetPlaylist(0);
    fav->AddSong(First);
    fav->AddSong(Second);
    A->DoCmd("cmd:pl=playall@" + fav->MyInstance());
    EXPECT_EQ(A->Playback().PlayingPlaylist(), fav);
    EXPECT_TRUE(
        test::WaitFor(F.Platform, [this] { return A->Playback().PlayingPlaylist() == nullptr && IsIdle(); }));
    EXPECT_EQ(Played, (std::vector<TVdMedia*>{First, Second}));
}

TEST_F(RealAdminTest, ARecordingThatIsNotAnMp3LeavesTheProgramPlayable) {
    // Overwrites the good tone that SetUp placed there; the second recording stays intact for the
    // check that playback still works.
    StringToFile("<html><body>404 Not Found</body></html>", First->FileNameW(false));
    A->DoCmd("cmd:Play=" + First->MyInstance());
    test::Settle(F.Platform);
    EXPECT_TRUE(IsAvailableStatus(A->Playback().Player().Status()));
    EXPECT_EQ(A->Playback().Player().PendingEnds(), 0);
    A->DoCmd("cmd:Play=" + Second->MyInstance());
    EXPECT_EQ(A->Playback().Player().Status(), usPlaying);
    EXPECT_TRUE(
        test::WaitFor(F.Platform, [this] { return A->Playback().PlayStatus() == plFinished && IsIdle(); }));
}

} // namespace
} // namespace vdp
