#include "audio/mp3decoder.h"

#include "audio/mp3header.h"

#include <mpg123.h>

#include <cstdio>

namespace vdp {

TMp3Decoder::~TMp3Decoder() {
    Close();
}

void TMp3Decoder::Close() {
    if (!FHandle) return;
    FApi.Close(FHandle);
    FApi.Delete(FHandle);
    FHandle = nullptr;
}

bool TMp3Decoder::Open(const std::string& fileName, std::string& error, TLengthSource wanted) {
    Close();
    int e = MPG123_OK;
    FHandle = FApi.New(nullptr, &e);
    if (!FHandle) {
        error = "mpg123 cannot create a decoder";
        return false;
    }
    // No chatter on stderr about broken frames; only float output, at any rate the file has.
    FApi.Param(FHandle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    FApi.FormatNone(FHandle);
    const long* rates = nullptr;
    size_t count = 0;
    FApi.Rates(&rates, &count);
    for (size_t i = 0; i < count; ++i)
        FApi.Format(FHandle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);

    int encoding = 0;
    if (FApi.Open(FHandle, fileName.c_str()) != MPG123_OK ||
        FApi.GetFormat(FHandle, &FRate, &FChannels, &encoding) != MPG123_OK) {
        error = "not an MP3 file: " + fileName;
        Close();
        return false;
    }
    FLength = wanted == TLengthSource::Header ? HeaderLength(fileName) : 0;
    FLengthSource = FLength > 0 ? TLengthSource::Header : TLengthSource::Scan;
    if (FLength <= 0) {
        // The exact length needs a pass over the frame headers (no decoding); then back to the start.
        if (FApi.Scan(FHandle) != MPG123_OK) FApi.Seek(FHandle, 0, SEEK_SET);
        FLength = FApi.Length(FHandle);
    }
    if (FRate <= 0 || FChannels < 1 || FChannels > 2 || encoding != MPG123_ENC_FLOAT_32 || FLength <= 0) {
        error = "no audio in " + fileName;
        Close();
        return false;
    }
    return true;
}

// The length the first frame's header gives, 0 when the file has to be scanned. mpg123 has read a
// Xing/Info header too while finding the format, and without a scan takes its length from it: the
// two must agree, or mpg123 reads the stream otherwise than we do and only the scan can tell.
// mpg123 knows nothing of VBRI; there our own reading (and its byte count) decides.
int64_t TMp3Decoder::HeaderLength(const std::string& fileName) const {
    const TMp3StreamHeader header = ReadStreamHeader(fileName);
    if (header.Kind == TMp3StreamHeader::shNone || header.SampleRate != FRate) return 0;
    const int64_t length = DecodedSamples(header);
    if (header.Kind == TMp3StreamHeader::shXing && FApi.Length(FHandle) != length) return 0;
    return length;
}

TMp3Decoder::TReadResult TMp3Decoder::Read(float* out, size_t frames, size_t& got) {
    got = 0;
    if (!FHandle) return rdError;
    const size_t frameBytes = sizeof(float) * static_cast<size_t>(FChannels);
    // An empty read that is neither the end nor an error (a format note) is simply retried.
    for (int attempt = 0; attempt < 8; ++attempt) {
        size_t done = 0;
        const int e = FApi.Read(FHandle, out, frames * frameBytes, &done);
        got = done / frameBytes;
        if (got > 0) return rdData;
        if (e == MPG123_DONE) return rdEnd;
        if (e != MPG123_OK && e != MPG123_NEW_FORMAT) return rdError;
    }
    return rdError;
}

int64_t TMp3Decoder::Seek(int64_t frame) {
    if (!FHandle) return 0;
    if (frame < 0) frame = 0;
    if (frame > FLength) frame = FLength;
    const int64_t reached = FApi.Seek(FHandle, frame, SEEK_SET);
    return reached < 0 ? FApi.Tell(FHandle) : reached;
}

} // namespace vdp
