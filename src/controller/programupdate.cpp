/*
 * Runs the version check and the download as two commands, each of which reports by replacing the
 * page in the view. Both share one updater object: CheckLatest feeds it the server's answer, and
 * DownloadLatest takes the download address and the offered version from it, so the check has to
 * come first. The download passes its tests in a fixed order (writable folder, transfer, size,
 * signed manifest, version), and a test that fails shows its reason and returns. Saving is the
 * last step, so a refused download leaves nothing in the program folder.
 */
#include "controller/programupdate.h"

#include "controller/server.h"
#include "controller/updatepages.h"
#include "controller/view.h"
#include "platform/delay.h"
#include "util/buildconfig.h"
#include "util/strutil.h"
#include "xmlstore/streams.h"

namespace vdp {

TProgramUpdate::TProgramUpdate(TVdView& view, const TServer& server, std::u16string programDir,
                               std::u16string errorFile, std::vector<std::string> trustedKeys)
    : FView(view), FServer(server), FProgramDir(std::move(programDir)), FErrorFile(std::move(errorFile)),
      FTrustedKeys(std::move(trustedKeys)) {}

// Created on first use and kept, because the answer analysed by the check must still be there when
// the download asks for its address. ErrorFile is set only at that moment.
TVdUpdater& TProgramUpdate::Updater() {
    if (!FUpdater) {
        FUpdater = std::make_unique<TVdUpdater>();
        FUpdater->ErrorFile = FErrorFile;
    }
    return *FUpdater;
}

// The two parts are joined without a separator, so FProgramDir has to end with "/" or the file
// would land beside the folder.
std::u16string TProgramUpdate::UpdaterFileName() const {
    return FProgramDir + UpdaterLib;
}

// `text` goes into the page as HTML; callers escape whatever comes from outside before passing it.
void TProgramUpdate::ShowPage(int kind, const std::string& text) {
    FView.ShowPage(MsgTitle(kind) + text);
}

// WriteProblem is asked again on each call, so a folder that became read-only between the check
// and the download is noticed.
bool TProgramUpdate::SelfUpdating() const {
    return WriteProblem(FProgramDir).empty();
}

// Starts its own paragraph, so it can be appended directly to a sentence or a version number.
std::string TProgramUpdate::PackageManagerNote() const {
    return "<p>Updates of this installation come through your system's package manager: the program's "
           "folder (" +
           HtmlEscape(Utf16ToUtf8(FProgramDir)) +
           ") cannot be written, so the program does not update itself.";
}

void TProgramUpdate::CheckLatest() {
    ShowPage(2, "Checking if there's a new version...");
    // Events run during this pause, which gives the window a chance to draw the page before the
    // request starts.
    Delay(FServer.Platform(), 100);
    bool failed = true;
    const std::string response = FServer.FetchString("/?op=get_ver", failed);
    TVdUpdater& updater = Updater();
    updater.AnalyzeGetVer(response, failed);
    std::string page = MsgTitle(2);
    // The order matters: errors come first, since the version answers mean something only after a
    // good reply, and the read-only folder comes before the general case, so that the download
    // link appears only where the download can be kept.
    if (updater.HasErrors())
        page += updater.ErrorHTML() + BackLink();
    else if (updater.HasNewVer() && !SelfUpdating())
        page += "There is a new version of this software available:<p>You are running version " +
                updater.VerNow() + "<p>The latest version is " + HtmlEscape(updater.VerNew()) +
                PackageManagerNote() + BackLink();
    else if (updater.HasNewVer())
        page += "There is a new version of this software available:<p>You are running version " +
                updater.VerNow() + "<p>The latest version is " + HtmlEscape(updater.VerNew()) + "<h3>" +
                CommandAnchor(CommandHref("update", "download_latest"),
                              "Click here to start the automatic update") +
                "</h3>(The latest version will be downloaded now and installed automatically the next time "
                "you start "
                "the program)";
    else
        page += "It's all good, you are running the latest version: " + updater.VerNow() + BackLink();
    FView.ShowPage(page);
}

// A program from anyone else is never written.
void TProgramUpdate::DownloadLatest() {
    // Nothing is fetched that could not be kept.
    if (!SelfUpdating()) {
        ShowPage(3, "The new version is not downloaded." + PackageManagerNote() + BackLink());
        return;
    }
    ShowPage(3, "Downloading...");
    Delay(FServer.Platform(), 100);
    const std::string url = Updater().DownloadURL();
    bool failed = true;
    int status = 0;
    std::unique_ptr<TMemoryStream> body = FServer.Fetch(url, failed, tkProgram, &status);
    // Tested before the general failure, which would otherwise blame the internet connection for a
    // transfer that never started.
    if (status == HttpNoLibrary) {
        ShowPage(3, "Sorry, the download could not start: " + HtmlEscape(HttpFailureText(status)) + "." +
                        BackLink());
        return;
    }
    // `failed` is tested first, so the body's size is read only after a successful transfer. A 200
    // answer that is too short, such as an error page, is refused here as well.
    if (failed || size_t(body->Size()) < MinProgramSize) {
        ShowPage(
            3, "Sorry, there was a problem with the download, check your internet connection or try later.");
        return;
    }
    // Both flags start as true: when the manifest fails, the signature is not requested, sigFailed
    // keeps its value and the result is rcUnverified.
    bool manifestFailed = true, sigFailed = true;
    const std::string manifestUrl = url + ManifestSuffix;
    const std::string manifest = FServer.FetchString(manifestUrl, manifestFailed);
    const std::string signature =
        manifestFailed ? std::string() : FServer.FetchString(manifestUrl + SignatureSuffix, sigFailed);
    // The running version goes in along with the keys, so a correctly signed release that is not
    // newer can still be refused, as rcNotNewer.
    const TReleaseCheck check =
        manifestFailed || sigFailed
            ? rcUnverified
            : Updater().CheckDownload(body->Data(), manifest, signature, {FTrustedKeys, Updater().VerNow()});
    if (check == rcUnverified) {
        ShowPage(3,
                 "Sorry, the downloaded program could not be verified as ours (its signature is missing or "
                 "does not match), so it was not saved. <p>Please try again later, or contact " +
                     std::string(config::SupportEmail) + " if the problem stays." + BackLink());
        return;
    }
    if (check == rcNotNewer) {
        ShowPage(3, "Sorry, the offered program (version " + HtmlEscape(Updater().VerNew()) +
                        ") is not newer than the version you run (" + Updater().VerNow() +
                        "), so it was not saved." + BackLink());
        return;
    }
    // Both refusals have returned by now. A failed save arrives as an exception, and its text is
    // escaped for the page.
    try {
        Updater().SaveDownload(*body, manifest, signature, UpdaterFileName());
    } catch (const std::exception& e) {
        ShowPage(3,
                 "Sorry, the new version could not be saved in the program folder (" + HtmlEscape(e.what()) +
                     "). <p>Please check that the folder is writable, or install the new version by hand." +
                     BackLink());
        return;
    }
    ShowPage(3, "Done! <p>The latest version has been downloaded. <p>The program will update itself  "
                "automatically "
                "the next time you start it." +
                    BackLink() + "<h3>" +
                    CommandAnchor(CommandHref("upgrade_now"), "Restart the program and update immediately") +
                    ".</h3>");
}

} // namespace vdp
