#pragma once
// The deflate engines behind compressed documents: ISA-L's igzip, loaded at run time from
// libisal.so.2 when it is there, and zlib otherwise. Both read and write the same standard zlib
// streams (RFC 1950), so a file written by one is read by the other.

#include <cstddef>
#include <memory>
#include <string>

namespace vdp {

enum class TDeflateCodec { Isal, Zlib };

// The engine new inflaters and deflaters use.
TDeflateCodec ActiveDeflateCodec();
const char* DeflateCodecName(TDeflateCodec codec);
// For tests and benchmarks: use zlib even where ISA-L loads (false goes back to the default).
void PreferZlib(bool prefer);

// Inflates one zlib stream given in pieces.
class TInflater {
public:
    virtual ~TInflater() = default;
    // Hands over the next input; the bytes must stay put until InputLeft() is 0.
    virtual void Input(const char* data, size_t size) = 0;
    virtual size_t InputLeft() const = 0;
    // Inflates into out[0, capacity) and returns how many bytes it put there; `ended` tells
    // that the stream, its checksum included, is complete. Throws EDocumentDamaged on bad data.
    virtual size_t Run(char* out, size_t capacity, bool& ended) = 0;
};

// Deflates at the fastest level, with the zlib header and checksum (the stream begins 78 01).
class TDeflater {
public:
    virtual ~TDeflater() = default;
    virtual void Input(const char* data, size_t size) = 0;
    virtual size_t InputLeft() const = 0;
    // Compresses into out[0, capacity) and returns how many bytes it put there. With `finish`
    // (no input follows) `done` tells that the stream is complete. Throws EFileStreamError.
    virtual size_t Run(char* out, size_t capacity, bool finish, bool& done) = 0;
};

std::unique_ptr<TInflater> MakeInflater(TDeflateCodec codec = ActiveDeflateCodec());
std::unique_ptr<TDeflater> MakeDeflater(TDeflateCodec codec = ActiveDeflateCodec());

} // namespace vdp
