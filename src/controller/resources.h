#pragma once
// Pages and pictures compiled into the program, found by name: "intro.html" and "INTRO_HTML"
// both name the resource INTRO_HTML (upper case, "_" for ".").

#include "xmlstore/streams.h"

#include <memory>
#include <string>

namespace vdp {

struct TResource {
    const char* Name;
    const unsigned char* Data;
    int Size;
};

// The table generated from resources/ at build time.
extern const TResource GResources[];
extern const int GResourceCount;

// A read stream over the resource, or nullptr when there is none.
std::unique_ptr<TStream> GetResStream(const std::string& name);
// The whole resource; empty when missing.
std::string GetRes(const std::string& name);
// The window's answer to an HTML view asking for a picture: a stream it may read (not own)
// until the next request; false when there is no such picture.
bool ResImageRequestW(const std::u16string& name, TStream*& stream);

} // namespace vdp
