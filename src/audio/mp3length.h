#pragma once
// A recording's length without playing it, as the player will find it: from the Xing/Info or
// VBRI header of its first frame, else from mpg123's pass over the frame headers (no decoding).

#include "audio/audioapi.h"

#include <cstdint>
#include <string>

namespace vdp {

class TMp3Lengths {
public:
    // Loads mpg123 (TAudioLibraryFiles::Mpg123) once for all the files asked about; without it
    // only files whose first frame gives their length have one.
    TMp3Lengths();
    ~TMp3Lengths();
    TMp3Lengths(const TMp3Lengths&) = delete;
    TMp3Lengths& operator=(const TMp3Lengths&) = delete;

    // The file's length in milliseconds, rounded; -1 when it cannot be read or is not an MP3.
    int64_t LengthMs(const std::string& fileName);
    bool DecoderLoaded() const { return FApi.Loaded(); }

private:
    TMpg123Api FApi;
};

} // namespace vdp
