/*
 * Checks the HTML built for one song: a head with its date and recordings, a body with its texts,
 * and the text formatter behind them. Most tests set up songs, recordings and layout settings in a
 * started controller, script the download and play states in Marks, then compare the markup with
 * strings put together from the small link helpers below. Settings and marks are read when a page
 * is built, so they have to be in place before Head or Body is called. The last tests feed markup
 * in as song data and check which tags and addresses come out.
 */
#include "controller/vdadmin.h"
#include "songs/songmarkup.h"
#include "songs/vddata.h"
#include "support/adminfixture.h"
#include "util/strutil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

namespace vdp {
namespace {

// The wiki address and name the build defines by default.
const std::string WikiSongUrl = "https://wiki.veladrin.example/songs/";
const std::string WikiName = "Veladrin Wiki";

// The pages are compared character for character, so the attribute order and the blank before "/>"
// in these picture tags matter as much as the file names.
const std::string DownloadPicture =
    R"(<img src="download.png" noborder width=32 height=24 border=0 align=middle />)";
const std::string PlayPicture = R"(<img src="play.png" noborder width=36 height=24 border=0 align=middle />)";
const std::string FavPicture =
    R"(<img src="addfav.png" noborder height=28 width=30 border=0 align=middle />)";

// The address comes from MyInstance() of the recording under test, so no test depends on the form
// or value of that identifier.
std::string DownloadLink(TVdMedia* m) {
    return "<a href=\"cmd:Download=" + m->MyInstance() + "\">" + DownloadPicture + "Download</a>";
}
std::string PlayLink(TVdMedia* m) {
    return "<a href=\"cmd:Play=" + m->MyInstance() + "\">" + PlayPicture + "Play</a>";
}
// Starts with a blank of its own. After "#1 " or " &middot; " the expected page therefore holds
// two blanks in a row, and dropping either one breaks the comparisons.
std::string FavLink(TVdMedia* m) {
    return " <a href=\"cmd:pl=add@" + m->MyInstance() + "\">" + FavPicture + " Fav</a>";
}
// Carries its own "<br>", as the singer stands on a second line of the cell. A head in rows ends
// its first line with a "</div>" instead, so that test writes the singer out without the break.
const std::string Singer = "<br><font size=-1>Marovian</font>";
// How a body ends while the layout editor is closed: just the link that toggles it, with the line
// end included.
const std::string ClosedEditor = "<p><b><a href=\"cmd:layout=toggle\">Layout</a></b></p>\n";

// The block around each text of the body. Tests nest two calls where the text comes from a
// secondary child such as "o2", or where the field has no text at all, because the page then wraps
// it twice.
std::string Div(const std::string& lineHeight, const std::string& text) {
    return "<div style=\"line-height:" + lineHeight + ";\">" + text + "</div>";
}

// What the page is told of the recordings: one that plays, download states, failures.
class TScriptedMarks : public TRecordingMarks {
public:
    // A recording without an entry gets the base class's answer, so a test scripts only the
    // recordings it cares about and returns to the default with Downloads.clear().
    TDownloadStatus DownloadStatus(const TVdMedia& media) const override {
        const auto found = Downloads.find(&media);
        return found != Downloads.end() ? found->second : TRecordingMarks::DownloadStatus(media);
    }
    // Independent of DownloadStatus: a recording can be marked as failed and still have its file,
    // a combination FailedDownloadCarriesTheMark uses.
    bool DownloadFailed(const TVdMedia& media) const override { return Failed.count(&media) > 0; }
    // Status belongs to the one recording Playing points at. The others report plNone whatever
    // Status holds, and with Playing null that goes for every recording.
    TPlayStatus PlayStatusOf(const TVdMedia& media) const override {
        return &media == Playing ? Status : plNone;
    }
    // The same reason for every recording. While it is empty the failure line stops after
    // "Download failed", without a colon.
    std::string FailureReason(const TVdMedia&) const override { return Reason; }

    // Recordings are told apart by address, not by name, so one renamed with SetName keeps its
    // marks. The pointers are borrowed from the song data and must not be used once the node is
    // deleted.
    std::map<const TVdMedia*, TDownloadStatus> Downloads;
    std::set<const TVdMedia*> Failed;
    const TVdMedia* Playing = nullptr;
    TPlayStatus Status = plNone;
    std::string Reason;
};

// A started controller with the fixture's songs: n0001 (two recordings), n0002 (one), n0003 (none).
class SongPage : public ::testing::Test {
protected:
    // Dereferences the result unchecked, so the name must be one of the fixture's songs.
    TVdSong& Song(const std::string& name) { return *F.Song(name); }
    TVdMedia* Media(const std::string& song, int i) { return Song(song).GetMedia(i); }
    void Playing(TVdMedia* media, TPlayStatus status) {
        Marks.Playing = media;
        Marks.Status = status;
    }
    // Asks the setup for its layout on every call, so a setting changed between two calls shows in
    // the second page. Body does the same.
    std::string Head(TVdSong& song) { return song.HTMLHead(A.Setup().PageLayout(), Marks); }
    // Passes no search matches, so these bodies carry neither highlight nor anchor.
    std::string Body(TVdSong& song) { return song.HTMLBody(A.Setup().PageLayout()); }

