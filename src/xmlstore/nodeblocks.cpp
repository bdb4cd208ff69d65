#include "xmlstore/nodeblocks.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

namespace vdp {

namespace {

// ---- blocks of nodes. A block is BlockSize bytes at an address that is a multiple of
// BlockSize, so a node finds its block's header by rounding its address down. The header
// counts the nodes alive in the block, plus one while the scope that filled it lives.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool UseBlocks = false; // the sanitizer watches each node on its own
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool UseBlocks = false;
#else
constexpr bool UseBlocks = true;
#endif
#else
constexpr bool UseBlocks = true;
#endif
// Small enough that the heap serves the aligned blocks itself rather than mapping each one.
constexpr size_t BlockSize = 32 * 1024;
constexpr size_t MaxBlockObject = 1024;

struct TBlockHeader {
    std::atomic<uint32_t> Live{1};
};
constexpr size_t BlockStart = (sizeof(TBlockHeader) + 15) & ~size_t(15);

char* BlockOf(const void* memory) {
    return reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(memory) & ~(uintptr_t(BlockSize) - 1));
}

// The blocks a scope fills, the last one still being filled.
struct TBlockFiller {
    char* Block = nullptr;
    size_t Used = 0;
    std::vector<char*> Earlier;

    // True when `memory` was placed by this filler (a constructor asks, to learn where it is).
    bool Placed(const void* memory) const {
        char* block = BlockOf(memory);
        if (block == Block) return static_cast<const char*>(memory) < Block + Used;
        return std::find(Earlier.rbegin(), Earlier.rend(), block) != Earlier.rend();
    }
};

thread_local TBlockFiller* CurrentFiller = nullptr;
std::atomic<int64_t> BlocksAlive{0};

void ReleaseBlock(char* block) {
    auto* header = reinterpret_cast<TBlockHeader*>(block);
    if (header->Live.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        header->~TBlockHeader();
        std::free(block);
        BlocksAlive.fetch_sub(1, std::memory_order_relaxed);
    }
}

void* PlaceInBlock(TBlockFiller& filler, size_t size) {
    size = (size + 7) & ~size_t(7);
    if (!filler.Block || filler.Used + size > BlockSize) {
        if (filler.Block) filler.Earlier.reserve(filler.Earlier.size() + 1);
        void* block = std::aligned_alloc(BlockSize, BlockSize);
        if (!block) throw std::bad_alloc();
        new (block) TBlockHeader();
        BlocksAlive.fetch_add(1, std::memory_order_relaxed);
        // The full block stays held until the scope ends, so that no block of the scope is
        // freed (and its address reused by the heap) while constructors ask where they are.
        if (filler.Block) filler.Earlier.push_back(filler.Block);
        filler.Block = static_cast<char*>(block);
        filler.Used = BlockStart;
    }
    char* memory = filler.Block + filler.Used;
    filler.Used += size;
    reinterpret_cast<TBlockHeader*>(filler.Block)->Live.fetch_add(1, std::memory_order_relaxed);
    return memory;
}

} // namespace

TNodeBlockScope::TNodeBlockScope() {
    if (!UseBlocks || CurrentFiller) return;
    CurrentFiller = new TBlockFiller();
    FOwner = true;
}

bool TNodeBlockScope::Enabled() {
    return UseBlocks;
}

int64_t TNodeBlockScope::LiveBlocks() {
    return BlocksAlive.load(std::memory_order_relaxed);
}

TNodeBlockScope::~TNodeBlockScope() {
    if (!FOwner) return;
    for (char* block : CurrentFiller->Earlier)
        ReleaseBlock(block);
    if (CurrentFiller->Block) ReleaseBlock(CurrentFiller->Block);
    delete CurrentFiller;
    CurrentFiller = nullptr;
}

void* PlaceNodeInBlock(size_t size) {
    return CurrentFiller && size <= MaxBlockObject ? PlaceInBlock(*CurrentFiller, size) : nullptr;
}

bool PlacedByThisThreadsScope(const void* memory) {
    return CurrentFiller && CurrentFiller->Placed(memory);
}

void ReleaseNodeInBlock(void* memory) {
    ReleaseBlock(BlockOf(memory));
}

} // namespace vdp
