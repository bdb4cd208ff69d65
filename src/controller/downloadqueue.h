#pragma once
// The recording download queue: what is queued, what is being fetched, what failed; one
// recording off the queue per call of DownloadNext.

#include "songs/songpage.h"
#include "xmlstore/xmlnode.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace vdp {

class TServer;
class TVdMedia;
class TVdView;

class TDownloadQueue {
public:
    // `errorFile` keeps the body of an unexpected answer for a look at what the server said.
    TDownloadQueue(TVdView& view, const TServer& server, std::u16string errorFile);

    void Add(TVdMedia* media);
    // The position in the queue; -1 when not queued.
    int IndexOf(const TVdMedia* media) const;
    int Count() const { return FQueue.Count(); }
    bool IsPending() const { return FQueue.Count() > 0; }
    const TVdMedia* Downloading() const { return FDownloading; }
    TDownloadStatus Status(const TVdMedia& media) const;
    // Empties the queue (not the transfer in progress).
    void Clear();
    // The queued recordings in the order they come (the one being fetched is not among them).
    const TXMLNodeList& Queued() const { return FQueue; }
    // Takes `media` off the queue, or ends its transfer when it is the one being fetched (the
    // part received is dropped, nothing counts as failed). False when it was neither.
    bool Cancel(const TVdMedia* media);

    // Recordings whose last download failed, each with the reason (shown on the song page).
    bool HasFailed(const TVdMedia* media) const;
    std::string FailureReason(const TVdMedia* media) const;
    // Every recording that failed, with its reason.
    const std::map<const TVdMedia*, std::string>& Failed() const { return FFailed; }
    void MarkFailed(const TVdMedia* media, const std::string& reason);
    void ForgetFailure(const TVdMedia* media);
    void ForgetFailures() { FFailed.clear(); }

    // Downloads the first queued recording into a temporary file beside its final name, renamed
    // into place only when the whole body arrived. Nothing while a download runs.
    void DownloadNext();

    // Works the queue off by itself from now on: a second after something was queued, and a
    // second after each download while more wait, the next one starts (run from the main loop
    // through the platform). `stopped` ends it (the window is closing).
    void PaceDownloads(std::function<bool()> stopped);
    // True while such a start waits for its time.
    bool NextStartScheduled() const { return FPaceScheduled; }

private:
    // Tells the view the queue's length and schedules the next paced start, or drops it.
    void QueueChanged();
    void SchedulePace();
    void PacedStart();

    TVdView& FView;
    const TServer& FServer;
    std::u16string FErrorFile;
    TXMLNodeList FQueue;
    std::map<const TVdMedia*, std::string> FFailed;
    TVdMedia* FDownloading = nullptr;
    bool FCancelDownloading = false;
    bool FPacing = false;
    bool FPaceScheduled = false;
    uint64_t FPaceGeneration = 0; // a scheduled start of another generation was dropped
    std::function<bool()> FPaceStopped;
    // Scheduled starts hold it weakly: one that comes after the queue is gone does nothing.
    std::shared_ptr<TDownloadQueue*> FAlive = std::make_shared<TDownloadQueue*>(this);
};

} // namespace vdp
