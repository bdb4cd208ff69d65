/*
 * Makes signing keys and turns a program file into a signed release folder. WriteRelease checks
 * the version, then builds and signs the manifest in memory, and only after that writes the
 * program, the signatures and the manifest, with version.xml last. Reads go through ReadFile and
 * writes through WriteFile, which name the file when they fail. The functions share no state, but
 * SignFile and WriteRelease need a key file that is already there.
 */
#include "tool_release.h"

#include "net/manifest.h"
#include "net/signature.h"
#include "util/files.h"
#include "util/strutil.h"
#include "xmlstore/streams.h"
#include "xmlstore/xmlfile.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace vdp {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const std::string& file) {
    std::string bytes;
    if (!FileToStringEx(Utf8ToUtf16(file), bytes, false, false))
        throw std::runtime_error(file + ": cannot read");
    return bytes;
}

// Whole or not at all: vdp-server may be serving the previous file while this one is written.
void WriteFile(const fs::path& file, const std::string& bytes, int mode = 0644) {
    try {
        ReplaceFile(
            Utf8ToUtf16(file.string()), {}, [&](TStream& out) { out.WriteString(bytes); }, nullptr, mode);
    } catch (const EFileStreamError& e) {
        throw std::runtime_error(file.string() + ": cannot write (" + e.what() + ")");
    }
}

bool IsVersion(const std::string& version) {
    // Digits and single dots, with a digit at both ends: "7" and "1.20" pass, while "", ".1", "1."
    // and "1..2" do not. No slash gets through, so the name built from the version stays inside
    // the release folder.
    return !version.empty() && std::isdigit(static_cast<unsigned char>(version.front())) &&
           std::isdigit(static_cast<unsigned char>(version.back())) &&
           version.find("..") == std::string::npos && std::all_of(version.begin(), version.end(), [](char c) {
               return c == '.' || std::isdigit(static_cast<unsigned char>(c));
           });
}

} // namespace

std::string MakeSigningKey(const std::string& keyFile, const std::string& publicFile, bool keep) {
    std::string pem, publicKey;
    if (fs::exists(keyFile)) {
        if (!keep) throw std::runtime_error(keyFile + ": exists already (a key is never overwritten)");
        pem = ReadFile(keyFile);
        // The public key is derived from the kept private key, so publicFile can be written again
        // without a new pair.
        publicKey = PublicKeyOf(pem);
    } else {
        GenerateSigningKey(pem, publicKey);
        // A bare file name has no parent folder to make.
        if (fs::path(keyFile).has_parent_path()) fs::create_directories(fs::path(keyFile).parent_path());
        WriteFile(keyFile, pem, 0600);
    }
    if (!publicFile.empty()) WriteFile(publicFile, publicKey + "\n");
    return publicKey;
}

void SignFile(const std::string& keyFile, const std::string& file) {
    // The bytes are read back from disk, so FILE must be completely written before this call.
    WriteFile(file + ".sig", SignData(ReadFile(file), ReadFile(keyFile)) + "\n");
}

void WriteRelease(const std::string& dir, const std::string& program, const std::string& version,
                  const std::string& keyFile) {
    if (!IsVersion(version)) throw std::runtime_error("\"" + version + "\" is not a version like 1.2.3.4");
    std::string name = "VeladrinPlayer_" + version;
    std::replace(name.begin(), name.end(), '.', '_');
    const std::string bytes = ReadFile(program);
    const std::string manifest = ManifestText(ManifestOf(bytes, name, version));
    TReleaseManifest check;
    // Parsing the manifest back catches a version that passes IsVersion but that the manifest
    // reader refuses, while the folder is still untouched.
    if (!ParseManifest(manifest, check))
        throw std::runtime_error("\"" + version + "\" makes no valid manifest");
    // Signed before anything is written: a wrong key leaves no half release.
    const std::string manifestSignature = SignData(manifest, ReadFile(keyFile));
    const fs::path releases = fs::path(dir) / "releases";
    fs::create_directories(releases / "linux");
    const fs::path target = releases / "linux" / name;
    WriteFile(target, bytes, 0755);
    SignFile(keyFile, target.string());
    const std::string manifestFile = target.string() + ManifestSuffix;
    WriteFile(manifestFile, manifest);
    WriteFile(manifestFile + SignatureSuffix, manifestSignature + "\n");
    // Written last, so a failure in an earlier step leaves the previous version.xml in place.
    WriteFile(releases / "version.xml", "<vdp_server>\n\t<response>\n\t\t<ver>\n\t\t\t<mac_update>linux/" +
                                            name +
                                            "</mac_update>\n\t\t</ver>\n\t</response>\n</vdp_server>\n");
}

} // namespace vdp
