/*
 * Loads libcurl and libcrypto at run time and hands out tables of their functions. CurlLibrary and
 * CryptoLibrary ask Libraries for the current pair: the one an override has published in
 * GOverride, else a static pair for the process. Each half of a pair loads on its own first Get
 * and keeps either the filled table or the reason for the failure, so a load that returned false
 * is not tried again.
 */
#include "net/netlibs.h"

#include "util/sharedlib.h"

#include <atomic>
#include <mutex>

namespace vdp {

namespace {

// One library's functions, loaded by the first Get from any thread.
template <typename TApi> class TLazyLibrary {
public:
    explicit TLazyLibrary(std::string file) : FFile(std::move(file)) {}

    const TApi* Get(std::string* error) {
        // Threads that arrive during the load wait here, so the fields below are read only after
        // they are written. A Load that returns false still counts as done; only an exception
        // would leave the flag open for another try.
        std::call_once(FOnce, [this] { FLoaded = FApi.Load(FFile, FError); });
        if (!FLoaded && error) *error = FError;
        // The table lives inside this object, so a pointer taken while an override is in place
        // dies with that override.
        return FLoaded ? &FApi : nullptr;
    }

private:
    const std::string FFile;
    std::once_flag FOnce;
    TApi FApi;
    bool FLoaded = false;
    std::string FError;
};

} // namespace

struct TNetLibrariesOverride::TLibraries {
    // Takes file names rather than ready libraries: a std::once_flag can be neither copied nor
    // moved, so the members are built in place.
    TLibraries(std::string curlFile, std::string cryptoFile)
        : Curl(std::move(curlFile)), Crypto(std::move(cryptoFile)) {}

    TLazyLibrary<TCurlApi> Curl;
    TLazyLibrary<TCryptoApi> Crypto;
};

namespace {

std::atomic<TNetLibrariesOverride::TLibraries*> GOverride{nullptr};

TNetLibrariesOverride::TLibraries& Libraries() {
    if (TNetLibrariesOverride::TLibraries* libraries = GOverride.load(std::memory_order_acquire))
        return *libraries;
    // Built by the first call that finds no override. This opens nothing yet; each library waits
    // for its own Get.
    static TNetLibrariesOverride::TLibraries process(CurlLibraryFile, CryptoLibraryFile);
    return process;
}

} // namespace

bool TCurlApi::Load(const std::string& file, std::string& error) {
    *this = TCurlApi();
    error.clear();
    void* lib = OpenSharedLibrary(file, error);
    if (!lib) return false;
    // `&=` does not short-circuit, so every lookup runs even after one has failed, and `ok` stays
    // true only if all succeed.
    bool ok = ResolveFunction(lib, "curl_global_init", GlobalInit, error);
    ok &= ResolveFunction(lib, "curl_easy_init", EasyInit, error);
    ok &= ResolveFunction(lib, "curl_easy_setopt", EasySetopt, error);
    ok &= ResolveFunction(lib, "curl_easy_perform", EasyPerform, error);
    ok &= ResolveFunction(lib, "curl_easy_getinfo", EasyGetinfo, error);
    ok &= ResolveFunction(lib, "curl_easy_cleanup", EasyCleanup, error);
    // Before the first easy handle, and only here: curl_global_init is not safe to run from two
    // threads at once.
    if (ok && GlobalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        error = file + " failed to initialise";
        ok = false;
    }
    if (!ok) {
        // The resolved pointers lead into the library being closed, so the table goes back to all
        // null with it. On success the handle is left open, which keeps the pointers valid.
        dlclose(lib);
        *this = TCurlApi();
    }
    return ok;
}

// One missing function fails the whole load, even for a caller that needs only a digest. There is
// no initialising call as for libcurl, since OpenSSL 3 sets itself up on use.
bool TCryptoApi::Load(const std::string& file, std::string& error) {
    *this = TCryptoApi();
    error.clear();
    void* lib = OpenSharedLibrary(file, error);
    if (!lib) return false;
    bool ok = ResolveFunction(lib, "EVP_sha256", Sha256, error);
    ok &= ResolveFunction(lib, "EVP_Digest", Digest, error);
    ok &= ResolveFunction(lib, "EVP_MD_CTX_new", MdCtxNew, error);
    ok &= ResolveFunction(lib, "EVP_MD_CTX_free", MdCtxFree, error);
    ok &= ResolveFunction(lib, "EVP_DigestInit_ex", DigestInitEx, error);
    ok &= ResolveFunction(lib, "EVP_DigestUpdate", DigestUpdate, error);
    ok &= ResolveFunction(lib, "EVP_DigestFinal_ex", DigestFinalEx, error);
    ok &= ResolveFunction(lib, "EVP_EncodeBlock", EncodeBlock, error);
    ok &= ResolveFunction(lib, "EVP_DecodeBlock", DecodeBlock, error);
    ok &= ResolveFunction(lib, "EVP_PKEY_new_raw_public_key", PkeyNewRawPublicKey, error);
    ok &= ResolveFunction(lib, "EVP_PKEY_get_raw_public_key", PkeyGetRawPublicKey, error);
    ok &= ResolveFunction(lib, "EVP_PKEY_get_id", PkeyGetId, error);
    ok &= ResolveFunction(lib, "EVP_PKEY_Q_keygen", PkeyQKeygen, error);
    ok &= ResolveFunction(lib, "EVP_PKEY_free", PkeyFree, error);
    ok &= ResolveFunction(lib, "EVP_DigestVerifyInit", DigestVerifyInit, error);
    ok &= ResolveFunction(lib, "EVP_DigestVerify", DigestVerify, error);
    ok &= ResolveFunction(lib, "EVP_DigestSignInit", DigestSignInit, error);
    ok &= ResolveFunction(lib, "EVP_DigestSign", DigestSign, error);
    ok &= ResolveFunction(lib, "BIO_new", BioNew, error);
    ok &= ResolveFunction(lib, "BIO_new_mem_buf", BioNewMemBuf, error);
    ok &= ResolveFunction(lib, "BIO_s_mem", BioSMem, error);
    ok &= ResolveFunction(lib, "BIO_ctrl", BioCtrl, error);
    ok &= ResolveFunction(lib, "BIO_free", BioFree, error);
    ok &= ResolveFunction(lib, "PEM_read_bio_PrivateKey", PemReadBioPrivateKey, error);
    ok &= ResolveFunction(lib, "PEM_write_bio_PrivateKey", PemWriteBioPrivateKey, error);
    if (!ok) {
        dlclose(lib);
        *this = TCryptoApi();
    }
    return ok;
}

const TCurlApi* CurlLibrary(std::string* error) {
    return Libraries().Curl.Get(error);
}

const TCryptoApi* CryptoLibrary(std::string* error) {
    return Libraries().Crypto.Get(error);
}

TNetLibrariesOverride::TNetLibrariesOverride(std::string curlFile, std::string cryptoFile)
    : FLibraries(std::make_unique<TLibraries>(std::move(curlFile), std::move(cryptoFile))) {
    // The pair is complete by now; the release store, matched by the acquire load in Libraries,
    // makes it visible to other threads before the pointer is.
    GOverride.store(FLibraries.get(), std::memory_order_release);
}

TNetLibrariesOverride::~TNetLibrariesOverride() {
    // Runs before FLibraries is destroyed, as members go after the destructor's body. It goes back
    // to the process's own pair, not to an earlier override, so overrides must not be nested.
    GOverride.store(nullptr, std::memory_order_release);
}

} // namespace vdp
