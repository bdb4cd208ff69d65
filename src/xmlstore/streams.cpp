/*
 * Implements the in-memory stream over a string and a position, and the file stream over a
 * descriptor whose position the system keeps. Either position may move past the end, where reads
 * give nothing. The file stream repeats partial transfers until the count is met, and turns a
 * failed open, read, write, seek, stat or flush into an exception carrying the errno text.
 */
#include "xmlstore/streams.h"

#include "util/strutil.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vdp {

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
    // Seek may have left FPos past the end, so the difference can be negative and is raised to 0.
    // With 10 bytes, FPos 8 and count 5, n is 2.
    int64_t n = std::clamp<int64_t>(Size() - FPos, 0, std::max<int64_t>(count, 0));
    if (n > 0) std::memcpy(buffer, FData.data() + FPos, static_cast<size_t>(n));
    FPos += n;
    return n;
}

std::optional<std::string_view> TMemoryStream::Lend(int64_t count) {
    const int64_t n = std::clamp<int64_t>(Size() - FPos, 0, std::max<int64_t>(count, 0));
    // An empty piece points at the start, because FPos may lie beyond the bytes.
    const std::string_view piece(FData.data() + (n > 0 ? FPos : 0), static_cast<size_t>(n));
    FPos += n;
    return piece;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
    if (count <= 0) return 0;
    size_t end = static_cast<size_t>(FPos + count);
    // Growing also fills a gap with zeros: 3 bytes, FPos 5 and count 2 give 7 bytes, with 3 and 4
    // zero.
    if (end > FData.size()) FData.resize(end);
    std::memcpy(FData.data() + FPos, buffer, static_cast<size_t>(count));
    FPos += count;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
    int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? FPos : Size();
    // Stops at 0 but has no upper limit; the string grows only on a write.
    FPos = std::max<int64_t>(0, base + offset);
    return FPos;
}

} // namespace vdp

// ---------------------------------------------------------------- TwsFileStream

namespace vdp {

namespace {
std::string SysError(const char* what, const std::u16string& name) {
    return std::string(what) + " " + Utf16ToUtf8(name) + ": " + std::strerror(errno);
}
} // namespace

TwsFileStream::TwsFileStream(const std::u16string& fileName, TMode mode) : FFileName(fileName) {
    std::string name = Utf16ToUtf8(fileName);
    FFd = mode == fmOpenRead ? ::open(name.c_str(), O_RDONLY | O_CLOEXEC)
                             : ::open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (FFd < 0)
        throw EFileStreamError(SysError(mode == fmOpenRead ? "cannot open" : "cannot create", fileName));
}

TwsFileStream::~TwsFileStream() {
    if (FFd >= 0) ::close(FFd);
}

int64_t TwsFileStream::Read(void* buffer, int64_t count) {
    int64_t done = 0;
    auto* p = static_cast<char*>(buffer);
    while (done < count) {
        ssize_t n = ::read(FFd, p + done, static_cast<size_t>(count - done));
        // A signal came before any byte was read, so the same call is repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw EFileStreamError(SysError("cannot read", FFileName));
        // End of file: the caller gets the shorter count, not an exception.
        if (n == 0) break;
        done += n;
    }
    return done;
}

int64_t TwsFileStream::Write(const void* buffer, int64_t count) {
    int64_t done = 0;
    const auto* p = static_cast<const char*>(buffer);
    while (done < count) {
        ssize_t n = ::write(FFd, p + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        // Zero counts as a failure too, or the loop might never end.
        if (n <= 0) throw EFileStreamError(SysError("cannot write", FFileName));
        done += n;
    }
    return done;
}

int64_t TwsFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
    off_t pos = ::lseek(FFd, offset, whence);
    // A position before the start throws here, where the memory stream stops at 0.
    if (pos < 0) throw EFileStreamError(SysError("cannot seek in", FFileName));
    return pos;
}

int64_t TwsFileStream::Size() {
    struct stat st {};
    if (::fstat(FFd, &st) != 0) throw EFileStreamError(SysError("cannot stat", FFileName));
    return st.st_size;
}

void TwsFileStream::Sync() {
    if (::fsync(FFd) != 0) throw EFileStreamError(SysError("cannot flush", FFileName));
}

} // namespace vdp
