#include "audio/audioapi.h"

#include "util/exepath.h"
#include "util/files.h"
#include "util/sharedlib.h"
#include "util/strutil.h"

namespace vdp {

namespace {

// What ALSA and JACK say while PortAudio probes the devices ("cannot find card", "jack server
// is not running") goes nowhere instead of to the terminal: on a machine without those back
// ends it is dozens of lines at every start of playback. Errors that matter come back from
// PortAudio as its own error codes, which the player reports.
extern "C" void QuietAlsaError(const char*, int, const char*, int, const char*, ...) {}

extern "C" void QuietJackMessage(const char*) {}

// PortAudio brings ALSA and JACK with it; their message hooks are set before it probes.
void QuietBackEnds() {
    using TAlsaHandler = void (*)(const char*, int, const char*, int, const char*, ...);
    if (void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_NOLOAD)) {
        if (auto set = reinterpret_cast<int (*)(TAlsaHandler)>(dlsym(alsa, "snd_lib_error_set_handler")))
            set(QuietAlsaError);
        dlclose(alsa);
    }
    if (void* jack = dlopen("libjack.so.0", RTLD_NOW | RTLD_NOLOAD)) {
        using TJackHook = void (*)(void (*)(const char*));
        for (const char* name : {"jack_set_error_function", "jack_set_info_function"})
            if (auto set = reinterpret_cast<TJackHook>(dlsym(jack, name))) set(QuietJackMessage);
        dlclose(jack);
    }
}

} // namespace

std::string FindLib(const std::string& name, std::vector<std::string>* missing) {
    const std::u16string fullPath = ExeDir() + Utf8ToUtf16(name);
    if (FileExists_W(fullPath)) return Utf16ToUtf8(fullPath);
    if (missing) missing->push_back(Utf16ToUtf8(fullPath));
    return name;
}

bool TMpg123Api::Load(const std::string& path, std::string& error) {
    Unload();
    error.clear();
    void* lib = OpenSharedLibrary(path, error);
    if (!lib) return false;
    Init = reinterpret_cast<int (*)()>(dlsym(lib, "mpg123_init"));
    bool ok = ResolveFunction(lib, "mpg123_new", New, error);
    ok &= ResolveFunction(lib, "mpg123_delete", Delete, error);
    ok &= ResolveFunction(lib, "mpg123_param", Param, error);
    ok &= ResolveFunction(lib, "mpg123_format_none", FormatNone, error);
    ok &= ResolveFunction(lib, "mpg123_format", Format, error);
    ok &= ResolveFunction(lib, "mpg123_rates", Rates, error);
    ok &= ResolveFunction(lib, "mpg123_open", Open, error);
    ok &= ResolveFunction(lib, "mpg123_close", Close, error);
    ok &= ResolveFunction(lib, "mpg123_getformat", GetFormat, error);
    ok &= ResolveFunction(lib, "mpg123_read", Read, error);
    ok &= ResolveFunction(lib, "mpg123_scan", Scan, error);
    // The unsuffixed names take a 64-bit off_t on 64-bit systems.
    ok &= ResolveFunction(lib, "mpg123_length", Length, error);
    ok &= ResolveFunction(lib, "mpg123_seek", Seek, error);
    ok &= ResolveFunction(lib, "mpg123_tell", Tell, error);
    if (ok && Init && Init() != 0) {
        error = "mpg123 failed to initialise";
        ok = false;
    }
    if (!ok) {
        dlclose(lib);
        *this = TMpg123Api();
        return false;
    }
    Lib = lib;
    return true;
}

void TMpg123Api::Unload() {
    if (Lib) dlclose(Lib);
    *this = TMpg123Api();
}

bool TPortAudioApi::Load(const std::string& path, std::string& error) {
    Unload();
    error.clear();
    void* lib = OpenSharedLibrary(path, error);
    if (!lib) return false;
    bool ok = ResolveFunction(lib, "Pa_Initialize", Initialize, error);
    ok &= ResolveFunction(lib, "Pa_Terminate", Terminate, error);
    ok &= ResolveFunction(lib, "Pa_GetErrorText", GetErrorText, error);
    ok &= ResolveFunction(lib, "Pa_GetDefaultOutputDevice", GetDefaultOutputDevice, error);
    ok &= ResolveFunction(lib, "Pa_OpenDefaultStream", OpenDefaultStream, error);
    ok &= ResolveFunction(lib, "Pa_CloseStream", CloseStream, error);
    ok &= ResolveFunction(lib, "Pa_StartStream", StartStream, error);
    ok &= ResolveFunction(lib, "Pa_StopStream", StopStream, error);
    ok &= ResolveFunction(lib, "Pa_AbortStream", AbortStream, error);
    ok &= ResolveFunction(lib, "Pa_WriteStream", WriteStream, error);
    ok &= ResolveFunction(lib, "Pa_GetStreamInfo", GetStreamInfo, error);
    if (ok) {
        QuietBackEnds();
        const PaError e = Initialize();
        if (e != paNoError) {
            error = std::string("PortAudio failed to initialise: ") + GetErrorText(e);
            ok = false;
        }
    }
    if (!ok) {
        dlclose(lib);
        *this = TPortAudioApi();
        return false;
    }
    Lib = lib;
    Initialized = true;
    return true;
}

void TPortAudioApi::Unload() {
    if (Initialized) Terminate();
    if (Lib) dlclose(Lib);
    *this = TPortAudioApi();
}

} // namespace vdp
