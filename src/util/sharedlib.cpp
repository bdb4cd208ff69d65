/*
 * Loads a shared library with dlopen and turns a failure into readable text.
 */
#include "util/sharedlib.h"

namespace vdp {

void* OpenSharedLibrary(const std::string& file, std::string& error) {
    if (file.empty()) {
        error = "no library file";
        return nullptr;
    }
    // Clears an older error, so the one read below belongs to this dlopen.
    dlerror();
    // RTLD_NOW makes unresolved functions fail here and not at a later call.
    void* lib = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!lib) {
        const char* e = dlerror();
        error = "cannot load " + file + (e ? std::string(": ") + e : std::string());
    }
    return lib;
}

} // namespace vdp
