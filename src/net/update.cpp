// The "update" command: the song-data update from the update server, page by page by revision
// number, or a step of the program update, between the common start and end steps.

#include "controller/vdadmin.h"

#include "net/fetch.h"
#include "net/msgtitle.h"
#include "platform/platform.h"
#include "util/delay.h"

#ifndef VDP_SUPPORT_EMAIL
#define VDP_SUPPORT_EMAIL "support@veladrin.example"
#endif

namespace vdp {

// The working state of one update command.
struct TUpdateRun {
    std::string Response;
    std::string UpdateURL = UpdateServerURL() + "/?op=update&rn=";
    std::string ResultHTML;
    bool Done = false;
    int32_t LastRN = -1;
    int32_t StartRN = 0;
    int Received = 0;
    int Errors = 0;

    void AddError(const std::string& text) {
        ++Errors;
        ResultHTML += "Error: " + text + "<br>";
    }
};

std::string MsgTitle(int kind) {
    static const char* const what[] = {"", "translations", "software version", "software download"};
    return std::string("<font size=+2><h2>Updating: ") + what[kind] + "</h2>";
}

namespace {

// One answer of the server: merged into the database as far as it reads.
void ProcessUpdate(TVdData& data, TUpdateRun& run) {
    if (run.Response.rfind("<vdp_server>", 0) != 0) {
        run.AddError("Did not receive update from server");
        return;
    }
    try {
        TXMLNode answer("X");
        run.Done = true;
        answer.SetSource(run.Response);
        run.Received += data.UpdateSongs(*answer.FindNode("response > songs", true));
        if (answer.Val("response > more", "") == "1") run.Done = false;
    } catch (const std::exception&) {
        run.AddError("Did not receive usable data from the server");
    }
}

} // namespace

void TVdAdmin::DoUpdate(const std::string& what) {
    // A transfer in progress pumps events, so this can arrive in the middle of a download: the
    // update would replace the recordings the download works on. Let the download finish first.
    if (DownloadingMedia) {
        Platform().ShowMessage("Please wait until the download in progress has finished, then try again.");
        return;
    }
    // Common start.
    ForgetRecordings();
    Busy(true);
    SetAppStatus(asUpdating);
    TUpdateRun run;
    run.StartRN = Data->GetRN();

    // Whatever a step throws, the common end below must run, or the window stays busy.
    try {
        if (what == "vd.xml")
            UpdateSongData(run);
        else if (what == "check_latest" || what == "exe")
            CheckLatest();
        else if (what == "download_latest")
            DownloadLatest();
    } catch (const std::exception& e) {
        UpdateUI(uiShowPage, 0, 0,
                 MsgTitle(what == "download_latest" ? 3 : 2) + "Sorry, the update stopped: " + e.what() +
                     "<h3><a href=\"cmd:reload_song\">Back to the player</a></h3>");
    }

    // Common end.
    Busy(false);
    SetAppStatus(asReady);
}

// Merged songs replace their recordings: stop playback and drop every reference to a recording
// (playing, queued, marked as failed, playlist play) before a page is merged.
void TVdAdmin::ForgetRecordings() {
    Stop(true);
    ClearMediaList();
    if (DownloadQueue && DownloadQueue->Count() > 0) {
        DownloadQueue->Clear();
        UpdateUI(uiDownload, dlQueueLength, 0);
    }
    ErrorList.Clear();
}

void TVdAdmin::UpdateSongData(TUpdateRun& run) {
    Busy(true);
    try {
        UpdateUI(uiShowPage, 0, 0, MsgTitle(1) + "Please wait for a few moments...");
        Delay(100);
        do {
            const int32_t rn = Data->GetRN();
            if (rn <= run.LastRN && !run.Done) {
                run.AddError("Internal error RN=" + std::to_string(rn) +
                             " LastRN=" + std::to_string(run.LastRN));
                break;
            }
            run.LastRN = rn;
            bool failed = true;
            run.Response = FetchURLAsString(run.UpdateURL + std::to_string(rn), failed);
            Delay(100);
            if (failed) {
                run.AddError(
                    "There was a problem getting the latest versions. <p>Check your internet connection, "
                    "try again later, or contact " VDP_SUPPORT_EMAIL
                    " if it looks like the problem is on our side.");
                break;
            }
            // Commands may have run while the page was fetched; what they point at may go now.
            ForgetRecordings();
            ProcessUpdate(*Data, run);
            Delay(100);
            if (run.Errors == 0 && run.Received > 0 && !run.Done) {
                UpdateUI(uiShowPage, 0, 0,
                         MsgTitle(1) + "Received " + std::to_string(run.Received) + " songs..." +
                             "<br>(Until " + Data->GetLatestDate() + ")" +
                             "<p>Checking for more, please wait..." +
                             "<p><a href=\"cmd:stop_update\">Stop update</a>");
                Delay(1000);
            }
            if (run.Done || run.Errors > 0) break;
        } while (!Closing && AppStatus == asUpdating);

        if (run.Errors == 0 && run.Received == 0)
            run.ResultHTML = "Done: you already have all the latest data";
        if (run.Received > 0)
            run.ResultHTML = "Done: received " + std::to_string(run.Received) +
                             " new or updated translations:<br>" + Data->GetUpdateList(run.StartRN, true) +
                             "<p>" + run.ResultHTML;
        run.ResultHTML = "<h2>Update complete</h2>" + run.ResultHTML +
                         "<h3><a href=\"cmd:reload_song\">Back to the program</a></h3>";
    } catch (const std::exception&) {
        run.ResultHTML += "<p>There was an error during the connection, sorry";
    }
    if (run.Received > 0) UpdateUI(uiSongsChanged);
    UpdateUI(uiShowPage, 0, 0, run.ResultHTML);
    Busy(false);
}

} // namespace vdp
