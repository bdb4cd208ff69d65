#include "audio/uos.h"

#include "support/fakeaudio.h"
#include "support/fakeplatform.h"
#include "support/tempdir.h"
#include "util/exepath.h"
#include "util/files.h"
#include "util/strutil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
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

// What LoadLib should hand the library for `name`: the copy next to the program if there is one.
std::string LibPathFor(const std::string& name) {
    const std::string full = Utf16ToUtf8(ExeDir()) + name;
    return FileExists_W(Utf8ToUtf16(full)) ? full : name;
}

std::vector<std::string> MissingLibMessages() {
    std::vector<std::string> messages;
    for (const char* name : {TUos::PortAudioFile, TUos::Mpg123File})
        if (LibPathFor(name) == name) messages.push_back(Utf16ToUtf8(ExeDir()) + name + " not found");
    return messages;
}

class UosTest : public ::testing::Test {
protected:
    void SetUp() override { Watch(); }

    void Watch() {
        Uos->OnStatus = [this](TUos& player) { Seen.push_back(player.Status); };
    }

    // A fresh library and player, for the next case of a table.
    void Renew() {
        Uos.reset();
        Fake.RunPosted(); // end calls of the old player find it gone
        Audio = std::make_shared<TFakeAudioState>();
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

    // Plays `name` and forgets the calls and statuses it took to get there.
    std::string StartPlaying(const std::string& name = "a.mp3") {
        const std::string file = Mp3(name);
        Uos->Play(file);
        EXPECT_EQ(Uos->Status, usPlaying);
        Audio->ClearCalls();
        Seen.clear();
        return file;
    }

    TFakePlatform Fake;
    TTempDir Temp;
    std::shared_ptr<TFakeAudioState> Audio = std::make_shared<TFakeAudioState>();
    std::unique_ptr<TUos> Uos = std::make_unique<TUos>(std::make_unique<TFakeAudioLibrary>(Audio));
    std::vector<TUosStatus> Seen; // every status reported through OnStatus
};

// --- loading the libraries

TEST(UosFindLib, NextToTheProgramElseTheBareNameWithoutAMessage) {
    TFakePlatform fake;
    TUos uos(std::make_unique<TFakeAudioLibrary>());
    const std::string dir = Utf16ToUtf8(ExeDir());
    const std::string self = Utf16ToUtf8(ExeFile()).substr(dir.size());
    const struct {
        std::string Name;
        std::string Want;
    } cases[] = {
        {self, dir + self},
        {"libvdp-no-such-library.so.7", "libvdp-no-such-library.so.7"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(uos.FindLib(c.Name), c.Want) << c.Name;
    EXPECT_THAT(fake.Messages, IsEmpty());
}

TEST_F(UosTest, LoadLibSuccessMakesThePlayerAvailableOnce) {
    Uos->LoadLib();
    Uos->LoadLib();
    EXPECT_EQ(Uos->Status, usAvailable1);
    EXPECT_THAT(Seen, ElementsAre(usLoadingLib, usAvailable1));
    EXPECT_THAT(Audio->CallNames(), ElementsAre("LoadLib"));
    EXPECT_EQ(Audio->PortAudioPath, LibPathFor(TUos::PortAudioFile));
    EXPECT_EQ(Audio->Mpg123Path, LibPathFor(TUos::Mpg123File));
    EXPECT_THAT(Fake.Messages, IsEmpty()); // a library found by the loader needs no word
}

TEST_F(UosTest, LoadLibFailureIsFinalAndReportedOnce) {
    Audio->LoadLibResult = -1;
    const std::string file = Mp3("a.mp3");
    Uos->Play(file);
    EXPECT_EQ(Uos->Status, usErrorLib);
    EXPECT_THAT(Seen, ElementsAre(usLoadingLib, usErrorLib));
    EXPECT_EQ(Fake.Messages, MissingLibMessages());

    const size_t messages = Fake.Messages.size();
    Audio->ClearCalls();
    Seen.clear();
    Audio->LoadLibResult = 0; // even a library that would load now is not tried again
    Uos->Play(file);
    Uos->Open(file);
    Uos->LoadLib();
    EXPECT_EQ(Uos->Status, usErrorLib);
    EXPECT_THAT(Audio->Calls, IsEmpty());
    EXPECT_THAT(Seen, IsEmpty());
    EXPECT_EQ(Fake.Messages.size(), messages);
}

TEST(UosCreate, NeedsALibrary) {
    EXPECT_THROW({ TUos uos(nullptr); }, std::invalid_argument);
}

// --- opening and playing

TEST_F(UosTest, PlayLoadsOpensAndStartsInTheLibrarysOrder) {
    Audio->AddFromFileResult = 3;
    Audio->SampleRate = 48000;
    Audio->OutputIndexResult = 2;
    Audio->LengthSeconds = 2.5f;
    const std::string file = Mp3("a.mp3");
    Uos->Play(file);

    EXPECT_THAT(
        Audio->CallTexts(),
        ElementsAre("LoadLib(" + LibPathFor(TUos::PortAudioFile) + ", " + LibPathFor(TUos::Mpg123File) + ")",
                    "CreatePlayer(0)", "AddFromFile(0, " + file + ")", "InputSetPositionEnable(0, 3, 1)",
                    "InputGetSampleRate(0, 3)", "AddIntoDevOut(0, 48000)", "EndProc(0)",
                    "InputLengthSeconds(0, 3)", "LoopProcIn(0, 3)", "Play(0)"));
    EXPECT_THAT(Seen, ElementsAre(usLoadingLib, usAvailable1, usOpening, usReady, usPlaying));
    EXPECT_EQ(Uos->FileName, file);
    EXPECT_EQ(Uos->PlayerIndex, 0);
    EXPECT_EQ(Uos->InputIndex, 3);
    EXPECT_EQ(Uos->OutputIndex, 2);
    EXPECT_EQ(Uos->LengthMs, 2500);
    EXPECT_EQ(Uos->PendingEnds, 1);
    EXPECT_TRUE(Audio->IsPlaying());
}

TEST_F(UosTest, LengthIsTruncatedToWholeMilliseconds) {
    const struct {
        float Seconds;
        int32_t WantMs;
    } cases[] = {{0.0f, 0}, {0.0004f, 0}, {1.0009f, 1000}, {61.25f, 61250}};
    for (const auto& c : cases) {
        Renew();
        Audio->LengthSeconds = c.Seconds;
        Uos->Open(Mp3("a.mp3"));
        EXPECT_EQ(Uos->Status, usReady);
        EXPECT_EQ(Uos->LengthMs, c.WantMs) << c.Seconds;
    }
}

TEST_F(UosTest, OpenAloneStopsAtReadyAndPlayStartsWhatWasOpened) {
    const std::string a = Mp3("a.mp3");
    Uos->Open(a);
    EXPECT_EQ(Uos->Status, usReady);
    EXPECT_EQ(Audio->CountOf("LoopProcIn"), 0);
    EXPECT_EQ(Audio->CountOf("Play"), 0);

    Uos->Play(Mp3("b.mp3"));
    EXPECT_EQ(Uos->Status, usPlaying);
    EXPECT_EQ(Uos->FileName, a);
    EXPECT_EQ(Audio->CountOf("AddFromFile"), 1);
    EXPECT_EQ(Audio->Player.File, a);
}

TEST_F(UosTest, MissingFileFirstPlayOnlyLoadsTheLibraries) {
    Uos->Play(Temp.File("gone.mp3"));
    EXPECT_EQ(Uos->Status, usAvailable1);
    EXPECT_THAT(Audio->CallNames(), ElementsAre("LoadLib"));
}

TEST_F(UosTest, MissingFileLeavesThePlayerAsItWas) {
    const std::string missing = Temp.File("gone.mp3");
    const struct {
        const char* What;
        std::function<void()> Reach;
    } cases[] = {
        {"available", [&] { Uos->LoadLib(); }},
        {"stopped",
         [&] {
             StartPlaying();
             Uos->Stop();
         }},
        {"ended",
         [&] {
             StartPlaying();
             Audio->FinishPlayback();
             Fake.RunPosted();
         }},
        {"playing", [&] { StartPlaying(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Renew();
        c.Reach();
        const TUosStatus before = Uos->Status;
        const std::string fileBefore = Uos->FileName;
        const int32_t pendingBefore = Uos->PendingEnds;
        Audio->ClearCalls();
        Seen.clear();

        Uos->Play(missing);
        Uos->Open(missing);
        EXPECT_EQ(Uos->Status, before);
        EXPECT_EQ(Uos->FileName, fileBefore);
        EXPECT_EQ(Uos->PendingEnds, pendingBefore);
        EXPECT_THAT(Audio->Calls, IsEmpty());
        EXPECT_THAT(Seen, IsEmpty());
    }
}

TEST_F(UosTest, FailedOpenReturnsToAvailableSoTheNextPlayWorks) {
    const std::string file = Mp3("a.mp3");
    const struct {
        const char* What;
        std::function<void(TFakeAudioState&)> Break;
        const char* Error;
        bool Device;
    } cases[] = {
        {"no player", [](TFakeAudioState& a) { a.CreatePlayerResult = false; },
         "The player could not be started", false},
        {"no input", [](TFakeAudioState& a) { a.AddFromFileResult = -1; }, "The recording cannot be played",
         false},
        {"this file fails", [&](TFakeAudioState& a) { a.FailingFiles.insert(file); },
         "The recording cannot be played: why", false},
        {"no sound device", [](TFakeAudioState& a) { a.OutputIndexResult = -1; },
         "No sound device could be opened: why", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Renew();
        Uos->LoadLib();
        Seen.clear();
        c.Break(*Audio);
        if (std::string(c.Error).ends_with("why")) Audio->ErrorText = "why";

        Uos->Play(file);
        EXPECT_THAT(Seen, ElementsAre(usOpening, usAv4));
        EXPECT_EQ(Uos->FileName, "");
        EXPECT_EQ(Uos->InputIndex, -1);
        EXPECT_EQ(Uos->LengthMs, 0);
        EXPECT_EQ(Uos->PendingEnds, 0);
        EXPECT_EQ(Uos->OpenError, c.Error);
        EXPECT_EQ(Uos->DeviceFailed, c.Device);
        EXPECT_EQ(Audio->CountOf("EndProc"), 0);
        EXPECT_EQ(Audio->CountOf("Play"), 0);

        Audio->CreatePlayerResult = true;
        Audio->AddFromFileResult = 0;
        Audio->FailingFiles.clear();
        Audio->OutputIndexResult = 0;
        Audio->ErrorText.clear();
        Uos->Play(file);
        EXPECT_EQ(Uos->Status, usPlaying);
        EXPECT_EQ(Uos->FileName, file);
        EXPECT_EQ(Uos->OpenError, "");
        EXPECT_FALSE(Uos->DeviceFailed);
    }
}

// --- the end of a recording

TEST_F(UosTest, EndOfFileArrivesThroughTheMainThreadQueue) {
    Audio->LengthSeconds = 3;
    StartPlaying();
    Audio->AdvanceSeconds(2);
    EXPECT_EQ(Uos->PositionMsec(), 2001);
    Audio->AdvanceSeconds(1.5);
    EXPECT_EQ(Uos->Status, usPlaying); // posted, not yet run
    EXPECT_EQ(Audio->EndCallsPosted, 1);

    Fake.RunPosted();
    EXPECT_THAT(Seen, ElementsAre(usAv2));
    EXPECT_EQ(Uos->PendingEnds, 0);
    EXPECT_EQ(Uos->FileName, "");
    EXPECT_EQ(Uos->InputIndex, -1);
    EXPECT_EQ(Uos->LengthMs, 0);
}

TEST_F(UosTest, LateEndOfAReplacedPlayerDoesNotTouchTheNewOne) {
    StartPlaying("a.mp3");
    Uos->Stop();
    const std::string b = Mp3("b.mp3");
    Uos->Play(b);
    EXPECT_EQ(Uos->PendingEnds, 2);
    Seen.clear();

    Fake.RunPosted(); // the stopped player's end call
    EXPECT_EQ(Uos->PendingEnds, 1);
    EXPECT_EQ(Uos->Status, usPlaying);
    EXPECT_EQ(Uos->FileName, b);
    EXPECT_GT(Uos->LengthMs, 0);
    EXPECT_THAT(Seen, IsEmpty());

    ASSERT_TRUE(Audio->FinishPlayback());
    Fake.RunPosted();
    EXPECT_EQ(Uos->PendingEnds, 0);
    EXPECT_THAT(Seen, ElementsAre(usAv2));
    EXPECT_EQ(Uos->FileName, "");
    EXPECT_EQ(Uos->InputIndex, -1);
}

TEST_F(UosTest, StoppedPlayersEndCallClearsTheInformationLater) {
    const std::string a = StartPlaying();
    Uos->Stop();
    EXPECT_EQ(Uos->Status, usAv4);
    EXPECT_EQ(Uos->FileName, a); // kept until the library confirms the end
    Fake.RunPosted();
    EXPECT_THAT(Seen, ElementsAre(usAv4, usAv2));
    EXPECT_EQ(Uos->FileName, "");
}

TEST_F(UosTest, EndCallAfterThePlayerIsGoneDoesNothing) {
    const struct {
        const char* What;
        std::function<void(TUos&, TFakeAudioState&)> End;
    } cases[] = {
        {"stopped", [](TUos& uos, TFakeAudioState&) { uos.Stop(); }},
        {"finished", [](TUos&, TFakeAudioState& audio) { audio.FinishPlayback(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Renew();
        StartPlaying();
        c.End(*Uos, *Audio);
        Seen.clear();
        Audio->ClearCalls();
        Uos.reset();
        EXPECT_THAT(Audio->CallNames(), ElementsAre("UnloadLib", "Free"));

        Fake.RunPosted(); // the end call reaches a destroyed player
        EXPECT_EQ(Audio->EndCallsPosted, 1);
        EXPECT_THAT(Seen, IsEmpty());
    }
}

// --- pause, stop, position, seek

enum TStart { stIdle, stReady, stPlaying, stPaused };

class UosStateTest : public UosTest {
protected:
    // Brings the player (made fresh by Renew) to `start`, then forgets the calls that took.
    void Reach(TStart start) {
        const std::string file = Mp3("a.mp3");
        Uos->LoadLib();
        if (start == stReady) Uos->Open(file);
        if (start >= stPlaying) Uos->Play(file);
        if (start == stPaused) Uos->Pause();
        Audio->ClearCalls();
        Seen.clear();
    }
};

TEST_F(UosStateTest, PauseUnpauseAndPlayWhilePaused) {
    const struct {
        const char* What;
        TStart Start;
        std::function<void(TUos&)> Act;
        TUosStatus Want;
        std::vector<std::string> WantCalls;
    } cases[] = {
        {"pause while playing", stPlaying, [](TUos& u) { u.Pause(); }, usPaused, {"Pause(0)"}},
        {"pause while paused", stPaused, [](TUos& u) { u.Pause(); }, usPaused, {}},
        {"pause while ready", stReady, [](TUos& u) { u.Pause(); }, usReady, {}},
        {"pause while idle", stIdle, [](TUos& u) { u.Pause(); }, usAvailable1, {}},
        {"unpause while paused", stPaused, [](TUos& u) { u.Unpause(); }, usPlaying, {"RePlay(0)"}},
        {"unpause while playing", stPlaying, [](TUos& u) { u.Unpause(); }, usPlaying, {}},
        {"unpause while idle", stIdle, [](TUos& u) { u.Unpause(); }, usAvailable1, {}},
        {"play while paused resumes",
         stPaused,
         [](TUos& u) { u.Play("/elsewhere/other.mp3"); },
         usPlaying,
         {"RePlay(0)"}},
        {"pause twice resumes",
         stPlaying,
         [](TUos& u) {
             u.Pause();
             u.Play(u.FileName);
         },
         usPlaying,
         {"Pause(0)", "RePlay(0)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Renew();
        Reach(c.Start);
        c.Act(*Uos);
        EXPECT_EQ(Uos->Status, c.Want);
        EXPECT_EQ(Audio->CallTexts(), c.WantCalls);
        EXPECT_EQ(Audio->IsPaused(), c.Want == usPaused);
        EXPECT_EQ(Seen.empty(), c.WantCalls.empty()); // no library call, no report
    }
}

TEST_F(UosStateTest, StopActsOnlyWhilePlayingOrPaused) {
    const struct {
        TStart Start;
        TUosStatus Want;
        std::vector<std::string> WantCalls;
    } cases[] = {
        {stIdle, usAvailable1, {}},
        {stReady, usReady, {}},
        {stPlaying, usAv4, {"Stop(0)"}},
        {stPaused, usAv4, {"Stop(0)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Start);
        Renew();
        Reach(c.Start);
        Uos->Stop();
        EXPECT_EQ(Uos->Status, c.Want);
        EXPECT_EQ(Audio->CallTexts(), c.WantCalls);
        EXPECT_FALSE(Audio->IsPlaying());
        EXPECT_EQ(Audio->EndCallsPosted, c.WantCalls.empty() ? 0 : 1);
    }
}

TEST_F(UosStateTest, StopBeforeTheLibraryLoadsCallsNothing) {
    Uos->Stop();
    EXPECT_EQ(Uos->Status, usNone);
    EXPECT_THAT(Audio->Calls, IsEmpty());
}

TEST_F(UosStateTest, PositionIsZeroWhenIdleAndAtLeastOneOnceOpen) {
    const struct {
        TStart Start;
        double Seconds;
        int32_t Want;
    } cases[] = {
        {stIdle, 5, 0},      {stReady, 5, 0},       {stPlaying, 0, 1}, {stPlaying, 1.2345, 1235},
        {stPaused, 2, 2001}, {stPaused, 0.0004, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Seconds);
        Renew();
        Reach(c.Start);
        Audio->PositionSeconds = c.Seconds;
        EXPECT_EQ(Uos->PositionMsec(), c.Want);
        Uos->Stop();
        EXPECT_EQ(Uos->PositionMsec(), 0);
    }
}

TEST_F(UosStateTest, PlayFromClampsAndRoundsToSamples) {
    const struct {
        TStart Start;
        double Fraction;
        std::vector<std::string> WantCalls;
    } cases[] = {
        {stPlaying, 1.5, {"InputLength(0, 0)", "InputSeek(0, 0, 441000)"}},
        {stPlaying, -0.2, {"InputLength(0, 0)", "InputSeek(0, 0, 0)"}},
        {stPlaying, 0.5, {"InputLength(0, 0)", "InputSeek(0, 0, 220500)"}},
        {stPlaying, 0.33333, {"InputLength(0, 0)", "InputSeek(0, 0, 146999)"}},
        {stPaused, 0.25, {"InputLength(0, 0)", "InputSeek(0, 0, 110250)"}},
        {stReady, 0.5, {}},
        {stIdle, 0.5, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Fraction);
        Renew();
        Audio->SampleRate = 44100;
        Audio->LengthSeconds = 10; // 441000 samples
        Reach(c.Start);
        Uos->PlayFrom(c.Fraction);
        EXPECT_EQ(Audio->CallTexts(), c.WantCalls);
    }
}

TEST_F(UosStateTest, PlayFromAfterStopDoesNothing) {
    Reach(stPlaying);
    Uos->Stop();
    Fake.RunPosted();
    Audio->ClearCalls();
    Uos->PlayFrom(0.5);
    EXPECT_THAT(Audio->Calls, IsEmpty());
}

// --- status reports

TEST_F(UosTest, OnStatusOncePerActualChange) {
    Uos->SetStatus(usNone);
    EXPECT_THAT(Seen, IsEmpty());

    const std::string file = Mp3("a.mp3");
    Uos->Play(file);
    Uos->Pause();
    Uos->Pause();
    Uos->Play(file);
    Uos->Play(file);
    Uos->Stop();
    Uos->Stop();
    Fake.RunPosted();
    EXPECT_THAT(Seen, ElementsAre(usLoadingLib, usAvailable1, usOpening, usReady, usPlaying, usPaused,
                                  usPlaying, usAv4, usAv2));

    Seen.clear();
    Uos->SetStatus(usAv2);
    Uos->SetStatus(usAv3);
    EXPECT_THAT(Seen, ElementsAre(usAv3));
}

TEST_F(UosTest, UnloadLibGoesBackToNoneSilently) {
    Uos->LoadLib();
    Seen.clear();
    Uos->UnloadLib();
    EXPECT_EQ(Uos->Status, usNone);
    EXPECT_THAT(Seen, IsEmpty());
    EXPECT_THAT(Audio->CallNames(), ElementsAre("LoadLib", "UnloadLib"));
    EXPECT_FALSE(Audio->Loaded);
}

} // namespace
} // namespace vdp