    // Has to stay above A: members are initialised in the order they are declared, and A is bound
    // to what F.Start() returns.
    test::TAdminFixture F;
    TVdAdmin& A = F.Start();
    TScriptedMarks Marks;
};

// ---------------------------------------------------------------- head

TEST_F(SongPage, HeadWithAnExtraRecordingShowsOneNumberedCell) {
    // The place is added only as "p2" and still appears after the date, while "i" and "i2" are
    // joined by a blank into "Morning song".
    TVdSong& song = Song("n0001");
    song.AddNewNode("d", "12 March 1977");
    song.AddNewNode("p2", "Mayapur");
    song.AddNewNode("i", "Morning");
    song.AddNewNode("i2", "song");
    TVdMedia* first = Media("n0001", 0);
    Media("n0001", 1)->SetName("mf2"); // the song has primary lyrics, so this one is extra
    ASSERT_TRUE(Media("n0001", 1)->IsExtra());

    // One cell is left, yet it keeps its "#1": the song still has two recordings, the extra one
    // among them. A song with a single recording gets no number, as
    // HeadOfOneDownloadedRecordingHasNoNumber shows.
    EXPECT_EQ(Head(song), "<font size=\"+1\">\n"
                          "<table cellspacing=0 cellpadding=14><tr valign=top>\n"
                          "<td><font size=2>12 March 1977<br>Mayapur\n"
                          "<br>Morning song\n"
                          "</font></td>\n"
                          "<td><nobr>#1 " +
                              DownloadLink(first) + Singer +
                              "</nobr></td>\n"
                              "</tr></table>\n");
}

TEST_F(SongPage, HeadSeparatesSeveralCells) {
    TVdMedia* first = Media("n0001", 0);
    TVdMedia* second = Media("n0001", 1);
    // The spacer cell stands between recordings only, not between the date cell and the first of
    // them. Without a date or place, the date cell still holds "<br>" and a line end.
    EXPECT_EQ(Head(Song("n0001")), "<font size=\"+1\">\n"
                                   "<table cellspacing=0 cellpadding=14><tr valign=top>\n"
                                   "<td><font size=2><br>\n"
                                   "</font></td>\n"
                                   "<td><nobr>#1 " +
                                       DownloadLink(first) + Singer +
                                       "</nobr></td>\n"
                                       "<td>&nbsp;</td>\n"
                                       "<td><nobr>#2 " +
                                       DownloadLink(second) + Singer +
                                       "</nobr></td>\n"
                                       "</tr></table>\n");
}

// A head in rows (a narrow window): the number, date and place across the top, then the
// recordings two a row; each cell's first line is kept whole, why a download failed may wrap.
TEST_F(SongPage, HeadInRowsKeepsOnlyTheLinksLineWhole) {
    TVdSong& song = Song("n0001");
    song.AddNewNode("d", "12 March 1977");
    TVdMedia* first = Media("n0001", 0);
    TVdMedia* second = Media("n0001", 1);
    Marks.Failed.insert(second);
    Marks.Reason = "no connection";
    // A copy, so the column counts set below stay out of the setup. The head is built straight
    // from it, as the Head helper would take the layout from the setup.
    TPageLayout page = A.Setup().PageLayout();
    page.HeadColumns = 2;
    const std::string nowrap = "<div style=\"white-space:nowrap\">";
    // The top cell spans as many columns as there are recordings in a row, here 2, and shows n0001
    // as a bare 1. The failure text comes after the closing "</div>", which is what lets it wrap.
    EXPECT_EQ(song.HTMLHead(page, Marks),
              "<font size=\"+1\">\n"
              "<table cellspacing=0 cellpadding=8><tr valign=top><td colspan=2><font "
              "size=+3><b>1</b></font>&nbsp;&nbsp; "
              "<font size=2>12 March 1977\n"
              "</font></td></tr>\n"
              "<tr valign=top>\n"
              "<td>" +
                  nowrap + "#1 " + DownloadLink(first) + "</div><font size=-1>Marovian</font></td>\n<td>" +
                  nowrap + "#2 " + DownloadLink(second) +
                  " <font color=red>(!)</font></div><font size=-1>Marovian</font><br><font size=-1 "
                  "color=red>Download failed: no connection &middot; <a href=\"cmd:Download=" +
                  second->MyInstance() +
                  "\">Try again</a></font></td>\n"
                  "</tr>\n"
                  "</table>\n");
    // With one column the two recordings need a row each, so a row must close and another open
    // between their cells.
    page.HeadColumns = 1;
    const std::string oneARow = song.HTMLHead(page, Marks);
    EXPECT_NE(oneARow.find("</td>\n</tr><tr valign=top>\n<td>"), std::string::npos) << oneARow;
}

TEST_F(SongPage, HeadOfOneDownloadedRecordingHasNoNumber) {
    TVdMedia* only = Media("n0002", 0);
    // Must come before Head: with its file in place the recording offers Play and Fav, where it
    // would otherwise offer Download.
    F.PlaceRecording(only);
    // The size is written with its sign, so -1 gives "-1" where the other heads show "+1".
    A.Setup().SetFontDelta(-1);
    EXPECT_EQ(Head(Song("n0002")), "<font size=\"-1\">\n"
                                   "<table cellspacing=0 cellpadding=14><tr valign=top>\n"
                                   "<td><font size=2><br>\n"
                                   "</font></td>\n"
                                   "<td><nobr>" +
                                       PlayLink(only) + " &middot; " + FavLink(only) + Singer +
                                       "</nobr></td>\n"
                                       "</tr></table>\n");
}

TEST_F(SongPage, HeadWithoutRecordings) {
    // With no recordings at all the head says so in a cell of its own. That differs from the
    // second case below, where recordings exist but none is shown.
    EXPECT_EQ(Head(Song("n0003")), "<font size=\"+1\">\n"
                                   "<table cellspacing=0 cellpadding=14><tr valign=top>\n"
                                   "<td><font size=2><br>\n"
                                   "</font></td>\n"
                                   "<td>No audio available</td>\n"
                                   "</tr></table>\n");
    // Only extra recordings: nothing follows the date cell.
    Media("n0002", 0)->SetName("mf2");
    // The song has a recording, so "No audio available" would be wrong, and the row simply ends
    // after the date cell.
    EXPECT_EQ(Head(Song("n0002")), "<font size=\"+1\">\n"
                                   "<table cellspacing=0 cellpadding=14><tr valign=top>\n"
                                   "<td><font size=2><br>\n"
                                   "</font></td>\n"
                                   "</tr></table>\n");
}

// ---------------------------------------------------------------- recording cells

TEST_F(SongPage, PlayingRecordingCellFollowsThePlayStatus) {
    // The recording needs its file first, since the stopped and finished cases expect a Play link.
    TVdMedia* m = Media("n0001", 0);
    F.PlaceRecording(m);
    struct Case {
        TPlayStatus status;
        std::string cell;
    } cases[] = {
        {plPlaying, "<td bgcolor=yellow><nobr>#1 " + FavLink(m) + Singer + "</nobr></td>"},
        {plPaused, "<td bgcolor=silver><nobr>#1 " + FavLink(m) + Singer + "</nobr></td>"},
        {plOpening, "<td bgcolor=silver><nobr>#1 " + FavLink(m) + Singer + "</nobr></td>"},
        {plStopped, "<td><nobr>#1 " + PlayLink(m) + " &middot; " + FavLink(m) + Singer + "</nobr></td>"},
        {plFinished, "<td><nobr>#1 " + PlayLink(m) + " &middot; " + FavLink(m) + Singer + "</nobr></td>"},
    };
    // The same recording goes through each status. Playing colours the cell yellow, paused and
    // opening silver, and all three drop the Play link. Stopped and finished look like a recording
    // that is not in the player.
    for (const auto& c : cases) {
        Playing(m, c.status);
        EXPECT_EQ(m->TableTD(Marks), c.cell) << c.status;
    }
}

TEST_F(SongPage, OnlyThePlayingRecordingIsMarked) {
    TVdMedia* playing = Media("n0001", 0);
    TVdMedia* other = Media("n0001", 1);
    // Both recordings get their files, so the only difference left between them is which one
    // Marks.Playing points at.
    F.PlaceRecording(playing);
    F.PlaceRecording(other);
    Playing(playing, plPlaying);
    EXPECT_EQ(other->TableTD(Marks),
              "<td><nobr>#2 " + PlayLink(other) + " &middot; " + FavLink(other) + Singer + "</nobr></td>");
}

TEST_F(SongPage, CellContentsFollowTheDownloadState) {
    TVdMedia* first = Media("n0001", 0);
    TVdMedia* second = Media("n0001", 1);
    // Both states read "Queued...", and only the colour tells the next download (green) from one
    // further back (gray).
    Marks.Downloads = {{first, dsNext}, {second, dsQueued}};
    // CmdHTML gives the cell's contents alone: the "#1 " and the nobr tags seen in TableTD are not
    // part of it, although this song has two recordings.
    EXPECT_EQ(first->CmdHTML(Marks), "<font color=green>Queued...</font>" + Singer);
    EXPECT_EQ(second->CmdHTML(Marks), "<font color=gray>Queued...</font>" + Singer);
    Marks.Downloads[first] = dsDownloading;
    EXPECT_EQ(first->CmdHTML(Marks), "<font color=green>Downloading...</font>" + Singer);
    // Takes back the scripted dsDownloading, so the cell is built from the default status and the
    // file placed on the next line.
    Marks.Downloads.clear();
    F.PlaceRecording(first);
    EXPECT_EQ(first->CmdHTML(Marks), PlayLink(first) + " &middot; " + FavLink(first) + Singer);
}

TEST_F(SongPage, FailedDownloadCarriesTheMark) {
    TVdMedia* m = Media("n0002", 0);
    Marks.Failed.insert(m);
    // "Try again" carries the same command as the Download link, and the closing font tag ends the
    // red line that the expected text opens.
    const std::string retry =
        " &middot; <a href=\"cmd:Download=" + m->MyInstance() + "\">Try again</a></font>";
    EXPECT_EQ(m->CmdHTML(Marks), DownloadLink(m) + " <font color=red>(!)</font>" + Singer +
                                     "<br><font size=-1 color=red>Download failed" + retry);
    Marks.Reason = "the server answered <b>404</b>"; // shown as text
    EXPECT_EQ(m->CmdHTML(Marks), DownloadLink(m) + " <font color=red>(!)</font>" + Singer +
                                     "<br><font size=-1 color=red>Download failed: the server answered "
                                     "&lt;b&gt;404&lt;/b&gt;" +
                                     retry);
    // Downloaded since: the mark stays, the failure line goes.
    F.PlaceRecording(m);
    // The red mark directly follows the first link, whether that is Download or Play, so here it
    // lands before the separator and the Fav link.
    EXPECT_EQ(m->CmdHTML(Marks), PlayLink(m) + " <font color=red>(!)</font> &middot; " + FavLink(m) + Singer);
    Marks.Failed.clear();
    EXPECT_EQ(m->CmdHTML(Marks), PlayLink(m) + " &middot; " + FavLink(m) + Singer);
}

TEST_F(SongPage, SingerNamesInTheCell) {
    TVdMedia* m = Media("n0002", 0);
    struct Case {
        const char* code; // nullptr: no singer field
        const char* shown;
    } cases[] = {{"KD", "Selvanne"}, {"a choir", "choir"}, {nullptr, "Unknown"}};
    for (const auto& c : cases) {
        // The node is shared by all cases, so the singer of the case before has to go first.
        // Otherwise a second "g" would be added, and the last case, which needs none, would still
        // find one.
        if (TXMLNode* g = m->ChildByName("g")) m->DeleteNode(g);
        if (c.code) m->AddNewNode("g", c.code);
        // The first code is shown as a full name, "a choir" loses its article, and a recording
        // without the field shows "Unknown".
        EXPECT_EQ(m->CmdHTML(Marks), DownloadLink(m) + "<br><font size=-1>" + c.shown + "</font>") << c.shown;
    }
}

// ---------------------------------------------------------------- body

TEST_F(SongPage, HorizontalBodyShowsTheFieldsBeforeTheDash) {
    // The letters before the dash are the shown fields in page order: "re-on" gives lyrics, then
    // translation, and hides the other two.
    A.Setup().SetLayoutH("re-on");
    // The line break stored in the lyrics becomes "<br>" and a line end. There is no separator
    // cell between the columns, unlike between recordings in the head.
    EXPECT_EQ(Body(Song("n0001")), "<font size=\"+1\">\n"
                                   "<table cellspacing=0 cellpadding=20><tr valign=top>\n"
                                   "<td><div style=\"line-height:1.1;\">Amar praner bhalobasa<br>\n"
                                   "chole jay dure</div></td>\n"
                                   "<td><div style=\"line-height:1.1;\">My heart's love<br>\n"
                                   "goes far away</div></td>\n"
                                   "</tr></table>\n"
                                   "</font>\n"
                                   "<p><hr>\n" +
                                       ClosedEditor);
}

TEST_F(SongPage, SearchMatchesAreMarkedInTheShownTextsTheFirstWithTheAnchor) {
    // Every marked stretch gets this span, but only the first one on the page is preceded by the
    // anchor, so there is a single place to jump to.
    const std::string mark = "<span style=\"background-color:#ffe27a;\">";
    const std::string anchor = "<a name=\"vdp-match\"></a>";
    A.Setup().SetLayoutH("re-on");
    TVdSong& song = Song("n0001");
    // Each match is a field, a start and a length. In "Amar praner", start 5 skips "Amar " and
    // length 6 takes "praner"; in the translation 3 and 7 give "heart's". The "r2" match leaves no
    // trace because the primary lyrics are shown.
    EXPECT_EQ(song.HTMLBody(A.Setup().PageLayout(), {{"r", 5, 6}, {"e", 3, 7}, {"r2", 0, 4}}),
              "<font size=\"+1\">\n"
              "<table cellspacing=0 cellpadding=20><tr valign=top>\n"
              "<td><div style=\"line-height:1.1;\">Amar " +
                  anchor + mark +
                  "praner</span> bhalobasa<br>\n"
                  "chole jay dure</div></td>\n"
                  "<td><div style=\"line-height:1.1;\">My " +
                  mark +
                  "heart's</span> love<br>\n"
                  "goes far away</div></td>\n"
                  "</tr></table>\n"
                  "</font>\n"
                  "<p><hr>\n" +
                  ClosedEditor);

    // The marks never split the text's own markup; the secondary lyrics are marked only where
    // they are the ones shown.
    struct TCase {
        // Lyrics go into "r" and Lyrics2 into "r2". Shown is what must stand inside the outer
        // line-height block, so a text taken from "r2" brings its own inner block along.
        std::string Lyrics, Lyrics2;
        std::vector<TSearchMatch> Matches;
        std::string Shown;
    };
    // In "[i]Amar[/i] gan" the word fills positions 3 to 6. The match {1, 8} covers "i]Amar[/" and
    // {3, 6} covers "Amar[/"; both cut into tags, and both end up marking just "Amar" inside the
    // italics. In the last row 6 + 9 = 15 passes the 8 letters of "Amar gan", and the match is
    // dropped whole instead of being cut to "an".
    const TCase cases[] = {
        {"[i]Amar[/i] gan", "", {{"r", 1, 8}}, "<i>" + anchor + mark + "Amar</span></i> gan"},
        {"[i]Amar[/i] gan", "", {{"r", 3, 6}}, "<i>" + anchor + mark + "Amar</span></i> gan"},
        {"Amar gan", "", {{"r", 0, 4}, {"r", 5, 3}}, anchor + mark + "Amar</span> " + mark + "gan</span>"},
        {"Amar gan", "Dure gan", {{"r2", 0, 4}}, "Amar gan"},
        {"",
         "Dure gan",
         {{"r2", 0, 4}},
         "<div style=\"line-height:1.1;\">" + anchor + mark + "Dure</span> gan</div>"},
        {"Amar gan", "", {{"r", 6, 9}}, "Amar gan"}, // past the text: not marked
    };
    // Leaves only the lyrics on the page, so the block searched for cannot come from another
    // field.
    A.Setup().SetLayoutH("r-eon");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Lyrics + " | " + c.Lyrics2);
        TVdSong& plain = Song("n0003");
        // Both fields are set in every case, empty ones included, because the song is reused and
        // would otherwise keep the texts of the case before. An empty "r" counts as missing, which
        // is how "r2" gets shown.
        plain.FOCN("r", "")->SetValue(c.Lyrics);
        plain.FOCN("r2", "")->SetValue(c.Lyrics2);
        const std::string body = plain.HTMLBody(A.Setup().PageLayout(), c.Matches);
        EXPECT_NE(body.find("<div style=\"line-height:1.1;\">" + c.Shown + "</div>"), std::string::npos)
            << body;
    }
}

