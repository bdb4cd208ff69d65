#include "audio/mp3length.h"

#include "audio/mp3decoder.h"
#include "audio/mp3header.h"

namespace vdp {

namespace {

int64_t Milliseconds(int64_t samples, long rate) {
    if (samples <= 0 || rate <= 0) return -1;
    return (samples * 1000 + rate / 2) / rate;
}

} // namespace

// The copy next to the program first, as the player loads it, else the system's.
TMp3Lengths::TMp3Lengths() {
    const std::string name = TAudioLibraryFiles().Mpg123;
    const std::string found = FindLib(name);
    std::string error;
    if (found != name && FApi.Load(found, error)) return;
    FApi.Load(name, error); // not loaded: the headers alone answer
}

TMp3Lengths::~TMp3Lengths() {
    FApi.Unload();
}

int64_t TMp3Lengths::LengthMs(const std::string& fileName) {
    if (FApi.Loaded()) {
        TMp3Decoder decoder(FApi);
        std::string error;
        if (!decoder.Open(fileName, error)) return -1;
        return Milliseconds(decoder.LengthFrames(), decoder.SampleRate());
    }
    const TMp3StreamHeader header = ReadStreamHeader(fileName);
    return Milliseconds(DecodedSamples(header), header.SampleRate);
}

} // namespace vdp
