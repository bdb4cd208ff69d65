// Where relative server requests go, what every transfer runs with, and that each reaches the
// controller's HTTP client so.

#include "support/adminfixture.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vdp::test {
namespace {

// Each test starts a controller from a fixture and checks its server object through what a fake
// HTTP client recorded. Addresses and canned answers are set before Start(); settings are changed
// afterwards through Setup(), and the server sees them without a restart. Control(kind) joins the
// limits of a transfer kind with the time-outs from the settings and the callbacks for progress
// and cancelling, and Fetch, FetchString and Stream carry requests to the client. The base address
// is chosen in order: the test server if switched on, then the "url" setting, then the update
// server.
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

    // The "url" setting still holds songs.example.org here, so this shows the switch winning over
    // a setting that is filled in.
    server.UseTestServer = true;
    EXPECT_EQ(server.BaseURL(), "http://127.0.0.1:8080");

    server.UseTestServer = false;
    // A value that reads false counts as no address, so "0" falls back to the update server
    // instead of becoming a host name.
    admin.Setup().FOCN("url", "")->SetValue("0"); // reads false
    EXPECT_EQ(server.BaseURL(), "https://update.example.org");
}

TEST(ServerTest, TransfersTakeTheirTimeOutsFromTheSettingsAndEndWhenTheWindowCloses) {
    TAdminFixture f;
    TVdAdmin& admin = f.Start();
    // Expected values come from default options rather than literals, so the test still holds when
    // a default is changed.
    const THttpOptions defaults;
    TTransferControl control = admin.Server().Control(tkRecording);
    EXPECT_EQ(control.Options.ConnectTimeoutMs, defaults.ConnectTimeoutMs);
    EXPECT_EQ(control.Options.StallTimeoutMs, defaults.StallTimeoutMs);
    ASSERT_TRUE(control.Cancelled);
    EXPECT_FALSE(control.Cancelled());
    EXPECT_EQ(control.Events, &f.Platform) << "the window's events run while a transfer waits";

    // The settings are in seconds and the options in milliseconds: "3" becomes 3000.
    admin.Setup().FOCN("connect_timeout", "")->SetValue("3");
    admin.Setup().FOCN("stall_timeout", "")->SetValue("-5"); // not above 0: the default stays
    // A new control is taken because the earlier one was made before the settings changed.
    control = admin.Server().Control(tkRecording);
    EXPECT_EQ(control.Options.ConnectTimeoutMs, 3000);
    EXPECT_EQ(control.Options.StallTimeoutMs, defaults.StallTimeoutMs);

    // Drops what was noted so far, since the comparison below expects exactly the two progress
    // calls.
    f.Notes.clear();
    control.Progress(10, 20, "http://h/a.mp3");
    // Sizes of -1 must reach the window unchanged, neither clamped to 0 nor left out.
    control.Progress(-1, -1, "http://h/a.mp3");
    EXPECT_EQ(f.Notes, (std::vector<TNote>{{uiProgress, 10, 20, "http://h/a.mp3"},
                                           {uiProgress, -1, -1, "http://h/a.mp3"}}));

    // The control was taken before the close, so Cancelled must look at the controller's present
    // state and not at a value stored when the control was made.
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
    // The three strict comparisons form a chain: answer, song data, program, recording.
    EXPECT_LT(of[tkAnswer].MaxBodyBytes, of[tkSongData].MaxBodyBytes);
    EXPECT_LT(of[tkSongData].MaxBodyBytes, of[tkProgram].MaxBodyBytes);
    EXPECT_LT(of[tkProgram].MaxBodyBytes, of[tkRecording].MaxBodyBytes);
    // tkAnswer is left out of this list because its deadline cannot be below itself.
    for (const TTransferKind kind : {tkSongData, tkRecording, tkProgram})
        EXPECT_LT(of[tkAnswer].TotalTimeoutMs, of[kind].TotalTimeoutMs) << kind;
}

