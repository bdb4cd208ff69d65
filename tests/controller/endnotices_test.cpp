// The desktop notices of work that ends while the user looks elsewhere, heard from a real
// controller working against scripted answers: one notice when a queue of downloads has run dry
// or a song-data update is over, none while the window is active.

#include "controller/endnotices.h"
#include "support/adminfixture.h"
#include "util/strutil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace vdp {
namespace {

using test::TAdminFixture;

struct EndNoticesTest : ::testing::Test {
    TAdminFixture f;
    bool active = false;
    std::vector<std::pair<std::string, std::string>> told; // the fake sink: title and body
    TEndNotices notices{[this] { return active; },
                        [this](const std::string& title, const std::string& body) {
                            told.push_back({title, body});
                        }};
    static std::string At(const std::string& path) { return "http://update.example.org" + path; }

    void SetUp() override {
        f.Http.Answer(At("/audio/good1.mp3"), 200, std::string(4000, 'a'));
        f.Http.Answer(At("/audio/good2.mp3"), 200, std::string(4000, 'a'));
        f.Paths.UpdateServer = At("");
        f.ShipSongs({{"n0001", "Amar", "Mine", {At("/audio/good1.mp3"), At("/audio/gone.mp3")}},
                     {"n0002", "Ogo", "O", {At("/audio/good2.mp3")}}});
        f.Start().SetListener(&notices);
    }

    // Queues these recordings and works the queue off as the window's timer does; what was told
    // before the last download ended is kept in `early`.
    void Download(const std::vector<TVdMedia*>& media,
                  std::vector<std::pair<std::string, std::string>>& early) {
        TVdAdmin& admin = *f.Admin;
        for (TVdMedia* m : media)
            admin.DownloadSong(m, false);
        for (int tick = 0; admin.Downloads().IsPending() && tick < 10; ++tick) {
            early = told;
            admin.Downloads().DownloadNext();
        }
    }
    TVdMedia* Good1() { return f.Song("n0001")->GetMedia(0); }
    TVdMedia* Gone() { return f.Song("n0001")->GetMedia(1); }
    TVdMedia* Good2() { return f.Song("n0002")->GetMedia(0); }
};

TEST_F(EndNoticesTest, AQueueThatRunsDryIsToldOnceWhileTheWindowIsInactive) {
    const struct {
        const char* What;
        bool Active;
        std::vector<TVdMedia* (EndNoticesTest::*)()> Media;
        std::vector<std::pair<std::string, std::string>> Expected;
    } cases[] = {
        {"all stored, inactive",
         false,
         {&EndNoticesTest::Good1, &EndNoticesTest::Good2},
         {{"Downloads finished", "2 recordings downloaded."}}},
        {"one failed, inactive",
         false,
         {&EndNoticesTest::Good1, &EndNoticesTest::Gone, &EndNoticesTest::Good2},
         {{"Downloads finished", "2 recordings downloaded, 1 could not be downloaded."}}},
        {"only failures",
         false,
         {&EndNoticesTest::Gone},
         {{"Downloads finished", "1 recording could not be downloaded."}}},
        {"one, window active", true, {&EndNoticesTest::Good1, &EndNoticesTest::Gone}, {}},
        // What ended while the window was active is not carried into the next queue.
        {"the next queue, inactive",
         false,
         {&EndNoticesTest::Good2},
         {{"Downloads finished", "1 recording downloaded."}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        for (TVdMedia* m : {Good1(), Good2()})
            std::filesystem::remove(Utf16ToUtf8(m->FileNameW(false)));
        told.clear();
        active = c.Active;
        std::vector<TVdMedia*> media;
        for (auto get : c.Media)
            media.push_back((this->*get)());
        std::vector<std::pair<std::string, std::string>> early;
        Download(media, early);
        EXPECT_FALSE(f.Admin->Downloads().IsPending());
        EXPECT_EQ(early, (std::vector<std::pair<std::string, std::string>>{}))
            << "told before the queue ended";
        EXPECT_EQ(told, c.Expected);
    }
}

// A recording queued while another downloads keeps the queue going: one notice at its end.
TEST_F(EndNoticesTest, ARecordingAddedDuringTheQueueMovesItsEnd) {
    TVdAdmin& admin = *f.Admin;
    admin.DownloadSong(Good1(), false);
    admin.Downloads().DownloadNext();
    EXPECT_EQ(told.size(), 1u); // that queue ended
    told.clear();
    admin.DownloadSong(Good2(), false);
    admin.DownloadSong(Gone(), false);
    admin.Downloads().DownloadNext();
    EXPECT_TRUE(told.empty());
    admin.Downloads().DownloadNext();
    EXPECT_EQ(told, (std::vector<std::pair<std::string, std::string>>{
                        {"Downloads finished", "1 recording downloaded, 1 could not be downloaded."}}));
}

TEST_F(EndNoticesTest, TheEndOfASongDataUpdateIsToldWhileTheWindowIsInactive) {
    const std::string twoSongs =
        "<vdp_server><response><songs><n0001><r>New</r><rn>5</rn><date>2026-01-01</date></n0001>"
        "<n0044><r>Newer</r><rn>6</rn><date>2026-01-02</date></n0044></songs><more>0</more></response>"
        "</vdp_server>";
    const struct {
        const char* What;
        bool Active;
        std::string Page; // empty: the server has none (404)
        std::vector<std::pair<std::string, std::string>> Expected;
    } cases[] = {
        {"songs received", false, twoSongs, {{"Song update finished", "2 new or updated songs received."}}},
        {"nothing new",
         false,
         "<vdp_server><response><songs></songs><more>0</more></response></vdp_server>",
         {{"Song update finished", "You already have all the latest songs."}}},
        {"the server failed",
         false,
         "",
         {{"Song update finished", "The update stopped on a problem; the song pane says which."}}},
        {"window active", true, twoSongs, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TAdminFixture g; // a database of its own, at revision 0
        g.Paths.UpdateServer = At("");
        if (!c.Page.empty()) g.Http.Answer(At("/?op=update&rn=0"), 200, c.Page);
        g.Start().SetListener(&notices);
        told.clear();
        active = c.Active;
        g.Admin->DoCmd("cmd:update=vd.xml");
        EXPECT_EQ(told, c.Expected);
    }
}

// After the window's close the controller says nothing more, to the listener either.
TEST_F(EndNoticesTest, NothingIsToldOnceTheWindowCloses) {
    f.Admin->DownloadSong(Good1(), false);
    f.Admin->CloseQuery();
    f.Admin->Downloads().DownloadNext();
    EXPECT_TRUE(told.empty());
}

} // namespace
} // namespace vdp