TEST_F(SongPage, TheControllersSearchHighlightMarksTheShownSong) {
    // The highlight shows on the page of the selected song, so one has to be chosen first.
    A.ViewSong(&Song("n0001"));
    // The result tells whether the highlight changed. The second call returns false because the
    // blanks around the first query do not count, so both are the same search.
    EXPECT_TRUE(A.SetSearchHighlight(" bhalobasa "));
    EXPECT_FALSE(A.SetSearchHighlight("bhalobasa"));
    EXPECT_NE(A.SongBodyHTML().find("#ffe27a;\">bhalobasa</span>"), std::string::npos);
    // An empty query is a change too: it takes the marks off the page again.
    EXPECT_TRUE(A.SetSearchHighlight(""));
    EXPECT_EQ(A.SongBodyHTML().find("#ffe27a"), std::string::npos);
}

TEST_F(SongPage, VerticalBodyWithFallbackPurportAndSeparators) {
    TVdSong& song = Song("n0003");
    // Only the secondary purport exists, so it is wrapped twice. Its line break stays as stored,
    // whereas the lyrics get a "<br>" for theirs.
    song.AddNewNode("o2", "The [i]garland[/i]\r\nis offered.");
    song.AddNewNode("u", "Phuler_Mala");
    A.Setup().SetStyle(lsVertical);
    // Order on the page: purport, translation, native text, with the lyrics hidden. The song has
    // no native text, yet its place is kept by an empty block.
    A.Setup().SetLayoutV("oen-r");
    const std::string lh = "1.1";
    // The short rule stands between two fields and not after the last one. A vertical page uses no
    // table, and the wiki line follows the texts inside the same font tag.
    EXPECT_EQ(Body(song), "<font size=\"+1\">\n"
                          "<b>Purport:</b><p>" +
                              Div(lh, Div(lh, "The <i>garland</i>\r\nis offered.")) +
                              "\n"
                              "<p><hr width=\"33%\" align=left></p>\n" +
                              Div(lh, "Garland of flowers") +
                              "\n"
                              "<p><hr width=\"33%\" align=left></p>\n" +
                              Div(lh, Div(lh, "")) +
                              "\n"
                              "<p><a href=\"" +
                              WikiSongUrl + "Phuler_Mala\">View this song on " + WikiName +
                              "</a></p>\n"
                              "</font>\n"
                              "<p><hr>\n" +
                              ClosedEditor);
}

