#pragma once
// Libraries the program loads when it first needs them (the audio, network and compression
// libraries), so that a start maps only what the window needs.

#include <dlfcn.h>

#include <string>

namespace vdp {

// Opens a shared library by file name; nullptr with the reason in `error` when it cannot be
// loaded. It stays mapped after dlclose: some libraries leave exit handlers behind once used.
void* OpenSharedLibrary(const std::string& file, std::string& error);

// Resolves one symbol into a typed function pointer; false (with the first missing name in
// `error`) when the library has no such function.
template <typename F> bool ResolveFunction(void* lib, const char* name, F& fn, std::string& error) {
    fn = reinterpret_cast<F>(dlsym(lib, name));
    if (!fn && error.empty()) error = std::string("missing function ") + name;
    return fn != nullptr;
}

} // namespace vdp
