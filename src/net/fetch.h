#pragma once
// Fetching one URL into memory, with relative URLs sent to the update server.

#include "xmlstore/streams.h"

#include <memory>
#include <string>

namespace vdp {

// The update server's base URL (no trailing "/"): the build's deployment value; tests point it
// at their own loopback server. Main thread only.
std::string& UpdateServerURL();

// `url` unchanged when it begins with "http"; otherwise prefixed with the update server's base
// URL (the controller's settings, or the built-in one without a controller).
std::string AbsoluteURL(const std::string& url);

// GETs `url` into a new stream. `failed` is false only for a 200 answer; the stream is then
// at its start. After a failure it holds the body of any other 1xx/2xx answer, else nothing.
std::unique_ptr<TMemoryStream> FetchURL(const std::string& url, bool& failed);

// The body of a 200 answer as bytes; empty otherwise.
std::string FetchURLAsString(const std::string& url, bool& failed);

} // namespace vdp
