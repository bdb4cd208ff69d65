// The player over the scripted library: its statuses and their reports, what the library ends up
// playing, what a failed open says, and how end calls, seeks, positions and the volume behave.

#include "audio/uos.h"

#include "support/fakeaudio.h"
#include "support/fakeplatform.h"
#include "support/tempdir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vdp {
namespace {

using test::TFakeAudioLibrary;
using test::TFakeAudioState;
using test::TFakePlatform;
using test::TTempDir;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Drives a player whose library is a fake, with the fake's state held by the test as well. A test
// acts on the player, then compares three views: the player's own status, the reports gathered in
// Seen, and what the fake says it is doing. End calls wait in the fake platform's queue until
// RunPosted, so a test decides when they arrive and can look at the player before and after.
class UosTest : public ::testing::Test {
protected:
    void SetUp() override { Watch(); }

    void Watch() {
        // The hook belongs to one player object, so a player made later reports nothing to Seen
        // until this runs again.
        Uos->OnStatus = [this](TUos& player) { Seen.push_back(player.Status()); };
    }

    // A fresh library and player, for the next case of a table.
    void Renew() {
        // The old player must go before the queue runs; otherwise its end calls would still reach
        // it, or be left over for the next case. Only then are the state and player replaced, so
        // counters such as LoadsTried and EndCallsPosted start afresh.
        Uos.reset();
        Fake.RunPosted(); // end calls of the old player find it gone
        Audio = std::make_shared<TFakeAudioState>(Fake);
        Uos = std::make_unique<TUos>(std::make_unique<TFakeAudioLibrary>(Audio));
        Watch();
        Seen.clear();
    }

    // A recording on disk; the fake library never reads it, the player only checks it exists.
    std::string Mp3(const std::string& name) {
        const std::string path = Temp.File(name);
        std::ofstream(path, std::ios::binary) << "ID3";
        return path;
    }

    // Plays `name` and forgets the statuses it took to get there.
    std::string StartPlaying(const std::string& name = "a.mp3") {
        // Seen is cleared last, so a test that starts here lists only the statuses that its own
        // steps cause.
        const std::string file = Mp3(name);
        Uos->Play(file);
        EXPECT_EQ(Uos->Status(), usPlaying);
        Seen.clear();
        return file;
    }

    // What the library does with its recording: "none", "open" (not started), "playing" or "paused".
    std::string Sounding() const {
        // Reads the fake's state, not the player's status, so a player that claims one thing while
        // the library does another is caught. The order matters: Paused is looked at only for a
        // recording that exists and has started.
        const test::TFakeAudioPlayer& p = Audio->Player;
        if (!p.Exists) return "none";
        if (!p.Started) return "open";
        return p.Paused ? "paused" : "playing";
    }

