// The "update" command: the song-data update or a step of the program update, between the
// common start and end steps.

#include "controller/updatepages.h"
#include "controller/vdadmin.h"

#include "platform/platform.h"
#include "util/strutil.h"

namespace vdp {

void TVdAdmin::DoUpdate(const std::string& what) {
    // A transfer in progress pumps events, so this can arrive in the middle of a download: the
    // update would replace the recordings the download works on. Let the download finish first.
    if (FDownloads->Downloading()) {
        FPlatform.ShowMessage("Please wait until the download in progress has finished, then try again.");
        return;
    }
    // Common start. Only a song-data merge replaces recordings: it drops every reference to them
    // (the queue, the failed downloads); the program's update leaves them be.
    if (what == "vd.xml")
        ForgetRecordings();
    else
        Stop(true);
    Busy(true);
    SetAppStatus(asUpdating);

    // Whatever a step throws, the common end below must run, or the window stays busy.
    try {
        if (what == "vd.xml")
            FSongDataUpdate->Run();
        else if (what == "check_latest" || what == "exe")
            FProgramUpdate->CheckLatest();
        else if (what == "download_latest")
            FProgramUpdate->DownloadLatest();
    } catch (const std::exception& e) {
        FView.ShowPage(MsgTitle(what == "download_latest" ? 3 : 2) +
                       "Sorry, the update stopped: " + HtmlEscape(e.what()) + BackLink());
    }

    // Common end.
    Busy(false);
    SetAppStatus(asReady);
}

// Stops playback and drops every reference to a recording (playing, queued, marked as failed,
// playlist play) before songs are merged.
void TVdAdmin::ForgetRecordings() {
    Stop(true);
    FPlayback->ClearMediaList();
    FPlayback->ForgetPlayFailures();
    FDownloads->Clear();
    FDownloads->ForgetFailures();
}

} // namespace vdp
