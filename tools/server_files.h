#pragma once
// Plain files of the server's data (releases, recordings) sent from disk: whole, as HEAD, or the
// ranges asked for, read in pieces as the connection takes them, so a large file never sits in
// memory and no request makes the server send more than the file.

#include <httplib.h>

#include <filesystem>
#include <string>

namespace vdp {

// Answers `req` with the file at `path` (404 when it is not a regular file), with its validators
// (ETag from size and time, Last-Modified), If-None-Match, Range and If-Range.
void SendFile(const httplib::Request& req, httplib::Response& res, const std::filesystem::path& path,
              const std::string& type);

// Keeps httplib from cutting Range requests out of the answer itself: the answers built here are
// either whole or already hold the ranges.
void IgnoreRanges(const httplib::Request& req);

} // namespace vdp
