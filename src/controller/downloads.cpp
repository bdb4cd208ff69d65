// The recording download queue: what is queued, what is being fetched, what failed.

#include "controller/vdadmin.h"

#include "util/delay.h"

namespace vdp {

void TVdAdmin::DownloadSong(TVdMedia* media, bool openInBrowser) {
    if (!media) return;
    if (openInBrowser) {
        OpenURL(media->URL());
        return;
    }
    // The queue is made on first use, so the other methods here read a null DownloadQueue as an
    // empty one.
    if (!DownloadQueue) DownloadQueue = std::make_unique<TXMLNodeList>();
    DownloadQueue->Add(media);
    UpdateUI(uiDownload, dlQueued, reinterpret_cast<int64_t>(media));
    UpdateUI(uiDownload, dlQueueLength, DownloadQueue->Count());
}

// Gives the place in the queue, 0 for the front, or -1 when not queued.
int TVdAdmin::QueuedDL(const TVdMedia* media) const {
    return DownloadQueue ? DownloadQueue->IndexOf(media) : -1;
}

bool TVdAdmin::IsDownloadPending() const {
    return DownloadQueue && DownloadQueue->Count() > 0;
}

// The order of the tests matters: a file on disk wins over everything, and the recording being
// fetched is dsDownloading whatever its place in the queue. `media` must not be null.
TDownloadStatus TVdAdmin::DownloadStatus(const TVdMedia* media) const {
    if (media->HasFile()) return dsDownloaded;
    if (media == DownloadingMedia) return dsDownloading;
    switch (QueuedDL(media)) {
    case -1:
        return dsNone;
    case 0:
        return dsNext;
    default:
        return dsQueued;
    }
}

// Without an Admin there is no queue to ask, so only the file counts.
TDownloadStatus TVdMedia::DownloadStatus() const {
    return Admin ? Admin->DownloadStatus(this) : (HasFile() ? dsDownloaded : dsNone);
}

} // namespace vdp
