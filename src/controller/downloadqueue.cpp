/*
 * Works a queue of recordings off one at a time, storing each through a temporary file and
 * reporting progress to the view. DownloadNext takes the first entry off the queue, runs the
 * transfer and notes a failure unless the user cancelled it. Changes to the queue pass through
 * QueueChanged, which tells the view the length and, once pacing is on, arms or drops a timer.
 * That timer leads by way of PacedStart back to DownloadNext. Events run during a transfer, so
 * FDownloading guards against a second start.
 */
#include "controller/downloadqueue.h"

#include "controller/server.h"
#include "controller/view.h"
#include "net/http.h"
#include "platform/delay.h"
#include "platform/platform.h"
#include "songs/vddata.h"
#include "xmlstore/xmlfile.h"

#include <string>
#include <vector>

namespace vdp {

namespace {

// Raised inside the file's fill when the answer is not a recording: the temporary file goes.
struct TNotStored {
    std::string Reason;
};

// 200 is left out because it is judged by its size instead: 204 and 206 answer true, 200 and 404
// false.
bool IsInformational(int code) {
    return code >= 100 && code <= 299 && code != 200;
}

// Keeps the body of an unexpected 1xx/2xx answer for a look at what the server said.
void SaveErrorBody(TStream& body, const std::u16string& fileName) {
    ReplaceFile(fileName, u"", [&body](TStream& out) {
        std::vector<char> buffer(64 * 1024);
        // The body was just written to this stream, so reading has to go back to its start.
        body.SetPosition(0);
        while (const int64_t n = body.Read(buffer.data(), static_cast<int64_t>(buffer.size())))
            out.Write(buffer.data(), n);
    });
}

// Reached only for answers StoreRecording refuses, so a 200 here comes with size 0.
std::string NotStoredReason(int code, int64_t size) {
    if (code == 200 && size == 0) return "the server sent an empty file";
    if (code == HttpTooLarge) return "the recording is larger than a recording may be";
    if (IsInformational(code)) return "the server sent no recording (status " + std::to_string(code) + ")";
    return HttpFailureText(code);
}

// Empty when the recording's file is complete under its final name; otherwise why it is not.
// A file that cannot be written (a name the file system refuses, a full disk) raises.
std::string StoreRecording(const TServer& server, const std::string& url, const std::u16string& fileName,
                           const std::u16string& errorFile, const TTransferControl& control) {
    try {
        ReplaceFile(fileName, u".part", [&](TStream& out) {
            const int code = server.Stream(url, out, control);
            if (code == 200 && out.Size() > 0) return;
            if (IsInformational(code) && out.Size() > 0) SaveErrorBody(out, errorFile);
            // Leaving by exception is what keeps ReplaceFile from putting the file under its final
            // name. TNotStored is no std::exception; write errors pass the handler below and reach
            // DownloadNext.
            throw TNotStored{NotStoredReason(code, out.Size())};
        });
        return {};
    } catch (const TNotStored& notStored) {
        return notStored.Reason;
    }
}

} // namespace

TDownloadQueue::TDownloadQueue(TVdView& view, const TServer& server, std::u16string errorFile)
    : FView(view), FServer(server), FErrorFile(std::move(errorFile)) {}

void TDownloadQueue::Add(TVdMedia* media) {
    if (!media) return;
    FQueue.Add(media);
    FView.DownloadQueued(*media);
    QueueChanged();
}

int TDownloadQueue::IndexOf(const TVdMedia* media) const {
    return FQueue.IndexOf(media);
}

// The running download is already off the queue, so it is checked before the position; a stored
// file outranks both.
TDownloadStatus TDownloadQueue::Status(const TVdMedia& media) const {
    if (media.HasFile()) return dsDownloaded;
    if (&media == FDownloading) return dsDownloading;
    switch (IndexOf(&media)) {
    case -1:
        return dsNone;
    case 0:
        return dsNext;
    default:
        return dsQueued;
    }
}

void TDownloadQueue::Clear() {
    if (FQueue.Count() == 0) return;
    FQueue.Clear();
    QueueChanged();
}

bool TDownloadQueue::Cancel(const TVdMedia* media) {
    // Without the null check, a null `media` would match the idle FDownloading. Only a flag is set
    // here: the transfer sees it through control.Cancelled, and DownloadNext does the rest.
    if (media && media == FDownloading) {
        FCancelDownloading = true;
        return true;
    }
    const int at = FQueue.IndexOf(media);
    if (at < 0) return false;
    FQueue.Delete(at);
    QueueChanged();
    return true;
}

bool TDownloadQueue::HasFailed(const TVdMedia* media) const {
    return FFailed.count(media) > 0;
}

std::string TDownloadQueue::FailureReason(const TVdMedia* media) const {
    const auto found = FFailed.find(media);
    return found == FFailed.end() ? std::string() : found->second;
}

void TDownloadQueue::MarkFailed(const TVdMedia* media, const std::string& reason) {
    FFailed[media] = reason;
}

void TDownloadQueue::ForgetFailure(const TVdMedia* media) {
    FFailed.erase(media);
}

void TDownloadQueue::DownloadNext() {
    if (!IsPending() || FDownloading) return;
    auto* media = static_cast<TVdMedia*>(FQueue.Get(0));
    FQueue.Delete(0);
    FDownloading = media;
    try {
        ForgetFailure(media);
        ++FPaceGeneration; // one at a time: the next start is scheduled when this one ends
        FPaceScheduled = false;
        FView.DownloadStarted(*media);
        // Taken before the transfer: events run meanwhile.
        const std::string url = FServer.AbsoluteURL(media->URL());
        const std::u16string fileName = media->FileNameW(false);
        TTransferControl control = FServer.Control(tkRecording);
        FCancelDownloading = false;
        // The capture copies the server's own callback before this assignment replaces it, so both
        // the user's cancel and the earlier condition end the transfer.
        control.Cancelled = [this, closing = control.Cancelled] {
            return FCancelDownloading || (closing && closing());
        };
        const std::string reason = StoreRecording(FServer, url, fileName, FErrorFile, control);
        // A transfer the user ended is no failure: the recording is as if never queued.
        if (!reason.empty() && !FCancelDownloading) MarkFailed(media, reason);
        FCancelDownloading = false;
        // Cleared before the view hears of the end, so Status no longer answers dsDownloading. A
        // cancelled transfer is reported as not stored, though no failure is kept.
        FDownloading = nullptr;
        FView.DownloadEnded(*media, reason.empty());
    } catch (const std::exception& e) {
        MarkFailed(media, std::string("the file could not be saved: ") + e.what());
        FView.DownloadEnded(*media, false);
    } catch (...) {
        MarkFailed(media, "the file could not be saved");
        FView.DownloadEnded(*media, false);
    }
    // Also covers the handlers above; QueueChanged schedules nothing while this is set.
    FDownloading = nullptr;
    QueueChanged();
}

void TDownloadQueue::PaceDownloads(std::function<bool()> stopped) {
    FPacing = true;
    FPaceStopped = std::move(stopped);
    if (IsPending() && !FDownloading) SchedulePace();
}

void TDownloadQueue::QueueChanged() {
    FView.DownloadQueueChanged(FQueue.Count());
    if (!FPacing || FDownloading) return;
    if (IsPending()) {
        SchedulePace();
    } else {
        // A new generation makes a timer already waiting do nothing when it fires.
        ++FPaceGeneration;
        FPaceScheduled = false;
    }
}

// Each call restarts the wait: with recordings added at 0 and 600 ms, the timer due at 1000 finds
// a newer generation, and the start comes at about 1600.
void TDownloadQueue::SchedulePace() {
    const uint64_t generation = ++FPaceGeneration;
    FPaceScheduled = true;
    std::weak_ptr<TDownloadQueue*> alive = FAlive;
    FServer.Platform().RunLater(1000, [alive, generation] {
        const auto queue = alive.lock();
        if (queue && (*queue)->FPaceGeneration == generation) (*queue)->PacedStart();
    });
}

void TDownloadQueue::PacedStart() {
    FPaceScheduled = false;
    if (!IsPending() || FDownloading) return;
    Delay(FServer.Platform(), 100);
    // Asked after the delay, so a close during it still prevents the start.
    if (FPaceStopped && FPaceStopped()) return;
    DownloadNext();
    // Nothing could start (another download runs): the next second tries again.
    if (IsPending() && !FDownloading && !FPaceScheduled) SchedulePace();
}

} // namespace vdp
