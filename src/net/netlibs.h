#pragma once
// libcurl and OpenSSL's libcrypto, loaded on their first use (a transfer, a digest, a signature)
// rather than with the program: together they bring a few dozen shared libraries that most runs
// never need. The headers give the types and constants only; neither library is linked, every
// call goes through the function pointers below, looked up with dlsym.

#include <curl/curl.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>
#include <string>

namespace vdp {

inline constexpr char CurlLibraryFile[] = "libcurl.so.4";
inline constexpr char CryptoLibraryFile[] = "libcrypto.so.3";

// Each member has the type of the library function it is named after, variadic ones included
// (curl_easy_setopt and curl_easy_getinfo take their value through `...`).
struct TCurlApi {
    decltype(&curl_global_init) GlobalInit = nullptr;
    decltype(&curl_easy_init) EasyInit = nullptr;
    decltype(&curl_easy_setopt) EasySetopt = nullptr;
    decltype(&curl_easy_perform) EasyPerform = nullptr;
    decltype(&curl_easy_getinfo) EasyGetinfo = nullptr;
    decltype(&curl_easy_cleanup) EasyCleanup = nullptr;

    // Opens the library (a bare name for the loader, or a path), resolves every function and
    // runs curl_global_init, which must not run on two threads at once (CurlLibrary loads under
    // a std::call_once). False, with the reason in `error`, when any step fails.
    bool Load(const std::string& file, std::string& error);
};

struct TCryptoApi {
    decltype(&EVP_sha256) Sha256 = nullptr;
    decltype(&EVP_Digest) Digest = nullptr;
    decltype(&EVP_MD_CTX_new) MdCtxNew = nullptr;
    decltype(&EVP_MD_CTX_free) MdCtxFree = nullptr;
    decltype(&EVP_DigestInit_ex) DigestInitEx = nullptr;
    decltype(&EVP_DigestUpdate) DigestUpdate = nullptr;
    decltype(&EVP_DigestFinal_ex) DigestFinalEx = nullptr;
    decltype(&EVP_EncodeBlock) EncodeBlock = nullptr;
    decltype(&EVP_DecodeBlock) DecodeBlock = nullptr;
    decltype(&EVP_PKEY_new_raw_public_key) PkeyNewRawPublicKey = nullptr;
    decltype(&EVP_PKEY_get_raw_public_key) PkeyGetRawPublicKey = nullptr;
    decltype(&EVP_PKEY_get_id) PkeyGetId = nullptr;
    decltype(&EVP_PKEY_Q_keygen) PkeyQKeygen = nullptr;
    decltype(&EVP_PKEY_free) PkeyFree = nullptr;
    decltype(&EVP_DigestVerifyInit) DigestVerifyInit = nullptr;
    decltype(&EVP_DigestVerify) DigestVerify = nullptr;
    decltype(&EVP_DigestSignInit) DigestSignInit = nullptr;
    decltype(&EVP_DigestSign) DigestSign = nullptr;
    decltype(&BIO_new) BioNew = nullptr;
    decltype(&BIO_new_mem_buf) BioNewMemBuf = nullptr;
    decltype(&BIO_s_mem) BioSMem = nullptr;
    decltype(&BIO_ctrl) BioCtrl = nullptr;
    decltype(&BIO_free) BioFree = nullptr;
    decltype(&PEM_read_bio_PrivateKey) PemReadBioPrivateKey = nullptr;
    decltype(&PEM_write_bio_PrivateKey) PemWriteBioPrivateKey = nullptr;

    // Opens the library and resolves every function; false, with the reason in `error`, when
    // it cannot.
    bool Load(const std::string& file, std::string& error);
};

// A unique_ptr deleter that frees an object of either library through the loaded function,
// e.g. std::unique_ptr<EVP_PKEY, TFreeWith<decltype(TCryptoApi::PkeyFree)>>.
template <typename F> struct TFreeWith {
    F Free = nullptr;
    template <typename T> void operator()(T* object) const { Free(object); }
};

// The process's libraries, loaded (and libcurl initialised) by the first call from any thread;
// later calls answer the same. Null when the library could not be loaded; `error`, when given,
// then says why.
const TCurlApi* CurlLibrary(std::string* error = nullptr);
const TCryptoApi* CryptoLibrary(std::string* error = nullptr);

// For tests: while one lives, CurlLibrary and CryptoLibrary answer from libraries of these file
// names instead, each loaded on its first use as the process's own are. Make and drop it while no
// transfer runs.
class TNetLibrariesOverride {
public:
    TNetLibrariesOverride(std::string curlFile, std::string cryptoFile);
    ~TNetLibrariesOverride();
    TNetLibrariesOverride(const TNetLibrariesOverride&) = delete;
    TNetLibrariesOverride& operator=(const TNetLibrariesOverride&) = delete;

    struct TLibraries;

private:
    std::unique_ptr<TLibraries> FLibraries;
};

} // namespace vdp