    // The order of these members matters: the state is built on the platform and the player's
    // library on the state. The state is shared, so a test can still read it after the player and
    // its library are destroyed.
    TFakePlatform Fake;
    TTempDir Temp;
    std::shared_ptr<TFakeAudioState> Audio = std::make_shared<TFakeAudioState>(Fake);
    std::unique_ptr<TUos> Uos = std::make_unique<TUos>(std::make_unique<TFakeAudioLibrary>(Audio));
    std::vector<TUosStatus> Seen; // every status reported through OnStatus
};

// --- loading the library

TEST(UosCreate, NeedsALibrary) {
    // The inner braces let the macro take a declaration as its statement.
    EXPECT_THROW({ TUos uos(nullptr); }, std::invalid_argument);
}

TEST_F(UosTest, LoadLibMakesThePlayerAvailableAndLoadsOnlyOnce) {
    Uos->LoadLib();
    Uos->LoadLib();
    EXPECT_EQ(Uos->Status(), usAvailable1);
    // Two calls give one pair of reports: the second LoadLib finds the library loaded and changes
    // nothing.
    EXPECT_THAT(Seen, ElementsAre(usLoadingLib, usAvailable1));
    EXPECT_TRUE(Audio->Loaded);

    Uos->Play(Mp3("a.mp3"));
    EXPECT_EQ(Uos->Status(), usPlaying);
    EXPECT_EQ(Audio->LoadsTried, 1);
    EXPECT_THAT(Fake.Messages, IsEmpty());
}

// The library tells the user why it failed; the player stays without it for the rest of the run.
TEST_F(UosTest, ALibraryThatFailsToLoadStaysFailedForTheRun) {
    Audio->LoadWorks = false;
    const std::string file = Mp3("a.mp3");
    Uos->Play(file);
    EXPECT_EQ(Uos->Status(), usErrorLib);
    EXPECT_THAT(Seen, ElementsAre(usLoadingLib, usErrorLib));

    Seen.clear();
    Audio->LoadWorks = true; // even a library that would load now is not tried again
    Uos->Play(file);
    Uos->Open(file);
    Uos->LoadLib();
    EXPECT_EQ(Uos->Status(), usErrorLib);
    EXPECT_EQ(Audio->LoadsTried, 1);
    // Neither Play nor Open gets as far as the library once loading has failed, although the file
    // exists.
    EXPECT_THAT(Audio->OpensTried, IsEmpty());
    EXPECT_EQ(Sounding(), "none");
    EXPECT_THAT(Seen, IsEmpty());
    EXPECT_THAT(Fake.Messages, IsEmpty()); // nothing of the player's own beside the library's
}

TEST_F(UosTest, UnloadLibEndsWhatPlaysAndGoesBackToNoneSilently) {
    StartPlaying();
    Uos->UnloadLib();
    EXPECT_EQ(Uos->Status(), usNone);
    // Unlike other status changes, the return to usNone is not reported through OnStatus.
    EXPECT_THAT(Seen, IsEmpty());
    EXPECT_FALSE(Audio->Loaded);
    EXPECT_EQ(Sounding(), "none");
    // Ending a recording by unloading still posts its end call, just as Stop does.
    EXPECT_EQ(Audio->EndCallsPosted, 1);
}

// --- opening and playing

TEST_F(UosTest, PlayLoadsOpensTheRecordingWithItsDeviceAndStartsIt) {
    Audio->SampleRate = 48000;
    Audio->LengthSeconds = 2.5f;
    const std::string file = Mp3("a.mp3");
    Uos->Play(file);

    // The whole path of a first Play. Later plays skip the first two statuses because the library
    // is already loaded.
    EXPECT_THAT(Seen, ElementsAre(usLoadingLib, usAvailable1, usOpening, usReady, usPlaying));
    EXPECT_EQ(Uos->FileName(), file);
    EXPECT_EQ(Uos->LengthMs(), 2500);
    // Counts end calls still owed: starting a recording raises it, and handling the end call
    // lowers it.
    EXPECT_EQ(Uos->PendingEnds(), 1);
    EXPECT_EQ(Uos->OpenError(), "");
    EXPECT_FALSE(Uos->DeviceFailed());
    EXPECT_EQ(Audio->Player.File, file);
    EXPECT_TRUE(Audio->Player.Output);
    EXPECT_TRUE(Audio->Player.OnEnd); // its end will be heard of
    EXPECT_EQ(Sounding(), "playing");
}

// The length goes through whole samples before it becomes milliseconds. For 0.0004 s at 44100 Hz
// that is 18 samples, or 0.4 ms, which gives 0. A length of 3.0e6 s would be 3,000,000,000 ms,
// more than an int32_t holds, so it stops at the maximum. A rate of 0 must give 0 and not a
// division by zero.
TEST_F(UosTest, LengthIsTruncatedToWholeMilliseconds) {
    const struct {
        int32_t Rate;
        float Seconds;
        int32_t WantMs;
    } cases[] = {
        {44100, 0.0f, 0},
        {44100, 0.0004f, 0},
        {44100, 0.9999f, 999}, // 44096 samples: 999.9 ms
        {44100, 61.25f, 61250},
        {48000, 2.5f, 2500},
        {0, 3.0f, 0},                                         // no rate, no length
        {44100, 3.0e6f, std::numeric_limits<int32_t>::max()}, // 35 days do not wrap round
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.Seconds << " s at " << c.Rate);
        // Each case needs a new player, since the previous one still has its recording open.
        Renew();
        Audio->SampleRate = c.Rate;
        Audio->LengthSeconds = c.Seconds;
        Uos->Open(Mp3("a.mp3"));
        EXPECT_EQ(Uos->Status(), usReady);
        EXPECT_EQ(Uos->LengthMs(), c.WantMs);
    }
}

