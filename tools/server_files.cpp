/*
 * Answers a request for a file on disk with the whole of it, with one byte range or several as
 * multipart, or with 304, 404 or 416. SendFile opens the file once, takes tag, size and date from
 * that descriptor and lays out the answer as a list of text and file segments. The list and the
 * descriptor live in a shared body, which the content provider keeps after SendFile has returned.
 * httplib then asks for the body by offset, and each call writes one piece.
 */
#include "server_files.h"

#include "server_http.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <vector>

namespace vdp {
namespace {

constexpr size_t PieceSize = 64 * 1024;

// What the body is made of: text (multipart headers) and spans of the file, in order.
struct TSegment {
    // Must not be empty in a text segment, since emptiness is what marks a span of the file.
    std::string Text;
    uint64_t Offset = 0, Length = 0; // in the file, when Text is empty
    uint64_t Size() const { return Text.empty() ? Length : Text.size(); }
};

// Owns the descriptor. Copying is ruled out because a second destructor would close it again.
struct TFileBody {
    explicit TFileBody(int fd) : Fd(fd) {}
    ~TFileBody() { ::close(Fd); }
    TFileBody(const TFileBody&) = delete;
    TFileBody& operator=(const TFileBody&) = delete;

    uint64_t Size() const {
        uint64_t total = 0;
        for (const TSegment& segment : Segments)
            total += segment.Size();
        return total;
    }

    // Writes at most one piece from `offset` on; false when the file cannot be read.
    bool WriteFrom(uint64_t offset, httplib::DataSink& sink) const {
        for (const TSegment& segment : Segments) {
            // Makes the offset relative to the segment it falls in: behind 100 bytes of text,
            // offset 150 is byte 50 of the next span. Empty segments are passed over.
            if (offset >= segment.Size()) {
                offset -= segment.Size();
                continue;
            }
            if (!segment.Text.empty())
                return sink.write(segment.Text.data() + offset, segment.Text.size() - offset);
            const size_t want = static_cast<size_t>(std::min<uint64_t>(PieceSize, segment.Length - offset));
            char piece[PieceSize];
            // pread takes the position as an argument, so a call does not depend on where the last
            // one stopped. A short read does no harm: the next call goes on behind what was
            // written.
            const ssize_t got = ::pread(Fd, piece, want, static_cast<off_t>(segment.Offset + offset));
            if (got <= 0) return false; // the file shrank or went away under us
            return sink.write(piece, static_cast<size_t>(got));
        }
        return false;
    }

    int Fd;
    std::vector<TSegment> Segments;
};

// Size and modification time in nanoseconds, both in hex: 255 bytes changed at 1 s and 5 ns give
// "ff-3b9aca05", quotes included.
std::string FileETag(const struct stat& info) {
    char tag[64];
    std::snprintf(tag, sizeof tag, "\"%" PRIx64 "-%" PRIx64 "\"", static_cast<uint64_t>(info.st_size),
                  static_cast<uint64_t>(info.st_mtim.tv_sec) * 1000000000u +
                      static_cast<uint64_t>(info.st_mtim.tv_nsec));
    return tag;
}

std::string Boundary(const struct stat& info) {
    char text[48];
    std::snprintf(text, sizeof text, "vdp-%" PRIx64 "-%" PRIx64, static_cast<uint64_t>(info.st_ino),
                  static_cast<uint64_t>(info.st_mtim.tv_nsec));
    return text;
}

// Headers set before the call stay on the answer, so a 304 still carries its ETag and a 416 its
// Content-Range.
void Refuse(httplib::Response& res, int status) {
    res.status = status;
    res.set_content(status == 404 ? "not found\n" : "", "text/plain");
}

} // namespace

// httplib applies the ranges it parsed to whatever the handler answers; they are taken off the
// request (which httplib owns as a plain, non-const object).
void IgnoreRanges(const httplib::Request& req) {
    // Only the parsed list goes; the Range header stays, and SendFile plans from it. With the list
    // left in, httplib would cut ranges out of a body that is already cut.
    const_cast<httplib::Request&>(req).ranges.clear();
}

void SendFile(const httplib::Request& req, httplib::Response& res, const std::filesystem::path& path,
              const std::string& type) {
    IgnoreRanges(req);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Refuse(res, 404);
    // Takes over the descriptor at once, so the early returns below close it.
    auto body = std::make_shared<TFileBody>(fd);
    struct stat info {};
    // Opening a directory for reading succeeds, so the kind of file is checked here.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return Refuse(res, 404);
    const uint64_t size = static_cast<uint64_t>(info.st_size);
    const std::string etag = FileETag(info);
    res.set_header("ETag", etag);
    res.set_header("Last-Modified", HttpDate(info.st_mtim.tv_sec));
    res.set_header("Accept-Ranges", "bytes");
    if (req.has_header("If-None-Match") && MatchesETag(req.get_header_value("If-None-Match"), etag))
        return Refuse(res, 304);

    // If-Range names the version the client holds the rest of; for another, the whole file.
    const bool rangeApplies = !req.has_header("If-Range") || req.get_header_value("If-Range") == etag;
    // If-Range may also hold a date, which never equals the quoted tag and so counts as another
    // version.
    const TRangePlan plan = PlanRanges(rangeApplies ? req.get_header_value("Range") : "", size);
    if (plan.Answer == raUnsatisfiable) {
        res.set_header("Content-Range", "bytes */" + std::to_string(size));
        return Refuse(res, 416);
    }
    std::string contentType = type;
    if (plan.Answer == raWhole) {
        res.status = 200;
        body->Segments.push_back({"", 0, size});
    } else if (plan.Parts.size() == 1) {
        res.status = 206;
        res.set_header("Content-Range", ContentRange(plan.Parts[0], size));
        body->Segments.push_back({"", plan.Parts[0].First, plan.Parts[0].Length()});
    } else {
        res.status = 206;
        const std::string boundary = Boundary(info);
        contentType = "multipart/byteranges; boundary=" + boundary;
        for (const TByteRange& part : plan.Parts) {
            // The CR LF before a later delimiter ends the data of the part before it; the first
            // has none to end. Two ranges make five segments: header, span, header, span and the
            // closing delimiter.
            body->Segments.push_back({(body->Segments.empty() ? "--" : "\r\n--") + boundary +
                                          "\r\nContent-Type: " + type +
                                          "\r\nContent-Range: " + ContentRange(part, size) + "\r\n\r\n",
                                      0, 0});
            body->Segments.push_back({"", part.First, part.Length()});
        }
        body->Segments.push_back({"\r\n--" + boundary + "--\r\n", 0, 0});
    }
    const uint64_t length = body->Size();
    // For an empty file WriteFrom would find no segment to write and report a failure, so no
    // provider is set.
    if (length == 0) {
        res.set_content("", contentType);
        return;
    }
    // The lambda's copy of the pointer keeps the file open until httplib drops the provider.
    res.set_content_provider(
        static_cast<size_t>(length), contentType,
        [body](size_t offset, size_t, httplib::DataSink& sink) { return body->WriteFrom(offset, sink); });
}

} // namespace vdp