// The fetches go through the controller's client to the absolute URL, and say what came.
TEST(ServerTest, FetchesGoThroughTheClient) {
    TAdminFixture f;
    f.Paths.UpdateServer = "https://update.example.org";
    f.Http.Answer("https://update.example.org/?op=get_ver", 200, "<vdp_server/>");
    f.Http.Answer("http://elsewhere/partial", 206, "part of it");
    f.Http.Answer("http://elsewhere/lost", HttpClientError);
    const TServer& server = f.Start().Server();
    // The last address has no answer prepared above, and the fake client then reports 404 with an
    // empty body.
    const struct {
        std::string Url;
        int Status;
        std::string Body; // what the fetched stream holds
    } cases[] = {
        {"/?op=get_ver", 200, "<vdp_server/>"},
        {"http://elsewhere/partial", 206, "part of it"},
        {"http://elsewhere/lost", HttpClientError, ""},
        {"http://elsewhere/missing", 404, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Url);
        // Starts as the opposite of the expected result, so a Fetch that never sets it is caught:
        // for status 200 it begins true and must end false.
        bool failed = c.Status == 200;
        int status = 0;
        std::unique_ptr<TMemoryStream> body = server.Fetch(c.Url, failed, tkProgram, &status);
        EXPECT_EQ(status, c.Status);
        // Only 200 is a success here; 206 counts as failed although its body is handed over.
        EXPECT_EQ(failed, c.Status != 200);
        EXPECT_EQ(body->Data(), c.Body);
        // A successful body is rewound for reading, while a failed one stays at its end: "part of
        // it" leaves the position at 10.
        EXPECT_EQ(body->Position(), c.Status == 200 ? 0 : body->Size());
        // Unlike Fetch, FetchString gives no text at all on failure, so the 206 case yields an
        // empty string.
        EXPECT_EQ(server.FetchString(c.Url, failed), c.Status == 200 ? c.Body : "");
    }
    TMemoryStream streamed;
    EXPECT_EQ(server.Stream("http://elsewhere/partial", streamed, server.Control(tkRecording)), 206);
    EXPECT_EQ(streamed.Data(), "part of it");
    const std::vector<std::string> urls = f.Http.Urls();
    EXPECT_EQ(urls.front(), "https://update.example.org/?op=get_ver");
    EXPECT_EQ(urls.back(), "http://elsewhere/partial");
    EXPECT_EQ(f.Http.Requests.back().Call, hcStream);
    // The last request is the streamed one checked above, so the loop stops one short of it.
    for (size_t i = 0; i + 1 < f.Http.Requests.size(); ++i)
        EXPECT_EQ(f.Http.Requests[i].Call, hcDownload) << urls[i];
}

// Each part's transfers reach the client with the limits of their kind and the time-outs of the
// settings: the recordings', the song-data pages', the version answer's, the program's and its
// manifest's.
TEST(ServerTest, EachTransferReachesTheClientWithTheLimitsOfItsKind) {
    TAdminFixture f;
    f.Paths.UpdateServer = "http://update.example.org";
    f.ShipSongs({{"n0001", "Amar", "Mine", {"http://media.example.org/a.mp3"}}});
    f.Http.Answer("http://media.example.org/a.mp3", 200, "ID3 recording");
    // The path in mac_update is appended to the server's /download/ to make the program's address
    // requested below.
    f.Http.Answer("http://update.example.org/?op=get_ver", 200,
                  "<vdp_server><response><ver><mac_update>linux/App_99_0</mac_update></ver></response>"
                  "</vdp_server>");
    f.Http.Answer("http://update.example.org/download/linux/App_99_0", 200, std::string(MinProgramSize, 'p'));
    TVdAdmin& admin = f.Start();
    admin.Setup().FOCN("stall_timeout", "")->SetValue("7");
    admin.Setup().FOCN("connect_timeout", "")->SetValue("4");

    // Requests are compared by index, so the order of these steps must match the table below.
    admin.DownloadSong(f.Song("n0001")->GetMedia(0), false);
    admin.Downloads().DownloadNext();
    admin.DoCmd("cmd:update=vd.xml");
    admin.DoCmd("cmd:update=check_latest");
    // This step adds two requests, the program and then its manifest at the same address plus
    // ".manifest"; the version is asked for only once over both update steps.
    admin.DoCmd("cmd:update=download_latest");

    const struct {
        std::string Url;
        THttpCall Call;
        TTransferKind Kind;
    } expected[] = {
        {"http://media.example.org/a.mp3", hcStream, tkRecording},
        {"http://update.example.org/?op=update&rn=0", hcStream, tkSongData},
        {"http://update.example.org/?op=get_ver", hcDownload, tkAnswer},
        {"http://update.example.org/download/linux/App_99_0", hcDownload, tkProgram},
        {"http://update.example.org/download/linux/App_99_0.manifest", hcDownload, tkAnswer},
    };
    // Stops the test on a wrong count, because the loop indexes the recorded requests by the
    // table's length.
    ASSERT_EQ(f.Http.Requests.size(), std::size(expected)) << ::testing::PrintToString(f.Http.Urls());
    for (size_t i = 0; i < std::size(expected); ++i) {
        const TFakeRequest& request = f.Http.Requests[i];
        const THttpOptions options = admin.Server().Control(expected[i].Kind).Options;
        SCOPED_TRACE(request.Url);
        EXPECT_EQ(request.Url, expected[i].Url);
        EXPECT_EQ(request.Call, expected[i].Call);
        EXPECT_EQ(request.Options.MaxBodyBytes, options.MaxBodyBytes);
        EXPECT_EQ(request.Options.TotalTimeoutMs, options.TotalTimeoutMs);
        // Literals are used here, unlike for the limits above, so a setting that never reached the
        // client or was not turned into milliseconds shows: "7" must arrive as 7000.
        EXPECT_EQ(request.Options.StallTimeoutMs, 7000);
        EXPECT_EQ(request.Options.ConnectTimeoutMs, 4000);
    }
}

} // namespace
} // namespace vdp::test
