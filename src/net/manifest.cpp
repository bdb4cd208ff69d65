/*
 * Writes and parses the five-line text manifest of a release, computes SHA-256 digests, and
 * decides whether a downloaded program may replace the running one. CheckRelease needs a valid
 * signature over the raw manifest text before it parses that text, then compares the size and
 * digest measured by the caller, and looks at the version last. ParseManifest accepts only what
 * ManifestText would write again byte for byte, so a change of format has to be made in both.
 */
#include "net/manifest.h"

#include "net/netlibs.h"
#include "net/signature.h"
#include "net/updater.h"
#include "util/appversion.h"
#include "util/buildconfig.h"
#include "util/files.h"
#include "util/strutil.h"
#include "util/versions.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <memory>

namespace vdp {
namespace {

// Compared as a whole line: after a change here, manifests with the old first line no longer
// parse.
constexpr char Header[] = "vdp-release 1";

using TMdCtx = std::unique_ptr<EVP_MD_CTX, TFreeWith<decltype(TCryptoApi::MdCtxFree)>>;

// High half first, in lowercase: byte 0x3f gives "3f". IsSha256 refuses capitals and CheckRelease
// compares the digests as plain text, so the case matters.
std::string Hex(const unsigned char* bytes, size_t count) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Numbers separated by single dots, as "1.2.3.4".
bool IsVersion(const std::string& text) {
    if (text.empty() || !IsDigit(text.front()) || !IsDigit(text.back())) return false;
    if (text.find("..") != std::string::npos) return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return IsDigit(c) || c == '.'; });
}

// A plain file name: it is compared with the announced one and never names a folder.
bool IsFileName(const std::string& text) {
    if (text.empty() || text.size() > 255 || text == "." || text == "..") return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '_' ||
               c == '-';
    });
}

bool IsSha256(const std::string& text) {
    return text.size() == 64 &&
           std::all_of(text.begin(), text.end(), [](char c) { return IsDigit(c) || (c >= 'a' && c <= 'f'); });
}

// The value of "key=value", or false when the line has another key.
bool TakeValue(const std::string& line, const char* key, std::string& value) {
    // With the "=" in the prefix, "sizes=1" does not pass for the key "size". An empty value still
    // counts as found and is left to the later checks.
    const std::string prefix = std::string(key) + "=";
    if (!line.starts_with(prefix)) return false;
    value = line.substr(prefix.size());
    return true;
}

} // namespace

std::string ManifestText(const TReleaseManifest& manifest) {
    return std::string(Header) + "\nversion=" + manifest.Version + "\nfile=" + manifest.File +
           "\nsize=" + std::to_string(manifest.Size) + "\nsha256=" + manifest.Sha256 + "\n";
}

bool ParseManifest(const std::string& text, TReleaseManifest& manifest) {
    std::vector<std::string> lines;
    size_t start = 0;
    // Only text closed by a newline becomes a line, and start ends just past the last newline. For
    // "a\nb" that is 2 of 3 characters, so the check below refuses an unfinished last line.
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (start != text.size() || lines.size() != 5 || lines[0] != Header) return false;
    TReleaseManifest read;
    std::string size;
    if (!TakeValue(lines[1], "version", read.Version) || !TakeValue(lines[2], "file", read.File) ||
        !TakeValue(lines[3], "size", size) || !TakeValue(lines[4], "sha256", read.Sha256))
        return false;
    // from_chars stops at the first non-digit without an error: "12x" reads as 12 and only the end
    // pointer shows the rest. A number too large for the field sets the error.
    const auto [end, error] = std::from_chars(size.data(), size.data() + size.size(), read.Size);
    if (error != std::errc() || end != size.data() + size.size()) return false;
    if (!IsVersion(read.Version) || !IsFileName(read.File) || !IsSha256(read.Sha256)) return false;
    // The version must be the one the file is named after, as the server announces it.
    if (ExtractVersion("-/" + read.File) != read.Version) return false;
    // One text per manifest: no leading zeros, signs or other spellings of the same values.
    if (ManifestText(read) != text) return false;
    // Assigned after the last check, so a refused text leaves the caller's manifest untouched.
    manifest = read;
    return true;
}

