#pragma once
// What the first frame of an MP3 says about the whole stream. Encoders put a silent frame in
// front that holds the frame count: LAME and Xing a "Xing" or "Info" header (LAME adds its
// encoder delay and padding), Fraunhofer a "VBRI" header. With it the length is known without
// reading every frame header of the file.

#include <cstddef>
#include <cstdint>
#include <string>

namespace vdp {

struct TMp3StreamHeader {
    enum TKind { shNone, shXing, shVbri };
    TKind Kind = shNone;
    long SampleRate = 0;
    int SamplesPerFrame = 0;    // 1152 for MPEG 1, 576 for MPEG 2 and 2.5 (Layer III)
    int64_t Frames = 0;         // audio frames after the header's own frame
    int64_t StreamBytes = 0;    // the MPEG stream's size as the header gives it, its own frame included
    int64_t EncoderDelay = 0;   // LAME's: samples the encoder added at the start ...
    int64_t EncoderPadding = 0; // ... and at the end (both 0 without LAME's part)
};

// The size of an ID3v2 tag at the start of `data` (its header and footer included), 0 when
// there is none, -1 when `data` starts with a tag whose size is not a valid one.
int64_t Id3v2TagSize(const unsigned char* data, size_t size);

// Reads the header from the frame at the start of `frame` (`size` bytes of it, the whole frame
// or more). shNone when the bytes do not start with a Layer III frame holding a header with a
// frame and a byte count.
TMp3StreamHeader ParseStreamHeader(const unsigned char* frame, size_t size);

// The samples per channel mpg123 puts out for the stream the header describes, as a full scan
// finds them with gapless decoding on (mpg123's default): for Xing/Info the frames less LAME's
// delay and padding, where mpg123 always drops its own decoder delay of 529 samples at the start
// and never puts out the 529 it still holds at the end; a VBRI frame mpg123 decodes as a silent
// frame and trims nothing. 0 when the header gives no usable length.
int64_t DecodedSamples(const TMp3StreamHeader& header);

// The header of the MP3 file `fileName` when it describes this very file: the first frame
// right after any ID3v2 tag carries one, and its byte count matches the file's size less the
// tags (a file cut short, grown or edited since the header was written has none).
TMp3StreamHeader ReadStreamHeader(const std::string& fileName);

} // namespace vdp
