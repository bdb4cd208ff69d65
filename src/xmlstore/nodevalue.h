#pragma once
// A node's value: its bytes in one piece of memory of its own, or placed beside the nodes of the
// read that made it (nodeblocks.h), whose block it then holds for as long as it lives. Either way
// there is no heap block with its header per value, and the node keeps two words for it.

#include <cstdint>
#include <string>
#include <string_view>

namespace vdp {

class TNodeValue {
public:
    TNodeValue() noexcept = default;
    ~TNodeValue() { Release(); }
    TNodeValue(const TNodeValue&) = delete;
    TNodeValue& operator=(const TNodeValue&) = delete;

    std::string_view View() const noexcept { return {FData, FSize}; }
    bool empty() const noexcept { return FSize == 0; }
    size_t size() const noexcept { return FSize; }
    // The bytes lie in a block of a read's nodes (else in memory of their own, or there are none).
    bool Placed() const noexcept { return FKind == vkPlaced; }

    // The value becomes a copy of `text`: beside the nodes of the read running on this thread,
    // when there is one and the text is short enough, else in memory of its own.
    void Assign(std::string_view text);
    void clear() noexcept;

private:
    enum TKind : uint32_t { vkNone, vkOwned, vkPlaced };
    void Release() noexcept;

    const char* FData = "";
    uint32_t FSize = 0;
    TKind FKind = vkNone;
};

inline bool operator==(const TNodeValue& a, std::string_view b) noexcept {
    return a.View() == b;
}

} // namespace vdp
