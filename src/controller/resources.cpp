/*
 * Finds compiled-in resources by a linear search of the table and returns their bytes as a string
 * or as a stream over a copy. Pictures for the HTML view are lent instead: one global slot owns
 * the current stream, so each request frees the one lent before.
 */
#include "controller/resources.h"

#include "util/strutil.h"

#include <algorithm>

namespace vdp {

namespace {

const TResource* FindResource(const std::string& name) {
    std::string key = UpperCase(name);
    std::replace(key.begin(), key.end(), '.', '_');
    for (int i = 0; i < GResourceCount; ++i)
        if (key == GResources[i].Name) return &GResources[i];
    return nullptr;
}

// The stream handed to the HTML view by the last picture request.
std::unique_ptr<TStream> GImageStream;

} // namespace

std::unique_ptr<TStream> GetResStream(const std::string& name) {
    const TResource* r = FindResource(name);
    if (!r) return nullptr;
    return std::make_unique<TMemoryStream>(std::string(reinterpret_cast<const char*>(r->Data), r->Size));
}

std::string GetRes(const std::string& name) {
    const TResource* r = FindResource(name);
    return r ? std::string(reinterpret_cast<const char*>(r->Data), r->Size) : std::string();
}

bool ResImageRequestW(const std::u16string& name, TStream*& stream) {
    // Cleared before the lookup, so even a request that fails ends the life of the previous
    // stream.
    GImageStream.reset();
    stream = nullptr;
    std::unique_ptr<TStream> s = GetResStream(Utf16ToUtf8(name));
    if (!s || s->Size() == 0) return false;
    GImageStream = std::move(s);
    stream = GImageStream.get();
    return true;
}

} // namespace vdp
