// The song-data update against scripted answers of the update server.

#include "net/http.h"
#include "net/netlibs.h"
#include "support/adminfixture.h"
#include "support/fulldisk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace vdp {
namespace {

using test::TAdminFixture;

// Has no slash at its end, and starts with the seven characters that some tests cut off to get the
// host as the result page names it.
const std::string Server = "http://update.example.org";

// Serves update pages by the requested revision number.
struct UpdateTest : ::testing::Test {
    TAdminFixture f;
    std::map<std::string, std::string> pages; // rn -> answer; any other: 404
    std::vector<std::string> asked;           // "op:rn" of each request
    int64_t piece = 0;                        // the pages come in pieces of this many bytes

    // Serve comes before Start so that the controller starts with the scripted server's address
    // already in its paths.
    void SetUp() override {
        Serve(f);
        f.Start();
    }

    // The update server of `g` answers from `pages`.
    void Serve(TAdminFixture& g) {
        // The handler looks into the pages at the time of each request, so a test may change them
        // between two updates. It holds references to this test and to the given fixture, and both
        // must outlive the requests.
        g.Paths.UpdateServer = Server;
        g.Http.OnRequest = [this, &g](const test::TFakeRequest& request) {
            const std::string rn = test::QueryValue(request.Url, "rn");
            // Logged before the lookup, so a request that ends in 404 is listed as well.
            asked.push_back(test::QueryValue(request.Url, "op") + ":" + rn);
            const auto page = pages.find(rn);
            if (page == pages.end())
                g.Http.Answer(request.Url, 404, "no such page");
            else
                g.Http.Answer(request.Url, {200, page->second, -1, piece});
        };
    }

    // The lyrics and the extra part go in as raw XML, without encoding. The month is kept to one
    // digit from 1 to 9: revision 5 gives 2026-06-01, revision 9 gives 2026-01-01.
    static std::string Song(const std::string& name, int rn, const std::string& lyrics,
                            const std::string& extra = "") {
        return "<" + name + "><r>" + lyrics + "</r><rn>" + std::to_string(rn) + "</rn><date>2026-0" +
               std::to_string(rn % 9 + 1) + "-01</date>" + extra + "</" + name + ">";
    }
    static std::string Page(const std::string& songs, bool more) {
        return "<vdp_server><response><songs>" + songs + "</songs><more>" + (more ? "1" : "0") +
               "</more></response></vdp_server>";
    }
    // Searches from the newest note back and gives an empty string if no page was shown. Notes
    // pile up over a test, so a test that runs several updates gets the page of the latest one.
    std::string LastPage() const {
        for (auto n = f.Notes.rbegin(); n != f.Notes.rend(); ++n)
            if (n->Code == uiShowPage) return n->Text;
        return {};
    }

