/*
 * Makes and checks Ed25519 signatures through the loaded libcrypto table, converting between
 * base64 text and raw bytes on the way in and out. Checking reports every libcrypto problem as
 * false, while making keys or signatures throws. Each libcrypto object sits in a unique_ptr whose
 * deleter holds the loaded free function, so early returns and throws release it too. SignData and
 * PublicKeyOf both take their key from ReadPrivateKey, and GenerateSigningKey gets its public half
 * through PublicKeyOf.
 */
#include "net/signature.h"

#include "net/netlibs.h"

#include <memory>
#include <stdexcept>

namespace vdp {
namespace {

constexpr size_t KeyBytes = 32;
constexpr size_t SignatureBytes = 64;

using TKey = std::unique_ptr<EVP_PKEY, TFreeWith<decltype(TCryptoApi::PkeyFree)>>;
using TMdCtx = std::unique_ptr<EVP_MD_CTX, TFreeWith<decltype(TCryptoApi::MdCtxFree)>>;
using TBio = std::unique_ptr<BIO, TFreeWith<decltype(TCryptoApi::BioFree)>>;

// libcrypto for the calls that make keys and signatures, which raise when it is missing.
const TCryptoApi& CryptoOrThrow() {
    std::string reason;
    if (const TCryptoApi* crypto = CryptoLibrary(&reason)) return *crypto;
    throw std::runtime_error("the cryptography library could not be loaded (" + reason + ")");
}

std::string Trim(const std::string& text) {
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    // Text of nothing but blanks must stop here: substr from npos would throw std::out_of_range.
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string ToBase64(const TCryptoApi& crypto, const unsigned char* bytes, size_t count) {
    // Four characters for each started group of three bytes: a 32-byte key gives 44, a 64-byte
    // signature 88. EVP_EncodeBlock also writes a closing NUL, which lands on the string's own
    // terminator.
    std::string text(4 * ((count + 2) / 3), '\0');
    const int written = crypto.EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes, int(count));
    text.resize(size_t(written));
    return text;
}

// Exactly `expected` bytes decoded from canonical base64, or false.
bool FromBase64(const TCryptoApi& crypto, const std::string& text, size_t expected, std::string& bytes) {
    const std::string clean = Trim(text);
    // Base64 comes in groups of four, and a 32-byte key cannot need more than 44 characters. The
    // upper limit also keeps the size within the int that EVP_DecodeBlock takes.
    if (clean.empty() || clean.size() % 4 != 0 || clean.size() > 4 * ((expected + 2) / 3)) return false;
    std::string out(clean.size() / 4 * 3, '\0');
    const int decoded =
        crypto.DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                           reinterpret_cast<const unsigned char*>(clean.data()), int(clean.size()));
    if (decoded < 0) return false;
    // EVP_DecodeBlock counts the padding bytes as zeros.
    size_t length = size_t(decoded);
    // A key's 44 characters end in one "=" and decode to 33 bytes, less 1 is 32; a signature's 88
    // end in two and decode to 66, less 2 is 64. The double padding is tested first because it
    // also ends with a single "=".
    if (clean.ends_with("=="))
        length -= 2;
    else if (clean.ends_with("="))
        length -= 1;
    // Shorter text passes the size test above and is turned down here: 40 unpadded characters give
    // 30 bytes, not 32. `bytes` is written only on success.
    if (length != expected) return false;
    bytes = out.substr(0, length);
    return true;
}

TKey ReadPrivateKey(const TCryptoApi& crypto, const std::string& pem) {
    // The BIO reads `pem` in place without copying it, so the string must outlive the BIO.
    TBio bio(crypto.BioNewMemBuf(pem.data(), int(pem.size())), {crypto.BioFree});
    TKey key(bio ? crypto.PemReadBioPrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr,
             {crypto.PkeyFree});
    // A PEM can be well formed and still hold another kind of key, such as RSA, which the fixed
    // key and signature sizes here do not fit.
    if (!key || crypto.PkeyGetId(key.get()) != EVP_PKEY_ED25519)
        throw std::runtime_error("not an Ed25519 private key");
    return key;
}

} // namespace

// Without libcrypto nothing verifies.
bool VerifySignature(const std::string& data, const std::string& signature, const std::string& publicKey) {
    const TCryptoApi* crypto = CryptoLibrary();
    if (!crypto) return false;
    const TCryptoApi& c = *crypto;
    std::string keyBytes, sigBytes;
    if (!FromBase64(c, publicKey, KeyBytes, keyBytes) || !FromBase64(c, signature, SignatureBytes, sigBytes))
        return false;
    TKey key(c.PkeyNewRawPublicKey(EVP_PKEY_ED25519, nullptr,
                                   reinterpret_cast<const unsigned char*>(keyBytes.data()), KeyBytes),
             {c.PkeyFree});
    TMdCtx ctx(c.MdCtxNew(), {c.MdCtxFree});
    // The digest argument stays null because Ed25519 does its own hashing; it also takes the
    // message whole, hence one EVP_DigestVerify call and no updates.
    if (!key || !ctx || c.DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // Only an exact 1 means a match: 0 is a mismatch, and errors can be negative, which a plain
    // truth test would take for valid.
    return c.DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(sigBytes.data()), SignatureBytes,
                          reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
}

void GenerateSigningKey(std::string& privatePem, std::string& publicKey) {
    const TCryptoApi& c = CryptoOrThrow();
    TKey key(c.PkeyQKeygen(nullptr, nullptr, "ED25519"), {c.PkeyFree});
    TBio bio(c.BioNew(c.BioSMem()), {c.BioFree});
    if (!key || !bio ||
        c.PemWriteBioPrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        throw std::runtime_error("cannot make an Ed25519 key");
    char* pem = nullptr;
    // What BIO_get_mem_data expands to.
    const long length = c.BioCtrl(bio.get(), BIO_CTRL_INFO, 0, &pem);
    // The buffer belongs to the BIO and is not NUL-terminated, so the text is copied by length
    // while `bio` still lives.
    privatePem.assign(pem, size_t(length));
    // Derived from the PEM just written, so the two halves belong together and a PEM that does not
    // read back throws here.
    publicKey = PublicKeyOf(privatePem);
}

std::string SignData(const std::string& data, const std::string& privatePem) {
    const TCryptoApi& c = CryptoOrThrow();
    TKey key = ReadPrivateKey(c, privatePem);
    TMdCtx ctx(c.MdCtxNew(), {c.MdCtxFree});
    unsigned char signature[SignatureBytes];
    // Goes in as the room in the buffer and comes back as the number of bytes written.
    size_t length = sizeof signature;
    if (!ctx || c.DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        c.DigestSign(ctx.get(), signature, &length, reinterpret_cast<const unsigned char*>(data.data()),
                     data.size()) != 1)
        throw std::runtime_error("cannot sign");
    return ToBase64(c, signature, length);
}

std::string PublicKeyOf(const std::string& privatePem) {
    const TCryptoApi& c = CryptoOrThrow();
    TKey key = ReadPrivateKey(c, privatePem);
    unsigned char raw[KeyBytes];
    size_t length = sizeof raw;
    if (c.PkeyGetRawPublicKey(key.get(), raw, &length) != 1 || length != KeyBytes)
        throw std::runtime_error("cannot read the public key");
    return ToBase64(c, raw, length);
}

} // namespace vdp
