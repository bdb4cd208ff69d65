// The playlist pane and the add-to-playlist window, written out exactly.

#include "playlists/playlistfixture.h"

#include "platform/platform.h"
#include "util/strutil.h"

#include <gmock/gmock.h>

namespace vdp {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Builds the expected HTML line by line and compares it with what the playlist pane and the add
// window write. A pane test brings the controller into a state, often through Pl and its links,
// then compares PlaylistHTMLA with Page or looks for a fragment. AddToPlaylistTest loads a
// TAddToPlaylistWindow with a recording and the playlists, sends it clicks, and checks the entries
// and notes that result. Links name their target by a token of the live node, so expected text is
// composed after the playlists exist.
const std::string FavImg = "<img src=fav.png width=24 height=24 />&nbsp;";

// Ends each line with a newline, the last one too, so a page without its final newline fails the
// comparison.
std::string Page(const std::vector<std::string>& lines) {
    std::string page;
    for (const std::string& line : lines)
        page += line + "\n";
    return page;
}

// The token that Pl puts after the @ of a link, asked of the node because a test cannot know it
// beforehand.
std::string T(const TXMLNode* node) {
    return node->MyInstance();
}

// The switches below the pane's content. Shuffle and repeat one are fixed at NO, so a test that
// turns either on needs its own lines.
std::vector<std::string> Switches(const std::string& focus, const std::string& loop) {
    return {"<p><li>Auto-view playlist songs: ",
            "<a href=\"cmd:pl=focus\">" + focus + "</a>",
            "<p><li>Loop playlist: ",
            "<a href=\"cmd:pl=loop\">" + loop + "</a>",
            "<p><li>Shuffle: ",
            "<a href=\"cmd:pl=shuffle\">NO</a>",
            "<p><li>Repeat one song: ",
            "<a href=\"cmd:pl=repeat1\">NO</a>"};
}

void Append(std::vector<std::string>& lines, const std::vector<std::string>& more) {
    lines.insert(lines.end(), more.begin(), more.end());
}

class PlaylistHtmlTest : public test::PlaylistTest {
protected:
    // " &middot; " and the link, as every entry's links are written.
    static std::vector<std::string> Link(const std::string& word, const TXMLNode* node,
                                         const std::string& caption) {
        return {" &middot; ", "<a href=\"cmd:pl=" + word + "@" + T(node) + "\">" + caption + "</a>"};
    }
};

TEST_F(PlaylistHtmlTest, ListOfPlaylistsMarksTheOneThatPlays) {
    Filled(Fav(), {Media(2)});
    TVdPlaylist* road =
        Filled(Make(u"Road"), {Media(1, 0), Media(1, 1), Media(2), Media(3), Media(4), Media(5)});
    TVdPlaylist* empty = Make(u"Empty");
    Pl("playall", road);
    // playall starts at Road's first entry, so three steps on lead to entry 4, the 4/6 below.
    for (int i = 0; i < 3; ++i)
        A->PlaylistNext(1);
    Pl("close");

    // The playing playlist shows place and count, the others the count alone. Empty has no Play
    // link, as it holds nothing to play.
    std::vector<std::string> lines = {
        "<h2>" + FavImg + "Playlists [<a href=\"cmd:pl=create\">New</a>]</h2>",
        "<table width=100% cellspacing=0 cellpadding=5>",
        "<tr valign=top><td>",
        "<h3>1. Favorites (1)  &middot <a href=\"cmd:pl=open@" + T(Fav()) + "\">Open</a>",
        " &middot <a href=\"cmd:pl=playall@" + T(Fav()) + "\">Play</a>",
        "</h3></td></tr>",
        "<tr valign=top bgcolor=yellow><td>",
        "<h3>2. Road (4/6)  &middot <a href=\"cmd:pl=open@" + T(road) + "\">Open</a>",
        " &middot <a href=\"cmd:pl=playall@" + T(road) + "\">Play</a>",
        "</h3></td></tr>",
        "<tr valign=top><td>",
        "<h3>3. Empty (0)  &middot <a href=\"cmd:pl=open@" + T(empty) + "\">Open</a>",
        "</h3></td></tr>",
        "</table>",
    };
    Append(lines, Switches("YES", "NO"));
    EXPECT_EQ(A->PlaylistHTMLA(), Page(lines));
}

TEST_F(PlaylistHtmlTest, PlayingPlaylistShowsZeroWhenThePlayingRecordingIsNotOneOfItsEntries) {
    TVdPlaylist* road = Filled(Make(u"Road"), {Media(2), Media(3)});
    Pl("playall", road);
    Pl("play_n", Local(5)); // keeps Road as the playlist that plays
    // Song 5 has no place in Road, hence 0 of 2, while Road still counts as the playlist that
    // plays.
    EXPECT_THAT(A->PlaylistHTMLA(), HasSubstr("<h3>2. Road (0/2)  &middot"));
}

TEST_F(PlaylistHtmlTest, OpenPlaylistWithAPlayingAGreyAndAPlainEntry) {
    Filled(Fav(), {Media(2), Media(3), Media(4)});
    // The entry stays without its file, which makes it the grey row and takes away its Play link.
    Forget(Media(3));
    Pl("open", Fav());
    Pl("play_n", Media(4));
    A->Setup().SetLoopPlaylist(true);
    A->Setup().SetFocusPlaylist(false);

    TVdPlaylist* fav = Fav();
    // Links target different nodes: play_n the recording, view the song, and remove, up and dn the
    // entry itself. A token of the wrong kind fails the comparison.
    const TXMLNode* e0 = fav->Entry(0);
    const TXMLNode* e1 = fav->Entry(1);
    const TXMLNode* e2 = fav->Entry(2);
    // 1 (2) is the place in the playlist, then the song's number. The first entry has no Move up,
    // the last one no Move down.
    std::vector<std::string> lines = {
        "<a href=\"cmd:pl=close\">Show all playlists</a>",
        "<h2>" + FavImg + "Favorites [<a href=\"cmd:pl=playall@" + T(fav) + "\">Play</a>]</h2>",
        "<table width=\"100%\" cellspacing=0 cellpadding=5>",
        "<tr valign=top><td>",
        "<li>",
        "1 (2) ",
        "Bravo song",
    };
    Append(lines, Link("play_n", Media(2), "Play"));
    Append(lines, Link("view", Song("n0002"), "View"));
    Append(lines, Link("remove", e0, "Remove"));
    Append(lines, Link("dn", e0, "Move down"));
    Append(lines,
           {"</td></tr>", "<tr valign=top bgcolor=\"#E0E0E0\" ><td>", "<li>", "2 (3) ", "Charlie song"});
    Append(lines, Link("view", Song("n0003"), "View"));
    Append(lines, Link("remove", e1, "Remove"));
    Append(lines, Link("up", e1, "Move up"));
    Append(lines, Link("dn", e1, "Move down"));
    Append(lines, {"</td></tr>", "<tr valign=top bgcolor=\"yellow\" ><td>", "<li>", "3 (4) ", "Delta song"});
    Append(lines, Link("play_n", Media(4), "Play"));
    Append(lines, Link("view", Song("n0004"), "View"));
    Append(lines, Link("remove", e2, "Remove"));
    Append(lines, Link("up", e2, "Move up"));
    Append(lines, {"</td></tr>", "</table>",
                   "<p><li><a href=\"cmd:pl=random@" + T(fav) + "\">Add a random song to this playlist</a>"});
    Append(lines, Switches("NO", "YES"));
    EXPECT_EQ(A->PlaylistHTMLA(), Page(lines));
}

TEST_F(PlaylistHtmlTest, PlayingEntryStaysMarkedWhilePausedAndNotAfterAStop) {
    Filled(Fav(), {Media(2), Media(3)});
    Pl("open", Fav());
    Pl("playall", Fav());
    const std::string yellow = "<tr valign=top bgcolor=\"yellow\" ><td>\n<li>\n1 (2) \n";
    EXPECT_THAT(A->PlaylistHTMLA(), HasSubstr(yellow));
    A->TogglePause();
    // Makes sure playback is really paused, or the next check would merely repeat the one before.
    ASSERT_EQ(A->Playback().PlayStatus(), plPaused);
    EXPECT_THAT(A->PlaylistHTMLA(), HasSubstr(yellow));
    A->Stop(true);
    EXPECT_THAT(A->PlaylistHTMLA(), Not(HasSubstr("yellow")));
}

TEST_F(PlaylistHtmlTest, EmptyOpenPlaylistBelowTheFirstOffersRenameAndDelete) {
    TVdPlaylist* road = Make(u"Road");
    Pl("open", road);
    // Flips the switch from NO to YES, the second value given to Switches below.
    Pl("loop");
    std::vector<std::string> lines = {
        "<a href=\"cmd:pl=close\">Show all playlists</a>",
        "<h2>" + FavImg + "Road</h2>",
        "<li>This playlist is empty. Songs can be added to playlists from their own details page.",
        "<p><li><a href=\"cmd:pl=random@" + T(road) + "\">Add a random song to this playlist</a>",
        "<p><li><a href=\"cmd:pl=rename@" + T(road) + "\">Rename this playlist</a>",
        "<p><li><a href=\"cmd:pl=delete@" + T(road) + "\">Delete this playlist</a>",
    };
    Append(lines, Switches("YES", "YES"));
    EXPECT_EQ(A->PlaylistHTMLA(), Page(lines));
}

TEST_F(PlaylistHtmlTest, FirstPlaylistOffersNeitherRenameNorDelete) {
    Pl("open", Fav());
    const std::string page = A->PlaylistHTMLA();
    EXPECT_THAT(page, HasSubstr("<h2>" + FavImg + "Favorites</h2>\n<li>This playlist is empty."));
    // Lower case finds the command words in the links; the captions are written Rename and Delete.
    EXPECT_THAT(page, Not(HasSubstr("rename")));
    EXPECT_THAT(page, Not(HasSubstr("delete")));
}

TEST_F(PlaylistHtmlTest, SingleEntryHasNoMoveLinks) {
    Filled(Fav(), {Media(2)});
    Pl("open", Fav());
    const std::string page = A->PlaylistHTMLA();
    // The row ends right after Remove, so no link follows it.
    EXPECT_THAT(page, HasSubstr("Remove</a>\n</td></tr>\n</table>\n"));
    EXPECT_THAT(page, Not(HasSubstr("Move")));
}

TEST_F(PlaylistHtmlTest, EntryOfASongNoLongerInTheDatabaseIsGreyWithItsOwnNumber) {
    Fav()->MySongs()->AddNewNode("n0999", "/nowhere.mp3");
    Pl("open", Fav());
    // 999 comes from the name n0999. The row closes right after the message: such an entry has no
    // links, not even Remove.
    EXPECT_THAT(A->PlaylistHTMLA(), HasSubstr("<tr valign=top bgcolor=\"#E0E0E0\" ><td>\n<li>\n1 (999) \n"
                                              "(this song is no longer in the song list)\n</td></tr>\n"));
}

// ---------------------------------------------------------------- the add-to-playlist window

class AddToPlaylistTest : public PlaylistHtmlTest {
protected:
    // The base constructor has already started the controller. The two playlists hold different
    // recordings of the same song, so a check by song alone would wrongly refuse Road.
    AddToPlaylistTest() {
        Filled(Fav(), {Media(1, 0)});
        Road = Filled(Make(u"Road"), {Media(1, 1)});
    }
    TVdPlaylist* Road = nullptr;
};

TEST_F(AddToPlaylistTest, PageListsEveryPlaylistAndRefusesOnlyTheSameRecording) {
    TAddToPlaylistWindow window;
    window.Load(Media(1, 0), &Lists());
    EXPECT_EQ(window.Media(), Media(1, 0));
    // Favorites has this very recording and is refused; Road has the song's other one and is
    // offered. The recording number counts from one, so index 0 is #1.
    EXPECT_EQ(window.Html(), Page({
                                 "<p><b>Song:</b> Alpha song (1)",
                                 "<p><b>Recording:</b> #1 &middot; " + Media(1, 0)->Singers(),
                                 "<p><hr size=1></p>",
                                 "<p>Playlists:",
                                 "<p><font size=+1><b>Favorites</b></font> &ndash; ",
                                 " Already here",
                                 "<p><font size=+1><b>Road</b></font> &ndash; ",
                                 " <a href=\"" + T(Road) + "\">Add here</a>",
                                 "<p><a href=\"new\">New playlist...</a>",
                                 "<p><hr size=1></p>",
                                 "<p><A href=\"cancel\">Cancel</a>",
                             }));
    EXPECT_EQ(window.Html(), Page(window.Lines()));
}

// Titles are text wherever they are shown: a song or playlist title can never become markup or
// a command link.
TEST_F(AddToPlaylistTest, TitlesAreShownAsText) {
    // A working delete link with Road's real token: shown unescaped, it would be a live command.
    const std::string planted = "<a href=\"cmd:pl=delete@" + T(Road) + "\">x</a>";
    const std::string shown = "&lt;a href=&quot;cmd:pl=delete@" + T(Road) + "&quot;&gt;x&lt;/a&gt;";
    Road->SetTitleW(Utf8ToUtf16(planted));
    Song("n0001")->FindNode("r", true)->SetValue(planted);
    Lists().OpenPL(nullptr);
    const std::string list = A->PlaylistHTMLA();
    Lists().OpenPL(Road);
    const std::string open = A->PlaylistHTMLA();
    TAddToPlaylistWindow window;
    window.Load(Media(1, 0), &Lists());
    // Each page shows at least one of the two planted titles. The second check keeps the first
    // from passing on a page that leaves the title out.
    for (const std::string& page : {list, open, window.Html()}) {
        EXPECT_THAT(page, Not(HasSubstr(planted))) << page;
        EXPECT_THAT(page, HasSubstr(shown)) << page;
    }
}

TEST_F(AddToPlaylistTest, ClicksAddToThePlaylistOrCancelAndAlwaysClose) {
    TAddToPlaylistWindow window;
    window.Load(Media(1, 0), &Lists());
    // The rows share one window and build on each other, so their order counts. An unknown number,
    // a song's token and an entry's token name no playlist and add nothing. Road's token adds the
    // recording the first time and is refused the second.
    const struct {
        std::string Target;
        std::vector<std::string> RoadEntries;
    } cases[] = {
        {"cancel", {"n0001"}},          {"", {"n0001"}},
        {"999999999", {"n0001"}},       {T(Song("n0002")), {"n0001"}},
        {T(Road->Entry(0)), {"n0001"}}, {T(Road), {"n0001", "n0001"}},
        {T(Road), {"n0001", "n0001"}}, // already there now
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(window.HVClick(c.Target)) << c.Target;
        EXPECT_EQ(Names(Road), c.RoadEntries) << c.Target;
        EXPECT_THAT(Names(Fav()), ElementsAre("n0001")) << c.Target;
    }
    // Both entries are named n0001; the path tells that the new one is the first recording.
    EXPECT_EQ(Road->Entry(1)->Value(), Path(Media(1, 0)));
}

TEST_F(AddToPlaylistTest, ANewPlaylistMadeThereTakesTheRecording) {
    TAddToPlaylistWindow window;
    window.Load(Media(1, 1), &Lists());
    // Also the index of a playlist added at the end, as used below.
    const int before = Lists().Count();
    F.Platform.InputAnswers = {{false, ""}};
    EXPECT_TRUE(window.HVClick("new")); // cancelled: nothing made
    EXPECT_EQ(Lists().Count(), before);
    F.Platform.InputAnswers = {{true, "Evening"}};
    EXPECT_TRUE(window.HVClick("new"));
    ASSERT_EQ(Lists().Count(), before + 1);
    TVdPlaylist* made = Lists().GetPlaylist(before);
    EXPECT_EQ(made->GetTitleW(), u"Evening");
    EXPECT_THAT(Names(made), ElementsAre("n0001"));
    EXPECT_EQ(made->Entry(0)->Value(), Path(Media(1, 1)));
}

TEST_F(AddToPlaylistTest, EscapeClosesWithoutChange) {
    TAddToPlaylistWindow window;
    window.Load(Media(1, 0), &Lists());
    // 27 is Escape; 13, Enter, is not taken and returns false.
    EXPECT_TRUE(window.ShortCut(27));
    EXPECT_FALSE(window.ShortCut(13));
    EXPECT_THAT(Names(Road), ElementsAre("n0001"));
}

TEST_F(AddToPlaylistTest, AddLinkOpensTheWindowAndRefreshesThePaneAfterIt) {
    std::vector<TNoteKind> codesInWindow;
    // Runs while the window is shown and plays the user. The notes are copied here to tell those
    // sent by the click from those sent after the window closes.
    F.Platform.OnAddToPlaylist = [&](TAddToPlaylistWindow& window) {
        EXPECT_EQ(window.Media(), Local(2));
        EXPECT_TRUE(window.HVClick(T(Road)));
        codesInWindow = F.Codes();
    };
    F.Notes.clear();
    Pl("add", Local(2));
    ASSERT_EQ(F.Platform.AddToPlaylistPages.size(), 1u);
    EXPECT_THAT(F.Platform.AddToPlaylistPages[0], HasSubstr("<p><b>Song:</b> Bravo song (2)\n"));
    EXPECT_THAT(Names(Road), ElementsAre("n0001", "n0002"));
    EXPECT_EQ(codesInWindow, std::vector<TNoteKind>{uiPlaylists}); // from the entry added
    // One from the entry added, then two after the window. Called directly, as in the next test,
    // AddToPlaylist leaves one refresh; coming through the link leaves one more.
    EXPECT_EQ(F.Codes(), (std::vector<TNoteKind>{uiPlaylists, uiPlaylists, uiPlaylists}));
}

TEST_F(AddToPlaylistTest, CancelledWindowChangesNothingButStillRefreshes) {
    F.Notes.clear();
    // No OnAddToPlaylist is set, so nothing is clicked; the refresh comes regardless.
    A->AddToPlaylist(Local(2));
    EXPECT_EQ(F.Platform.AddToPlaylistPages.size(), 1u);
    EXPECT_THAT(Names(Road), ElementsAre("n0001"));
    EXPECT_THAT(Names(Fav()), ElementsAre("n0001"));
    EXPECT_EQ(F.Codes(), std::vector<TNoteKind>{uiPlaylists});
}

TEST_F(AddToPlaylistTest, WithoutARecordingTheOneThatPlaysIsOffered) {
    // Nothing plays yet, so there is no recording to offer and no window opens.
    A->AddToPlaylist(nullptr);
    EXPECT_THAT(F.Platform.AddToPlaylistPages, IsEmpty());
    A->DoCmd("cmd:Play=" + T(Local(3)));
    A->AddToPlaylist(nullptr);
    ASSERT_EQ(F.Platform.AddToPlaylistPages.size(), 1u);
    EXPECT_THAT(F.Platform.AddToPlaylistPages[0], HasSubstr("Charlie song (3)"));
}

TEST_F(AddToPlaylistTest, NothingOpensWhileBusy) {
    A->Busy(true);
    // Drops whatever Busy(true) sent, so the one uiBusy below is from Busy(false), with no
    // uiPlaylists refresh in between.
    F.Notes.clear();
    A->AddToPlaylist(Local(2));
    A->Busy(false);
    EXPECT_THAT(F.Platform.AddToPlaylistPages, IsEmpty());
    EXPECT_EQ(F.Codes(), std::vector<TNoteKind>{uiBusy});
}

TEST_F(AddToPlaylistTest, HeadlessDesktopCancels) {
    THeadlessPlatform headless;
    TAddToPlaylistWindow window;
    window.Load(Local(2), &Lists());
    // Must return by itself with no one to click, leaving both playlists as they were.
    headless.ShowAddToPlaylist(window);
    EXPECT_THAT(Names(Road), ElementsAre("n0001"));
    EXPECT_THAT(Names(Fav()), ElementsAre("n0001"));
}

} // namespace
} // namespace vdp
