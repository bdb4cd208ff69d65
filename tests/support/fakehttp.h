#pragma once
// A scripted THttpClient for tests: answers by URL without a socket, and keeps every request
// with the limits it was given.
//
//     TFakeHttpClient http;
//     http.Answer("http://h/a.mp3", 200, "ID3...");            // the whole body at once
//     http.Answer("http://h/b.mp3", {200, body, 4000, 1000});  // cut after 4000 bytes, 1000 a piece
//     http.Answer("http://h/c.mp3", HttpClientError);          // no answer at all
//     ... the code under test runs ...
//     http.Requests[0].Options.MaxBodyBytes                     // what the caller allowed
//
// As the libcurl client does, it keeps the body of a 1xx/2xx answer only, ends a body that goes
// past Options.MaxBodyBytes with HttpTooLarge, reports progress after each piece and once more
// with done = total = -1 at the end, runs the window's events between pieces and ends the
// transfer as failed (HttpClientError) when Cancelled says so. A URL without an answer is 404.

#include "net/http.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vdp::test {

// Which call of THttpClient a request came through.
enum THttpCall {
    hcDownload, // the body once the whole answer arrived
    hcStream,   // the body as it arrives
};

struct TFakeAnswer {
    // A status code, or a failure of the client itself (HttpClientError, HttpNoLibrary ...).
    int Status = 200;
    std::string Body = {};
    // The connection drops after this many bytes of the body: what came is written (by Stream)
    // and the transfer fails with HttpClientError. -1: the whole body comes.
    int64_t CutAfter = -1;
    // The body comes in pieces of this many bytes; between pieces the window's events run and
    // Cancelled is asked. 0: all in one piece.
    int64_t Piece = 0;
};

struct TFakeRequest {
    std::string Url;
    THttpCall Call;
    THttpOptions Options;
};

class TFakeHttpClient : public THttpClient {
public:
    // What `url` answers from now on (until Clear or the next answer for it).
    void Answer(const std::string& url, TFakeAnswer answer);
    void Answer(const std::string& url, int status, std::string body = "");
    // Forgets every answer (not the requests).
    void Clear() { FAnswers.clear(); }

    // Called as a request arrives, before it is answered: may change the answers.
    std::function<void(const TFakeRequest&)> OnRequest;
    // Every request, in the order they came.
    std::vector<TFakeRequest> Requests;
    // Their URLs.
    std::vector<std::string> Urls() const;

    int Download(const std::string& url, TStream& response, const TTransferControl& control) override;
    int Stream(const std::string& url, TStream& out, const TTransferControl& control) override;

    // A client for a controller to own that passes every call on to this one, which must
    // outlive it.
    std::unique_ptr<THttpClient> Borrow();

private:
    // Sends the body's pieces to `take` (false: the write failed); returns the status.
    int Transfer(THttpCall call, const std::string& url, const TTransferControl& control,
                 const std::function<bool(const std::string& piece)>& take);

    std::map<std::string, TFakeAnswer> FAnswers;
};

// The value of `name` in the query of `url` ("" when it has none).
std::string QueryValue(const std::string& url, const std::string& name);

} // namespace vdp::test
