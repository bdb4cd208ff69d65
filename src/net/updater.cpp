// The version check and the download of a new program, as steps of the "update" command.

#include "net/updater.h"

#include "controller/vdadmin.h"
#include "net/fetch.h"
#include "net/msgtitle.h"
#include "net/signature.h"
#include "util/appversion.h"
#include "util/dates.h"
#include "util/delay.h"
#include "util/files.h"
#include "util/versions.h"
#include "xmlstore/xmlfile.h"

#include <cctype>

#ifndef VDP_SUPPORT_EMAIL
#define VDP_SUPPORT_EMAIL "support@veladrin.example"
#endif

namespace vdp {

bool UpgradeAfterClose = false;

namespace {

const char* const BackLink = "<h3><a href=\"cmd:reload_song\">Back to the player</a></h3>";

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

std::string TVdUpdater::DownloadURL() const {
    const std::string info = UpdateInfo();
    return info.empty() ? std::string() : "/download/" + info;
}

void TVdUpdater::AnalyzeGetVer(const std::string& response, bool failed) {
    ClearData();
    if (failed || response.rfind("<vdp_server>", 0) != 0) return AddError(response);
    try {
        SetSource(response);
    } catch (const std::exception&) {
        ClearData();
        AddError(response);
    }
}

void TVdUpdater::AddError(const std::string& response) {
    FindNode("error", true)
        ->SetValue(
            "There was a problem checking the latest version. <p>Check your internet connection, or try "
            "again later. <p>If you think the problem on our side, contact " VDP_SUPPORT_EMAIL " for help.");
    if (Admin)
        StringToFile(YYYYMMDDHHMMSS("-") + " API response:\r\n" + response,
                     Admin->DirData() + u"LastError.txt");
}

void TVdUpdater::SaveDownload(TMemoryStream& stream, const std::u16string& fileName) {
    stream.SetPosition(0);
    ReplaceFile(fileName, fileName + u".part", [&](TStream& out) {
        if (!out.WriteString(stream.Data())) throw EFileStreamError("cannot write the new program");
    });
}

TVdUpdater& TVdAdmin::Updater() {
    if (!FUpdater) FUpdater = std::make_unique<TVdUpdater>();
    return *FUpdater;
}

std::u16string TVdAdmin::UpdaterFileName() const {
    return FPaths.ProgramDir + UpdaterLib;
}

void TVdAdmin::CheckLatest() {
    UpdateUI(uiShowPage, 0, 0, MsgTitle(2) + "Checking if there's a new version...");
    Delay(100);
    bool failed = true;
    const std::string response = FetchURLAsString("/?op=get_ver", failed);
    TVdUpdater& updater = Updater();
    updater.AnalyzeGetVer(response, failed);
    std::string page = MsgTitle(2);
    if (updater.HasErrors())
        page += updater.Val("error", "") + BackLink;
    else if (updater.HasNewVer())
        page +=
            "There is a new version of this software available:<p>You are running version " +
            updater.VerNow() + "<p>The latest version is " + updater.VerNew() +
            "<h3><a href=\"cmd:update=download_latest\">Click here to start the automatic update</a></h3>"
            "(The latest version will be downloaded now and installed automatically the next time you start "
            "the program)";
    else
        page += "It's all good, you are running the latest version: " + updater.VerNow() + BackLink;
    UpdateUI(uiShowPage, 0, 0, page);
}

// The download is kept only when it is long enough to be a program and its signature checks
// against the configured key: a program from anyone else is never written.
void TVdAdmin::DownloadLatest() {
    UpdateUI(uiShowPage, 0, 0, MsgTitle(3) + "Downloading...");
    Delay(100);
    const std::string url = Updater().DownloadURL();
    bool failed = true;
    std::unique_ptr<TMemoryStream> body = FetchURL(url, failed);
    if (failed || size_t(body->Size()) < MinProgramSize) {
        UpdateUI(
            uiShowPage, 0, 0,
            MsgTitle(3) +
                "Sorry, there was a problem with the download, check your internet connection or try later.");
        return;
    }
    bool sigFailed = true;
    const std::string signature = FetchURLAsString(url + ".sig", sigFailed);
    if (sigFailed || !VerifySignature(body->Data(), signature, Setup->UpdateKey())) {
        UpdateUI(
            uiShowPage, 0, 0,
            MsgTitle(3) +
                "Sorry, the downloaded program could not be verified as ours (its signature is missing or "
                "does not match), so it was not saved. <p>Please try again later, or "
                "contact " VDP_SUPPORT_EMAIL " if the problem stays." +
                BackLink);
        return;
    }
    try {
        Updater().SaveDownload(*body, UpdaterFileName());
    } catch (const std::exception& e) {
        UpdateUI(uiShowPage, 0, 0,
                 MsgTitle(3) + "Sorry, the new version could not be saved in the program folder (" +
                     e.what() +
                     "). <p>Please check that the folder is writable, or install the new version by hand." +
                     BackLink);
        return;
    }
    UpdateUI(
        uiShowPage, 0, 0,
        MsgTitle(3) +
            "Done! <p>The latest version has been downloaded. <p>The program will update itself  "
            "automatically "
            "the next time you start it.<h3><a href=\"cmd:reload_song\">Back to the player</a></h3><h3><a "
            "href=\"cmd:upgrade_now\">Restart the program and update immediately</a>.</h3>");
}

} // namespace vdp