TEST_F(UosTest, OpenAloneStopsAtReadyAndPlayStartsWhatWasOpened) {
    const std::string a = Mp3("a.mp3");
    Uos->Open(a);
    EXPECT_EQ(Uos->Status(), usReady);
    EXPECT_EQ(Sounding(), "open");

    // The second file exists, so it is passed over because a recording is already open and not
    // because it is missing. Callers that want another recording cannot get it by Play alone in
    // this state.
    Uos->Play(Mp3("b.mp3"));
    EXPECT_EQ(Uos->Status(), usPlaying);
    EXPECT_EQ(Uos->FileName(), a);
    EXPECT_THAT(Audio->OpensTried, ElementsAre(a));
    EXPECT_EQ(Audio->Player.File, a);
    EXPECT_EQ(Sounding(), "playing");
}

// The library is loaded before the file is looked for, so even a missing file moves a new player
// from usNone to usAvailable1, but nothing is opened.
TEST_F(UosTest, MissingFileFirstPlayOnlyLoadsTheLibrary) {
    Uos->Play(Temp.File("gone.mp3"));
    EXPECT_EQ(Uos->Status(), usAvailable1);
    EXPECT_EQ(Audio->LoadsTried, 1);
    EXPECT_THAT(Audio->OpensTried, IsEmpty());
}

