#include "xmlstore/nodeblocks.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

#include <sys/mman.h>

namespace vdp {

namespace {

// ---- blocks of nodes. A block is BlockSize bytes at an address that is a multiple of
// BlockSize, so a node finds its block's header by rounding its address down. The header
// counts the nodes and values alive in the block. While the scope that fills it lives, it holds
// ScopeHold instead, more than a block can have placed, which each release lowers; the scope
// counts its placements itself and settles the count once, as it ends, so a placement costs no
// atomic operation.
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
// Each block is a mapping of its own, given back to the system with its last node or value: the
// heap has no aligned holes to keep, and a freed document's memory leaves the process.
constexpr size_t BlockSize = 256 * 1024;
constexpr size_t MaxBlockObject = 1024;
// Longer values take memory of their own: a block's end left empty stays small beside it.
constexpr size_t MaxBlockValue = 8 * 1024;

constexpr uint32_t ScopeHold = 1u << 31;
static_assert(BlockSize < ScopeHold, "a block places fewer objects than its bytes");
struct TBlockHeader {
    std::atomic<uint32_t> Live{ScopeHold};
};
constexpr size_t BlockStart = (sizeof(TBlockHeader) + 15) & ~size_t(15);

char* BlockOf(const void* memory) {
    return reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(memory) & ~(uintptr_t(BlockSize) - 1));
}

// A block a scope has filled, with how many nodes and values it placed there.
struct TFilledBlock {
    char* Block;
    uint32_t Placed;
};

// The blocks a scope fills, the last one still being filled.
struct TBlockFiller {
    char* Block = nullptr;
    size_t Used = 0;
    uint32_t PlacedInBlock = 0;
    std::vector<TFilledBlock> Earlier;

    // True when `memory` was placed by this filler (a constructor asks, to learn where it is).
    bool Placed(const void* memory) const {
        char* block = BlockOf(memory);
        if (block == Block) return static_cast<const char*>(memory) < Block + Used;
        return std::find_if(Earlier.rbegin(), Earlier.rend(),
                            [block](const TFilledBlock& f) { return f.Block == block; }) != Earlier.rend();
    }
};

thread_local TBlockFiller* CurrentFiller = nullptr;
std::atomic<int64_t> BlocksAlive{0};

// Blocks given back lately, kept mapped for the next read (up to SpareBlocks): a program that
// reads one update page after another, or a document again, finds its memory ready.
constexpr size_t SpareBlocks = 128;
struct TSpares {
    std::mutex Lock;
    std::vector<char*> Blocks;
};
// Never destroyed: nodes of static documents may give their blocks back after it would be.
TSpares& Spares() {
    static TSpares* spares = new TSpares();
    return *spares;
}

// A mapping of BlockSize bytes at a multiple of BlockSize: twice that mapped, the ends unmapped.
char* MapBlock() {
    {
        TSpares& spares = Spares();
        std::lock_guard<std::mutex> guard(spares.Lock);
        if (!spares.Blocks.empty()) {
            char* block = spares.Blocks.back();
            spares.Blocks.pop_back();
            return block;
        }
    }
    void* area = ::mmap(nullptr, 2 * BlockSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED) throw std::bad_alloc();
    const uintptr_t start = reinterpret_cast<uintptr_t>(area);
    const uintptr_t aligned = (start + BlockSize - 1) & ~(uintptr_t(BlockSize) - 1);
    if (aligned > start) ::munmap(area, aligned - start);
    if (const size_t tail = start + 2 * BlockSize - (aligned + BlockSize); tail > 0)
        ::munmap(reinterpret_cast<void*>(aligned + BlockSize), tail);
    return reinterpret_cast<char*>(aligned);
}

void FreeBlock(char* block) {
    reinterpret_cast<TBlockHeader*>(block)->~TBlockHeader();
    BlocksAlive.fetch_sub(1, std::memory_order_relaxed);
    TSpares& spares = Spares();
    {
        std::lock_guard<std::mutex> guard(spares.Lock);
        if (spares.Blocks.size() < SpareBlocks) {
            spares.Blocks.push_back(block);
            return;
        }
    }
    ::munmap(block, BlockSize);
}

void ReleaseBlock(char* block) {
    if (reinterpret_cast<TBlockHeader*>(block)->Live.fetch_sub(1, std::memory_order_acq_rel) == 1)
        FreeBlock(block);
}

// The scope lets go of a block it filled: what stays is the count of its nodes and values alive.
void SettleBlock(const TFilledBlock& filled) {
    const uint32_t hold = ScopeHold - filled.Placed;
    if (reinterpret_cast<TBlockHeader*>(filled.Block)->Live.fetch_sub(hold, std::memory_order_acq_rel) ==
        hold)
        FreeBlock(filled.Block);
}

void* PlaceInBlock(TBlockFiller& filler, size_t size, size_t alignment) {
    size = (size + alignment - 1) & ~(alignment - 1);
    filler.Used = (filler.Used + alignment - 1) & ~(alignment - 1);
    if (!filler.Block || filler.Used + size > BlockSize) {
        if (filler.Block) filler.Earlier.reserve(filler.Earlier.size() + 1);
        char* block = MapBlock();
        new (block) TBlockHeader();
        BlocksAlive.fetch_add(1, std::memory_order_relaxed);
        // The full block stays held until the scope ends, so that no block of the scope is
        // freed (and its address reused by the heap) while constructors ask where they are.
        if (filler.Block) filler.Earlier.push_back({filler.Block, filler.PlacedInBlock});
        filler.Block = block;
        filler.Used = BlockStart;
        filler.PlacedInBlock = 0;
    }
    char* memory = filler.Block + filler.Used;
    filler.Used += size;
    ++filler.PlacedInBlock;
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

int64_t TNodeBlockScope::LiveBlockBytes() {
    return LiveBlocks() * int64_t(BlockSize);
}

TNodeBlockScope::~TNodeBlockScope() {
    if (!FOwner) return;
    for (const TFilledBlock& filled : CurrentFiller->Earlier)
        SettleBlock(filled);
    if (CurrentFiller->Block) SettleBlock({CurrentFiller->Block, CurrentFiller->PlacedInBlock});
    delete CurrentFiller;
    CurrentFiller = nullptr;
}

void* PlaceNodeInBlock(size_t size) {
    return CurrentFiller && size <= MaxBlockObject ? PlaceInBlock(*CurrentFiller, size, 8) : nullptr;
}

void* PlaceBytesInBlock(size_t size, size_t alignment) {
    return CurrentFiller && size <= MaxBlockValue ? PlaceInBlock(*CurrentFiller, size, alignment) : nullptr;
}

bool PlacedByThisThreadsScope(const void* memory) {
    return CurrentFiller && CurrentFiller->Placed(memory);
}

void ReleaseNodeInBlock(void* memory) {
    ReleaseBlock(BlockOf(memory));
}

} // namespace vdp
