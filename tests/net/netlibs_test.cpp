// libcurl and libcrypto are loaded on their first use. When one cannot be loaded, a transfer
// fails like any other, with a reason that names what is missing, and nothing verifies.

#include "net/fetch.h"
#include "net/http.h"
#include "net/loopback.h"
#include "net/manifest.h"
#include "net/netlibs.h"
#include "net/signature.h"

#include "support/tempdir.h"
#include "util/strutil.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

namespace vdp::test {
namespace {

// Puts library names that do not exist in place of the real ones through TNetLibrariesOverride,
// and checks how transfers, signatures and digests fail. An override lasts for its scope, so each
// such test also runs the same operation with the real library, to show that the failure came from
// the missing file and does not outlast it. Between those two tests, the function tables TCurlApi
// and TCryptoApi are loaded directly from libraries that lack their functions.
constexpr char MissingCurl[] = "libcurl-missing.so.4";
constexpr char MissingCrypto[] = "libcrypto-missing.so.3";

TEST(NetLibraries, WithoutLibcurlATransferFailsAndSaysWhy) {
    // Counts requests that reach the handler. It is atomic because handlers run on the server's
    // threads, and it is declared before the server so that it outlives them.
    std::atomic<int> hits{0};
    TScriptServer s;
    s.Svr.Get("/ok", [&hits](const httplib::Request&, httplib::Response& res) {
        ++hits;
        res.set_content("hello body", "text/plain");
    });
    s.Start();
    {
        // Only libcurl gets the missing name; libcrypto keeps its real one, so the reason reported
        // below can only be about libcurl.
        TNetLibrariesOverride missing(MissingCurl, CryptoLibraryFile);
        bool ended = false;
        TTransferControl control;
        // A call with -1 for both numbers marks the end of a transfer. Plain assignment means the
        // last call decides, so a progress report after the end would turn the flag false again.
        control.Progress = [&ended](int64_t done, int64_t total, const std::string&) {
            ended = done == -1 && total == -1;
        };
        TMemoryStream response;
        EXPECT_EQ(DownloadHTTP2Stream(s.Url("/ok"), response, control), HttpNoLibrary);
        EXPECT_EQ(response.Size(), 0);
        EXPECT_TRUE(ended); // the caller puts its progress away as after any transfer

        const std::string reason = HttpFailureText(HttpNoLibrary);
        // The text after the file name comes from the system's loader and varies, so only the
        // beginning and the closing bracket are compared.
        EXPECT_TRUE(reason.starts_with("the network library could not be loaded (cannot load " +
                                       std::string(MissingCurl) + ": "))
            << reason;
        EXPECT_TRUE(reason.ends_with(")")) << reason;

        // The same failure seen through FetchURL: the flag is set, and the status holds
        // HttpNoLibrary where an HTTP status would otherwise be.
        bool failed = false;
        int status = 0;
        TCurlHttpClient curl;
        FetchURL(curl, s.Url("/ok"), failed, {}, &status);
        EXPECT_TRUE(failed);
        EXPECT_EQ(status, HttpNoLibrary);
        // Covers both attempts above: neither one reached the server.
        EXPECT_EQ(hits, 0);
    }
    // The process's own libcurl was never touched by the missing one.
    TMemoryStream response;
    EXPECT_EQ(DownloadHTTP2Stream(s.Url("/ok"), response), 200);
    EXPECT_EQ(response.Data(), "hello body");
    EXPECT_EQ(hits, 1);
}

// A library that loads but lacks a function is refused whole.
TEST(NetLibraries, ALibraryWithoutTheFunctionsIsNotHalfLoaded) {
    // libcrypto is a real library without curl's functions, so opening it succeeds and the lookup
    // fails. The error names one missing function, and the pointers stay null, so a caller cannot
    // find a partly filled table.
    TCurlApi curl;
    std::string error;
    EXPECT_FALSE(curl.Load(CryptoLibraryFile, error));
    EXPECT_EQ(error, "missing function curl_global_init");
    EXPECT_EQ(curl.EasyInit, nullptr);
    EXPECT_EQ(curl.EasySetopt, nullptr);

    TCryptoApi crypto;
    EXPECT_FALSE(crypto.Load("libz.so.1", error));
    EXPECT_EQ(error, "missing function EVP_sha256");
    EXPECT_EQ(crypto.DigestVerify, nullptr);

    // The object refused a moment ago loads from the right library, so a failed Load leaves it
    // usable.
    EXPECT_TRUE(crypto.Load(CryptoLibraryFile, error)) << error;
    EXPECT_NE(crypto.DigestVerify, nullptr);
}

TEST(NetLibraries, WithoutLibcryptoNothingVerifies) {
    // Keys, signature and hash are prepared while libcrypto is available, since making them needs
    // it too. Inside the override only the checking can then fail.
    std::string pem, key;
    GenerateSigningKey(pem, key);
    const std::string program = "program bytes";
    const std::string manifest = ManifestText(ManifestOf(program, "VeladrinPlayer_9_1", "9.1"));
    const std::string signature = SignData(manifest, pem);
    const std::string sha256 = Sha256Hex(program);
    const TReleaseTrust trust{{key}, "1.0"};
    TTempDir dir;
    // The unnamed stream closes at the end of this statement, so the bytes are in the file before
    // FileDigest reads it.
    std::ofstream(dir.File("program"), std::ios::binary) << program;
    uint64_t size = 0;
    std::string fileSha256;
    // With the library, all of it holds.
    ASSERT_TRUE(VerifySignature(manifest, signature, key));
    ASSERT_EQ(CheckRelease(manifest, signature, trust, program.size(), sha256), rcTrusted);
    ASSERT_TRUE(FileDigest(Utf8ToUtf16(dir.File("program")), size, fileSha256));
    ASSERT_EQ(fileSha256, sha256);
    {
        TNetLibrariesOverride missing(CurlLibraryFile, MissingCrypto);
        EXPECT_FALSE(VerifySignature(manifest, signature, key));
        EXPECT_EQ(CheckRelease(manifest, signature, trust, program.size(), sha256), rcUnverified);
        // Without the library the hash is an empty string and no exception is thrown, so a caller
        // has to treat an empty result as failure.
        EXPECT_EQ(Sha256Hex(program), "");
        EXPECT_FALSE(FileDigest(Utf8ToUtf16(dir.File("program")), size, fileSha256));

        const std::string expected =
            "the cryptography library could not be loaded (cannot load " + std::string(MissingCrypto) + ": ";
        // Signing reports the missing library by throwing, unlike the checks above, which return
        // false. The catch is written out because the message is examined as well as the type.
        try {
            SignData(manifest, pem);
            ADD_FAILURE() << "signed without libcrypto";
        } catch (const std::runtime_error& e) {
            EXPECT_TRUE(std::string(e.what()).starts_with(expected)) << e.what();
        }
        std::string otherPem, otherKey;
        EXPECT_THROW(GenerateSigningKey(otherPem, otherKey), std::runtime_error);
        EXPECT_THROW(PublicKeyOf(pem), std::runtime_error);
    }
    // The same signature verifies again once the override has ended, so the failed load was not
    // remembered.
    EXPECT_TRUE(VerifySignature(manifest, signature, key));
}

} // namespace
} // namespace vdp::test
