// FetchURL and FetchURLAsString over DownloadHTTP2Stream.

#include "net/fetch.h"

namespace vdp {

std::unique_ptr<TMemoryStream> FetchURL(const std::string& url, bool& failed, const TTransferControl& control,
                                        int* status) {
    failed = true;
    auto stream = std::make_unique<TMemoryStream>();
    const int code = DownloadHTTP2Stream(url, *stream, control);
    if (status) *status = code;
    if (code == 200) {
        failed = false;
        stream->SetPosition(0);
    }
    return stream;
}

std::string FetchURLAsString(const std::string& url, bool& failed, const TTransferControl& control) {
    std::unique_ptr<TMemoryStream> stream = FetchURL(url, failed, control);
    return failed ? std::string() : stream->Data();
}

} // namespace vdp
