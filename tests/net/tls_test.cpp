// Secure transfers check the server's certificate: a self-signed one is refused.

#include "net/http.h"

#include "support/fakeplatform.h"
#include "support/tempdir.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace vdp::test {
namespace {

// Starts a local HTTPS server with a certificate made on the spot by the openssl tool, and skips
// the test if that fails. DownloadHTTP2Stream must then end with HttpClientError, an empty
// response and no request handled. Afterwards a client with verification turned off gets 200 from
// the same server, which shows that the refusal was about the certificate and not a broken server.
TEST(TlsTest, SelfSignedCertificateIsRefused) {
    TTempDir dir;
    const std::string key = dir.File("key.pem"), cert = dir.File("cert.pem");
    const std::string make =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout " + key + " -out " +
        cert + " >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) GTEST_SKIP() << "openssl could not make a certificate";

    // Raised on a server thread and read here, hence atomic.
    std::atomic<int> answered{0};
    httplib::SSLServer svr(cert.c_str(), key.c_str());
    ASSERT_TRUE(svr.is_valid());
    svr.Get("/ok", [&answered](const httplib::Request&, httplib::Response& res) {
        ++answered;
        res.set_content("secret", "text/plain");
    });
    const int port = svr.bind_to_any_port("127.0.0.1");
    std::thread thread([&svr] { svr.listen_after_bind(); });
    while (!svr.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    TFakePlatform platform;
    TMemoryStream response;
    EXPECT_EQ(DownloadHTTP2Stream("https://127.0.0.1:" + std::to_string(port) + "/ok", response),
              HttpClientError);
    EXPECT_EQ(response.Size(), 0);
    // The handler did not run, so the connection was given up before a request was answered.
    EXPECT_EQ(answered, 0);

    // The server itself works for a client that skips the check.
    httplib::SSLClient unchecked("127.0.0.1", port);
    unchecked.enable_server_certificate_verification(false);
    const httplib::Result result = unchecked.Get("/ok");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(answered, 1);

    // Makes listen_after_bind return; join would wait forever if it came first.
    svr.stop();
    thread.join();
}

} // namespace
} // namespace vdp::test
