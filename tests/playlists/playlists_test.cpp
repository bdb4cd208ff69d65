// The playlist records and the pane's "pl=" commands that change them.

#include "playlists/playlistfixture.h"

#include <algorithm>

#include <gmock/gmock.h>

namespace vdp {
namespace {

using test::PlaylistTest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Renders a node as indented text, so two states of a settings tree can be compared with a plain
// string compare. The test of links that must change nothing takes one snapshot first and compares
// it after every link.
std::string Snapshot(TXMLNode& node) {
    return node.IndentedText2(" ");
}

// ---------------------------------------------------------------- the first playlist

TEST_F(PlaylistTest, FreshSettingsGetOneFavoritesSavedAtOnce) {
    EXPECT_THAT(Titles(Lists()), ElementsAre("Favorites"));
    EXPECT_EQ(Fav()->EntryCount(), 0);
    // Checked before any command has run: the default playlist must already be in the saved
    // settings and not wait for the first change.
    EXPECT_EQ(SavedSetup()->Val("playlists > playlist > title", ""), "Favorites");
    // A second start finds the saved Favorites and must not add another beside it.
    Restart();
    EXPECT_THAT(Titles(Lists()), ElementsAre("Favorites"));
}

TEST_F(PlaylistTest, SettingsWithPlaylistsGetNoneAdded) {
    // With the new title no playlist is called Favorites any more. If the default were looked up
    // by title, the restart would add a third playlist.
    Fav()->SetTitleW(u"Mine");
    Make(u"Road");
    Restart();
    EXPECT_THAT(Titles(Lists()), ElementsAre("Mine", "Road"));
}

TEST_F(PlaylistTest, PlaylistNodesAreCreatedAsPlaylistsWhenLoaded) {
    Filled(Make(u"Road"), {Media(2)});
    Restart();
    ASSERT_EQ(Lists().Count(), 2);
    // Fetched again by position after the restart: Favorites is 0, Road is 1. The loaded node has
    // to come back as a playlist, or the entry calls below would have nothing to work on.
    TVdPlaylist* road = Lists().GetPlaylist(1);
    ASSERT_NE(road, nullptr);
    EXPECT_THAT(Names(road), ElementsAre("n0002"));
    // An entry is a node whose name is the song's number and whose value is the path of the
    // recording's file; both must survive the reload.
    EXPECT_EQ(road->Entry(0)->Value(), Path(Media(2)));
}

// ---------------------------------------------------------------- the open playlist

TEST_F(PlaylistTest, OpenPlaylistSurvivesRestartAndCloseShowsTheList) {
    TVdPlaylist* road = Make(u"Road");
    Pl("open", road);
    EXPECT_EQ(A->Setup().Playlists()->GetOpenPlaylist(), road);
    Restart();
    ASSERT_NE(A->Setup().Playlists()->GetOpenPlaylist(), nullptr);
    EXPECT_EQ(A->Setup().Playlists()->GetOpenPlaylist()->Titles(), "Road");
    // The pane has two forms, told apart here by their first text: the link back to all playlists
    // while one is open, a heading when none is.
    EXPECT_TRUE(StartsWith(A->PlaylistHTMLA(), "<a href=\"cmd:pl=close\">Show all playlists</a>\n"));
    Pl("close");
    EXPECT_EQ(A->Setup().Playlists()->GetOpenPlaylist(), nullptr);
    EXPECT_TRUE(StartsWith(A->PlaylistHTMLA(), "<h2>"));
}

TEST_F(PlaylistTest, NewOpensLikeOpen) {
    TVdPlaylist* road = Make(u"Road");
    Pl("new", road);
    EXPECT_EQ(A->Setup().Playlists()->GetOpenPlaylist(), road);
    // The attribute stores a zero-based position, not a title: Favorites is 0 and Road is 1.
    EXPECT_EQ(Lists().GetAttribute("open"), "1");
}

TEST_F(PlaylistTest, OpenAttributeNamesAPositionInRange) {
    Make(u"Road");
    // Two playlists exist, so 0 and 1 are the valid positions and "2" is just past the end. The
    // text must be digits alone: " 1", "+1" and "1.0" are refused although a lenient number parser
    // would read them as 1, and "99999999999" does not fit a 32-bit int.
    const struct {
        std::string Open;
        int Expected; // position, -1 for none
    } cases[] = {{"", -1},    {"0", 0},   {"1", 1},   {"2", -1},  {"-1", -1},         {"x", -1},
                 {"1.0", -1}, {" 1", -1}, {"$1", -1}, {"+1", -1}, {"99999999999", -1}};
    for (const auto& c : cases) {
        Lists().SetAttribute("open", c.Open);
        EXPECT_EQ(A->Setup().Playlists()->GetOpenPlaylist(),
                  c.Expected < 0 ? nullptr : Lists().GetPlaylist(c.Expected))
            << c.Open;
    }
    // A missing attribute counts the same as an empty one: no playlist is open.
    Lists().DeleteAttribute("open");
    EXPECT_EQ(A->Setup().Playlists()->GetOpenPlaylist(), nullptr);
}

// ---------------------------------------------------------------- create and rename

TEST_F(PlaylistTest, CreateAsksForATitleAndOpensTheNewPlaylist) {
    // The answer is trimmed before use, so "  Road trip \t" becomes "Road trip". A cancelled box,
    // or an answer that is empty after trimming, creates nothing.
    const struct {
        bool Ok;
        std::string Answer;
        std::vector<std::string> Titles;
    } cases[] = {
        {true, "  Road trip \t", {"Favorites", "Road trip"}},
        {false, "Ignored", {"Favorites"}},
        {true, "   ", {"Favorites"}},
        {true, "", {"Favorites"}},
    };
    for (const auto& c : cases) {
        // Drops what an earlier case created and keeps Favorites at position 0, so a new playlist
        // lands at position 1 in every case.
        while (Lists().Count() > 1)
            Lists().DeleteNode(1);
        // Nothing may be open when the case starts, or the check for no open playlist after a
        // refused answer could fail on a leftover.
        Lists().OpenPL(nullptr);
        F.Platform.InputPrompts.clear();
        F.Platform.InputAnswers = {{c.Ok, c.Answer}};
        Pl("create");
        EXPECT_THAT(F.Platform.InputPrompts, ElementsAre("Title of new playlist:")) << c.Answer;
        EXPECT_EQ(Titles(Lists()), c.Titles) << c.Answer;
        // More than one expected title means that this case creates a playlist, and the created
        // one must then be the open one.
        EXPECT_EQ(A->Setup().Playlists()->GetOpenPlaylist(),
                  c.Titles.size() > 1 ? Lists().GetPlaylist(1) : nullptr)
            << c.Answer;
    }
}

TEST_F(PlaylistTest, CreatedPlaylistIsSavedPlain) {
    F.Platform.InputAnswers = {{true, "Road"}};
    Pl("create");
    EXPECT_FALSE(SavedCompressed());
    // Looks at the raw file as well: uncompressed XML begins with "<".
    EXPECT_EQ(FileToString(A->SetupFileName()).substr(0, 1), "<");
    EXPECT_EQ(SavedSetup()->FindNode("playlists")->Count(), 2);
}

TEST_F(PlaylistTest, RenameTakesATrimmedNewTitleAndSaves) {
    // The last three cases must leave the title at "Road": a cancelled box, a blank answer and the
    // same title again.
    const struct {
        bool Ok;
        std::string Answer;
        std::string Title;
    } cases[] = {
        {true, "  Night drive ", "Night drive"},
        {false, "Ignored", "Road"},
        {true, "  ", "Road"},
        {true, "Road", "Road"},
    };
    for (const auto& c : cases) {
        TVdPlaylist* road = Make(u"Road");
        F.Platform.InputPrompts.clear();
        F.Platform.InputAnswers = {{c.Ok, c.Answer}};
        Pl("rename", road);
        EXPECT_THAT(F.Platform.InputPrompts, ElementsAre("New playlist title")) << c.Answer;
        EXPECT_EQ(road->Titles(), c.Title) << c.Answer;
        // Index -1 takes the last playlist, which is the Road made in this round, so the saved
        // title is checked along with the one in memory.
        EXPECT_EQ(SavedSetup()->FindNode("playlists")->GetNode(-1)->Val("title", ""), c.Title) << c.Answer;
        // Removed so that the next round's Road is again the last playlist and has its old title.
        road->DeleteNode();
    }
}

TEST_F(PlaylistTest, RenameSavesCompressed) {
    TVdPlaylist* road = Make(u"Road");
    // Making the playlist leaves the file plain. Without this check the compressed file below
    // could not be put down to the rename.
    ASSERT_FALSE(SavedCompressed());
    F.Platform.InputAnswers = {{true, "Night"}};
    Pl("rename", road);
    EXPECT_TRUE(SavedCompressed());
}

// ---------------------------------------------------------------- entries

TEST_F(PlaylistTest, AddSongAppendsTheRecordingOnceSavesAndNotifies) {
    TVdMedia* two = Local(2);
    // Clears the notes so far, so the list compared below holds just what adding the song sends: a
    // single pane refresh.
    F.Notes.clear();
    Fav()->AddSong(two);
    EXPECT_THAT(Names(Fav()), ElementsAre("n0002"));
    EXPECT_EQ(Fav()->Entry(0)->Value(), Path(two));
    EXPECT_EQ(F.Codes(), std::vector<TNoteKind>{uiPlaylists});
    EXPECT_FALSE(SavedCompressed());
    EXPECT_EQ(SavedSetup()->Val("playlists > playlist > songs > n0002", ""), Path(two));

    F.Notes.clear();
    // Three additions that must be refused without an entry or a note: a recording already in the
    // playlist, one without a file, and a null pointer.
    Fav()->AddSong(two);
    Fav()->AddSong(Media(3)); // not downloaded
    Fav()->AddSong(nullptr);
    EXPECT_THAT(Names(Fav()), ElementsAre("n0002"));
    EXPECT_THAT(F.Notes, IsEmpty());
}

TEST_F(PlaylistTest, TwoRecordingsOfOneSongMayCoexist) {
    Filled(Fav(), {Media(1, 0), Media(1, 1)});
    // Both entries have the same name, so the name alone cannot tell which recording is meant; the
    // paths in their values differ.
    EXPECT_THAT(Names(Fav()), ElementsAre("n0001", "n0001"));
    EXPECT_TRUE(Fav()->ContainsMedia(Media(1, 0)));
    EXPECT_TRUE(Fav()->ContainsMedia(Media(1, 1)));
    EXPECT_FALSE(Fav()->ContainsMedia(Media(2)));
}

TEST_F(PlaylistTest, GetSongFollowsTheEntryName) {
    Filled(Fav(), {Media(3)});
    // Adding the node directly allows an entry whose song is not in the database, as old settings
    // may hold.
    Fav()->MySongs()->AddNewNode("n0999", "/nowhere.mp3");
    EXPECT_EQ(Fav()->GetSong(0), Song("n0003"));
    // Index 1 exists but its song is unknown; 2 is past the end and -1 before the start. All three
    // give null.
    EXPECT_EQ(Fav()->GetSong(1), nullptr);
    EXPECT_EQ(Fav()->GetSong(2), nullptr);
    EXPECT_EQ(Fav()->GetSong(-1), nullptr);
}

TEST_F(PlaylistTest, LoadListBindsEntriesAndSkipsWhatCannotPlay) {
    Filled(Fav(), {Media(1), Media(2), Media(3)});
    Fav()->MySongs()->AddNewNode("n0999", "/nowhere.mp3");
    // This song exists, but the path belongs to none of its recordings, so the entry must stay
    // unbound rather than fall back on another recording.
    Fav()->MySongs()->AddNewNode("n0004", "/not/its/file.mp3");
    Forget(Media(2));
    TXMLNodeList list;
    // A leftover item: loading must replace what the list holds, not append to it.
    list.Add(Song("n0005"));
    Fav()->LoadList(list);
    EXPECT_THAT(list.Items(), ElementsAre(Media(1), Media(3)));
    EXPECT_EQ(Fav()->Entry(1)->GetObjNode(), Media(2)); // bound, though its file is gone
    EXPECT_EQ(Fav()->Entry(3)->GetObjNode(), nullptr);
    EXPECT_EQ(Fav()->Entry(4)->GetObjNode(), nullptr);
    // The index counts the playlist's entries, not the loaded list: recording 3 is entry 2,
    // although it is at position 1 in the list because recording 2 was skipped.
    EXPECT_EQ(Fav()->FindMediaIndex(Media(3)), 2);
    EXPECT_EQ(Fav()->FindMediaIndex(Media(4)), -1);
    EXPECT_EQ(Fav()->FindMediaIndex(nullptr), -1);

    F.PlaceRecording(Media(2)); // downloaded again: the same path, back in the list
    Fav()->LoadList(list);
    EXPECT_THAT(list.Items(), ElementsAre(Media(1), Media(2), Media(3)));
}

TEST_F(PlaylistTest, MoveUpAndDownStopAtTheEnds) {
    // Moving the first entry up or the last one down changes nothing. Otherwise the entry swaps
    // with its neighbour: "up" on entry 2 turns 2, 3, 4 into 2, 4, 3. "dn" and "down" act alike.
    const struct {
        std::string Word;
        int Entry;
        std::vector<std::string> Expected;
    } cases[] = {
        {"up", 0, {"n0002", "n0003", "n0004"}},   {"dn", 2, {"n0002", "n0003", "n0004"}},
        {"down", 2, {"n0002", "n0003", "n0004"}}, {"up", 2, {"n0002", "n0004", "n0003"}},
        {"dn", 0, {"n0003", "n0002", "n0004"}},   {"down", 1, {"n0002", "n0004", "n0003"}},
    };
    for (const auto& c : cases) {
        // A new playlist for each case, since a move would otherwise change the starting order of
        // the next.
        TVdPlaylist* list = Filled(Make(u"Moves"), {Media(2), Media(3), Media(4)});
        Pl(c.Word, list->Entry(c.Entry));
        EXPECT_EQ(Names(list), c.Expected) << c.Word << " " << c.Entry;
        list->DeleteNode();
    }
}

TEST_F(PlaylistTest, RemoveAsksAndDeletesOnlyWhenConfirmed) {
    Filled(Fav(), {Media(2), Media(3)});
    F.Platform.ConfirmAnswers = {false};
    Pl("remove", Fav()->Entry(1));
    EXPECT_THAT(F.Platform.Confirmations, ElementsAre("0003 - Charlie song\r\n\r\nRemove from playlist?"));
    EXPECT_THAT(Names(Fav()), ElementsAre("n0002", "n0003"));
    // Still plain, as adding songs left it: a refused removal does not save. The confirmed one
    // below writes the file compressed, which is how the two are told apart.
    EXPECT_FALSE(SavedCompressed());

    F.Platform.ConfirmAnswers = {true};
    Pl("remove", Fav()->Entry(1));
    EXPECT_THAT(Names(Fav()), ElementsAre("n0002"));
    EXPECT_TRUE(SavedCompressed());
    EXPECT_EQ(SavedSetup()->FindNode("playlists > playlist > songs")->Count(), 1);
}

TEST_F(PlaylistTest, RemoveDoesNothingForASongNoLongerInTheDatabase) {
    Fav()->MySongs()->AddNewNode("n0999", "/nowhere.mp3");
    Pl("remove", Fav()->Entry(0));
    // The question names the song, and here there is none to name, so nothing is asked and the
    // entry stays.
    EXPECT_THAT(F.Platform.Confirmations, IsEmpty());
    EXPECT_THAT(Names(Fav()), ElementsAre("n0999"));
}

TEST_F(PlaylistTest, DeleteAsksAndClosesThePlaylist) {
    TVdPlaylist* road = Make(u"Road");
    Pl("open", road);
    F.Platform.ConfirmAnswers = {false};
    Pl("delete", road);
    EXPECT_THAT(F.Platform.Confirmations, ElementsAre("Delete this playlist?"));
    EXPECT_THAT(Titles(Lists()), ElementsAre("Favorites", "Road"));
    EXPECT_EQ(A->Setup().Playlists()->GetOpenPlaylist(), road);

    F.Platform.ConfirmAnswers = {true};
    Pl("delete", road);
    EXPECT_THAT(Titles(Lists()), ElementsAre("Favorites"));
    EXPECT_EQ(A->Setup().Playlists()->GetOpenPlaylist(), nullptr);
    // The attribute has to be cleared with the playlist. A "1" left behind would open whatever
    // playlist came to position 1 next.
    EXPECT_EQ(Lists().GetAttribute("open"), "");
    EXPECT_TRUE(SavedCompressed());
    EXPECT_EQ(SavedSetup()->FindNode("playlists")->Count(), 1);
}

TEST_F(PlaylistTest, RandomNeverAddsASecondRecordingOfASongAlreadyThere) {
    // Downloaded, in database order: 1a, 1b, 2. The playlist holds 1a.
    Filled(Fav(), {Media(1, 0)});
    Local(1, 1);
    Local(2);
    F.Platform.RandomAnswers = {1, 0}; // 1b (song there: dropped), then 1a (dropped); 2 is last
    Pl("random", Fav());
    EXPECT_THAT(Names(Fav()), ElementsAre("n0001", "n0002"));
    EXPECT_EQ(Fav()->Entry(1)->Value(), Path(Media(2)));

    // Both songs are in the playlist now, so whichever of the three downloaded recordings is
    // picked first, all get dropped and the notice is sent.
    for (int pick : {0, 1, 2}) {
        F.Platform.RandomAnswers = {pick, pick, pick};
        F.Notes.clear();
        Pl("random", Fav());
        EXPECT_THAT(Names(Fav()), ElementsAre("n0001", "n0002")) << pick;
        ASSERT_FALSE(F.Notes.empty());
        EXPECT_EQ(F.Notes.front().Code, uiNotice) << "adding nothing, it says why";
        EXPECT_EQ(F.Notes.front().Text,
                  "No song was added: the song of every downloaded recording is in this playlist already.");
    }
}

TEST_F(PlaylistTest, RandomAddsNothingWhenNothingIsDownloadedAndSaysWhy) {
    F.Notes.clear();
    Pl("random", Fav());
    EXPECT_EQ(Fav()->EntryCount(), 0);
    ASSERT_FALSE(F.Notes.empty());
    EXPECT_EQ(F.Notes.front().Code, uiNotice);
    EXPECT_EQ(F.Notes.front().Text, "No song was added: a random song is taken from the downloaded "
                                    "recordings, and none is downloaded yet.");
}

// One step, no window: into the open playlist, else Favorites, with a notice saying what happened.
TEST_F(PlaylistTest, AddToTheOpenPlaylistInOneStepSaysWhatItDid) {
    TVdPlaylist* road = Make(u"Road");
    // The cases build on each other and must keep their order: the first puts recording 2 into
    // Favorites, which the second then finds there. Recordings are counted from 0 in the code and
    // from 1 in the notice, so Local(1, 1) is "recording #2".
    const struct {
        TVdPlaylist* Open;
        TVdMedia* Media;
        TVdPlaylist* Into; // nullptr: added nowhere
        std::string Notice;
    } cases[] = {
        {nullptr, Local(2), Fav(), "Song 2, recording #1 was added to \u201CFavorites\u201D."},
        {nullptr, Media(2), nullptr, "Song 2, recording #1 is in \u201CFavorites\u201D already."},
        {road, Local(1, 1), road, "Song 1, recording #2 was added to \u201CRoad\u201D."},
        {road, Media(3), nullptr,
         "Song 3, recording #1 is not downloaded: playlists hold downloaded recordings. Download it first."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Notice);
        Lists().OpenPL(c.Open);
        // Counting both playlists together shows an addition to either; the check below then tells
        // which one got it.
        const int before = Fav()->EntryCount() + road->EntryCount();
        F.Notes.clear();
        Pl("addopen", c.Media);
        EXPECT_EQ(Fav()->EntryCount() + road->EntryCount(), before + (c.Into ? 1 : 0));
        if (c.Into) {
            EXPECT_TRUE(c.Into->ContainsMedia(c.Media));
        }
        const auto notice =
            std::find_if(F.Notes.begin(), F.Notes.end(), [](const auto& n) { return n.Code == uiNotice; });
        ASSERT_NE(notice, F.Notes.end());
        EXPECT_EQ(notice->Text, c.Notice);
    }
    // Saved at once, as any addition.
    Restart();
    EXPECT_THAT(Names(Lists().GetPlaylist(1)), ElementsAre("n0001"));
}

TEST_F(PlaylistTest, RandomPicksAmongTheCandidates) {
    Local(2);
    Local(3);
    Local(4);
    // The answer is a zero-based index into the downloaded recordings 2, 3 and 4, so 2 picks the
    // last.
    F.Platform.RandomAnswers = {2};
    Pl("random", Fav());
    EXPECT_THAT(Names(Fav()), ElementsAre("n0004"));
}

// ---------------------------------------------------------------- the command words

TEST_F(PlaylistTest, LinksThatNameNothingOrTheWrongKindChangeNothing) {
    TVdPlaylist* road = Filled(Make(u"Road"), {Media(2), Media(3)});
    Pl("open", road);
    // Taken after Road was opened, so the open position is part of what must stay the same.
    const std::string before = Snapshot(A->Setup());
    // These tokens belong to living objects. The links below fail because the object is of the
    // wrong kind for the word, not because it cannot be found.
    const std::string playlist = road->MyInstance();
    const std::string entry = road->Entry(1)->MyInstance();
    const std::string song = Song("n0002")->MyInstance();
    // Besides wrong kinds, the list covers an unknown number, words in the wrong case ("Delete",
    // "UP"), an unknown word, and tokens that are absent, empty or not a number.
    const std::string links[] = {
        "cmd:pl=delete@999999999",
        "cmd:pl=delete@" + song,
        "cmd:pl=delete@" + entry,
        "cmd:pl=rename@" + entry,
        "cmd:pl=open@" + entry,
        "cmd:pl=remove@" + playlist,
        "cmd:pl=remove@" + song,
        "cmd:pl=up@" + playlist,
        "cmd:pl=up@" + song,
        "cmd:pl=random@" + song,
        "cmd:pl=playall@" + entry,
        "cmd:pl=view@" + playlist,
        "cmd:pl=play_n@" + entry,
        "cmd:pl=add@" + playlist,
        "cmd:pl=play@" + song,
        "cmd:pl=Delete@" + playlist,
        "cmd:pl=UP@" + entry,
        "cmd:pl=bogus@" + playlist,
        "cmd:pl=delete",
        "cmd:pl=delete@",
        "cmd:pl=",
        "cmd:pl=up@x",
    };
    for (const std::string& link : links) {
        A->DoCmd(link);
        EXPECT_EQ(Snapshot(A->Setup()), before) << link;
    }
    // No question may appear either: the object's kind has to be checked before the user is asked
    // anything.
    EXPECT_THAT(F.Platform.Confirmations, IsEmpty());
    EXPECT_THAT(F.Platform.InputPrompts, IsEmpty());
    EXPECT_THAT(F.Platform.AddToPlaylistPages, IsEmpty());
    EXPECT_EQ(A->Playback().PlayingPlaylist(), nullptr);
    EXPECT_EQ(A->Playback().NextMedia(), nullptr);
    EXPECT_EQ(A->SelSong(), nullptr);
}

TEST_F(PlaylistTest, TokenIsTheTextAfterTheFirstAt) {
    TVdPlaylist* road = Filled(Make(u"Road"), {Media(2), Media(3)});
    // The word stops at the first "@"; the token is read up to its first non-digit.
    A->DoCmd("cmd:pl=dn@" + road->Entry(0)->MyInstance() + "@" + road->Entry(1)->MyInstance());
    // Entry 0 moved down, giving 3, 2. Had the second token been used, the move would have hit the
    // last entry and left 2, 3.
    EXPECT_THAT(Names(road), ElementsAre("n0003", "n0002"));
    // At most 100 characters of token: a token pushed past them by padding names nothing.
    A->DoCmd("cmd:pl=dn@" + std::string(100, '0') + road->Entry(0)->MyInstance());
    // The 100 zeros use up the whole limit. Read in full, the number would still name entry 0, and
    // the move would have swapped the order back to 2, 3.
    EXPECT_THAT(Names(road), ElementsAre("n0003", "n0002"));
}

TEST_F(PlaylistTest, EveryPlLinkIsFollowedByAPaneRefresh) {
    for (const char* link : {"cmd:pl=close", "cmd:pl=bogus", "cmd:pl=up@0"}) {
        F.Notes.clear();
        // Even an unknown word or a token that names nothing counts as a handled command, so the
        // result is not zero.
        EXPECT_NE(A->DoCmd(link), 0) << link;
        ASSERT_FALSE(F.Notes.empty()) << link;
        EXPECT_EQ(F.Notes.back().Code, uiPlaylists) << link;
    }
}

TEST_F(PlaylistTest, LoopAndFocusSwitchAndAreKept) {
    EXPECT_FALSE(A->Setup().GetLoopPlaylist());
    EXPECT_TRUE(A->Setup().GetFocusPlaylist());
    F.Notes.clear();
    Pl("loop");
    Pl("focus");
    // Two refreshes for each of the two commands: one for the changed switch and one that follows
    // any "pl=" link.
    EXPECT_EQ(F.Codes(), (std::vector<TNoteKind>{uiPlaylists, uiPlaylists, uiPlaylists, uiPlaylists}));
    EXPECT_TRUE(A->Setup().GetLoopPlaylist());
    EXPECT_FALSE(A->Setup().GetFocusPlaylist());
    Restart();
    EXPECT_TRUE(A->Setup().GetLoopPlaylist());
    EXPECT_FALSE(A->Setup().GetFocusPlaylist());
    // The link flips the switch rather than setting it, so a second use turns the loop off again.
    Pl("loop");
    EXPECT_FALSE(A->Setup().GetLoopPlaylist());
}

TEST_F(PlaylistTest, ViewShowsTheSong) {
    Pl("view", Song("n0003"));
    EXPECT_EQ(A->SelSong(), Song("n0003"));
    EXPECT_THAT(F.Codes(), ::testing::Contains(uiSongPage));
}

TEST_F(PlaylistTest, PlayChoosesTheNextRecordingOutsideAnyPlaylist) {
    TVdPlaylist* road = Filled(Make(u"Road"), {Media(2), Media(3)});
    Pl("playall", road);
    ASSERT_EQ(A->Playback().PlayingPlaylist(), road);
    // Starting the playlist has already called Play for recording 2; clearing the calls lets the
    // zero count below speak for this command alone.
    F.Audio->ClearCalls();
    F.Notes.clear();
    Pl("play", Media(3));
    // The command chooses what plays next and leaves playlist play, but does not touch the sound:
    // recording 2 goes on while recording 3 waits.
    EXPECT_EQ(A->Playback().NextMedia(), Media(3));
    EXPECT_EQ(A->Playback().PlayingPlaylist(), nullptr);
    EXPECT_EQ(A->Playback().PlaylistMedia(), nullptr);
    EXPECT_EQ(A->Playback().PlaylistItems().Count(), 0);
    EXPECT_EQ(A->Playback().PlayingMedia(), Media(2)); // still the one that plays
    EXPECT_EQ(F.Audio->CountOf("Play"), 0);
    EXPECT_EQ(F.Codes(), (std::vector<TNoteKind>{uiButtons, uiPlaylists}));
}

} // namespace
} // namespace vdp
