// vdp-server as an application server, run as a process: the cache headers of its answers and
// conditional requests, publishing by putting files in place, files streamed with HEAD and Range,
// and clients that are slow, idle or greedy.

#include "programs.h"
#include "serverdata.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace vdp {
namespace {

namespace fs = std::filesystem;
using test::HeaderOf;
using test::RawGet;
using test::RawRequest;
using test::StillOpen;
using test::THttpAnswer;
using test::WriteAll;

const std::string VersionXml =
    "<vdp_server><response><ver><mac_update>linux/VeladrinPlayer_9_0_0_1</mac_update></ver></response>"
    "</vdp_server>";

// 100,000 bytes in which every position can be told from its neighbours.
std::string ToneBytes() {
    std::string bytes(100000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>('a' + (i * 7 + i / 26) % 26);
    return bytes;
}

// Waits until `done` holds, looking every 50 ms for up to 30 s; answers whether it came.
bool Eventually(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// The largest resident size the process has had, in bytes (VmHWM).
size_t PeakMemory(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
    return 0;
}

struct AppServer : ::testing::Test {
    void Start(const std::vector<std::string>& options = {}) {
        test::WriteMaster(data.Path() / "master.db", 3);
        WriteAll(data.Path() / "releases" / "version.xml", VersionXml);
        WriteAll(data.Path() / "audio" / "tone.mp3", ToneBytes());
        ASSERT_TRUE(server.Start(data.Path(), 2, options));
    }

    test::TTempDir data;
    test::TServerProcess server;
};

// ------------------------------------------------------------------ cache headers, 304

TEST_F(AppServer, AnswersCarryCacheHeadersAndAnUnchangedOneIsNotSentAgain) {
    Start({"--max-age", "7"});
    for (const std::string target : {"/?op=update&rn=0", "/?op=update&rn=2", "/?op=get_ver"}) {
        SCOPED_TRACE(target);
        const THttpAnswer first = RawGet(server.Port, target);
        ASSERT_EQ(first.Status, 200);
        EXPECT_EQ(first.Body.rfind("<vdp_server>", 0), 0u);
        EXPECT_EQ(HeaderOf(first, "Cache-Control"), "public, max-age=7");
        EXPECT_EQ(HeaderOf(first, "Vary"), "Accept-Encoding");
        const std::string tag = HeaderOf(first, "ETag");
        ASSERT_GE(tag.size(), 3u);
        EXPECT_EQ(tag.front(), '"');
        EXPECT_EQ(tag.back(), '"');

        for (const std::string& held : {tag, "W/" + tag, "\"other\", " + tag, std::string("*")}) {
            const THttpAnswer again =
                RawRequest(server.Port, "GET", target, "If-None-Match: " + held + "\r\n");
            EXPECT_EQ(again.Status, 304) << held;
            EXPECT_EQ(again.Body, "") << held;
            EXPECT_EQ(HeaderOf(again, "ETag"), tag) << held;
            EXPECT_EQ(HeaderOf(again, "Cache-Control"), "public, max-age=7") << held;
        }
        const THttpAnswer other = RawRequest(server.Port, "GET", target, "If-None-Match: \"other\"\r\n");
        EXPECT_EQ(other.Status, 200);
        EXPECT_EQ(other.Body, first.Body);

        // A compressed answer is another set of bytes, so it has a tag of its own.
        const THttpAnswer gzip =
            RawRequest(server.Port, "GET", target, "Accept-Encoding: gzip\r\nIf-None-Match: " + tag + "\r\n");
        EXPECT_EQ(gzip.Status, 200);
        EXPECT_EQ(HeaderOf(gzip, "Content-Encoding"), "gzip");
        EXPECT_NE(HeaderOf(gzip, "ETag"), tag);
        EXPECT_EQ(RawRequest(server.Port, "GET", target,
                             "Accept-Encoding: gzip\r\nIf-None-Match: " + HeaderOf(gzip, "ETag") + "\r\n")
                      .Status,
                  304);
    }
}

// A Range header on an answer is ignored: the whole page, once.
TEST_F(AppServer, PagesIgnoreRanges) {
    Start();
    const THttpAnswer whole = RawGet(server.Port, "/?op=update&rn=0");
    const THttpAnswer ranged =
        RawRequest(server.Port, "GET", "/?op=update&rn=0", "Range: bytes=0-,0-,0-,5-9\r\n");
    EXPECT_EQ(ranged.Status, 200);
    EXPECT_EQ(ranged.Body, whole.Body);
}

// ------------------------------------------------------------------ publishing

TEST_F(AppServer, ANewMasterOrVersionFileIsServedWithoutARestart) {
    Start();
    const THttpAnswer before = RawGet(server.Port, "/?op=update&rn=2");
    ASSERT_NE(before.Body.find("<n0043>"), std::string::npos);
    ASSERT_EQ(before.Body.find("<n0044>"), std::string::npos);

    test::PublishMaster(data.Path(), 5);
    EXPECT_TRUE(Eventually([&] {
        return RawGet(server.Port, "/?op=update&rn=2").Body.find("<n0044>") != std::string::npos;
    })) << server.Log();
    const THttpAnswer after = RawGet(server.Port, "/?op=update&rn=2");
    EXPECT_NE(HeaderOf(after, "ETag"), HeaderOf(before, "ETag"));
    EXPECT_EQ(RawRequest(server.Port, "GET", "/?op=update&rn=2",
                         "If-None-Match: " + HeaderOf(before, "ETag") + "\r\n")
                  .Status,
              200);
    EXPECT_NE(server.Log().find("master.db read again: 5 songs, up to revision 5"), std::string::npos);

    // Written in place rather than renamed over: seen all the same.
    test::WriteMaster(data.Path() / "master.db", 6);
    EXPECT_TRUE(Eventually([&] {
        return RawGet(server.Port, "/?op=update&rn=4").Body.find("<n0046>") != std::string::npos;
    })) << server.Log();

    const std::string newVersion = "<vdp_server><response><ver><mac_update>linux/VeladrinPlayer_9_0_0_2"
                                   "</mac_update></ver></response></vdp_server>";
    WriteAll(data.Path() / "releases" / "version.xml", newVersion);
    EXPECT_TRUE(Eventually([&] { return RawGet(server.Port, "/?op=get_ver").Body == newVersion; }));
    fs::remove(data.Path() / "releases" / "version.xml");
    EXPECT_TRUE(Eventually([&] { return RawGet(server.Port, "/?op=get_ver").Status == 404; }));
}

TEST_F(AppServer, ADamagedMasterLeavesTheLastGoodOneInService) {
    Start();
    const THttpAnswer before = RawGet(server.Port, "/?op=update&rn=0");
    WriteAll(data.Path() / "master.db", "<vd><songs><n0041><r>cut short");
    EXPECT_TRUE(Eventually([&] {
        RawGet(server.Port, "/?op=get_ver"); // any request lets it look
        RawGet(server.Port, "/?op=update&rn=0");
        return server.Log().find("still serving the songs read before") != std::string::npos;
    })) << server.Log();
    const THttpAnswer after = RawGet(server.Port, "/?op=update&rn=0");
    EXPECT_EQ(after.Body, before.Body);
    EXPECT_EQ(HeaderOf(after, "ETag"), HeaderOf(before, "ETag"));
}

TEST_F(AppServer, SighupReadsTheDataAgain) {
    Start();
    ::kill(server.Pid(), SIGHUP);
    EXPECT_TRUE(Eventually([&] { return server.Log().find("master.db read again") != std::string::npos; }))
        << server.Log();
    EXPECT_EQ(RawGet(server.Port, "/?op=update&rn=0").Status, 200);
    EXPECT_EQ(server.Stop(), 0); // still stops cleanly
}

// ------------------------------------------------------------------ files

TEST_F(AppServer, FilesAnswerHeadRangesAndConditions) {
    Start();
    const std::string tone = ToneBytes();
    const std::string path = "/audio/0041/take.mp3";
    const THttpAnswer whole = RawGet(server.Port, path);
    ASSERT_EQ(whole.Status, 200);
    EXPECT_EQ(whole.Body, tone);
    EXPECT_EQ(HeaderOf(whole, "Accept-Ranges"), "bytes");
    const std::string tag = HeaderOf(whole, "ETag");
    EXPECT_FALSE(tag.empty());
    EXPECT_FALSE(HeaderOf(whole, "Last-Modified").empty());

    const THttpAnswer head = RawRequest(server.Port, "HEAD", path);
    EXPECT_EQ(head.Status, 200);
    EXPECT_EQ(HeaderOf(head, "Content-Length"), "100000");
    EXPECT_EQ(head.Body, "");

    struct TCase {
        std::string Headers;
        int Status;
        std::string Body;         // for single parts and whole answers
        std::string ContentRange; // header expected
    };
    const std::vector<TCase> cases = {
        {"Range: bytes=0-9\r\n", 206, tone.substr(0, 10), "bytes 0-9/100000"},
        {"Range: bytes=-10\r\n", 206, tone.substr(99990), "bytes 99990-99999/100000"},
        {"Range: bytes=99990-200000\r\n", 206, tone.substr(99990), "bytes 99990-99999/100000"},
        {"Range: bytes=100000-\r\n", 416, "", "bytes */100000"},
        {"Range: bytes=5-9,0-4\r\n", 206, tone.substr(0, 10), "bytes 0-9/100000"}, // merged
        {"Range: bytes=0-9\r\nIf-Range: \"older\"\r\n", 200, tone, ""},
        {"Range: bytes=0-9\r\nIf-Range: " + tag + "\r\n", 206, tone.substr(0, 10), "bytes 0-9/100000"},
        {"If-None-Match: " + tag + "\r\n", 304, "", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Headers);
        const THttpAnswer answer = RawRequest(server.Port, "GET", path, c.Headers);
        EXPECT_EQ(answer.Status, c.Status);
        EXPECT_EQ(answer.Body, c.Body);
        EXPECT_EQ(HeaderOf(answer, "Content-Range"), c.ContentRange);
    }

    const THttpAnswer parts = RawRequest(server.Port, "GET", path, "Range: bytes=50-59,0-9\r\n");
    EXPECT_EQ(parts.Status, 206);
    const std::string type = HeaderOf(parts, "Content-Type");
    ASSERT_EQ(type.rfind("multipart/byteranges; boundary=", 0), 0u) << type;
    const std::string boundary = type.substr(type.find('=') + 1);
    EXPECT_EQ(parts.Body, "--" + boundary +
                              "\r\nContent-Type: audio/mpeg\r\nContent-Range: bytes 0-9/100000\r\n\r\n" +
                              tone.substr(0, 10) + "\r\n--" + boundary +
                              "\r\nContent-Type: audio/mpeg\r\nContent-Range: bytes 50-59/100000\r\n\r\n" +
                              tone.substr(50, 10) + "\r\n--" + boundary + "--\r\n");
    EXPECT_EQ(HeaderOf(parts, "Content-Length"), std::to_string(parts.Body.size()));

    // Too many separate ranges are refused rather than sent.
    std::string spread;
    for (int i = 0; i < 20; ++i)
        spread += (i ? "," : "") + std::to_string(i * 1000) + "-" + std::to_string(i * 1000 + 1);
    EXPECT_EQ(RawRequest(server.Port, "GET", path, "Range: bytes=" + spread + "\r\n").Status, 416);
}

// A large release goes out whole while the server's memory stays far below its size, and asking
// for it fifty times over in one request sends it once.
TEST_F(AppServer, ALargeFileIsStreamedAndManyRangesSendItOnce) {
    Start();
    const uint64_t size = 256ull << 20;
    { std::ofstream(data.Path() / "releases" / "big.bin"); }
    fs::resize_file(data.Path() / "releases" / "big.bin", size); // sparse: no disk used

    const THttpAnswer whole = RawRequest(server.Port, "GET", "/download/big.bin", "", false);
    EXPECT_EQ(whole.Status, 200);
    EXPECT_EQ(whole.BodySize, size);

    std::string fifty = "Range: bytes=0-";
    for (int i = 1; i < 50; ++i)
        fifty += ",0-";
    const THttpAnswer ranged = RawRequest(server.Port, "GET", "/download/big.bin", fifty + "\r\n", false);
    EXPECT_EQ(ranged.Status, 206);
    EXPECT_EQ(ranged.BodySize, size);
    EXPECT_EQ(HeaderOf(ranged, "Content-Range"),
              "bytes 0-" + std::to_string(size - 1) + "/" + std::to_string(size));
    EXPECT_LT(PeakMemory(server.Pid()), size / 4);
}

// ------------------------------------------------------------------ slow and idle clients

// Sends `request` on a new connection and leaves it open.
int OpenWith(int port, const std::string& request) {
    const int fd = test::ConnectLoopback(port);
    if (fd >= 0) ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    return fd;
}

// Reads what the server sends until it closes the connection (true) or 30 s pass (false).
bool ClosedByServer(int fd) {
    char buf[4096];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 30000) <= 0) return false;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return true;
    }
}

