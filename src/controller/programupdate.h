#pragma once
// The program update as steps of the "update" command: the version check and the signed
// download of the new program into the program folder, for the hand-over at the next start. A
// program in a folder the user cannot write (installed for the whole system) only checks: its
// updates come through the system's package manager.

#include "controller/datafiles.h"
#include "net/updater.h"

#include <functional>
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
    // True when the program updates itself: its folder can take the download.
    bool SelfUpdating() const;

    // Why a folder cannot be written (empty: it can); asked of the system by default
    // (FolderWriteProblem), so an administrator's folder counts as writable for root.
    std::function<std::string(const std::u16string& dir)> WriteProblem = FolderWriteProblem;

private:
    void ShowPage(int kind, const std::string& text);
    // The sentence that sends the user to the package manager.
    std::string PackageManagerNote() const;

    TVdView& FView;
    const TServer& FServer;
    std::u16string FProgramDir;
    std::u16string FErrorFile;
    std::vector<std::string> FTrustedKeys;
    std::unique_ptr<TVdUpdater> FUpdater;
};

} // namespace vdp
