/*
 * Copies a value's bytes into a block of the running read or into an array of their own, and
 * records which, since the two are given back differently. Release leaves the fields stale, so
 * both callers set all three right after it.
 */
#include "xmlstore/nodevalue.h"

#include "xmlstore/nodeblocks.h"

#include <cstring>
#include <limits>
#include <stdexcept>

namespace vdp {

void TNodeValue::Assign(std::string_view text) {
    // FSize has 32 bits. Throwing here leaves the old value untouched.
    if (text.size() > std::numeric_limits<uint32_t>::max())
        throw std::length_error("a value of 4 GiB or more");
    if (text.empty()) {
        clear();
        return;
    }
    // The old bytes may be the new ones' source: they go only once the copy is made.
    TKind kind = vkPlaced;
    char* room = static_cast<char*>(PlaceBytesInBlock(text.size()));
    if (!room) {
        room = new char[text.size()];
        kind = vkOwned;
    }
    std::memcpy(room, text.data(), text.size());
    Release();
    FData = room;
    FSize = static_cast<uint32_t>(text.size());
    FKind = kind;
}

void TNodeValue::clear() noexcept {
    Release();
    FData = "";
    FSize = 0;
    FKind = vkNone;
}

void TNodeValue::Release() noexcept {
    if (FKind == vkOwned)
        delete[] FData;
    else if (FKind == vkPlaced)
        ReleaseNodeInBlock(const_cast<char*>(FData));
}

} // namespace vdp
