// Where relative server requests go, and what every transfer runs with.

#include "support/adminfixture.h"

#include <gtest/gtest.h>

#include <map>

namespace vdp::test {
namespace {

TEST(ServerTest, TestServerThenSettingThenTheUpdateServer) {
    TAdminFixture f;
    f.Paths.UpdateServer = "https://update.example.org";
    TVdAdmin& admin = f.Start();
    TServer& server = admin.Server();
    EXPECT_EQ(server.BaseURL(), "https://update.example.org");
    EXPECT_EQ(server.AbsoluteURL("/?op=get_ver"), "https://update.example.org/?op=get_ver");
    EXPECT_EQ(server.AbsoluteURL("http://elsewhere/a.mp3"), "http://elsewhere/a.mp3");

    admin.Setup().FOCN("url", "")->SetValue("https://songs.example.org");
    EXPECT_EQ(server.BaseURL(), "https://songs.example.org");
    EXPECT_EQ(server.UpdateServer(), "https://update.example.org") << "the song-data update keeps its server";

    server.UseTestServer = true;
    EXPECT_EQ(server.BaseURL(), "http://127.0.0.1:8080");

    server.UseTestServer = false;
    admin.Setup().FOCN("url", "")->SetValue("0"); // reads false
    EXPECT_EQ(server.BaseURL(), "https://update.example.org");
}

TEST(ServerTest, TransfersTakeTheirTimeOutsFromTheSettingsAndEndWhenTheWindowCloses) {
    TAdminFixture f;
    TVdAdmin& admin = f.Start();
    const THttpOptions defaults = HttpOptions();
    TTransferControl control = admin.Server().Control(tkRecording);
    EXPECT_EQ(control.Options.ConnectTimeoutMs, defaults.ConnectTimeoutMs);
    EXPECT_EQ(control.Options.StallTimeoutMs, defaults.StallTimeoutMs);
    ASSERT_TRUE(control.Cancelled);
    EXPECT_FALSE(control.Cancelled());

    admin.Setup().FOCN("connect_timeout", "")->SetValue("3");
    admin.Setup().FOCN("stall_timeout", "")->SetValue("-5"); // not above 0: the default stays
    control = admin.Server().Control(tkRecording);
    EXPECT_EQ(control.Options.ConnectTimeoutMs, 3000);
    EXPECT_EQ(control.Options.StallTimeoutMs, defaults.StallTimeoutMs);

    f.Notes.clear();
    control.Progress(10, 20, "http://h/a.mp3");
    control.Progress(-1, -1, "http://h/a.mp3");
    EXPECT_EQ(f.Notes, (std::vector<TNote>{{uiProgress, 10, 20, "http://h/a.mp3"},
                                           {uiProgress, -1, -1, "http://h/a.mp3"}}));

    admin.CloseQuery();
    EXPECT_TRUE(control.Cancelled());
}

// Every kind of transfer ends: each has a body limit and an overall deadline. A song-data page
// may be ten times what the server cuts a page at and no more; the small answers are the most
// bounded, and a recording may be the largest download.
TEST(ServerTest, EveryKindOfTransferHasALimitAndADeadline) {
    TAdminFixture f;
    TServer& server = f.Start().Server();
    std::map<TTransferKind, THttpOptions> of;
    for (const TTransferKind kind : {tkSongData, tkAnswer, tkRecording, tkProgram}) {
        of[kind] = server.Control(kind).Options;
        EXPECT_GT(of[kind].MaxBodyBytes, 0) << kind;
        EXPECT_GT(of[kind].TotalTimeoutMs, 0) << kind;
    }
    EXPECT_EQ(of[tkSongData].MaxBodyBytes, 10 * UpdatePageBytes);
    EXPECT_LT(of[tkAnswer].MaxBodyBytes, of[tkSongData].MaxBodyBytes);
    EXPECT_LT(of[tkSongData].MaxBodyBytes, of[tkProgram].MaxBodyBytes);
    EXPECT_LT(of[tkProgram].MaxBodyBytes, of[tkRecording].MaxBodyBytes);
    for (const TTransferKind kind : {tkSongData, tkRecording, tkProgram})
        EXPECT_LT(of[tkAnswer].TotalTimeoutMs, of[kind].TotalTimeoutMs) << kind;
}

} // namespace
} // namespace vdp::test
