/*
 * Answers HTTP requests from a table keyed by the exact URL. Download and Stream both run
 * Transfer, which logs the request, picks the answer and hands its body over in pieces, checking
 * for cancellation, size limit and a scripted cut on the way. Borrowed clients forward to the same
 * object, so its log and answers cover them all.
 */
#include "support/fakehttp.h"

#include "platform/platform.h"

#include <algorithm>

namespace vdp::test {

namespace {

// Other statuses, such as 404, are returned without handing over any of their body.
bool KeepsBody(int status) {
    return status >= 100 && status <= 299;
}

// Tells the caller the transfer is over however it ended, also when a write raised.
class TEndReport {
public:
    TEndReport(const TTransferControl& control, const std::string& url) : FControl(control), FUrl(url) {}
    ~TEndReport() {
        // This runs in a destructor, which is noexcept by default, so an exception from Progress
        // here would end the program.
        if (FControl.Progress) FControl.Progress(-1, -1, FUrl);
    }
    // A copy would report the end twice.
    TEndReport(const TEndReport&) = delete;
    TEndReport& operator=(const TEndReport&) = delete;

private:
    const TTransferControl& FControl;
    const std::string& FUrl;
};

// Holds only a reference, so the owner must outlive it.
class TBorrowedClient : public THttpClient {
public:
    explicit TBorrowedClient(TFakeHttpClient& owner) : FOwner(owner) {}
    int Download(const std::string& url, TStream& response, const TTransferControl& control) override {
        return FOwner.Download(url, response, control);
    }
    int Stream(const std::string& url, TStream& out, const TTransferControl& control) override {
        return FOwner.Stream(url, out, control);
    }

private:
    TFakeHttpClient& FOwner;
};

} // namespace

std::string QueryValue(const std::string& url, const std::string& name) {
    const size_t query = url.find('?');
    if (query == std::string::npos) return "";
    // For "p?a=1&b=2" and "b", the pair "a=1" fails, at moves from 2 to 6, and "b=2" gives "2".
    // The first match wins, nothing is percent-decoded, and a missing name looks the same as an
    // empty value.
    for (size_t at = query + 1; at <= url.size();) {
        const size_t end = std::min(url.find('&', at), url.size());
        const std::string pair = url.substr(at, end - at);
        if (pair.starts_with(name + "=")) return pair.substr(name.size() + 1);
        at = end + 1;
    }
    return "";
}

void TFakeHttpClient::Answer(const std::string& url, TFakeAnswer answer) {
    FAnswers[url] = std::move(answer);
}

void TFakeHttpClient::Answer(const std::string& url, int status, std::string body) {
    Answer(url, TFakeAnswer{status, std::move(body)});
}

std::vector<std::string> TFakeHttpClient::Urls() const {
    std::vector<std::string> urls;
    for (const TFakeRequest& request : Requests)
        urls.push_back(request.Url);
    return urls;
}

int TFakeHttpClient::Download(const std::string& url, TStream& response, const TTransferControl& control) {
    std::string body;
    const int status = Transfer(hcDownload, url, control, [&body](const std::string& piece) {
        body += piece;
        return true;
    });
    // The body is written in one go after the transfer, so a write never happens for a status that
    // keeps no body.
    if (KeepsBody(status) && !body.empty()) response.WriteString(body);
    return status;
}

int TFakeHttpClient::Stream(const std::string& url, TStream& out, const TTransferControl& control) {
    return Transfer(hcStream, url, control, [&out](const std::string& piece) {
        const auto count = static_cast<int64_t>(piece.size());
        // A short write stops the transfer with HttpClientError; pieces written earlier stay in
        // out.
        return out.Write(piece.data(), count) == count;
    });
}

std::unique_ptr<THttpClient> TFakeHttpClient::Borrow() {
    return std::make_unique<TBorrowedClient>(*this);
}

int TFakeHttpClient::Transfer(THttpCall call, const std::string& url, const TTransferControl& control,
                              const std::function<bool(const std::string& piece)>& take) {
    Requests.push_back({url, call, control.Options});
    // The hook runs before the lookup, so it can still script the answer to this very request.
    if (OnRequest) OnRequest(Requests.back());
    const auto found = FAnswers.find(url);
    // A copy: the events run between pieces may script other answers.
    const TFakeAnswer answer =
        found == FAnswers.end() ? TFakeAnswer{404, "<html>no such file</html>"} : found->second;
    const TEndReport end(control, url);
    const auto cancelled = [&control] { return control.Cancelled && control.Cancelled(); };
    // A transfer cancelled beforehand is still logged and still reports its end, but takes no
    // piece.
    if (cancelled()) return HttpClientError;
    if (!KeepsBody(answer.Status)) return answer.Status;

    const auto size = static_cast<int64_t>(answer.Body.size());
    // With a body of 10, CutAfter 6 and Piece 4, pieces of 4 and 2 arrive, then the result is
    // HttpClientError because 6 is less than 10. A negative CutAfter means no cut.
    const int64_t arriving = answer.CutAfter >= 0 ? std::min(answer.CutAfter, size) : size;
    const int64_t piece = answer.Piece > 0 ? answer.Piece : std::max<int64_t>(arriving, 1);
    const int64_t limit = control.Options.MaxBodyBytes;
    for (int64_t done = 0; done < arriving;) {
        const int64_t count = std::min(piece, arriving - done);
        // Checked before the piece is taken: with a limit of 6 and pieces of 4, the first is kept
        // and the second, reaching 8, is refused.
        if (limit > 0 && done + count > limit) return HttpTooLarge;
        if (!take(answer.Body.substr(size_t(done), size_t(count)))) return HttpClientError;
        done += count;
        if (control.Progress) control.Progress(done, size, url);
        if (done < arriving) {
            // Events run only between pieces, and a cancel made by one of them is seen right
            // after; once the last piece is in, cancelling no longer changes the result.
            if (control.Events) control.Events->ProcessMessages();
            if (cancelled()) return HttpClientError;
        }
    }
    return arriving < size ? HttpClientError : answer.Status;
}

} // namespace vdp::test