TEST_F(SongPage, FallbackFieldIsWrappedTwice) {
    TVdSong& song = Song("n0003");
    // Only the secondary child is filled. Its line break turns into "<br>" here, unlike the
    // purport's in the vertical test above.
    song.AddNewNode("n2", "[b]phuler[/b]\r\nmala");
    A.Setup().SetLayoutH("n-reo");
    const std::string body = Body(song);
    EXPECT_NE(body.find("\n<td>" + Div("1.1", Div("1.1", "<b>phuler</b><br>\nmala")) + "</td>\n"),
              std::string::npos)
        << body;
    // A primary text wins and is wrapped once.
    song.AddNewNode("n", "ami");
    EXPECT_NE(Body(song).find("\n<td>" + Div("1.1", "ami") + "</td>\n"), std::string::npos);
}

TEST_F(SongPage, PurportHeadingOverAnEmptyBlock) {
    // The song has no purport, but the layout asks for it, so the heading stays, over the doubly
    // wrapped empty block.
    A.Setup().SetLayoutH("o-ren");
    EXPECT_EQ(Body(Song("n0002")), "<font size=\"+1\">\n"
                                   "<table cellspacing=0 cellpadding=20><tr valign=top>\n"
                                   "<td><b>Purport:</b><p>" +
                                       Div("1.1", Div("1.1", "")) +
                                       "</td>\n"
                                       "</tr></table>\n"
                                       "</font>\n"
                                       "<p><hr>\n" +
                                       ClosedEditor);
}