const std::string HalfSent = "GET /?op=update&rn=0 HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
const std::string Complete = "GET /?op=get_ver HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

// Many more slow or idle connections than a small pool of threads has: the next client is still
// answered while they wait (they are still open when its answer has come).
TEST_F(AppServer, SlowAndIdleConnectionsDoNotHoldUpOtherClients) {
    Start({"--read-timeout", "120", "--idle-timeout", "120"});
    for (const std::string& waiting : {HalfSent, Complete}) {
        SCOPED_TRACE(waiting.substr(0, 20));
        std::vector<int> held;
        for (int i = 0; i < 24; ++i)
            held.push_back(OpenWith(server.Port, waiting));
        const THttpAnswer answer = RawGet(server.Port, "/?op=update&rn=0");
        EXPECT_EQ(answer.Status, 200);
        EXPECT_NE(answer.Body.find("<n0041>"), std::string::npos);
        for (const int fd : held) {
            EXPECT_TRUE(StillOpen(fd));
            ::close(fd);
        }
    }
}

TEST_F(AppServer, SlowAndIdleConnectionsAreClosedAfterTheirTimeOuts) {
    Start({"--read-timeout", "1", "--idle-timeout", "1"});
    for (const std::string& waiting : {HalfSent, Complete}) {
        SCOPED_TRACE(waiting.substr(0, 20));
        const int fd = OpenWith(server.Port, waiting);
        EXPECT_TRUE(ClosedByServer(fd));
        ::close(fd);
    }
}

