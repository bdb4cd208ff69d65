// Playing a playlist: start, next and previous with and without loop, the end of a recording,
// entries that lose their file, and playing one entry of another playlist.

#include "playlists/playlistfixture.h"

#include <gmock/gmock.h>

#include <random>

namespace vdp {
namespace {

using ::testing::ElementsAre;

class PlaylistPlayTest : public test::PlaylistTest {
protected:
    // Favorites holds 2, 3 and 4, all downloaded.
    PlaylistPlayTest() { Filled(Fav(), {Media(2), Media(3), Media(4)}); }

    void SetLoop(bool on) { A->Setup().SetLoopPlaylist(on); }
    // Plays Favorites from its start and steps forward to entry `index`.
    void PlayFavAt(int index) {
        Pl("playall", Fav());
        for (int i = 0; i < index; ++i)
            A->PlaylistNext(1);
        ASSERT_EQ(A->Playback().PlayingMedia(), Media(2 + index));
    }
    // The end of the recording that plays, handed to the main thread as the library does.
    void FinishRecording() {
        ASSERT_TRUE(F.Audio->FinishPlayback());
        F.Platform.RunPosted();
    }
    void ExpectPlaying(TVdMedia* media) {
        EXPECT_EQ(A->Playback().PlayingMedia(), media);
        EXPECT_EQ(A->Playback().PlaylistMedia(), media);
        EXPECT_EQ(A->Playback().PlayStatus(), plPlaying);
        EXPECT_EQ(F.Audio->Player.File, Path(media));
        EXPECT_TRUE(F.Audio->IsPlaying());
    }
    void ExpectStoppedPlaylist() {
        EXPECT_EQ(A->Playback().PlayStatus(), plStoppedByUser);
        EXPECT_EQ(A->Playback().PlayingPlaylist(), nullptr);
        EXPECT_EQ(A->Playback().PlayingMedia(), nullptr);
        EXPECT_EQ(A->Playback().NextMedia(), nullptr);
        EXPECT_FALSE(F.Audio->IsPlaying());
        for (int direction : {-1, 0, 1})
            EXPECT_FALSE(A->CanNaviPlaylist(direction)) << direction;
    }
};

TEST_F(PlaylistPlayTest, PlayAllStartsAtTheFirstEntry) {
    Pl("playall", Fav());
    EXPECT_EQ(A->Playback().PlayingPlaylist(), Fav());
    ExpectPlaying(Media(2));
    EXPECT_THAT(A->Playback().PlaylistItems().Items(), ElementsAre(Media(2), Media(3), Media(4)));
    EXPECT_FALSE(A->IsBusy());
    EXPECT_FALSE(A->Playback().Loading());
    EXPECT_EQ(A->SelSong(), Song("n0002")); // the song page follows while auto-view is on
}

TEST_F(PlaylistPlayTest, PlayAllSkipsEntriesThatCannotPlay) {
    Forget(Media(2));
    Pl("playall", Fav());
    ExpectPlaying(Media(3));
}

TEST_F(PlaylistPlayTest, NextSendsPaneAndButtonRefreshes) {
    PlayFavAt(0);
    F.Notes.clear();
    EXPECT_TRUE(A->PlaylistNext(1));
    ASSERT_GE(F.Notes.size(), 2u);
    EXPECT_EQ(F.Notes[F.Notes.size() - 2].Code, uiPlaylists);
    EXPECT_EQ(F.Notes.back().Code, uiButtons);
    EXPECT_FALSE(A->Playback().Loading());
}

TEST_F(PlaylistPlayTest, NextAndPreviousAtBothEndsWithAndWithoutLoop) {
    const struct {
        bool Loop;
        int From;
        int Direction;
        int Expected; // entry that plays next; -1: playback stops
    } cases[] = {
        {false, 0, 1, 1},   {false, 1, 1, 2}, {false, 2, 1, -1}, {false, 1, -1, 0}, {false, 2, -1, 1},
        {false, 0, -1, -1}, {true, 2, 1, 0},  {true, 0, -1, 2},  {true, 1, 1, 2},   {false, 2, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "loop " << c.Loop << " from " << c.From << " dir " << c.Direction);
        SetLoop(false);
        PlayFavAt(c.From);
        SetLoop(c.Loop);
        EXPECT_EQ(A->Playback().FindNextPlaylistIndex(c.Direction), c.Expected);
        EXPECT_EQ(A->CanNaviPlaylist(c.Direction), c.Expected >= 0);
        EXPECT_EQ(A->PlaylistNext(c.Direction), c.Expected >= 0);
        if (c.Expected >= 0) {
            EXPECT_EQ(A->Playback().PlayingPlaylist(), Fav());
            ExpectPlaying(Media(2 + c.Expected));
        } else {
            ExpectStoppedPlaylist();
        }
        A->Stop(true);
    }
}

TEST_F(PlaylistPlayTest, NothingIsNavigableWhileBusyOrWithoutAPlaylist) {
    EXPECT_EQ(A->Playback().FindNextPlaylistIndex(0), -1);
    EXPECT_FALSE(A->CanNaviPlaylist(0));
    PlayFavAt(1);
    EXPECT_TRUE(A->CanNaviPlaylist(1));
    A->Busy(true);
    EXPECT_FALSE(A->CanNaviPlaylist(1));
    A->Busy(false);
}

TEST_F(PlaylistPlayTest, TheEndOfARecordingStartsTheNextEntry) {
    Pl("playall", Fav());
    FinishRecording();
    ExpectPlaying(Media(3));
    FinishRecording();
    ExpectPlaying(Media(4));
    FinishRecording();
    ExpectStoppedPlaylist();
}

TEST_F(PlaylistPlayTest, WithLoopTheEndOfTheLastRecordingStartsTheFirst) {
    SetLoop(true);
    PlayFavAt(2);
    FinishRecording();
    EXPECT_EQ(A->Playback().PlayingPlaylist(), Fav());
    ExpectPlaying(Media(2));
}

// A recording that ends while the panes reload for it (a very short or cut file) is not lost:
// once the loading is over the playlist goes on.
TEST_F(PlaylistPlayTest, AnEndThatArrivesWhileLoadingIsActedOnAfterwards) {
    bool armed = true;
    F.View.OnNote = [&](const test::TNote& note) {
        if (note.Code != uiSongPage || !armed || !F.Audio->IsPlaying()) return;
        armed = false;
        F.Audio->FinishPlayback();
        F.Platform.RunPosted(); // as a reload that lets the window's events run
    };
    Pl("playall", Fav());
    EXPECT_FALSE(armed);
    ExpectPlaying(Media(3));
    EXPECT_FALSE(A->Playback().Loading());
}

// An entry that cannot be played is marked with its reason and passed over.
TEST_F(PlaylistPlayTest, AnEntryThatCannotBePlayedIsMarkedAndPassedOver) {
    F.Audio->FailingFiles.insert(Path(Media(3)));
    F.Audio->ErrorText = "no MPEG frames";
    Pl("playall", Fav());
    FinishRecording();
    ExpectPlaying(Media(4));
    EXPECT_EQ(A->Playback().PlayFailure(Media(3)), "The recording cannot be played: no MPEG frames");
    EXPECT_EQ(A->Playback().PlayFailure(Media(4)), "");
    A->Setup().Playlists()->OpenPL(Fav());
    EXPECT_NE(
        A->PlaylistHTMLA().find("<font size=-1 color=red>The recording cannot be played: no MPEG frames"),
        std::string::npos);
    A->ViewSong(Song("n0003"));
    EXPECT_NE(A->SongHeadHTML().find("The recording cannot be played: no MPEG frames"), std::string::npos);
    // Once it plays, the mark goes.
    F.Audio->FailingFiles.clear();
    A->PlaylistNext(-1);
    ExpectPlaying(Media(3));
    EXPECT_EQ(A->Playback().PlayFailure(Media(3)), "");
    EXPECT_TRUE(F.Platform.Messages.empty()) << F.Platform.Messages.front();
}

// Entries that all fail end playlist play after one round, even with loop on; a sound device
// that cannot be opened ends it at once. Every attempt says why, once nothing plays, without a
// box that waits; the entry stays chosen, so the next Play tries it again.
TEST_F(PlaylistPlayTest, FailuresEndPlaylistPlayInsteadOfSpinning) {
    SetLoop(true);
    for (TVdMedia* media : {Media(2), Media(3), Media(4)})
        F.Audio->FailingFiles.insert(Path(media));
    F.Audio->ClearCalls();
    Pl("playall", Fav());
    EXPECT_EQ(F.Audio->CountOf("Open"), 3);
    EXPECT_EQ(A->Playback().PlayingPlaylist(), nullptr);
    EXPECT_NE(A->Playback().PlayStatus(), plPlaying);

    F.Audio->FailingFiles.clear();
    F.Audio->NoDevice = true;
    F.Audio->ErrorText = "Invalid device";
    std::vector<std::string> told;
    F.View.OnNote = [&](const test::TNote& note) {
        if (note.Code != uiPlayFailed) return;
        EXPECT_FALSE(A->Playback().IsPlaying(true)) << "told while it still shows as playing";
        told.push_back(note.Text);
    };
    for (int round = 0; round < 2; ++round) {
        F.Audio->ClearCalls();
        Pl("playall", Fav());
        EXPECT_EQ(F.Audio->CountOf("StartOutput"), 1) << round;
        EXPECT_EQ(F.Audio->CountOf("Play"), 0) << round;
        EXPECT_EQ(A->Playback().PlayingPlaylist(), nullptr);
        EXPECT_FALSE(A->Playback().IsPlaying(true));
    }
    EXPECT_EQ(A->Playback().NextMedia(), Media(2));
    A->Playback().Play();
    EXPECT_EQ(F.Audio->CountOf("StartOutput"), 2);
    EXPECT_EQ(told, std::vector<std::string>(3, "No sound device could be opened: Invalid device"));
    EXPECT_TRUE(F.Platform.Messages.empty()) << F.Platform.Messages.front();
    EXPECT_EQ(A->Playback().PlayFailure(Media(2)), "No sound device could be opened: Invalid device");
}

TEST_F(PlaylistPlayTest, AStepWhilePlayingIgnoresTheLateEndOfTheStoppedRecording) {
    PlayFavAt(0);
    A->PlaylistNext(1);
    F.Platform.RunPosted(); // the first recording's end call, after the second opened
    ExpectPlaying(Media(3));
}

TEST_F(PlaylistPlayTest, AfterThePlayingRecordingLostItsFileNextPlaysTheFirstPlayable) {
    for (bool loop : {false, true}) {
        SCOPED_TRACE(loop);
        SetLoop(false);
        F.PlaceRecording(Media(3));
        PlayFavAt(1);
        Forget(Media(3));
        SetLoop(loop);
        EXPECT_EQ(A->Playback().FindNextPlaylistIndex(1), 0);
        EXPECT_EQ(A->Playback().PlaylistItems().IndexOf(A->Playback().PlaylistMedia()), -1);
        EXPECT_EQ(A->Playback().FindNextPlaylistIndex(-1), loop ? 1 : -1); // the last of the two that remain
        EXPECT_TRUE(A->PlaylistNext(1));
        ExpectPlaying(Media(2));
        A->Stop(true);
    }
}

TEST_F(PlaylistPlayTest, PreviousAfterTheFileWasLostPlaysTheLastOnlyWithLoop) {
    SetLoop(true);
    PlayFavAt(1);
    Forget(Media(3));
    EXPECT_TRUE(A->PlaylistNext(-1));
    ExpectPlaying(Media(4));
}

TEST_F(PlaylistPlayTest, PlayAllOnAPlaylistWithNothingPlayableStops) {
    TVdPlaylist* empty = Make(u"Empty");
    TVdPlaylist* gone = Filled(Make(u"Gone"), {Media(5)});
    Forget(Media(5));
    for (TVdPlaylist* playlist : {empty, gone}) {
        SCOPED_TRACE(playlist->Titles());
        A->DoCmd("cmd:Play=" + Media(2)->MyInstance());
        ASSERT_EQ(A->Playback().PlayStatus(), plPlaying);
        Pl("playall", playlist);
        ExpectStoppedPlaylist();
        EXPECT_FALSE(A->IsBusy());
    }
}

TEST_F(PlaylistPlayTest, PlayOneEntryWhileAnotherPlaylistPlaysKeepsThatPlaylist) {
    TVdPlaylist* other = Filled(Make(u"Other"), {Media(5), Media(1)});
    PlayFavAt(1);
    Pl("open", other);
    Pl("play_n", Media(1));
    EXPECT_EQ(A->Playback().PlayingPlaylist(), Fav());
    EXPECT_EQ(A->Playback().PlayingMedia(), Media(1));
    EXPECT_EQ(A->Playback().PlaylistMedia(), Media(1));
    EXPECT_EQ(A->Setup().Playlists()->GetOpenPlaylist(), other);
    EXPECT_TRUE(A->PlaylistNext(1));
    EXPECT_EQ(A->Playback().PlayingPlaylist(), Fav());
    ExpectPlaying(Media(2));
}

TEST_F(PlaylistPlayTest, PlayOneEntryStartsPlayOfTheOpenPlaylist) {
    Pl("open", Fav());
    F.Notes.clear();
    Pl("play_n", Media(3));
    EXPECT_EQ(A->Playback().PlayingPlaylist(), Fav());
    ExpectPlaying(Media(3));
    EXPECT_FALSE(A->IsBusy());
    EXPECT_EQ(F.Notes.front(), (test::TNote{uiBusy, 1, 0, ""}));
    FinishRecording();
    ExpectPlaying(Media(4));
}

TEST_F(PlaylistPlayTest, SinglePlayLeavesPlaylistPlay) {
    PlayFavAt(1);
    F.PlaceRecording(Media(5));
    A->DoCmd("cmd:Play=" + Media(5)->MyInstance());
    EXPECT_EQ(A->Playback().PlayingPlaylist(), nullptr);
    EXPECT_EQ(A->Playback().PlaylistMedia(), nullptr);
    EXPECT_EQ(A->Playback().PlaylistItems().Count(), 0);
    EXPECT_EQ(A->Playback().PlayingMedia(), Media(5));
    FinishRecording();
    EXPECT_EQ(A->Playback().PlayStatus(), plFinished);
}

TEST_F(PlaylistPlayTest, DeletingThePlayingPlaylistLetsTheRecordingEndAlone) {
    TVdPlaylist* other = Filled(Make(u"Other"), {Media(5), Media(1)});
    Pl("playall", other);
    Pl("delete", other);
    EXPECT_EQ(A->Playback().PlayingPlaylist(), nullptr);
    EXPECT_EQ(A->Playback().PlayingMedia(), Media(5));
    FinishRecording();
    EXPECT_EQ(A->Playback().PlayStatus(), plFinished);
}

// Shuffled, every round plays each playable entry once, in an order of its own; Previous walks back
// through it; without the loop the round's end stops, with it a new round never starts with the
// recording that ended the last. Checked over many random answers, each a different order.
TEST_F(PlaylistPlayTest, ShufflePlaysEveryEntryOnceARoundInANewOrder) {
    F.PlaceRecording(Media(5));
    Fav()->AddSong(Media(5));
    const std::vector<TVdMedia*> all = {Media(2), Media(3), Media(4), Media(5)};
    Pl("shuffle");
    ASSERT_TRUE(A->Setup().GetShufflePlaylist());
    std::mt19937 random(7);
    bool someOutOfOrder = false;
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        F.Platform.RandomAnswers.clear();
        for (int i = 0; i < 64; ++i)
            F.Platform.RandomAnswers.push_back(int(random() % 1000));
        const bool loop = round % 2 == 1;
        SetLoop(loop);
        Pl("playall", Fav());
        std::vector<TVdMedia*> played;
        for (size_t i = 0; i < all.size(); ++i) {
            played.push_back(A->Playback().PlayingMedia());
            EXPECT_EQ(A->Playback().PlaylistMedia(), played.back());
            if (i + 1 < all.size()) FinishRecording();
        }
        EXPECT_THAT(played, ::testing::UnorderedElementsAreArray(all));
        someOutOfOrder = someOutOfOrder || played != all;
        // Back through the same order, and forward again.
        for (size_t i = all.size() - 1; i > 0; --i) {
            ASSERT_TRUE(A->PlaylistNext(-1));
            EXPECT_EQ(A->Playback().PlayingMedia(), played[i - 1]);
        }
        EXPECT_EQ(A->CanNaviPlaylist(-1), loop);
        for (size_t i = 1; i < all.size(); ++i)
            ASSERT_TRUE(A->PlaylistNext(1));
        FinishRecording();
        if (!loop) {
            ExpectStoppedPlaylist();
            continue;
        }
        std::vector<TVdMedia*> next = {A->Playback().PlayingMedia()};
        EXPECT_NE(next.front(), played.back());
        for (size_t i = 1; i < all.size(); ++i) {
            FinishRecording();
            next.push_back(A->Playback().PlayingMedia());
        }
        EXPECT_THAT(next, ::testing::UnorderedElementsAreArray(all));
        A->Stop(true);
    }
    EXPECT_TRUE(someOutOfOrder);
}

// Shuffle switched on while a playlist plays goes on from the entry that plays; switched off, the
// playlist's own order follows from there. An entry added meanwhile joins the order.
TEST_F(PlaylistPlayTest, ShuffleSwitchedWhilePlayingGoesOnFromTheEntryThatPlays) {
    F.Platform.RandomAnswers = {1, 0, 1, 0, 1, 0};
    PlayFavAt(1);
    Pl("shuffle");
    std::vector<TVdMedia*> played = {A->Playback().PlayingMedia()};
    F.PlaceRecording(Media(5));
    Fav()->AddSong(Media(5));
    while (A->PlaylistNext(1))
        played.push_back(A->Playback().PlayingMedia());
    EXPECT_THAT(played, ::testing::UnorderedElementsAre(Media(2), Media(3), Media(4), Media(5)));
    EXPECT_EQ(played.front(), Media(3));

    Pl("shuffle");
    EXPECT_FALSE(A->Setup().GetShufflePlaylist());
    PlayFavAt(1);
    EXPECT_TRUE(A->PlaylistNext(1));
    ExpectPlaying(Media(4));
}

// Repeat one: the end of a recording starts it again, alone or in a playlist, with the song page
// left where it is; Next still moves on, and switched off the playlist continues.
TEST_F(PlaylistPlayTest, RepeatOneStartsTheEndedRecordingAgainUntilSwitchedOff) {
    Pl("repeat1");
    ASSERT_TRUE(A->Setup().GetRepeatOne());
    Pl("playall", Fav());
    A->ViewSong(Song("n0005"));
    for (int i = 0; i < 3; ++i) {
        FinishRecording();
        ExpectPlaying(Media(2));
    }
    EXPECT_EQ(A->SelSong(), Song("n0005"));
    EXPECT_TRUE(A->PlaylistNext(1));
    ExpectPlaying(Media(3));
    Pl("repeat1");
    FinishRecording();
    ExpectPlaying(Media(4));

    Pl("repeat1");
    F.PlaceRecording(Media(5));
    A->DoCmd("cmd:Play=" + Media(5)->MyInstance());
    FinishRecording();
    EXPECT_EQ(A->Playback().PlayingMedia(), Media(5));
    EXPECT_EQ(A->Playback().PlayStatus(), plPlaying);
    // A recording whose file went away ends as any other.
    Forget(Media(5));
    FinishRecording();
    EXPECT_EQ(A->Playback().PlayStatus(), plFinished);
}

// The switches are kept in the settings and shown in the pane.
TEST_F(PlaylistPlayTest, ShuffleAndRepeatOneAreKeptAndShown) {
    Pl("shuffle");
    Pl("repeat1");
    Restart();
    EXPECT_TRUE(A->Setup().GetShufflePlaylist());
    EXPECT_TRUE(A->Setup().GetRepeatOne());
    const std::string pane = A->PlaylistHTMLA();
    EXPECT_NE(pane.find("Shuffle: \n<a href=\"cmd:pl=shuffle\">YES</a>"), std::string::npos) << pane;
    EXPECT_NE(pane.find("Repeat one song: \n<a href=\"cmd:pl=repeat1\">YES</a>"), std::string::npos) << pane;
}

} // namespace
} // namespace vdp
