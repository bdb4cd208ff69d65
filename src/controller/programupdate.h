#pragma once
// The program update as steps of the "update" command: the version check and the signed
// download of the new program into the program folder, for the hand-over at the next start.

#include "net/updater.h"

#include <memory>
#include <string>
#include <vector>

namespace vdp {

class TServer;
class TVdView;

class TProgramUpdate {
public:
    // `programDir`: the running program's folder (with "/"); `errorFile` keeps a failed answer;
    // `trustedKeys`: the keys a release manifest must be signed with, fixed by the build.
    TProgramUpdate(TVdView& view, const TServer& server, std::u16string programDir, std::u16string errorFile,
                   std::vector<std::string> trustedKeys);

    // The answer of the last version check.
    TVdUpdater& Updater();
    // Where the downloaded program waits for the next start ("vdp.lib").
    std::u16string UpdaterFileName() const;
    // Asks the server for the newest version and shows what it found.
    void CheckLatest();
    // Downloads the version the last check found; keeps it, with its manifest, only when it is
    // long enough to be a program and its signed manifest vouches for it (TVdUpdater::CheckDownload).
    void DownloadLatest();

private:
    void ShowPage(int kind, const std::string& text);

    TVdView& FView;
    const TServer& FServer;
    std::u16string FProgramDir;
    std::u16string FErrorFile;
    std::vector<std::string> FTrustedKeys;
    std::unique_ptr<TVdUpdater> FUpdater;
};

} // namespace vdp
