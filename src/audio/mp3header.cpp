#include "audio/mp3header.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace vdp {

namespace {

// mpg123's decoder delay: the samples its synthesis holds back from the frames it has read.
constexpr int64_t kMpg123DecoderDelay = 529;
// The largest Layer III frame: 320 kbit/s at 32 kHz (or 160 kbit/s at 8 kHz) with padding.
constexpr size_t kMaxFrameBytes = 1441;

uint32_t Be32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

struct TFrameHeader {
    bool Mpeg1 = false;
    bool Mono = false;
    long SampleRate = 0;
    size_t Bytes = 0; // the whole frame, its 4-byte header included
};

// A Layer III frame header (free-format frames, which give no size, are not taken).
bool ParseFrameHeader(const unsigned char* p, size_t size, TFrameHeader& frame) {
    if (size < 4 || p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
    const int version = (p[1] >> 3) & 3; // 0: MPEG 2.5, 1: reserved, 2: MPEG 2, 3: MPEG 1
    const int layer = (p[1] >> 1) & 3;   // 1: Layer III
    const int bitrateIndex = p[2] >> 4;
    const int rateIndex = (p[2] >> 2) & 3;
    if (version == 1 || layer != 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) return false;
    static constexpr int kKbits[2][15] = {
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}, // MPEG 1
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},     // MPEG 2 and 2.5
    };
    static constexpr long kRates[3] = {44100, 48000, 32000};
    frame.Mpeg1 = version == 3;
    frame.Mono = (p[3] >> 6) == 3;
    frame.SampleRate = kRates[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    const long bits = long(kKbits[frame.Mpeg1 ? 0 : 1][bitrateIndex]) * 1000;
    const int padding = (p[2] >> 1) & 1;
    frame.Bytes = size_t((frame.Mpeg1 ? 144 : 72) * bits / frame.SampleRate + padding);
    return true;
}

// "Xing" or "Info" just after the side information; frames and bytes must both be given.
bool ParseXing(const unsigned char* p, size_t end, const TFrameHeader& frame, TMp3StreamHeader& header) {
    size_t at = 4 + (frame.Mpeg1 ? (frame.Mono ? 17 : 32) : (frame.Mono ? 9 : 17));
    if (at + 16 > end) return false;
    if (std::memcmp(p + at, "Xing", 4) != 0 && std::memcmp(p + at, "Info", 4) != 0) return false;
    const uint32_t flags = Be32(p + at + 4);
    if ((flags & 3) != 3) return false;
    header.Frames = Be32(p + at + 8);
    header.StreamBytes = Be32(p + at + 12);
    at += 16;
    if (flags & 4) at += 100; // seek table
    if (flags & 8) at += 4;   // quality
    // LAME's part follows when its encoder name does: delay and padding are two 12-bit numbers
    // at its bytes 21 to 23.
    if (at + 24 > end) return false;
    if (p[at] != 0) {
        header.EncoderDelay = int64_t(p[at + 21]) << 4 | p[at + 22] >> 4;
        header.EncoderPadding = int64_t(p[at + 22] & 0x0F) << 8 | p[at + 23];
    }
    return true;
}

// "VBRI" 32 bytes after the frame header, whatever the version and channels.
bool ParseVbri(const unsigned char* p, size_t end, TMp3StreamHeader& header) {
    constexpr size_t at = 4 + 32;
    if (at + 18 > end || std::memcmp(p + at, "VBRI", 4) != 0) return false;
    header.StreamBytes = Be32(p + at + 10);
    header.Frames = Be32(p + at + 14);
    return true;
}

} // namespace

int64_t Id3v2TagSize(const unsigned char* data, size_t size) {
    if (size < 10 || std::memcmp(data, "ID3", 3) != 0) return 0;
    if (data[3] == 0xFF || data[4] == 0xFF) return -1;
    int64_t body = 0;
    for (int i = 6; i < 10; ++i) {
        if (data[i] & 0x80) return -1; // seven bits a byte
        body = body << 7 | data[i];
    }
    const bool footer = data[5] & 0x10;
    return 10 + body + (footer ? 10 : 0);
}

TMp3StreamHeader ParseStreamHeader(const unsigned char* frame, size_t size) {
    TFrameHeader fh;
    if (!ParseFrameHeader(frame, size, fh)) return {};
    const size_t end = std::min(size, fh.Bytes);
    TMp3StreamHeader header;
    header.SampleRate = fh.SampleRate;
    header.SamplesPerFrame = fh.Mpeg1 ? 1152 : 576;
    if (ParseXing(frame, end, fh, header))
        header.Kind = TMp3StreamHeader::shXing;
    else if (ParseVbri(frame, end, header))
        header.Kind = TMp3StreamHeader::shVbri;
    if (header.Kind == TMp3StreamHeader::shNone || header.Frames <= 0) return {};
    return header;
}

int64_t DecodedSamples(const TMp3StreamHeader& header) {
    const int64_t samples = header.Frames * header.SamplesPerFrame;
    switch (header.Kind) {
    case TMp3StreamHeader::shXing: {
        const int64_t trimmed = header.EncoderDelay + std::max(header.EncoderPadding, kMpg123DecoderDelay);
        return samples > trimmed ? samples - trimmed : 0;
    }
    case TMp3StreamHeader::shVbri:
        return samples + header.SamplesPerFrame;
    case TMp3StreamHeader::shNone:
        break;
    }
    return 0;
}

TMp3StreamHeader ReadStreamHeader(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    unsigned char start[10] = {};
    if (!in.read(reinterpret_cast<char*>(start), sizeof start)) return {};
    const int64_t tag = Id3v2TagSize(start, sizeof start);
    if (tag < 0 || !in.seekg(0, std::ios::end)) return {};
    const int64_t fileSize = in.tellg();
    if (fileSize <= tag) return {};

    unsigned char frame[kMaxFrameBytes];
    in.seekg(tag);
    in.read(reinterpret_cast<char*>(frame), sizeof frame);
    const TMp3StreamHeader header = ParseStreamHeader(frame, size_t(in.gcount()));
    if (header.Kind == TMp3StreamHeader::shNone) return {};

    // The stream runs from the header's frame to the end of the file or to an ID3v1 tag.
    int64_t streamEnd = fileSize;
    if (fileSize - tag >= 128) {
        in.clear();
        in.seekg(fileSize - 128);
        char last[3] = {};
        if (in.read(last, sizeof last) && std::memcmp(last, "TAG", 3) == 0) streamEnd -= 128;
    }
    if (header.StreamBytes != streamEnd - tag) return {};
    return header;
}

} // namespace vdp
