#include "controller/downloadqueue.h"

#include "controller/server.h"
#include "controller/view.h"
#include "net/http.h"
#include "songs/vddata.h"
#include "xmlstore/xmlfile.h"

#include <vector>

namespace vdp {

namespace {

// Raised inside the file's fill when the answer is not a recording: the temporary file goes.
struct TNotStored {};

bool IsInformational(int code) {
    return code >= 100 && code <= 299 && code != 200;
}

// Keeps the body of an unexpected 1xx/2xx answer for a look at what the server said.
void SaveErrorBody(TStream& body, const std::u16string& fileName) {
    ReplaceFile(fileName, u"", [&body](TStream& out) {
        std::vector<char> buffer(64 * 1024);
        body.SetPosition(0);
        while (const int64_t n = body.Read(buffer.data(), static_cast<int64_t>(buffer.size())))
            out.Write(buffer.data(), n);
    });
}

// True when the recording's file is complete under its final name.
bool StoreRecording(const std::string& url, const std::u16string& fileName, const std::u16string& errorFile,
                    const TTransferControl& control) {
    try {
        ReplaceFile(fileName, fileName + u".part", [&](TStream& out) {
            const int code = StreamHTTP(url, out, control);
            if (code == 200 && out.Size() > 0) return;
            if (IsInformational(code) && out.Size() > 0) SaveErrorBody(out, errorFile);
            throw TNotStored{};
        });
        return true;
    } catch (const TNotStored&) {
        return false;
    }
}

} // namespace

TDownloadQueue::TDownloadQueue(TVdView& view, const TServer& server, std::u16string errorFile)
    : FView(view), FServer(server), FErrorFile(std::move(errorFile)) {}

void TDownloadQueue::Add(TVdMedia* media) {
    if (!media) return;
    FQueue.Add(media);
    FView.DownloadQueued(*media);
    FView.DownloadQueueChanged(FQueue.Count());
}

int TDownloadQueue::IndexOf(const TVdMedia* media) const {
    return FQueue.IndexOf(media);
}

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
    FView.DownloadQueueChanged(0);
}

bool TDownloadQueue::HasFailed(const TVdMedia* media) const {
    return FFailed.IndexOf(media) >= 0;
}

void TDownloadQueue::MarkFailed(TVdMedia* media) {
    if (!HasFailed(media)) FFailed.Add(media);
}

void TDownloadQueue::ForgetFailure(const TVdMedia* media) {
    const int index = FFailed.IndexOf(media);
    if (index >= 0) FFailed.Delete(index);
}

void TDownloadQueue::DownloadNext() {
    if (!IsPending() || FDownloading) return;
    auto* media = static_cast<TVdMedia*>(FQueue.Get(0));
    FQueue.Delete(0);
    FDownloading = media;
    try {
        ForgetFailure(media);
        FView.DownloadStarted(*media);
        // Taken before the transfer: events run meanwhile.
        const std::string url = FServer.AbsoluteURL(media->URL());
        const std::u16string fileName = media->FileNameW(false);
        const bool stored = StoreRecording(url, fileName, FErrorFile, FServer.Control());
        if (!stored) MarkFailed(media);
        FDownloading = nullptr;
        FView.DownloadEnded(*media, stored);
    } catch (...) {
        FView.DownloadEnded(*media, false);
    }
    FDownloading = nullptr;
    FView.DownloadQueueChanged(FQueue.Count());
}

} // namespace vdp
