#pragma once
// One MP3 file decoded by mpg123 to interleaved 32-bit float samples. Used by one thread at a
// time: the player opens it on the main thread and then hands it to its playback thread.

#include "audio/audioapi.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace vdp {

class TMp3Decoder {
public:
    explicit TMp3Decoder(const TMpg123Api& api) : FApi(api) {}
    ~TMp3Decoder();
    TMp3Decoder(const TMp3Decoder&) = delete;
    TMp3Decoder& operator=(const TMp3Decoder&) = delete;

    // Where the length comes from: the first frame's Xing/Info or VBRI header, or a pass over
    // every frame header of the file (no decoding, but it reads the whole file once more).
    enum class TLengthSource { Header, Scan };

    // Opens the file and reads its format and exact length; false (with a reason) when it is
    // not a playable MP3. The length comes from the header when the file has one that mpg123
    // reads as we do, otherwise (or when `wanted` is Scan) from the pass.
    bool Open(const std::string& fileName, std::string& error, TLengthSource wanted = TLengthSource::Header);
    void Close();

    enum TReadResult { rdData, rdEnd, rdError };
    // Fills up to `frames` frames into `out` (Channels() floats each); `got` receives the count.
    TReadResult Read(float* out, size_t frames, size_t& got);
    // Moves to a frame (one sample per channel); returns the frame reached.
    int64_t Seek(int64_t frame);

    long SampleRate() const { return FRate; }
    int Channels() const { return FChannels; }
    int64_t LengthFrames() const { return FLength; }
    TLengthSource LengthSource() const { return FLengthSource; }

private:
    const TMpg123Api& FApi;
    TMpg123Handle* FHandle = nullptr;
    long FRate = 0;
    int FChannels = 0;
    int64_t FLength = 0;
    TLengthSource FLengthSource = TLengthSource::Scan;

    int64_t HeaderLength(const std::string& fileName) const;
};

} // namespace vdp