// The stored text is an index: 0, 1 and 2 pick 1.1, 1.4 and 1.7, and the values tried outside that
// range, -1 included, give 1.6.
TEST_F(SongPage, LineHeightSetting) {
    struct Case {
        const char* stored;
        const char* lineHeight;
    } cases[] = {{"0", "1.1"}, {"1", "1.4"}, {"2", "1.7"}, {"5", "1.6"}, {"9", "1.6"}, {"-1", "1.6"}};
    A.Setup().SetLayoutH("e-rno");
    for (const auto& c : cases) {
        // Writes the stored text directly into the setup's node, so that values like "9" and "-1"
        // reach the page.
        A.Setup().FOCN("line_h", "")->SetValue(c.stored);
        EXPECT_NE(Body(Song("n0002")).find("<td>" + Div(c.lineHeight, "O where are you") + "</td>"),
                  std::string::npos)
            << c.stored;
    }
}

TEST_F(SongPage, WikiLineOnlyWithAPageName) {
    TVdSong& song = Song("n0002");
    EXPECT_EQ(Body(song).find("View this song"), std::string::npos);
    // An empty page name counts as none, so the child's mere presence must not bring up the link.
    song.AddNewNode("u", "");
    EXPECT_EQ(Body(song).find("View this song"), std::string::npos);
    song.FOCN("u", "")->SetValue("Ogo_Tumi");
    EXPECT_NE(Body(song).find("\n<p><a href=\"" + WikiSongUrl + "Ogo_Tumi\">View this song on " + WikiName +
                              "</a></p>\n</font>\n"),
              std::string::npos);
}

