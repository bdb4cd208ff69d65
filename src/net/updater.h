#pragma once
// The program's own update: the version check, the signed download of the new program, and the
// hand-over at start-up that puts the downloaded program in place of the running one.

#include "net/manifest.h"
#include "xmlstore/xmlnode.h"

#include <string>

namespace vdp {

class TMemoryStream;

// The answer of the last version check ("vdp_server" element); the download uses it.
class TVdUpdater : public TXMLNode {
public:
    TVdUpdater() : TXMLNode("x") {}

    std::string VerNow() const;
    // The newest program file's path in the server's download area; empty when absent.
    std::string UpdateInfo() const;
    std::string VerNew() const;
    bool HasNewVer() const;
    bool HasErrors() const;
    // The error for the page: our own message as it is (it is HTML), a message from the server
    // as text, so an answer can never plant markup or links.
    std::string ErrorHTML() const;
    // Reads a version answer; a failed fetch or an unreadable answer becomes an error message,
    // and the raw answer is kept in ErrorFile (when set) for a look at what the server said.
    void AnalyzeGetVer(const std::string& response, bool failed);
    // Relative to the update server: "/download/" + UpdateInfo, or empty. Its manifest and the
    // manifest's signature lie beside it (+ ManifestSuffix, + ManifestSuffix + SignatureSuffix).
    std::string DownloadURL() const;
    // The announced program's file name: UpdateInfo without its folders.
    std::string AnnouncedFile() const;
    // A downloaded program is kept only when its manifest is trusted, matches its bytes, names
    // the very file and version this answer announced, and is newer than the running program.
    TReleaseCheck CheckDownload(const std::string& program, const std::string& manifest,
                                const std::string& signature, const TReleaseTrust& trust) const;
    // Writes the manifest and its signature beside `fileName`, then the whole stream to
    // `fileName`, each atomically; the hand-over checks them again before it runs the program.
    // Throws EFileStreamError when any of them cannot be written (the manifest files are removed).
    void SaveDownload(TMemoryStream& stream, const std::string& manifest, const std::string& signature,
                      const std::u16string& fileName);

    std::u16string ErrorFile;

private:
    void AddError(const std::string& response);

    bool FOwnError = false;
};

// The version written in a download path's file name: "dir/App_3_1_30_5.zip" gives "3.1.30.5".
std::string ExtractVersion(const std::string& text);

// Downloads shorter than this are not a program.
constexpr size_t MinProgramSize = 100000;

// The file names of the hand-over, in the program folder.
inline constexpr char16_t UpdaterLib[] = u"vdp.lib";
inline constexpr char16_t UpdaterNewExe[] = u"vdp_new";
inline constexpr char16_t UpdaterOldDat[] = u"old.dat";

// The hand-over, first thing at every start (and after a close the user asked for to restart into
// the downloaded program, once the controller is gone: TMainForm::UpgradeAfterClose). True
// means this process must end at once. `programDir` is the running program's folder with a
// trailing "/"; tests point it elsewhere. A "vdp.lib" that does not pass its manifest against
// `trust` (without arguments: the built-in keys and the running version) is removed, with its
// manifest files, and the start goes on.
bool LaunchUpgrade();
bool LaunchUpgrade(const std::u16string& programDir, const std::u16string& exeFile,
                   const TReleaseTrust& trust);

} // namespace vdp
