// One GET against scripted loopback answers: status codes, which bodies are kept, redirects,
// cut and stalled bodies, what the caller controls (time-outs, cancel, progress) and the event
// pump while waiting.

#include "net/fetch.h"
#include "net/http.h"
#include "net/loopback.h"

#include "support/fakeplatform.h"

#include <gtest/gtest.h>

namespace vdp::test {
namespace {

// Registers scripted answers on a loopback server, fetches them through the download functions and
// compares the returned code with the bytes that landed in a memory stream. SetUp adds the
// handlers before it starts the server, and a test then passes a path's address, a stream and
// usually a TTransferControl holding limits or callbacks. Results below the HTTP range of codes,
// such as HttpClientError, stand beside real status codes in the same return value. Handlers run
// on the server's threads, so what they share with a test is kept atomic.
class HttpTest : public ::testing::Test {
protected:
    void SetUp() override {
        S.Svr.Get("/ok", [this](const httplib::Request&, httplib::Response& res) {
            ++OkHits;
            res.set_content("hello body", "text/plain");
        });
        S.Svr.Get("/nocontent", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
        S.Svr.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            // The 404 carries a body on purpose: without one, a test could not tell a dropped
            // error page from an answer that had none.
            res.set_content("<html>not here</html>", "text/html");
        });
        S.Svr.Get("/moved", [](const httplib::Request&, httplib::Response& res) {
            // The target is a path that exists and counts its hits, so a client that followed the
            // redirect would show up both as code 200 and as a raised OkHits.
            res.set_redirect("/ok", 302);
            res.set_content("moved away", "text/plain");
        });
        S.Svr.Get("/empty", [](const httplib::Request&, httplib::Response& res) { res.status = 200; });
        S.Svr.Get("/partial", [](const httplib::Request&, httplib::Response& res) {
            res.status = 206;
            res.set_content("part of it", "text/plain");
        });
        S.Svr.Get("/cut", [](const httplib::Request&, httplib::Response& res) {
            // 1000 bytes are announced and 13 are sent, so the client can tell the body is
            // incomplete only by comparing it with the announced length.
            res.set_content_provider(1000, "audio/mpeg", [](size_t, size_t, httplib::DataSink& sink) {
                sink.write("only a little", 13);
                return false; // the connection closes short of the announced length
            });
        });
        S.Svr.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(1000, "audio/mpeg", [this](size_t, size_t, httplib::DataSink& sink) {
                // Five seconds outlast the one-second stall limit of Quick(). Nap sleeps in 10 ms
                // steps and gives up once the server is stopping, so tearing the fixture down does
                // not wait for the rest.
                S.Nap(5000);
                sink.write("late", 4);
                return false;
            });
        });
        S.Svr.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            // The pause comes before the body exists, leaving the client about 300 ms with nothing
            // to receive, in which event pumping and cancelling can be observed.
            S.Nap(300);
            res.set_content(std::string(1 << 20, 'x'), "audio/mpeg");
        });
        S.Svr.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(300 * 1024, 'b'), "audio/mpeg");
        });
        // Same size as /big but sent chunked, without an announced length, so a size limit can be
        // noticed only by counting the bytes as they arrive.
        S.Svr.Get("/bigchunked", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("audio/mpeg", [](size_t offset, httplib::DataSink& sink) {
                if (offset >= 300 * 1024) {
                    sink.done();
                    return true;
                }
                // The last piece is cut to fit: 18 pieces of 16 KB make 288 KB, then min(16, 300 -
                // 288) gives 12 KB, and the next call finds the offset at 300 KB and finishes.
                const std::string piece(std::min<size_t>(16 * 1024, 300 * 1024 - offset), 'c');
                return sink.write(piece.data(), piece.size());
            });
        });
        S.Svr.Get("/trickle", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(100, "audio/mpeg",
                                     [this](size_t offset, size_t, httplib::DataSink& sink) {
                                         // One byte per 50 ms makes the 100 bytes take at least
                                         // five seconds, while no single gap is long enough to
                                         // count as a stall.
                                         S.Nap(50);
                                         return sink.write("t", 1) && offset < 100;
                                     });
        });
        S.Svr.Get("/api/", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("op=" + req.get_param_value("op"), "text/plain");
        });
        // Start comes last because it launches the listening thread. It returns once the server
        // reports that it is running, so a test can connect at once.
        S.Start();
    }

    // A stalled answer fails within a second.
    static TTransferControl Quick() {
        TTransferControl control;
        control.Options.StallTimeoutMs = 1000;
        return control;
    }

    // Status and what landed in the caller's stream.
    std::pair<int, std::string> Get(const std::string& path) {
        TMemoryStream response;
        const int code = DownloadHTTP2Stream(S.Url(path), response, Quick());
        return {code, response.Data()};
    }

    // Declared before the server and therefore destroyed after it: the server's destructor joins
    // its thread while this counter, which the /ok handler writes to, still exists.
    std::atomic<int> OkHits{0};
    TScriptServer S;
    TFakePlatform Fake;
    TCurlHttpClient Curl;
};