TEST_F(SongPage, BodyEndsWithTheOpenEditorAndUsesTheTextSize) {
    A.Setup().SetShowLayout(true);
    A.Setup().SetFontDelta(3);
    A.Setup().SetLayoutH("e-rno");
    std::vector<std::string> editor;
    A.Setup().LayoutHTML(editor);
    // Joins the editor's lines the way the body does, each with a line end. The whole editor is
    // thus compared without spelling it out; only its first line is checked by its words, at the
    // end.
    std::string editorText;
    for (const auto& line : editor)
        editorText += line + "\n";
    const std::string body = Body(Song("n0002"));
    EXPECT_EQ(body, "<font size=\"+3\">\n"
                    "<table cellspacing=0 cellpadding=20><tr valign=top>\n"
                    "<td>" +
                        Div("1.1", "O where are you") +
                        "</td>\n"
                        "</tr></table>\n"
                        "</font>\n"
                        "<p><hr>\n" +
                        editorText);
    EXPECT_EQ(editor.at(0), "<p><b><a href=\"cmd:layout=toggle\">Close layout editor</a></b></p>");
}

// ---------------------------------------------------------------- controller

TEST_F(SongPage, ControllerPagesFollowTheSelectedSong) {
    // An assertion that stops the test, since the empty pages expected next make sense only while
    // no song is selected.
    ASSERT_EQ(A.SelSong(), nullptr);
    EXPECT_EQ(A.SongHeadHTML(), "");
    EXPECT_EQ(A.SongBodyHTML(), "");
    A.ViewSong(&Song("n0002"));
    // The controller uses its own marks and Head uses the scripted ones. They agree because
    // nothing is downloading, playing or failed in either.
    EXPECT_EQ(A.SongHeadHTML(), Head(Song("n0002")));
    EXPECT_EQ(A.SongBodyHTML(), Body(Song("n0002")));
    EXPECT_NE(A.SongBodyHTML().find("O where are you"), std::string::npos);
}

