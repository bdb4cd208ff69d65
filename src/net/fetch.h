#pragma once
// Fetching one URL into memory.

#include "net/http.h"
#include "xmlstore/streams.h"

#include <memory>
#include <string>

namespace vdp {

// GETs `url` through `client` into a new stream. `failed` is false only for a 200 answer; the
// stream is then at its start. After a failure it holds the body of any other 1xx/2xx answer,
// else nothing. `status`, when given, receives the status code.
std::unique_ptr<TMemoryStream> FetchURL(THttpClient& client, const std::string& url, bool& failed,
                                        const TTransferControl& control = {}, int* status = nullptr);

// The body of a 200 answer as bytes; empty otherwise.
std::string FetchURLAsString(THttpClient& client, const std::string& url, bool& failed,
                             const TTransferControl& control = {});

} // namespace vdp
