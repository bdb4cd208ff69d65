// The answer of the version check and the checks on a downloaded program.

#include "net/updater.h"

#include "util/appversion.h"
#include "util/buildconfig.h"
#include "util/dates.h"
#include "util/files.h"
#include "util/strutil.h"
#include "util/versions.h"
#include "xmlstore/streams.h"
#include "xmlstore/xmlfile.h"

#include <cctype>

namespace vdp {

namespace {

// std::isdigit is undefined for negative values, which a plain char of UTF-8 text can have, hence
// the cast.
bool IsDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

} // namespace

std::string ExtractVersion(const std::string& text) {
    const size_t slash = text.find('/');
    if (slash == std::string::npos || slash == 0) return {};
    std::string version = text.substr(slash + 1);
    size_t first = 0;
    while (first < version.size() && !IsDigit(version[first]))
        ++first;
    size_t last = version.size();
    while (last > first && !IsDigit(version[last - 1]))
        --last;
    version = version.substr(first, last - first);
    for (char& c : version)
        if (c == '_') c = '.';
    return version;
}

std::string TVdUpdater::VerNow() const {
    return AppVersion();
}
std::string TVdUpdater::UpdateInfo() const {
    return Val("response > ver > mac_update", "");
}
std::string TVdUpdater::VerNew() const {
    return ExtractVersion(UpdateInfo());
}
bool TVdUpdater::HasNewVer() const {
    return CompareVersionStr(VerNow(), VerNew()) < 0;
}
bool TVdUpdater::HasErrors() const {
    return BVal("error", false);
}

// Empty when nothing was announced, so that a bare "/download/" is not taken for a program.
std::string TVdUpdater::DownloadURL() const {
    const std::string info = UpdateInfo();
    return info.empty() ? std::string() : "/download/" + info;
}

// Without a slash, rfind answers npos and npos + 1 wraps to 0, so the whole text is the name.
std::string TVdUpdater::AnnouncedFile() const {
    const std::string info = UpdateInfo();
    return info.substr(info.rfind('/') + 1);
}

// Two steps: CheckRelease judges the signature, the bytes and the age, then the manifest is held
// against what the server announced.
TReleaseCheck TVdUpdater::CheckDownload(const std::string& program, const std::string& manifest,
                                        const std::string& signature, const TReleaseTrust& trust) const {
    TReleaseManifest read;
    const TReleaseCheck check =
        CheckRelease(manifest, signature, trust, program.size(), Sha256Hex(program), &read);
    // `read` may be unfilled in this case, so it must not be compared below.
    if (check == rcUnverified) return check;
    // Another genuine release than the one announced: an old one passed off as the newest.
    if (read.File != AnnouncedFile() || read.Version != VerNew()) return rcUnverified;
    // Either rcTrusted or rcNotNewer by now; the caller still has to tell them apart.
    return check;
}

// Drops the previous check's result, then ends with either a fully read answer or just the error
// node.
void TVdUpdater::AnalyzeGetVer(const std::string& response, bool failed) {
    ClearData();
    FOwnError = false;
    if (failed || response.rfind("<vdp_server>", 0) != 0) return AddError(response);
    try {
        SetSource(response);
        // An answer cut short or malformed is no answer: its version could be anything.
        if (!ReadError()) return;
    } catch (const std::exception&) {
    }
    // Reached both when reading fails and when it throws. The partly read data goes first, or
    // UpdateInfo could still find a version in it.
    ClearData();
    AddError(response);
}

// The text AddError sets is HTML with its own tags and is shown as it stands; an error node that
// came in the server's answer is escaped, so its markup appears as plain text.
std::string TVdUpdater::ErrorHTML() const {
    const std::string error = Val("error", "");
    return FOwnError ? error : HtmlEscape(error);
}

void TVdUpdater::AddError(const std::string& response) {
    FOwnError = true;
    FindNode("error", true)
        ->SetValue(
            "There was a problem checking the latest version. <p>Check your internet connection, or try "
            "again later. <p>If you think the problem on our side, contact " +
            std::string(config::SupportEmail) + " for help.");
    // The raw response goes to this file only, while the page shows the general text. An empty
    // ErrorFile turns the record off.
    if (!ErrorFile.empty()) StringToFile(YYYYMMDDHHMMSS("-") + " API response:\r\n" + response, ErrorFile);
}

namespace {

void WriteWhole(const std::u16string& fileName, const std::string& bytes) {
    ReplaceFile(fileName, u".part", [&](TStream& out) {
        // Throws rather than returns, so a failed write can reach the clean-up in SaveDownload.
        if (!out.WriteString(bytes)) throw EFileStreamError("cannot write the new program");
    });
}

} // namespace

// The program comes last: a "vdp.lib" never waits without the manifest it is checked against.
void TVdUpdater::SaveDownload(TMemoryStream& stream, const std::string& manifest,
                              const std::string& signature, const std::u16string& fileName) {
    const std::u16string manifestFile = fileName + Utf8ToUtf16(ManifestSuffix);
    const std::u16string signatureFile = manifestFile + Utf8ToUtf16(SignatureSuffix);
    try {
        WriteWhole(manifestFile, manifest);
        WriteWhole(signatureFile, signature);
        stream.SetPosition(0);
        WriteWhole(fileName, stream.Data());
    } catch (...) {
        // Whichever write failed, both side files are removed, so that an unfinished download does
        // not leave half a pair; the bare throw passes on the original exception.
        DeleteFile_W(manifestFile);
        DeleteFile_W(signatureFile);
        throw;
    }
}

} // namespace vdp
