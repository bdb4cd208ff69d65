// DownloadNext: one recording off the queue per timer tick, streamed into a temporary file
// beside its final name and renamed into place only when the whole body arrived.

#include "controller/vdadmin.h"

#include "net/fetch.h"
#include "net/http.h"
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
bool StoreRecording(const std::string& url, const std::u16string& fileName, const std::u16string& errorFile) {
    try {
        ReplaceFile(fileName, fileName + u".part", [&](TStream& out) {
            const int code = StreamHTTP(url, out);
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

void TVdAdmin::DownloadNext() {
    if (!IsDownloadPending() || DownloadingMedia) return;
    auto* media = static_cast<TVdMedia*>(DownloadQueue->Get(0));
    DownloadQueue->Delete(0);
    DownloadingMedia = media;
    try {
        CmdErrorList(media, 0);
        UpdateUI(uiDownload, dlStarted, reinterpret_cast<int64_t>(media));
        // Taken before the transfer: events run meanwhile.
        const std::string url = AbsoluteURL(media->URL());
        const std::u16string fileName = media->FileNameW(false);
        const bool stored = StoreRecording(url, fileName, DirData() + u"_last_error.dat");
        if (!stored) CmdErrorList(media, 1);
        DownloadingMedia = nullptr;
        UpdateUI(uiDownload, stored ? dlDone : dlFailed, reinterpret_cast<int64_t>(media));
    } catch (...) {
        UpdateUI(uiDownload, dlFailed, reinterpret_cast<int64_t>(media));
    }
    DownloadingMedia = nullptr;
    UpdateUI(uiDownload, dlQueueLength, DownloadQueue->Count());
}

} // namespace vdp