TEST_F(UosTest, MissingFileLeavesThePlayerAsItWas) {
    const std::string missing = Temp.File("gone.mp3");
    const struct {
        const char* What;
        // Each step runs after Renew and reaches the player through the fixture, so it acts on the
        // new player and not on the one from the previous case.
        std::function<void()> Reach;
    } cases[] = {
        {"available", [&] { Uos->LoadLib(); }},
        {"stopped",
         [&] {
             StartPlaying();
             // The end call is left in the queue here, so this case starts with one pending end
             // and the file name still set. Both must survive the failed Play.
             Uos->Stop();
         }},
        {"ended",
         [&] {
             StartPlaying();
             // Only posts the end call; the player learns of it when the queue runs on the next
             // line.
             Audio->FinishPlayback();
             Fake.RunPosted();
         }},
        {"playing", [&] { StartPlaying(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Renew();
        c.Reach();
        // The state is recorded after the case has been reached and compared as a whole below, so
        // the table needs no expected values.
        const TUosStatus before = Uos->Status();
        const std::string fileBefore = Uos->FileName();
        const int32_t pendingBefore = Uos->PendingEnds();
        const std::string soundingBefore = Sounding();
        const size_t opensBefore = Audio->OpensTried.size();
        const int endsBefore = Audio->EndCallsPosted;
        Seen.clear();

        Uos->Play(missing);
        Uos->Open(missing);
        EXPECT_EQ(Uos->Status(), before);
        EXPECT_EQ(Uos->FileName(), fileBefore);
        EXPECT_EQ(Uos->PendingEnds(), pendingBefore);
        EXPECT_EQ(Sounding(), soundingBefore);
        EXPECT_EQ(Audio->OpensTried.size(), opensBefore);
        EXPECT_EQ(Audio->EndCallsPosted, endsBefore);
        EXPECT_THAT(Seen, IsEmpty());
    }
}

// The error text is a fixed sentence for the step that failed, followed by a colon and the
// library's own words if it gave some. With the reason "why" a failed recording gives "The
// recording cannot be played: why", and with none the sentence stands alone. DeviceFailed is true
// only for the sound device case.
TEST_F(UosTest, FailedOpenSaysWhyAndReturnsToAvailableSoTheNextPlayWorks) {
    const std::string file = Mp3("a.mp3");
    const struct {
        const char* What;
        // Takes the state as an argument because Renew replaces it for each case.
        std::function<void(TFakeAudioState&)> Break;
        std::string Reason; // the library's own words
        std::string Error;
        bool Device;
    } cases[] = {
        {"no player", [](TFakeAudioState& a) { a.PlayerWorks = false; }, "",
         "The player could not be started", false},
        {"no player, with a reason", [](TFakeAudioState& a) { a.PlayerWorks = false; }, "why",
         "The player could not be started: why", false},
        {"not a recording", [&](TFakeAudioState& a) { a.FailingFiles.insert(file); }, "",
         "The recording cannot be played", false},
        {"not a recording, with a reason", [&](TFakeAudioState& a) { a.FailingFiles.insert(file); }, "why",
         "The recording cannot be played: why", false},
        {"no sound device", [](TFakeAudioState& a) { a.NoDevice = true; }, "why",
         "No sound device could be opened: why", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Renew();
        // Loading first keeps the library's statuses out of Seen, so the list below holds just
        // those of the failed open.
        Uos->LoadLib();
        Seen.clear();
        c.Break(*Audio);
        Audio->ErrorText = c.Reason;

        Uos->Play(file);
        EXPECT_THAT(Seen, ElementsAre(usOpening, usAv4));
        EXPECT_EQ(Uos->FileName(), "");
        EXPECT_EQ(Uos->LengthMs(), 0);
        EXPECT_EQ(Uos->PendingEnds(), 0);
        EXPECT_EQ(Uos->OpenError(), c.Error);
        EXPECT_EQ(Uos->DeviceFailed(), c.Device);
        // Asks only that nothing sounds; the library may still hold a recording that never
        // started.
        EXPECT_NE(Sounding(), "playing");
        EXPECT_FALSE(Audio->Player.OnEnd); // no end call to wait for
        // Running the queue shows that no end call was posted: one would have turned usAv4 into
        // usAv2.
        Fake.RunPosted();
        EXPECT_THAT(Seen, ElementsAre(usOpening, usAv4));

        // The same player goes on with the causes removed, so a success must also wipe the error
        // text and device flag of the failure before.
        Audio->PlayerWorks = true;
        Audio->FailingFiles.clear();
        Audio->NoDevice = false;
        Audio->ErrorText.clear();
        Uos->Play(file);
        EXPECT_EQ(Uos->Status(), usPlaying);
        EXPECT_EQ(Uos->FileName(), file);
        EXPECT_EQ(Uos->OpenError(), "");
        EXPECT_FALSE(Uos->DeviceFailed());
        EXPECT_EQ(Sounding(), "playing");
    }
}

// --- the end of a recording

TEST_F(UosTest, EndOfFileArrivesThroughTheMainThreadQueue) {
    Audio->LengthSeconds = 3;
    StartPlaying();
    Audio->AdvanceSeconds(2);
    // The position is the elapsed milliseconds plus one: 2000 + 1.
    EXPECT_EQ(Uos->PositionMsec(), 2001);
    // Brings the total to 3.5 s, past the 3 s length, so the fake posts the end call.
    Audio->AdvanceSeconds(1.5);
    EXPECT_EQ(Uos->Status(), usPlaying); // posted, not yet run
    EXPECT_EQ(Audio->EndCallsPosted, 1);

    Fake.RunPosted();
    EXPECT_THAT(Seen, ElementsAre(usAv2));
    EXPECT_EQ(Uos->PendingEnds(), 0);
    EXPECT_EQ(Uos->FileName(), "");
    EXPECT_EQ(Uos->LengthMs(), 0);
    EXPECT_EQ(Uos->PositionMsec(), 0);
}

TEST_F(UosTest, LateEndOfAReplacedRecordingDoesNotTouchTheNewOne) {
    StartPlaying("a.mp3");
    Uos->Stop();
    const std::string b = Mp3("b.mp3");
    Uos->Play(b);
    // One end call is owed by the stopped recording and one by the new one. Stop does not lower
    // the count; only the arrival of the call does.
    EXPECT_EQ(Uos->PendingEnds(), 2);
    Seen.clear();

    Fake.RunPosted(); // the stopped recording's end call
    EXPECT_EQ(Uos->PendingEnds(), 1);
    EXPECT_EQ(Uos->Status(), usPlaying);
    EXPECT_EQ(Uos->FileName(), b);
    EXPECT_GT(Uos->LengthMs(), 0);
    EXPECT_EQ(Sounding(), "playing");
    EXPECT_THAT(Seen, IsEmpty());

    // The new recording's own end takes the count from 1 to 0, and only this one reports usAv2 and
    // clears the file name.
    ASSERT_TRUE(Audio->FinishPlayback());
    Fake.RunPosted();
    EXPECT_EQ(Uos->PendingEnds(), 0);
    EXPECT_THAT(Seen, ElementsAre(usAv2));
    EXPECT_EQ(Uos->FileName(), "");
}

// A stop shows in two steps: usAv4 at once, then usAv2 when the end call is handled. Code that
// reads the file name between the two still gets the stopped recording.
TEST_F(UosTest, StoppedRecordingsEndCallClearsTheInformationLater) {
    const std::string a = StartPlaying();
    Uos->Stop();
    EXPECT_EQ(Uos->Status(), usAv4);
    EXPECT_EQ(Uos->FileName(), a); // kept until the library confirms the end
    Fake.RunPosted();
    EXPECT_THAT(Seen, ElementsAre(usAv4, usAv2));
    EXPECT_EQ(Uos->FileName(), "");
}

// A player going away unloads the library, which ends what still plays; the end call that
// follows finds nothing to touch.
TEST_F(UosTest, EndCallAfterThePlayerIsGoneDoesNothing) {
    const struct {
        const char* What;
        std::function<void(TUos&, TFakeAudioState&)> End;
    } cases[] = {
        {"stopped", [](TUos& uos, TFakeAudioState&) { uos.Stop(); }},
        {"finished", [](TUos&, TFakeAudioState& audio) { audio.FinishPlayback(); }},
        {"still playing", [](TUos&, TFakeAudioState&) {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Renew();
        StartPlaying();
        // The first two cases post the end call here, while the player lives. In the third it is
        // posted when the player's destruction unloads the library.
        c.End(*Uos, *Audio);
        Seen.clear();
        Uos.reset();
        EXPECT_FALSE(Audio->Loaded);
        EXPECT_EQ(Sounding(), "none");

        Fake.RunPosted(); // the end call reaches a destroyed player
        // Exactly one in every case: unloading does not post a second end call for a recording
        // that was already stopped or finished.
        EXPECT_EQ(Audio->EndCallsPosted, 1);
        EXPECT_THAT(Seen, IsEmpty());
    }
}

// --- pause, stop, position, seek

enum TStart { stIdle, stReady, stPlaying, stPaused };

// Adds a way to put the player into one of four starting states, so the tests below can be tables
// of state, action and expected result. Each case calls Renew first, because Reach assumes a
// player that has done nothing yet.
class UosStateTest : public UosTest {
protected:
    // Brings the player (made fresh by Renew) to `start`, then forgets the statuses that took.
    void Reach(TStart start) {
        const std::string file = Mp3("a.mp3");
        // Makes stIdle mean loaded and available, not the usNone of a new player.
        Uos->LoadLib();
        if (start == stReady) Uos->Open(file);
        // Relies on the order of TStart: stPlaying and stPaused are the last two, and a paused
        // recording has to be started first.
        if (start >= stPlaying) Uos->Play(file);
        if (start == stPaused) Uos->Pause();
        Seen.clear();
    }
};

// Pause and Unpause act only from playing and paused; elsewhere they change and report nothing.
// Play while paused resumes without looking at its argument, which is why a path that does not
// exist still gives usPlaying.
TEST_F(UosStateTest, PauseUnpauseAndPlayWhilePaused) {
    const struct {
        const char* What;
        TStart Start;
        std::function<void(TUos&)> Act;
        TUosStatus Want;
        std::vector<TUosStatus> WantSeen;
        std::string WantSounding;
    } cases[] = {
        {"pause while playing", stPlaying, [](TUos& u) { u.Pause(); }, usPaused, {usPaused}, "paused"},
        {"pause while paused", stPaused, [](TUos& u) { u.Pause(); }, usPaused, {}, "paused"},
        {"pause while ready", stReady, [](TUos& u) { u.Pause(); }, usReady, {}, "open"},
        {"pause while idle", stIdle, [](TUos& u) { u.Pause(); }, usAvailable1, {}, "none"},
        {"unpause while paused", stPaused, [](TUos& u) { u.Unpause(); }, usPlaying, {usPlaying}, "playing"},
        {"unpause while playing", stPlaying, [](TUos& u) { u.Unpause(); }, usPlaying, {}, "playing"},
        {"unpause while ready", stReady, [](TUos& u) { u.Unpause(); }, usReady, {}, "open"},
        {"unpause while idle", stIdle, [](TUos& u) { u.Unpause(); }, usAvailable1, {}, "none"},
        {"play while paused resumes",
         stPaused,
         [](TUos& u) { u.Play("/elsewhere/other.mp3"); },
         usPlaying,
         {usPlaying},
         "playing"},
        {"pause, then play again",
         stPlaying,
         [](TUos& u) {
             u.Pause();
             u.Play(u.FileName());
         },
         usPlaying,
         {usPaused, usPlaying},
         "playing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Renew();
        Reach(c.Start);
        // Counted after Reach, which may itself open the recording, so only an open caused by the
        // action would show.
        const size_t opens = Audio->OpensTried.size();
        c.Act(*Uos);
        EXPECT_EQ(Uos->Status(), c.Want);
        EXPECT_EQ(Seen, c.WantSeen);
        EXPECT_EQ(Sounding(), c.WantSounding);
        EXPECT_EQ(Audio->OpensTried.size(), opens); // the same recording goes on
    }
}

// An opened recording that has not started is left open by Stop, and owes no end call. Only a
// started one, playing or paused, ends with usAv4 and a posted call.
TEST_F(UosStateTest, StopActsOnlyWhilePlayingOrPaused) {
    const struct {
        TStart Start;
        TUosStatus Want;
        std::string WantSounding;
        int WantEnds;
    } cases[] = {
        {stIdle, usAvailable1, "none", 0},
        {stReady, usReady, "open", 0},
        {stPlaying, usAv4, "none", 1},
        {stPaused, usAv4, "none", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Start);
        Renew();
        Reach(c.Start);
        Uos->Stop();
        EXPECT_EQ(Uos->Status(), c.Want);
        EXPECT_EQ(Sounding(), c.WantSounding);
        EXPECT_EQ(Audio->EndCallsPosted, c.WantEnds);
    }
}

TEST_F(UosStateTest, StopBeforeTheLibraryLoadsDoesNothing) {
    // Reach is not used here because it would load the library.
    Uos->Stop();
    EXPECT_EQ(Uos->Status(), usNone);
    EXPECT_EQ(Audio->LoadsTried, 0);
    EXPECT_THAT(Seen, IsEmpty());
}

// Whole milliseconds plus one, so a started recording never reads as 0: 1.2345 s gives 1234 + 1 =
// 1235, and 0.0004 s gives 0 + 1. A recording that is open but not started still gives 0. At 1e7 s
// the value would pass the int32_t range and stops at its maximum.
TEST_F(UosStateTest, PositionIsZeroWhenIdleAndAtLeastOneOnceOpen) {
    const struct {
        TStart Start;
        double Seconds;
        int32_t Want;
        // Rows that leave this out get 44100; only the case without a rate sets it.
        int32_t Rate = 44100;
    } cases[] = {
        {stIdle, 5, 0},
        {stReady, 5, 0},
        {stPlaying, 0, 1},
        {stPlaying, 1.2345, 1235},
        {stPaused, 2, 2001},
        {stPaused, 0.0004, 1},
        {stPlaying, 3, 1, 0}, // no rate: only "open"
        {stPlaying, 1e7, std::numeric_limits<int32_t>::max()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.Seconds << " s at " << c.Rate);
        Renew();
        // Set before Reach, so that the recording is opened with this rate.
        Audio->SampleRate = c.Rate;
        Reach(c.Start);
        Audio->PositionSeconds = c.Seconds;
        EXPECT_EQ(Uos->PositionMsec(), c.Want);
        Uos->Stop();
        // Zero as soon as Stop returns, although the end call is still in the queue.
        EXPECT_EQ(Uos->PositionMsec(), 0);
    }
}

// The fraction is held between 0 and 1, then turned into the nearest sample: 0.33333 of 441000 is
// 146998.5, so the seek goes to 146999. That is 3333.3 ms, read back as 3333 + 1 = 3334. NaN goes
// to the start. Without a started recording no seek reaches the library.
TEST_F(UosStateTest, PlayFromClampsAndRoundsToSamplesAndThePositionFollows) {
    const struct {
        TStart Start;
        double Fraction;
        std::vector<int64_t> WantSeeks;
        int32_t WantMs;
    } cases[] = {
        {stPlaying, 1.5, {441000}, 10001},
        {stPlaying, -0.2, {0}, 1},
        {stPlaying, 0.5, {220500}, 5001},
        {stPlaying, 0.33333, {146999}, 3334},
        {stPlaying, std::nan(""), {0}, 1},
        {stPaused, 0.25, {110250}, 2501},
        {stReady, 0.5, {}, 0},
        {stIdle, 0.5, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Fraction);
        Renew();
        Audio->SampleRate = 44100;
        Audio->LengthSeconds = 10; // 441000 samples
        Reach(c.Start);
        Uos->PlayFrom(c.Fraction);
        EXPECT_EQ(Audio->Seeks, c.WantSeeks);
        EXPECT_EQ(Uos->PositionMsec(), c.WantMs);
    }
}

TEST_F(UosStateTest, PlayFromAfterStopDoesNothing) {
    Reach(stPlaying);
    Uos->Stop();
    // Handles the end call too, so the seek meets a player that has let go of the recording
    // completely.
    Fake.RunPosted();
    Uos->PlayFrom(0.5);
    EXPECT_THAT(Audio->Seeks, IsEmpty());
}

// --- the volume

// Set before the library loads, changed while a recording plays, kept for the next recording.
TEST_F(UosTest, TheVolumeReachesTheRecordingThatPlaysAndTheNextOne) {
    // No library is loaded yet, so the player has to keep the value and apply it when the
    // recording starts: 0.6 squared is 0.36.
    Uos->SetVolume(60);
    EXPECT_EQ(Uos->Volume(), 60);
    StartPlaying("a.mp3");
    EXPECT_FLOAT_EQ(Audio->Player.Gain, 0.36f);

    Uos->SetVolume(50);
    EXPECT_FLOAT_EQ(Audio->Player.Gain, 0.25f);
    Uos->Stop();
    Fake.RunPosted();

    const std::string b = Mp3("b.mp3");
    Uos->Play(b);
    EXPECT_EQ(Audio->Player.File, b);
    // The gain is applied again to the new recording without another SetVolume.
    EXPECT_FLOAT_EQ(Audio->Player.Gain, 0.25f);
    EXPECT_EQ(Uos->Volume(), 50);
}

// The percentage is first held between 0 and 100, then squared as a fraction: 80 gives 0.8 x 0.8 =
// 0.64, while 150 counts as 100 and -5 as 0. Volume returns the limited percentage, not the gain.
TEST_F(UosTest, TheVolumeIsKeptWithinItsRangeAndHeardAsItsSquare) {
    // One recording plays through all the cases, so each change has to reach it while it sounds.
    StartPlaying();
    const struct {
        int32_t Percent;
        int32_t Want;
        float WantGain;
    } cases[] = {{100, 100, 1.0f}, {80, 80, 0.64f},  {10, 10, 0.01f},
                 {0, 0, 0.0f},     {150, 100, 1.0f}, {-5, 0, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Percent);
        Uos->SetVolume(c.Percent);
        EXPECT_EQ(Uos->Volume(), c.Want);
        EXPECT_FLOAT_EQ(Audio->Player.Gain, c.WantGain);
    }
}

// --- status reports

TEST_F(UosTest, OnStatusOncePerActualChange) {
    // The player already has this status, so setting it again is no change.
    Uos->SetStatus(usNone);
    EXPECT_THAT(Seen, IsEmpty());

    const std::string file = Mp3("a.mp3");
    Uos->Play(file);
    Uos->Pause();
    // This call, the second Play after the resume and the second Stop each find nothing to do, so
    // they add nothing to the nine reports expected below.
    Uos->Pause();
    Uos->Play(file);
    Uos->Play(file);
    Uos->Stop();
    Uos->Stop();
    Fake.RunPosted();
    EXPECT_THAT(Seen, ElementsAre(usLoadingLib, usAvailable1, usOpening, usReady, usPlaying, usPaused,
                                  usPlaying, usAv4, usAv2));

    Seen.clear();
    // The end call left the player in usAv2, so only the next line is a change. Moving between two
    // statuses that both mean available is still reported.
    Uos->SetStatus(usAv2);
    Uos->SetStatus(usAv3);
    EXPECT_THAT(Seen, ElementsAre(usAv3));
}

} // namespace
} // namespace vdp
