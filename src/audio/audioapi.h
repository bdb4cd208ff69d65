#pragma once
// The few mpg123 and PortAudio functions the player needs, looked up at run time with dlsym so
// the program starts (and everything but playback works) on a machine without them.

#include <portaudio.h>

#include <cstdint>
#include <string>
#include <vector>

struct mpg123_handle_struct;

namespace vdp {

// The shared libraries the audio back end loads.
struct TAudioLibraryFiles {
    std::string PortAudio = "libportaudio.so.2";
    std::string Mpg123 = "libmpg123.so.0";
};

// Where to load the library `name` from: the copy next to the program when there is one (a
// bundled copy wins), else the bare name, which the dynamic loader looks for in the system. The
// full path of a copy not found next to the program is added to `missing` when given.
std::string FindLib(const std::string& name, std::vector<std::string>* missing = nullptr);

using TMpg123Handle = mpg123_handle_struct;

struct TMpg123Api {
    int (*Init)() = nullptr; // absent in newer releases, where it is not needed
    TMpg123Handle* (*New)(const char* decoder, int* error) = nullptr;
    void (*Delete)(TMpg123Handle*) = nullptr;
    int (*Param)(TMpg123Handle*, int type, long value, double fvalue) = nullptr;
    int (*FormatNone)(TMpg123Handle*) = nullptr;
    int (*Format)(TMpg123Handle*, long rate, int channels, int encodings) = nullptr;
    void (*Rates)(const long** list, size_t* count) = nullptr;
    int (*Open)(TMpg123Handle*, const char* path) = nullptr;
    int (*Close)(TMpg123Handle*) = nullptr;
    int (*GetFormat)(TMpg123Handle*, long* rate, int* channels, int* encoding) = nullptr;
    int (*Read)(TMpg123Handle*, void* out, size_t size, size_t* done) = nullptr;
    int (*Scan)(TMpg123Handle*) = nullptr;
    int64_t (*Length)(TMpg123Handle*) = nullptr;
    int64_t (*Seek)(TMpg123Handle*, int64_t offset, int whence) = nullptr;
    int64_t (*Tell)(TMpg123Handle*) = nullptr;

    void* Lib = nullptr;

    // Opens the library (a path or a bare name for the loader) and resolves every function.
    // On failure `error` says why and nothing stays loaded.
    bool Load(const std::string& path, std::string& error);
    void Unload();
    bool Loaded() const { return Lib != nullptr; }
};

struct TPortAudioApi {
    PaError (*Initialize)() = nullptr;
    PaError (*Terminate)() = nullptr;
    const char* (*GetErrorText)(PaError) = nullptr;
    PaDeviceIndex (*GetDefaultOutputDevice)() = nullptr;
    PaError (*OpenDefaultStream)(PaStream**, int inChannels, int outChannels, PaSampleFormat, double rate,
                                 unsigned long framesPerBuffer, PaStreamCallback*, void* userData) = nullptr;
    PaError (*CloseStream)(PaStream*) = nullptr;
    PaError (*StartStream)(PaStream*) = nullptr;
    PaError (*StopStream)(PaStream*) = nullptr;
    PaError (*AbortStream)(PaStream*) = nullptr;
    PaError (*WriteStream)(PaStream*, const void* buffer, unsigned long frames) = nullptr;
    const PaStreamInfo* (*GetStreamInfo)(PaStream*) = nullptr;

    void* Lib = nullptr;
    bool Initialized = false;

    // Opens, resolves and initialises PortAudio; on failure `error` says why.
    bool Load(const std::string& path, std::string& error);
    void Unload();
    bool Loaded() const { return Lib != nullptr; }
};

} // namespace vdp
