#pragma once
// Byte streams of the document store: a small seekable interface with an in-memory form.

#include <cstdint>
#include <string>

namespace vdp {

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
public:
    virtual ~TStream() = default;
    // Reads up to `count` bytes; returns how many were read (0 at the end).
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    // Writes `count` bytes; returns how many were written.
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    // Moves the position; returns the new position.
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
    virtual int64_t Size() = 0;

    int64_t Position() { return Seek(0, soCurrent); }
    void SetPosition(int64_t pos) { Seek(pos, soBeginning); }
    bool WriteString(const std::string& s) {
        return Write(s.data(), static_cast<int64_t>(s.size())) == static_cast<int64_t>(s.size());
    }
};

class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::string data) : FData(std::move(data)) {}

    int64_t Read(void* buffer, int64_t count) override;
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
