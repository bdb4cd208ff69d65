// One GET against scripted loopback answers: status codes, which bodies are kept, redirects,
// cut and stalled bodies, relative URLs, progress and the event pump while waiting.

#include "net/fetch.h"
#include "net/http.h"
#include "net/loopback.h"

#include "support/adminfixture.h"

#include <gtest/gtest.h>

namespace vdp::test {
namespace {

class HttpTest : public ::testing::Test {
protected:
    void SetUp() override {
        FSaved = HttpOptions();
        HttpOptions().StallTimeoutMs = 1000;
        S.Svr.Get("/ok", [this](const httplib::Request&, httplib::Response& res) {
            ++OkHits;
            res.set_content("hello body", "text/plain");
        });
        S.Svr.Get("/nocontent", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
        S.Svr.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("<html>not here</html>", "text/html");
        });
        S.Svr.Get("/moved", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/ok", 302);
            res.set_content("moved away", "text/plain");
        });
        S.Svr.Get("/empty", [](const httplib::Request&, httplib::Response& res) { res.status = 200; });
        S.Svr.Get("/partial", [](const httplib::Request&, httplib::Response& res) {
            res.status = 206;
            res.set_content("part of it", "text/plain");
        });
        S.Svr.Get("/cut", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(1000, "audio/mpeg", [](size_t, size_t, httplib::DataSink& sink) {
                sink.write("only a little", 13);
                return false; // the connection closes short of the announced length
            });
        });
        S.Svr.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(1000, "audio/mpeg", [this](size_t, size_t, httplib::DataSink& sink) {
                S.Nap(5000);
                sink.write("late", 4);
                return false;
            });
        });
        S.Svr.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            S.Nap(300);
            res.set_content(std::string(1 << 20, 'x'), "audio/mpeg");
        });
        S.Svr.Get("/api/", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("op=" + req.get_param_value("op"), "text/plain");
        });
        S.Start();
    }
    void TearDown() override { HttpOptions() = FSaved; }

    // Status and what landed in the caller's stream.
    std::pair<int, std::string> Get(const std::string& path) {
        TMemoryStream response;
        const int code = DownloadHTTP2Stream(S.Url(path), response);
        return {code, response.Data()};
    }

    std::atomic<int> OkHits{0};
    TScriptServer S;
    TFakePlatform Fake;
    THttpOptions FSaved;
};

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
    response.SetPosition(5);
    EXPECT_EQ(DownloadHTTP2Stream(S.Url("/ok"), response), 200);
    EXPECT_EQ(response.Data(), "head:hello body");
}

TEST_F(HttpTest, RefusedConnectionIsClientError) {
    const int port = FreeLoopbackPort();
    TMemoryStream response;
    EXPECT_EQ(DownloadHTTP2Stream("http://127.0.0.1:" + std::to_string(port) + "/x", response),
              HttpClientError);
    EXPECT_EQ(response.Size(), 0);
}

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
        bool failed = !c.Failed;
        std::unique_ptr<TMemoryStream> stream = FetchURL(S.Url(c.Path), failed);
        ASSERT_TRUE(stream);
        EXPECT_EQ(failed, c.Failed);
        EXPECT_EQ(stream->Data(), c.Body);
        if (!failed) {
            EXPECT_EQ(stream->Position(), 0);
        }
    }
}

TEST_F(HttpTest, FetchURLAsString) {
    bool failed = true;
    EXPECT_EQ(FetchURLAsString(S.Url("/ok"), failed), "hello body");
    EXPECT_FALSE(failed);
    EXPECT_EQ(FetchURLAsString(S.Url("/empty"), failed), "");
    EXPECT_FALSE(failed);
    EXPECT_EQ(FetchURLAsString(S.Url("/partial"), failed), "");
    EXPECT_TRUE(failed);
}

TEST_F(HttpTest, RedirectTargetIsNeverAsked) {
    const int before = OkHits;
    EXPECT_EQ(Get("/moved").first, 302);
    EXPECT_EQ(OkHits, before);
}

TEST_F(HttpTest, WindowEventsRunWhileWaiting) {
    const int before = Fake.ProcessMessagesCalls;
    EXPECT_EQ(Get("/slow").first, 200);
    EXPECT_GT(Fake.ProcessMessagesCalls, before);
}

class HttpAdminTest : public HttpTest {
protected:
    TAdminFixture F;
};

TEST_F(HttpAdminTest, RelativeURLGoesToTheConfiguredServer) {
    TVdAdmin& admin = F.Start();
    admin.Setup->FOCN("url", "")->SetValue(S.Url("/api"));
    bool failed = true;
    EXPECT_EQ(FetchURLAsString("/?op=get_ver", failed), "op=get_ver");
    EXPECT_FALSE(failed);
}

TEST_F(HttpAdminTest, ProgressReachesTheWindow) {
    F.Start();
    F.Notes.clear();
    EXPECT_EQ(Get("/slow").first, 200);
    std::vector<TNote> progress;
    for (const TNote& note : F.Notes)
        if (note.Code == uiProgress) progress.push_back(note);
    ASSERT_GE(progress.size(), 2u);
    // The last notice says the transfer is over; the one before it reports the whole body.
    EXPECT_EQ(progress.back(), (TNote{uiProgress, -1, -1, S.Url("/slow")}));
    progress.pop_back();
    EXPECT_EQ(progress.back(), (TNote{uiProgress, 1 << 20, 1 << 20, S.Url("/slow")}));
    for (size_t i = 1; i < progress.size(); ++i)
        EXPECT_GT(progress[i].A, progress[i - 1].A);
}

TEST_F(HttpAdminTest, SettingsOverrideTheStallTimeOut) {
    TVdAdmin& admin = F.Start();
    HttpOptions().StallTimeoutMs = 60000;
    admin.Setup->FOCN("stall_timeout", "")->SetValue("1");
    EXPECT_EQ(Get("/stall").first, HttpClientError);
}

} // namespace
} // namespace vdp::test