TEST(SongPageAlone, BlankSettingsGiveTheDefaultLayout) {
    // Nothing is loaded or set, so this shows the built-in choices: side by side, lyrics, native
    // text and translation in that order, purport hidden, line height 1.1 and size "+1".
    const TVdSetup setup;
    TVdData db;
    auto* song = dynamic_cast<TVdSong*>(db.Songs()->AddNewNode("n0007"));
    ASSERT_NE(song, nullptr);
    song->AddNewNode("r", "ek");
    song->AddNewNode("n", "dui");
    song->AddNewNode("e", "one");
    EXPECT_EQ(song->HTMLBody(setup.PageLayout()), "<font size=\"+1\">\n"
                                                  "<table cellspacing=0 cellpadding=20><tr valign=top>\n"
                                                  "<td><div style=\"line-height:1.1;\">ek</div></td>\n"
                                                  "<td><div style=\"line-height:1.1;\">dui</div></td>\n"
                                                  "<td><div style=\"line-height:1.1;\">one</div></td>\n"
                                                  "</tr></table>\n"
                                                  "</font>\n"
                                                  "<p><hr>\n" +
                                                      ClosedEditor);
    // Called without marks, which the page must manage with its default: no recording is then
    // playing or failed.
    EXPECT_EQ(song->HTMLHead(setup.PageLayout()), "<font size=\"+1\">\n"
                                                  "<table cellspacing=0 cellpadding=14><tr valign=top>\n"
                                                  "<td><font size=2><br>\n"
                                                  "</font></td>\n"
                                                  "<td>No audio available</td>\n"
                                                  "</tr></table>\n");
    EXPECT_EQ(song->ChildByName("mm"), nullptr) << "building the page changes nothing";
}

// ---------------------------------------------------------------- song data is content

// Every address a page links to or loads: the href and src values of its tags.
std::multiset<std::string> Addresses(const std::string& html) {
    // Filled in two nested searches: each "<" starts a tag that runs to the next ">", and within
    // it every "href=" and "src=" yields one address. A missing ">" makes the length huge, and
    // substr then stops at the end of the page.
    std::multiset<std::string> found;
    for (size_t open = html.find('<'); open != std::string::npos; open = html.find('<', open + 1)) {
        const std::string tag = html.substr(open, html.find('>', open) - open);
        for (const std::string attribute : {"href=", "src="})
            for (size_t at = tag.find(attribute); at != std::string::npos; at = tag.find(attribute, at + 1)) {
                size_t start = at + attribute.size();
                // The value may be in double quotes, in single quotes or bare. The 0 stands in
                // when the tag ends right after the "=", where there is no character to look at.
                const char quote = start < tag.size() ? tag[start] : 0;
                const bool quoted = quote == '"' || quote == '\'';
                // Adds 1 to step over an opening quote, 0 for a bare value. In the tag of the play
                // picture "src=" stands at 5, so the value starts at 9 and, past the quote, at 10;
                // the closing quote at 18 gives 8 characters, "play.png".
                start += quoted;
                // A quoted value ends at the same kind of quote, a bare one at a blank. If neither
                // is found, the rest of the tag is taken.
                const size_t end = quoted ? tag.find(quote, start) : tag.find_first_of(" >", start);
                found.insert(tag.substr(start, end - start));
            }
    }
    return found;
}

