// FetchURL and FetchURLAsString over a client's Download.

#include "net/fetch.h"

namespace vdp {

// Downloads a URL into a fresh memory stream and counts only status 200 as success; the string
// variant goes through the stream one.
std::unique_ptr<TMemoryStream> FetchURL(THttpClient& client, const std::string& url, bool& failed,
                                        const TTransferControl& control, int* status) {
    // Set before the transfer, so an exception from Download also leaves the caller's flag at
    // failure.
    failed = true;
    auto stream = std::make_unique<TMemoryStream>();
    const int code = client.Download(url, *stream, control);
    if (status) *status = code;
    if (code == 200) {
        failed = false;
        stream->SetPosition(0);
    }
    return stream;
}

std::string FetchURLAsString(THttpClient& client, const std::string& url, bool& failed,
                             const TTransferControl& control) {
    std::unique_ptr<TMemoryStream> stream = FetchURL(client, url, failed, control);
    return failed ? std::string() : stream->Data();
}

} // namespace vdp
