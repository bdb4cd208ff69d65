// FetchURL and FetchURLAsString over DownloadHTTP2Stream.

#include "net/fetch.h"

#include "controller/vdadmin.h"
#include "net/http.h"
#include "util/strutil.h"

#ifndef VDP_UPDATE_URL
#define VDP_UPDATE_URL "http://127.0.0.1:8080"
#endif

namespace vdp {

std::string& UpdateServerURL() {
    static std::string url = VDP_UPDATE_URL;
    return url;
}

std::string AbsoluteURL(const std::string& url) {
    if (StartsWith(url, "http")) return url;
    if (Admin && Admin->Setup) return Admin->Setup->APIURL() + url;
    return UpdateServerURL() + url;
}

std::unique_ptr<TMemoryStream> FetchURL(const std::string& url, bool& failed) {
    failed = true;
    auto stream = std::make_unique<TMemoryStream>();
    if (DownloadHTTP2Stream(AbsoluteURL(url), *stream) == 200) {
        failed = false;
        stream->SetPosition(0);
    }
    return stream;
}

std::string FetchURLAsString(const std::string& url, bool& failed) {
    std::unique_ptr<TMemoryStream> stream = FetchURL(url, failed);
    return failed ? std::string() : stream->Data();
}

} // namespace vdp