    // The end notes, each of which must come after the last page.
    std::vector<test::TNote> EndNotes() const {
        std::vector<test::TNote> ends;
        bool pageAfter = false;
        for (const test::TNote& note : f.Notes) {
            // An end note clears the flag, so a page between two ends counts as part of the second
            // update. Page, end, page, end passes; page, end, page fails. Pages before the first
            // end are ignored.
            if (note.Code == uiSongDataEnded) ends.push_back(note), pageAfter = false;
            if (note.Code == uiShowPage && !ends.empty()) pageAfter = true;
        }
        EXPECT_FALSE(pageAfter) << "a page came after the end";
        return ends;
    }
};

TEST_F(UpdateTest, MergesPageByPageAndListsTheSongs) {
    // The highest revision on this page is 6 and more is announced, so the next request must ask
    // from 6. Revision 7 on the second page then becomes the highest one held.
    pages["0"] = Page(Song("n0001", 5, "Corrected lyrics") + Song("n0044", 6, "A new song"), true);
    pages["6"] = Page(Song("n0100", 7, "Another new song"), false);
    TVdAdmin& admin = *f.Admin;
    f.Notes.clear();
    admin.DoCmd("cmd:update=vd.xml");

    EXPECT_EQ(asked, (std::vector<std::string>{"update:0", "update:6"}));
    // The count and the list cover both pages, two songs and one. The links carry the song number
    // without its letter and leading zeros: n0044 becomes 44.
    EXPECT_EQ(
        LastPage(),
        "<h2>Update complete</h2>Done: received 3 new or updated translations:<br>"
        "<a href=\"cmd:song=1\">1</a>\n<a href=\"cmd:song=44\">44</a>\n<a href=\"cmd:song=100\">100</a>\n<p>"
        "<h3><a href=\"cmd:reload_song\">Back to the program</a></h3>");
    std::vector<TNoteKind> codes = f.Codes();
    EXPECT_NE(std::find(codes.begin(), codes.end(), uiSongsChanged), codes.end());
    EXPECT_EQ(EndNotes(), (std::vector<test::TNote>{{uiSongDataEnded, 3, 0}})); // after the result page
    EXPECT_EQ(admin.AppStatus(), asReady);
    EXPECT_FALSE(admin.IsBusy());
    EXPECT_EQ(admin.Data().GetRN(), 7);
    EXPECT_EQ(f.Song("n0001")->Val("r", ""), "Corrected lyrics");

    // Saved after each page: a fresh load of the file has the new songs.
    TVdData back;
    // Loads into a separate object, so the check sees what is in the file and not the controller's
    // copy in memory.
    back.Load(admin.DataFileName());
    EXPECT_NE(back.Songs()->ChildByName("n0100"), nullptr);

    // Nothing newer now.
    pages["7"] = Page("", false);
    // Without this the end note of the first update would still be in the list compared below.
    f.Notes.clear();
    admin.DoCmd("cmd:update=vd.xml");
    EXPECT_EQ(LastPage(), "<h2>Update complete</h2>Done: you already have all the latest data"
                          "<h3><a href=\"cmd:reload_song\">Back to the program</a></h3>");
    EXPECT_EQ(EndNotes(), (std::vector<test::TNote>{{uiSongDataEnded, 0, 0}}));
}

// An update that received nothing and stopped on an error says so in its heading, with the
// server and the cause; the error lines below stay.
TEST_F(UpdateTest, ErrorLines) {
    // The first two pages would be a valid empty update but for what stands in front of the root
    // element: an XML declaration, or a single space. Either is enough for a refusal. The last
    // page announces more without raising the revision, so asking again from 0 would never get
    // further; the update must stop with an error instead.
    struct Case {
        std::string page; // answer to rn=0; empty: no such page (404)
        std::string cause;
        std::string error;
    } cases[] = {
        {"<?xml version=\"1.0\"?>" + Page("", false), "its answer was not a song update",
         "Error: Did not receive update from server<br>"},
        {" " + Page("", false), "its answer was not a song update",
         "Error: Did not receive update from server<br>"},
        {"", "the server answered with status 404",
         "Error: There was a problem getting the latest versions. <p>Check your internet connection, try "
         "again "
         "later, or contact support@veladrin.example if it looks like the problem is on our side.<br>"},
        {Page("", true), "it offered more songs but sent none",
         "Error: Internal error RN=0 LastRN=0<br>"}, // more, but nothing newer
    };
    const std::string host = f.Paths.UpdateServer.substr(std::string("http://").size());
    for (const auto& c : cases) {
        // The cases share one controller. That works because none of them merges a song, so each
        // update asks from revision 0 again. An empty page text leaves the map empty, which makes
        // the handler answer 404.
        pages.clear();
        if (!c.page.empty()) pages["0"] = c.page;
        f.Notes.clear();
        f.Admin->DoCmd("cmd:update=vd.xml");
        // The first number of the end note is the count of songs received, the second is 1 when
        // the update stopped on an error.
        EXPECT_EQ(EndNotes(), (std::vector<test::TNote>{{uiSongDataEnded, 0, 1}})) << c.page;
        EXPECT_EQ(LastPage(), "<h2>The update from " + host + " failed: " + c.cause + "</h2>" + c.error +
                                  "<h3><a href=\"cmd:reload_song\">Back to the program</a></h3>")
            << c.page;
        EXPECT_EQ(f.Admin->AppStatus(), asReady);
    }
}

TEST(UpdateFailure, AServerThatIsDownIsNamedInTheHeading) {
    TAdminFixture down;
    // The port belongs to the name shown, so the heading must keep it.
    const std::string host = "update.example.org:8081";
    down.Paths.UpdateServer = "http://" + host;
    down.Http.Answer(down.Paths.UpdateServer + "/?op=update&rn=0", HttpClientError); // no connection
    down.Start();
    down.Admin->DoCmd("cmd:update=vd.xml");
    std::string page;
    for (const test::TNote& note : down.Notes)
        if (note.Code == uiShowPage) page = note.Text;
    // A search backwards from position 0 can match only at the very start, so this checks what the
    // page begins with and leaves its remaining text open.
    EXPECT_EQ(page.rfind("<h2>The update from " + host + " failed: " + HttpFailureText(HttpClientError) +
                             "</h2>Error: There was a problem getting the latest versions.",
                         0),
              0u)
        << page;
    EXPECT_EQ(page.find("Update complete"), std::string::npos);
}

// The server cuts pages of at most UpdatePageBytes of songs; ten times that is taken, more is
// refused unread.
TEST_F(UpdateTest, APageUpToTenTimesTheServersCutIsTakenALargerOneRefused) {
    // Builds songs n0001, n0002 and so on, with revisions counting from 1. Adding 10000 and
    // dropping the first digit pads the number to four digits: 7 gives 10007 and then 0007, 1000
    // gives 11000 and then 1000.
    auto songs = [](int count, size_t lyrics) {
        std::string text;
        for (int i = 1; i <= count; ++i) {
            const std::string number = std::to_string(10000 + i).substr(1);
            text += Song("n" + number, i, std::string(lyrics, 'a'));
        }
        return text;
    };
    // A thousand songs share nine times the server's cut as lyrics, and their tags come on top.
    // The two assertions make sure that the page really lies between nine and ten times the cut,
    // or the test would prove nothing about the limit.
    const std::string large = Page(songs(1000, 9 * UpdatePageBytes / 1000), false);
    ASSERT_GT(large.size(), 9 * static_cast<size_t>(UpdatePageBytes));
    ASSERT_LT(large.size(), 10 * static_cast<size_t>(UpdatePageBytes));
    pages["0"] = large;
    f.Admin->DoCmd("cmd:update=vd.xml");
    // The 76 characters are the heading and the count line; the links to the thousand songs follow
    // them.
    EXPECT_EQ(LastPage().substr(0, 76),
              "<h2>Update complete</h2>Done: received 1000 new or updated translations:<br>");
    EXPECT_EQ(f.Admin->Data().GetRN(), 1000);

    pages.clear();
    // The database now holds revision 1000, so the next request asks from there. The lyrics alone
    // are ten times the cut, so the tags around them push the page over the limit.
    pages["1000"] = Page(Song("n0001", 1001, std::string(10 * UpdatePageBytes, 'b')), false);
    f.Admin->DoCmd("cmd:update=vd.xml");
    // The heading shows the cause with its apostrophe encoded, while the error line below keeps it
    // plain.
    EXPECT_EQ(LastPage(), "<h2>The update from " + f.Paths.UpdateServer.substr(7) +
                              " failed: the server&#39;s answer was larger than allowed</h2>Error: The "
                              "server's answer was larger than an update page may "
                              "be.<br><h3><a href=\"cmd:reload_song\">Back to the program</a></h3>");
    EXPECT_EQ(f.Admin->Data().GetRN(), 1000);
}

// Without the network library the result page says so instead of blaming the connection.
TEST_F(UpdateTest, WithoutTheNetworkLibraryThePageSaysWhy) {
    // Holds until the end of the test, so the library's file name is still the missing one when
    // the update words its error.
    TNetLibrariesOverride missing("libcurl-missing.so.4", CryptoLibraryFile);
    // Replaces the handler that Serve installed; the pages play no part in this test.
    f.Http.OnRequest = [this](const test::TFakeRequest& request) {
        f.Http.Answer(request.Url, HttpNoLibrary);
    };
    f.Admin->DoCmd("cmd:update=vd.xml");
    EXPECT_NE(
        LastPage().find("Error: The update could not start: the network library could not be loaded (cannot "
                        "load libcurl-missing.so.4"),
        std::string::npos)
        << LastPage();
    EXPECT_EQ(f.Admin->AppStatus(), asReady);
}

// Pages that cannot be trusted merge nothing: what the database held stays, earlier pages stay
// merged and saved, and the result page says the data was unusable.
TEST_F(UpdateTest, AnUnusablePageMergesNothing) {
    const std::string recordings = "<mm><mf><u>http://h/new/One.mp3</u></mf></mm>";
    std::string deep;
    for (int i = 0; i < 1100; ++i)
        deep += "<d>";
    // The whole page is the source of the two cut ones below. The second cut falls exactly between
    // two songs, so what arrived holds one complete song, and even that one must not be merged.
    const std::string full =
        Page(Song("n0001", 2, "New words", recordings) + Song("n0044", 3, "More"), false);
    struct Case {
        const char* what;
        std::string page; // the answer to rn=1
    } cases[] = {
        {"cut in the middle of a song", full.substr(0, full.find("New wo"))},
        {"cut after a whole song", full.substr(0, full.find("<n0044>"))},
        {"end tags missing",
         "<vdp_server><response><songs>" + Song("n0001", 2, "New words") + "<more>0</more>"},
        {"nested too deeply", Page(Song("n0001", 2, "New words", "<mm>" + deep), false)},
        {"a revision far above the highest held", Page(Song("n0001", 2147483647, "New words"), false)},
        {"a revision below 1", Page(Song("n0001", 0, "New words"), false)},
        {"no revision at all", Page("<n0001><r>New words</r></n0001>", false)},
        {"no revision above the highest held", Page(Song("n0001", 1, "New words"), false)},
        {"a song with two revisions, the second no number",
         Page("<n0001><r>New words</r><rn>8</rn><rn>8UNI</rn></n0001>", false)},
        {"a song with two revisions", Page("<n0001><r>New words</r><rn>8</rn><rn>9</rn></n0001>", false)},
    };
    for (const auto& c : cases) {
        // A fresh database for each case, since the first page raises the revision to 1 and the
        // next case must again begin at 0.
        TAdminFixture g; // a home of its own
        Serve(g);
        TVdAdmin& admin = g.Start();
        const std::string lyricsBefore = g.Song("n0001")->Val("r", "");
        const int recordingsBefore = g.Song("n0001")->MediaCount();
        // With no recordings to begin with, an unchanged count would not show that the refused
        // page left them alone.
        ASSERT_GT(recordingsBefore, 0);
        pages.clear();
        // A good page comes first and announces more, so the bad one is requested with rn=1, when
        // a song has already been merged and saved.
        pages["0"] = Page(Song("n0002", 1, "First page"), true);
        pages["1"] = c.page;
        admin.DoCmd("cmd:update=vd.xml");

        std::string result;
        for (const auto& note : g.Notes)
            if (note.Code == uiShowPage) result = note.Text;
        // One song was received, so the heading still says complete and the error follows the
        // list. The failure heading is for an update that received nothing.
        EXPECT_EQ(result, "<h2>Update complete</h2>Done: received 1 new or updated translations:<br>"
                          "<a href=\"cmd:song=2\">2</a>\n"
                          "<p>Error: Did not receive usable data from the server<br>"
                          "<h3><a href=\"cmd:reload_song\">Back to the program</a></h3>")
            << c.what;
        EXPECT_EQ(g.Song("n0001")->Val("r", ""), lyricsBefore) << c.what;
        EXPECT_EQ(g.Song("n0001")->MediaCount(), recordingsBefore) << c.what;
        EXPECT_EQ(g.Song("n0044"), nullptr) << c.what;
        EXPECT_EQ(admin.Data().GetRN(), 1) << c.what;
        TVdData back; // the first page was saved
        back.Load(admin.DataFileName());
        EXPECT_EQ(back.Val("songs > n0002 > r", ""), "First page") << c.what;

        // The next update asks from the last good revision.
        asked.clear();
        pages["1"] = Page("", false);
        admin.DoCmd("cmd:update=vd.xml");
        // Exactly one request, from revision 1: a revision named on the refused page, such as
        // 2147483647, must not have become the starting point.
        EXPECT_EQ(asked, std::vector<std::string>{"update:1"}) << c.what;
    }
}

// A database that cannot be saved is told on the result page, with the reason.
TEST_F(UpdateTest, ADatabaseThatCannotBeSavedIsTold) {
    pages["0"] = Page(Song("n0001", 2, "New words"), false);
    {
        // The disk is full only inside this block, so the file can be loaded normally afterwards.
        test::TFullDisk full(16);
        f.Admin->DoCmd("cmd:update=vd.xml");
    }
    // Checks the text up to the bracket; the reason inside it is left open.
    EXPECT_NE(LastPage().find("Error: The song database could not be saved ("), std::string::npos)
        << LastPage();
    TVdData onDisk;
    onDisk.Load(f.Admin->DataFileName());
    EXPECT_NE(onDisk.Val("songs > n0001 > r", ""), "New words");
}

// "Stop update" ends the transfer in progress: the slow page never arrives, nothing is merged and
// no error is shown.
TEST_F(UpdateTest, StopUpdateEndsTheTransferInProgress) {
    pages["0"] = Page(Song("n0001", 5, "Too late"), false);
    // Small pieces give the transfer many steps, so that the stop can arrive while the page is
    // still under way.
    piece = 10;
    TVdAdmin& admin = *f.Admin;
    bool stopped = false;
    // Waits for the first request, because a stop sent earlier would not test a running transfer.
    // The flag is set before the command is sent, so a nested call of this handler cannot send it
    // twice.
    f.Platform.OnProcessMessages = [&] {
        if (!f.Http.Requests.empty() && !stopped) {
            stopped = true;
            admin.DoCmd("cmd:stop_update");
        }
    };
    int64_t arrived = 0;
    f.View.OnNote = [&](const test::TNote& note) {
        // Keeps the largest byte count reported; staying below the page's size shows that the
        // transfer was cut short and not merely ignored at its end.
        if (note.Code == uiProgress) arrived = std::max(arrived, note.A);
    };
    admin.DoCmd("cmd:update=vd.xml");
    f.Platform.OnProcessMessages = nullptr;
    ASSERT_TRUE(stopped);
    EXPECT_LT(arrived, int64_t(pages["0"].size())) << "the page went on to its end";
    EXPECT_NE(f.Song("n0001")->Val("r", ""), "Too late");
    // A stopped update that received nothing ends on the same page as one that found nothing new.
    EXPECT_EQ(LastPage(), "<h2>Update complete</h2>Done: you already have all the latest data"
                          "<h3><a href=\"cmd:reload_song\">Back to the program</a></h3>");
    EXPECT_EQ(admin.AppStatus(), asReady);
}

// Text from the server is shown as text on the progress page.
TEST_F(UpdateTest, TheServersDateIsShownAsText) {
    // Built from nodes, which encode the value when written. The Song helper would put the date in
    // raw, and the link would be read as an element instead of text.
    TXMLNode song("n0001");
    song.AddNewNode("r", "x");
    song.AddNewNode("rn", "2");
    song.AddNewNode("date", "<a href=\"cmd:pl=delete@1\">2026</a>"); // written with its encoding
    pages["0"] = Page(song.IndentedText2(""), true);
    pages["2"] = Page("", false);
    f.Admin->DoCmd("cmd:update=vd.xml");
    bool seen = false;
    for (const auto& note : f.Notes) {
        // Passes over the other pages. The check after the loop is needed because without a
        // matching page no expectation in here would run.
        if (note.Code != uiShowPage || note.Text.find("Received 1 songs") == std::string::npos) continue;
        seen = true;
        EXPECT_NE(note.Text.find("(Until &lt;a href=&quot;cmd:pl=delete@1&quot;&gt;2026&lt;/a&gt;)"),
                  std::string::npos)
            << note.Text;
    }
    EXPECT_TRUE(seen);
}

TEST_F(UpdateTest, SongsAreMergedByTheRules) {
    // The pointer is kept over the update and read again at the end, so the merge has to change
    // this song in place and not replace its node.
    TVdSong* song = f.Song("n0001");
    song->MM()->AddNewNode("mf2")->AddNewNode("u", "http://h/old/Extra.mp3");
    // The first recording has a g value and the second has none, which decides their order after
    // the repairs.
    const std::string mm =
        "<mm><mf><u>http://h/new/One.mp3</u><g>P</g></mf><mf><u>http://h/new/Two.mp3</u></mf></mm>";
    // The names n01 and x0002 do not have the form of a letter n with four digits. Both songs are
    // skipped and not counted, without spoiling the rest of the page.
    pages["0"] = Page(
        Song("n0001", 3, "New words", mm) + Song("n01", 4, "skipped") + Song("x0002", 4, "skipped"), false);
    f.Admin->DoCmd("cmd:update=vd.xml");
    EXPECT_NE(LastPage().find("Done: received 1 new or updated"), std::string::npos) << LastPage();
    EXPECT_EQ(f.Admin->Data().Songs()->ChildByName("n01"), nullptr);
    // The stored "mf" recordings were replaced; the "mf2" one stays. Repairs then put the
    // recording with a singer first.
    std::string urls;
    for (int i = 0; i < song->MediaCount(); ++i)
        urls += song->GetMedia(i)->Name() + " " + song->GetMedia(i)->URL() + ";";
    EXPECT_EQ(urls, "mf http://h/new/One.mp3;mf2 http://h/old/Extra.mp3;mf http://h/new/Two.mp3;");
}

TEST_F(UpdateTest, OtherValuesOnlyRunTheCommonSteps) {
    TVdMedia* media = f.Song("n0002")->GetMedia(0);
    f.PlaceRecording(media);
    // Something must be playing first, so that the stop expected below can be seen as the work of
    // the update command.
    f.Admin->DoCmd("cmd:Play=" + media->MyInstance());
    f.Notes.clear();
    f.Admin->DoCmd("cmd:update=something");
    EXPECT_EQ(f.Admin->Playback().PlayStatus(), plStoppedByUser);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(f.Admin->AppStatus(), asReady);
    std::vector<test::TNote> status;
    for (const auto& n : f.Notes)
        if (n.Code == uiAppStatus || n.Code == uiBusy) status.push_back(n);
    // The order matters: busy is raised before the status changes to updating, and is dropped
    // before the status returns to ready.
    EXPECT_EQ(status, (std::vector<test::TNote>{{uiBusy, 1, 0, ""},
                                                {uiAppStatus, asUpdating, 0, ""},
                                                {uiBusy, 0, 0, ""},
                                                {uiAppStatus, asReady, 0, ""}}));
}

} // namespace
} // namespace vdp