TReleaseManifest ManifestOf(const std::string& program, const std::string& file, const std::string& version) {
    return {version, file, program.size(), Sha256Hex(program)};
}

std::string Sha256Hex(const std::string& data) {
    const TCryptoApi* crypto = CryptoLibrary();
    // The empty digest is the failure sign; a manifest that ManifestOf builds from it does not
    // pass IsSha256.
    if (!crypto) return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (crypto->Digest(data.data(), data.size(), digest, &length, crypto->Sha256(), nullptr) != 1) return {};
    return Hex(digest, length);
}

bool FileDigest(const std::u16string& fileName, uint64_t& size, std::string& sha256) {
    const TCryptoApi* crypto = CryptoLibrary();
    if (!crypto) return false;
    const TCryptoApi& c = *crypto;
    std::ifstream in(std::filesystem::path(Utf16ToUtf8(fileName)), std::ios::binary);
    TMdCtx ctx(c.MdCtxNew(), {c.MdCtxFree});
    if (!in || !ctx || c.DigestInitEx(ctx.get(), c.Sha256(), nullptr) != 1) return false;
    uint64_t total = 0;
    std::vector<char> buffer(size_t{1} << 16);
    // The last read usually comes up short and sets the fail bit, yet its bytes count, so they are
    // hashed before the loop tests the stream again. A file of 150000 bytes gives 65536, 65536 and
    // 18928.
    while (in) {
        in.read(buffer.data(), std::streamsize(buffer.size()));
        const size_t got = size_t(in.gcount());
        if (got > 0 && c.DigestUpdate(ctx.get(), buffer.data(), got) != 1) return false;
        total += got;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // Reaching the end also sets the fail bit, so only bad() tells a real read error from a normal
    // finish.
    if (in.bad() || c.DigestFinalEx(ctx.get(), digest, &length) != 1) return false;
    size = total;
    sha256 = Hex(digest, length);
    return true;
}

std::vector<std::string> TrustedUpdateKeys(const std::u16string& programDir) {
    std::vector<std::string> keys;
    std::string key = config::UpdateKey;
    if (key.empty()) key = FileToString(programDir + u"../share/veladrin-player/update-key.pub");
    if (!key.empty()) keys.push_back(key);
    if (*config::UpdateKeyNext) keys.push_back(config::UpdateKeyNext);
    return keys;
}

TReleaseTrust BuiltInTrust(const std::u16string& programDir) {
    return {TrustedUpdateKeys(programDir), AppVersion()};
}

TReleaseCheck CheckRelease(const std::string& manifestText, const std::string& signature,
                           const TReleaseTrust& trust, uint64_t size, const std::string& sha256,
                           TReleaseManifest* manifest) {
    // One matching key is enough, so releases signed with either configured key pass. Without keys
    // any_of is false and the result is rcUnverified.
    const bool trusted = std::any_of(trust.Keys.begin(), trust.Keys.end(), [&](const std::string& key) {
        return VerifySignature(manifestText, signature, key);
    });
    TReleaseManifest read;
    if (!trusted || !ParseManifest(manifestText, read)) return rcUnverified;
    // Filled before the remaining checks, so the caller also gets it with rcNotNewer or a wrong
    // digest; only the return value tells whether to install.
    if (manifest) *manifest = read;
    if (read.Size != size || read.Sha256 != sha256) return rcUnverified;
    // An older release keeps its valid signature, so the version must be higher too; an equal one
    // also gives rcNotNewer.
    if (CompareVersionStr(read.Version, trust.RunningVersion) <= 0) return rcNotNewer;
    return rcTrusted;
}

} // namespace vdp
