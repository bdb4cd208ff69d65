#pragma once
// The signed release manifest: what a program download must be before it is kept or run. The
// signature alone covers only the bytes, so an older genuine release could be passed off as the
// newest; the manifest binds the bytes to their version and file name.
//
// Text, UTF-8, each line ending in "\n", exactly these lines in this order:
//
//     vdp-release 1
//     version=1.2.3.4
//     file=VeladrinPlayer_1_2_3_4
//     size=123456
//     sha256=<64 lowercase hex digits>
//
// `file` is the program's file name in the download area (no folder); `version` is the version
// written in that name. Its detached Ed25519 signature (base64, as net/signature.h) is served
// beside it: "<release path>.manifest" and "<release path>.manifest.sig"; the downloaded program
// keeps both beside it ("vdp.lib.manifest", "vdp.lib.manifest.sig").

#include <cstdint>
#include <string>
#include <vector>

namespace vdp {

struct TReleaseManifest {
    std::string Version;
    std::string File;
    uint64_t Size = 0;
    std::string Sha256; // lowercase hex
};

// The manifest's text, exactly as it is signed.
std::string ManifestText(const TReleaseManifest& manifest);
// Only the canonical text that ManifestText writes is accepted (a version that matches the file
// name, a plain file name, a size, a full hash); anything else answers false.
bool ParseManifest(const std::string& text, TReleaseManifest& manifest);
// The manifest of `program` released under `file` as `version`.
TReleaseManifest ManifestOf(const std::string& program, const std::string& file, const std::string& version);

// Lowercase hex SHA-256; empty when libcrypto cannot be loaded, which matches no manifest.
std::string Sha256Hex(const std::string& data);
// The size and SHA-256 of a file, read in pieces; false when it cannot be read or hashed.
bool FileDigest(const std::u16string& fileName, uint64_t& size, std::string& sha256);

inline constexpr char ManifestSuffix[] = ".manifest";
inline constexpr char SignatureSuffix[] = ".sig";

// Whom a downloaded program must come from, and what it must be newer than.
struct TReleaseTrust {
    std::vector<std::string> Keys; // base64 Ed25519 public keys
    std::string RunningVersion;
};

// The keys fixed when the program was built: VDP_UPDATE_KEY (else the key file the build puts
// beside the program's data, "../share/veladrin-player/update-key.pub" from `programDir`), and
// VDP_UPDATE_KEY_NEXT when set, for moving to a new key. Nothing the user can edit adds to them.
std::vector<std::string> TrustedUpdateKeys(const std::u16string& programDir);
// Those keys and the running program's version.
TReleaseTrust BuiltInTrust(const std::u16string& programDir);

enum TReleaseCheck {
    rcTrusted,    // signed by a trusted key, the bytes match, newer than the running program
    rcUnverified, // no valid signature, malformed, or bytes or names that do not match
    rcNotNewer,   // genuine, but not newer than the running program
};

// Checks a program of `size` bytes with `sha256` against its manifest and signature. The
// manifest read is left in `manifest` (when given) once the signature verified.
TReleaseCheck CheckRelease(const std::string& manifestText, const std::string& signature,
                           const TReleaseTrust& trust, uint64_t size, const std::string& sha256,
                           TReleaseManifest* manifest = nullptr);

} // namespace vdp