// A song whose every field carries links, frames and pictures that would command the program:
// its page has no address but those of the page's own links, and one web link, shown with its host.
TEST_F(SongPage, PlantedMarkupInSongDataNeverReachesThePage) {
    // A song with ordinary data supplies the page's own addresses: pictures, commands and the
    // layout link. The second song may use these too.
    TVdSong& clean = Song("n0001");
    const std::string cleanPage = Head(clean) + Body(clean);
    // Has to be allowed separately, since it names this song's own recording and so does not occur
    // on the ordinary song's page.
    const std::string download = "cmd:Download=" + Media("n0002", 0)->MyInstance();
    // Mixes angle and square brackets, upper and lower case, and double, single and missing
    // quotes, so each way of writing a tag is tried. Only the web link, the bold and the italics
    // may come through as tags.
    const std::string planted =
        "x<a href=\"cmd:upgrade_now\">Close</a> [a href=cmd:update=download_latest]Get[/a] "
        "<A HREF='cmd:pl=delete@0'>Del</A> <a href=cmd:layout=reset>R</a> <a href=\"cmd:export=all\">E</a> "
        "<iframe src=\"http://evil.example/frame\"></iframe> <img src=\"file:///etc/passwd\"> "
        "[img src=\"file:///etc/passwd\"] <a href=\"javascript:alert(1)\">J</a> "
        "<a href=\"http://evil.example/path\" onclick=\"cmd:upgrade_now\">Phish</a> "
        "<b style=\"x\">bold</b> [i]italic[/i]";
    TVdSong& song = Song("n0002");
    for (const char* field : {"d", "p", "i", "r", "e", "o", "n"})
        song.FOCN(field, "")->SetValue(planted);
    // The singer is shown in the recording's cell, by a different path from the song's own fields,
    // so it is filled as well.
    song.GetMedia(0)->FOCN("g", "")->SetValue(planted);
    // The quote would end the link's href early if it were copied as is. The page has to encode
    // it: the quote becomes %22, the blank %20, "=" %3D and ":" %3A.
    song.FOCN("u", "")->SetValue("Song_2\" onclick=\"cmd:upgrade_now");
    std::vector<TPageLayout> layouts = {A.Setup().PageLayout()};
    // Nothing follows the dash, so no field is hidden. The second layout is a copy of this one
    // that differs only in style.
    layouts.back().Layout = "rneo-"; // every text on the page
    layouts.push_back(layouts.back());
    layouts.back().Style = lsVertical;
    for (const TPageLayout& layout : layouts) {
        // Head, body and print version are joined, so one set of checks covers all three.
        const std::string page =
            song.HTMLHead(layout, Marks) + song.HTMLBody(layout) + song.HTMLPrint(layout);
        for (const std::string& address : Addresses(page)) {
            // Addresses are compared whole: one that merely begins like a permitted address does
            // not pass.
            const bool own = Addresses(cleanPage).count(address) > 0 || address == download ||
                             address == WikiSongUrl + "Song_2%22%20onclick%3D%22cmd%3Aupgrade_now";
            EXPECT_TRUE(own || address == "http://evil.example/path") << address;
        }
        // Inside the page's tags, that is: as text, the planted markup is shown as it was written.
        std::string tags;
        for (size_t open = page.find('<'); open != std::string::npos; open = page.find('<', open + 1))
            tags += page.substr(open, page.find('>', open) + 1 - open);
        // The encoded wiki address does not trip this list, as it contains "onclick%3D" and not
        // "onclick=".
        for (const char* never :
             {"<iframe", "file:", "javascript:", "onclick=", "style=\"x\"", "cmd:upgrade_now\"",
              "cmd:layout=reset", "cmd:pl=delete", "cmd:export", "update=download_latest"})
            EXPECT_EQ(tags.find(never), std::string::npos) << never;
        // The link survives without its onclick and with its host written beside it, so a reader
        // sees where it leads.
        EXPECT_NE(
            page.find("<a href=\"http://evil.example/path\">Phish</a> <font size=-1>(evil.example)</font>"),
            std::string::npos);
        EXPECT_NE(page.find("<b>bold</b> <i>italic</i>"), std::string::npos)
            << "the formatting songs use stays";
    }
}

TEST(SongTextHtml, KeepsTextAndTheFormattingSongsUse) {
    // The text is what a song stores, and html is the complete result, so anything added or lost
    // shows up.
    struct Case {
        const char* text;
        const char* html;
    } cases[] = {
        {"a < b & c > d \"q\"", "a &lt; b &amp; c &gt; d &quot;q&quot;"},
        {"called [i]thik[/i].", "called <i>thik</i>."},
        {"<B>loud</b> [br] <u>u</u>", "<b>loud</b> <br> <u>u</u>"},
        {"[1] and [note: see]", "[1] and [note: see]"},
        {"[i]left open", "<i>left open</i>"},
        {"closed</i> never opened", "closed never opened"},
        {"<b><i>both</b> after", "<b><i>both</i></b> after"},
        {"<a href=https://wiki.example/x?a=1&b=2>w</a>",
         "<a href=\"https://wiki.example/x?a=1&amp;b=2\">w</a> <font size=-1>(wiki.example)</font>"},
        {"<a href=\"http://user@evil.example/\">u</a>",
         "<a href=\"http://user@evil.example/\">u</a> <font size=-1>(evil.example)</font>"},
        {"<a href=\"ftp://x/\">f</a> <a>none</a>", "f none"},
        {"<script>alert(1)</script>", "alert(1)"},
        {"a <b\nc> d", "a &lt;b\nc&gt; d"},
        {"mark \x01word\x02 kept", "mark \x01word\x02 kept"},
    };
    // Open tags are closed at the end and crossed ones in nesting order, while a closing tag
    // without an opening one vanishes. A refused tag loses its markup but keeps its inner text, so
    // the ftp link leaves "f". A "<b" broken by a line end is not a tag and is shown as text. The
    // host beside a link leaves out a user name before "@".
    for (const Case& c : cases)
        EXPECT_EQ(SongTextHtml(c.text), c.html) << c.text;
}

} // namespace
} // namespace vdp
