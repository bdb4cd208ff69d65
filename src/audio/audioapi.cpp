#include "audio/audioapi.h"

#include <dlfcn.h>

namespace vdp {

namespace {

std::string DlError(const std::string& what) {
    const char* e = dlerror();
    return what + ": " + (e ? e : "unknown error");
}

void* OpenLib(const std::string& path, std::string& error) {
    if (path.empty()) {
        error = "no library file";
        return nullptr;
    }
    dlerror();
    // Kept mapped after dlclose: PortAudio's host back ends (ALSA, JACK) leave exit handlers behind.
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!lib) error = DlError("cannot load " + path);
    return lib;
}

// Resolves one symbol into a typed function pointer; false (with the name in `error`) if absent.
template <typename F> bool Resolve(void* lib, const char* name, F& fn, std::string& error) {
    fn = reinterpret_cast<F>(dlsym(lib, name));
    if (!fn && error.empty()) error = std::string("missing function ") + name;
    return fn != nullptr;
}

} // namespace

bool TMpg123Api::Load(const std::string& path, std::string& error) {
    Unload();
    error.clear();
    void* lib = OpenLib(path, error);
    if (!lib) return false;
    Init = reinterpret_cast<int (*)()>(dlsym(lib, "mpg123_init"));
    bool ok = Resolve(lib, "mpg123_new", New, error);
    ok &= Resolve(lib, "mpg123_delete", Delete, error);
    ok &= Resolve(lib, "mpg123_param", Param, error);
    ok &= Resolve(lib, "mpg123_format_none", FormatNone, error);
    ok &= Resolve(lib, "mpg123_format", Format, error);
    ok &= Resolve(lib, "mpg123_rates", Rates, error);
    ok &= Resolve(lib, "mpg123_open", Open, error);
    ok &= Resolve(lib, "mpg123_close", Close, error);
    ok &= Resolve(lib, "mpg123_getformat", GetFormat, error);
    ok &= Resolve(lib, "mpg123_read", Read, error);
    ok &= Resolve(lib, "mpg123_scan", Scan, error);
    // The unsuffixed names take a 64-bit off_t on 64-bit systems.
    ok &= Resolve(lib, "mpg123_length", Length, error);
    ok &= Resolve(lib, "mpg123_seek", Seek, error);
    ok &= Resolve(lib, "mpg123_tell", Tell, error);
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
    void* lib = OpenLib(path, error);
    if (!lib) return false;
    bool ok = Resolve(lib, "Pa_Initialize", Initialize, error);
    ok &= Resolve(lib, "Pa_Terminate", Terminate, error);
    ok &= Resolve(lib, "Pa_GetErrorText", GetErrorText, error);
    ok &= Resolve(lib, "Pa_GetDefaultOutputDevice", GetDefaultOutputDevice, error);
    ok &= Resolve(lib, "Pa_OpenDefaultStream", OpenDefaultStream, error);
    ok &= Resolve(lib, "Pa_CloseStream", CloseStream, error);
    ok &= Resolve(lib, "Pa_StartStream", StartStream, error);
    ok &= Resolve(lib, "Pa_StopStream", StopStream, error);
    ok &= Resolve(lib, "Pa_AbortStream", AbortStream, error);
    ok &= Resolve(lib, "Pa_WriteStream", WriteStream, error);
    if (ok) {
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