// A body is kept for 200 and 206 only. For /cut the 13 bytes that did arrive must not be left in
// the caller's stream, so a failed transfer cannot pass for a short file.
TEST_F(HttpTest, StatusAndKeptBody) {
    struct TCase {
        const char* Path;
        int Code;
        const char* Body;
    };
    const TCase cases[] = {
        {"/ok", 200, "hello body"},    {"/nocontent", 204, ""},
        {"/missing", 404, ""}, // error bodies are not kept
        {"/moved", 302, ""},   // not followed, body dropped
        {"/empty", 200, ""},           {"/partial", 206, "part of it"},
        {"/cut", HttpClientError, ""}, {"/stall", HttpClientError, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Path);
        const auto [code, body] = Get(c.Path);
        EXPECT_EQ(code, c.Code);
        EXPECT_EQ(body, c.Body);
    }
}

TEST_F(HttpTest, BodyIsAppendedAtTheStreamPosition) {
    TMemoryStream response("head:");
    // Position 5 is just past "head:", so the ten bytes of the body extend the stream instead of
    // overwriting its start.
    response.SetPosition(5);
    EXPECT_EQ(DownloadHTTP2Stream(S.Url("/ok"), response), 200);
    EXPECT_EQ(response.Data(), "head:hello body");
}

TEST_F(HttpTest, RefusedConnectionIsClientError) {
    // Nothing is started on this port, so the connection is expected to be refused before any HTTP
    // status can exist.
    const int port = FreeLoopbackPort();
    TMemoryStream response;
    EXPECT_EQ(DownloadHTTP2Stream("http://127.0.0.1:" + std::to_string(port) + "/x", response),
              HttpClientError);
    EXPECT_EQ(response.Size(), 0);
}

// Only 200 counts as success here: 204 and 206 are good HTTP answers but are reported as failed. A
// partial body is still handed back along with the failure.
TEST_F(HttpTest, FetchURLFailsForAnythingButOk) {
    struct TCase {
        const char* Path;
        bool Failed;
        const char* Body;
    };
    const TCase cases[] = {
        {"/ok", false, "hello body"}, {"/empty", false, ""}, {"/nocontent", true, ""},
        {"/missing", true, ""},       {"/moved", true, ""},  {"/partial", true, "part of it"},
        {"/cut", true, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Path);
        // Starts as the opposite of the expected value, so a call that leaves the flag untouched
        // is caught in both directions.
        bool failed = !c.Failed;
        std::unique_ptr<TMemoryStream> stream = FetchURL(Curl, S.Url(c.Path), failed, Quick());
        // A stream is returned for failures too; callers have to look at the flag, not at the
        // pointer.
        ASSERT_TRUE(stream);
        EXPECT_EQ(failed, c.Failed);
        EXPECT_EQ(stream->Data(), c.Body);
        if (!failed) {
            // After a success the stream is rewound, so the caller can read the body without
            // setting the position first.
            EXPECT_EQ(stream->Position(), 0);
        }
    }
}

TEST_F(HttpTest, FetchURLAsString) {
    bool failed = true;
    EXPECT_EQ(FetchURLAsString(Curl, S.Url("/ok"), failed), "hello body");
    EXPECT_FALSE(failed);
    EXPECT_EQ(FetchURLAsString(Curl, S.Url("/empty"), failed), "");
    EXPECT_FALSE(failed);
    // Unlike FetchURL, which returns "part of it" for this path, the string form gives back
    // nothing when the fetch failed.
    EXPECT_EQ(FetchURLAsString(Curl, S.Url("/partial"), failed), "");
    EXPECT_TRUE(failed);
}

TEST_F(HttpTest, RedirectTargetIsNeverAsked) {
    const int before = OkHits;
    EXPECT_EQ(Get("/moved").first, 302);
    EXPECT_EQ(OkHits, before);
}

TEST_F(HttpTest, WindowEventsRunWhileWaiting) {
    TTransferControl control = Quick();
    control.Events = &Fake;
    TMemoryStream response;
    EXPECT_EQ(DownloadHTTP2Stream(S.Url("/slow"), response, control), 200);
    // Only "more than none" is asked for, since the number of pumps during the 300 ms wait depends
    // on timing.
    EXPECT_GT(Fake.ProcessMessagesCalls, 0);
}

