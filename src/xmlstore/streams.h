#pragma once
// Byte streams of the document store: a small seekable interface with an in-memory form.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vdp {

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
public:
    virtual ~TStream() = default;
    // Reads up to `count` bytes; returns how many were read (0 at the end).
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    // For a stream that holds its bytes in memory: reads up to `count` of them as Read does, but
    // hands them out where they lie, valid until the stream is next used (empty at the end).
    // nullopt from a stream that has no such memory: Read copies out of it.
    virtual std::optional<std::string_view> Lend(int64_t) { return std::nullopt; }
    // Writes `count` bytes; returns how many were written.
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    // Moves the position; returns the new position.
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
    virtual int64_t Size() = 0;
    // How many bytes of the stored form lie behind what Read has handed out so far, where they
    // differ from those bytes (an inflating stream counts the compressed bytes taken); -1 when
    // they are the same bytes.
    virtual int64_t StoredBytesTaken() { return -1; }

    int64_t Position() { return Seek(0, soCurrent); }
    void SetPosition(int64_t pos) { Seek(pos, soBeginning); }
    bool WriteString(const std::string& s) {
        return Write(s.data(), static_cast<int64_t>(s.size())) == static_cast<int64_t>(s.size());
    }

    // Binary attachments read from or written into this stream during one load or save.
    int32_t AttachmentCount = 0;
};

class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::string data) : FData(std::move(data)) {}

    int64_t Read(void* buffer, int64_t count) override;
    std::optional<std::string_view> Lend(int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return static_cast<int64_t>(FData.size()); }

    const std::string& Data() const { return FData; }
    std::string& Data() { return FData; }
    void Clear() {
        FData.clear();
        FPos = 0;
    }

private:
    std::string FData;
    int64_t FPos = 0;
};

} // namespace vdp

namespace vdp {

// A compressed document whose data cannot be inflated (damaged or cut short).
class EDocumentDamaged : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class EFileStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A document's file changed on disk since it was read (another program wrote it): the save kept
// the tree in a file of its own beside it (AsideName) and left the other's file as it was.
class EFileChangedOnDisk : public EFileStreamError {
public:
    EFileChangedOnDisk(const std::string& message, std::u16string asideName)
        : EFileStreamError(message), AsideName(std::move(asideName)) {}
    std::u16string AsideName;
};

// A text document that could not be read to its end, raised for callers that cannot use the
// part read before the malformed spot. what() is the read's error text.
class EXmlReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file opened by a wide name, either for reading (others may read too) or created anew.
// Counts the binary attachments that were read from it or written into it.
class TwsFileStream : public TStream {
public:
    enum TMode { fmOpenRead, fmCreate };
    // Throws EFileStreamError when the file cannot be opened or created.
    TwsFileStream(const std::u16string& fileName, TMode mode);
    // Takes over `fd`, already open for writing on `fileName`; closes it when done.
    TwsFileStream(int fd, const std::u16string& fileName) : FFd(fd), FFileName(fileName) {}
    ~TwsFileStream() override;
    TwsFileStream(const TwsFileStream&) = delete;
    TwsFileStream& operator=(const TwsFileStream&) = delete;

    int64_t Read(void* buffer, int64_t count) override;
    // Writes everything or throws EFileStreamError (a full disk must not pass silently).
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override;
    // Flushes the file to the disk; throws EFileStreamError on failure.
    void Sync();

    const std::u16string& FileName() const { return FFileName; }

private:
    int FFd = -1;
    std::u16string FFileName;
};

} // namespace vdp
