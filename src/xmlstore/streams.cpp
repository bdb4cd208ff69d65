#include "xmlstore/streams.h"

#include <algorithm>
#include <cstring>

namespace vdp {

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
    int64_t n = std::clamp<int64_t>(Size() - FPos, 0, std::max<int64_t>(count, 0));
    if (n > 0) std::memcpy(buffer, FData.data() + FPos, static_cast<size_t>(n));
    FPos += n;
    return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
    if (count <= 0) return 0;
    size_t end = static_cast<size_t>(FPos + count);
    if (end > FData.size()) FData.resize(end);
    std::memcpy(FData.data() + FPos, buffer, static_cast<size_t>(count));
    FPos += count;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
    int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? FPos : Size();
    FPos = std::max<int64_t>(0, base + offset);
    return FPos;
}

} // namespace vdp
