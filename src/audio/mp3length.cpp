#include "audio/mp3length.h"

#include "audio/mp3decoder.h"
#include "audio/mp3header.h"
#include "audio/uos.h"
#include "util/exepath.h"
#include "util/files.h"
#include "util/strutil.h"

namespace vdp {

namespace {

int64_t Milliseconds(int64_t samples, long rate) {
    if (samples <= 0 || rate <= 0) return -1;
    return (samples * 1000 + rate / 2) / rate;
}

} // namespace

// The copy next to the program first, as the player loads it, else the system's.
TMp3Lengths::TMp3Lengths() {
    const std::u16string bundled = ExeDir() + Utf8ToUtf16(TUos::Mpg123File);
    std::string error;
    if (FileExists_W(bundled) && FApi.Load(Utf16ToUtf8(bundled), error)) return;
    FApi.Load(TUos::Mpg123File, error); // not loaded: the headers alone answer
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