TEST_F(HttpTest, ProgressReachesTheCaller) {
    std::vector<std::pair<int64_t, int64_t>> progress;
    std::vector<std::string> urls;
    TTransferControl control;
    control.Progress = [&](int64_t done, int64_t total, const std::string& url) {
        progress.emplace_back(done, total);
        urls.push_back(url);
    };
    TMemoryStream response;
    EXPECT_EQ(DownloadHTTP2Stream(S.Url("/slow"), response, control), 200);
    // Stops the test here if there are fewer than two notices, because the code below removes one
    // and then reads the last of the rest.
    ASSERT_GE(progress.size(), 2u);
    // The last notice says the transfer is over; the one before it reports the whole body.
    EXPECT_EQ(progress.back(), std::make_pair(int64_t{-1}, int64_t{-1}));
    progress.pop_back();
    EXPECT_EQ(progress.back(), std::make_pair(int64_t{1} << 20, int64_t{1} << 20));
    // Strictly rising counts mean that a notice without new bytes is not passed on to the caller.
    for (size_t i = 1; i < progress.size(); ++i)
        EXPECT_GT(progress[i].first, progress[i - 1].first);
    // Nothing was popped from urls, so this is the address that came with the closing notice.
    EXPECT_EQ(urls.back(), S.Url("/slow"));
}

// The defaults wait longer than the stalled answer takes to end; the caller's one second does not.
TEST_F(HttpTest, TheCallersTimeOutsApply) {
    // Guards the premise: with a default under five seconds the transfer would fail anyway, and
    // the test would no longer show that the caller's value is used.
    ASSERT_GT(THttpOptions{}.StallTimeoutMs, 5000);
    TTransferControl control;
    control.Options.StallTimeoutMs = 1000;
    TMemoryStream out;
    EXPECT_EQ(Curl.Stream(S.Url("/stall"), out, control), HttpClientError);
    EXPECT_EQ(out.Data(), "") << "the late bytes never arrived";
}

// A body over the limit ends the transfer, whether its length is announced or not; one within
// the limit arrives whole.
TEST_F(HttpTest, BodiesOverTheLimitAreRefused) {
    for (const char* path : {"/big", "/bigchunked"}) {
        TTransferControl control;
        control.Options.MaxBodyBytes = 100 * 1024;
        TMemoryStream response;
        EXPECT_EQ(StreamHTTP(S.Url(path), response, control), HttpTooLarge) << path;
        // Some of the body may already be stored when the limit is hit, so the stream need not be
        // empty, but it must not exceed the limit.
        EXPECT_LE(response.Size(), 100 * 1024) << path;
        // The limit now equals the body length of 307200 bytes, which shows that the limit itself
        // is still allowed.
        control.Options.MaxBodyBytes = 300 * 1024;
        TMemoryStream whole;
        EXPECT_EQ(StreamHTTP(S.Url(path), whole, control), 200) << path;
        EXPECT_EQ(whole.Size(), 300 * 1024) << path;
    }
    EXPECT_NE(HttpFailureText(HttpTooLarge).find("larger"), std::string::npos);
}

// A server that keeps sending a byte now and then never trips the stall time-out; the overall
// deadline ends it.
TEST_F(HttpTest, TheOverallDeadlineEndsATricklingTransfer) {
    TTransferControl control;
    // At one byte per 50 ms, 300 ms leave room for about six of the 100 bytes.
    control.Options.TotalTimeoutMs = 300;
    TMemoryStream response;
    EXPECT_EQ(StreamHTTP(S.Url("/trickle"), response, control), HttpClientError);
    EXPECT_LT(response.Size(), 100);
}

TEST_F(HttpTest, CancelEndsATransferAsFailed) {
    TTransferControl control;
    int asked = 0;
    // Answers true from the first question on, since asked is 1 by then; the counter also proves
    // that the callback was consulted at all.
    control.Cancelled = [&asked] { return ++asked > 0; };
    TMemoryStream response;
    EXPECT_EQ(StreamHTTP(S.Url("/slow"), response, control), HttpClientError);
    EXPECT_GT(asked, 0);
    EXPECT_LT(response.Size(), 1 << 20);
    // An empty callback means the transfer cannot be cancelled, and the control object can be used
    // again after a cancelled transfer.
    control.Cancelled = nullptr;
    EXPECT_EQ(StreamHTTP(S.Url("/slow"), response, control), 200) << "the same transfer, not cancelled";
}

} // namespace
} // namespace vdp::test