// Each byte of a request comes well within the read time-out, but the whole must come within it
// too: a request trickled in a byte at a time is cut off.
TEST_F(AppServer, ARequestTricklingInIsCutOffAtTheReadTimeOut) {
    constexpr int TimeOutSeconds = 1;
    Start({"--read-timeout", std::to_string(TimeOutSeconds), "--idle-timeout", "60"});
    const int fd = test::ConnectLoopback(server.Port);
    ASSERT_GE(fd, 0);
    const auto interval = std::chrono::milliseconds(TimeOutSeconds * 1000 / 4);
    size_t sent = 0;
    bool open = true;
    while (open && sent < Complete.size()) {
        ::send(fd, &Complete[sent++], 1, MSG_NOSIGNAL);
        std::this_thread::sleep_for(interval);
        open = StillOpen(fd);
    }
    ::close(fd);
    EXPECT_FALSE(open);
    EXPECT_LT(sent, Complete.size()) << "the whole request trickled in over " << Complete.size() / 4 << " s";
}

// A kept-alive connection does not keep a worker waiting for its next request while another
// client waits for one: it is closed, and the other is answered.
TEST_F(AppServer, IdleKeptAliveConnectionsAreClosedWhileOthersWaitForAWorker) {
    Start({"--threads", "2", "--read-timeout", "60", "--idle-timeout", "60"});
    const int kept = OpenWith(server.Port, Complete);
    ASSERT_GE(kept, 0);
    // Its answer has come: the connection now waits for its next request.
    char buf[4096];
    pollfd p{kept, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 30000), 1);
    ASSERT_GT(::recv(kept, buf, sizeof buf, 0), 0);
    ASSERT_TRUE(StillOpen(kept));
    // A second connection takes the other worker and says nothing.
    const int silent = OpenWith(server.Port, "");
    ASSERT_GE(silent, 0);
    const auto asked = std::chrono::steady_clock::now();
    const THttpAnswer answer = RawGet(server.Port, "/?op=update&rn=0");
    EXPECT_EQ(answer.Status, 200);
    // Well before either waiting connection's time-out (60 s) ends.
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(30));
    EXPECT_TRUE(ClosedByServer(kept));
    ::close(kept);
    ::close(silent);
}

} // namespace
} // namespace vdp
