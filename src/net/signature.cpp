#include "net/signature.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>
#include <stdexcept>

namespace vdp {
namespace {

constexpr size_t KeyBytes = 32;
constexpr size_t SignatureBytes = 64;

struct TFreeKey {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct TFreeMdCtx {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
struct TFreeBio {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using TKey = std::unique_ptr<EVP_PKEY, TFreeKey>;
using TMdCtx = std::unique_ptr<EVP_MD_CTX, TFreeMdCtx>;
using TBio = std::unique_ptr<BIO, TFreeBio>;

std::string Trim(const std::string& text) {
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string ToBase64(const unsigned char* bytes, size_t count) {
    std::string text(4 * ((count + 2) / 3), '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes, int(count));
    text.resize(size_t(written));
    return text;
}

// Exactly `expected` bytes decoded from canonical base64, or false.
bool FromBase64(const std::string& text, size_t expected, std::string& bytes) {
    const std::string clean = Trim(text);
    if (clean.empty() || clean.size() % 4 != 0 || clean.size() > 4 * ((expected + 2) / 3)) return false;
    std::string out(clean.size() / 4 * 3, '\0');
    const int decoded =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(clean.data()), int(clean.size()));
    if (decoded < 0) return false;
    // EVP_DecodeBlock counts the padding bytes as zeros.
    size_t length = size_t(decoded);
    if (clean.ends_with("=="))
        length -= 2;
    else if (clean.ends_with("="))
        length -= 1;
    if (length != expected) return false;
    bytes = out.substr(0, length);
    return true;
}

TKey ReadPrivateKey(const std::string& pem) {
    TBio bio(BIO_new_mem_buf(pem.data(), int(pem.size())));
    TKey key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
        throw std::runtime_error("not an Ed25519 private key");
    return key;
}

} // namespace

bool VerifySignature(const std::string& data, const std::string& signature, const std::string& publicKey) {
    std::string keyBytes, sigBytes;
    if (!FromBase64(publicKey, KeyBytes, keyBytes) || !FromBase64(signature, SignatureBytes, sigBytes))
        return false;
    TKey key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                         reinterpret_cast<const unsigned char*>(keyBytes.data()), KeyBytes));
    TMdCtx ctx(EVP_MD_CTX_new());
    if (!key || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(sigBytes.data()),
                            SignatureBytes, reinterpret_cast<const unsigned char*>(data.data()),
                            data.size()) == 1;
}

void GenerateSigningKey(std::string& privatePem, std::string& publicKey) {
    TKey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
    TBio bio(BIO_new(BIO_s_mem()));
    if (!key || !bio ||
        PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        throw std::runtime_error("cannot make an Ed25519 key");
    char* pem = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &pem);
    privatePem.assign(pem, size_t(length));
    publicKey = PublicKeyOf(privatePem);
}

std::string SignData(const std::string& data, const std::string& privatePem) {
    TKey key = ReadPrivateKey(privatePem);
    TMdCtx ctx(EVP_MD_CTX_new());
    unsigned char signature[SignatureBytes];
    size_t length = sizeof signature;
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), signature, &length, reinterpret_cast<const unsigned char*>(data.data()),
                       data.size()) != 1)
        throw std::runtime_error("cannot sign");
    return ToBase64(signature, length);
}

std::string PublicKeyOf(const std::string& privatePem) {
    TKey key = ReadPrivateKey(privatePem);
    unsigned char raw[KeyBytes];
    size_t length = sizeof raw;
    if (EVP_PKEY_get_raw_public_key(key.get(), raw, &length) != 1 || length != KeyBytes)
        throw std::runtime_error("cannot read the public key");
    return ToBase64(raw, length);
}

} // namespace vdp
