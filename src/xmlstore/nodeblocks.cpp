#include "xmlstore/nodeblocks.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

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
// Each block is a mapping of its own (a large read's further blocks, eight to a huge page), given
// back to the system with its last node or value: the heap has no aligned holes to keep, and a
// freed document's memory leaves the process.
constexpr size_t BlockSize = 256 * 1024;
// A huge page, and the blocks a read fills before it takes further ones from regions of one.
constexpr size_t RegionSize = 2 * 1024 * 1024;
constexpr uint32_t BlocksBeforeRegions = 2;
static_assert(RegionSize % BlockSize == 0, "a region holds whole blocks");
constexpr size_t MaxBlockObject = 1024;
// Longer values take memory of their own: a block's end left empty stays small beside it.
constexpr size_t MaxBlockValue = 8 * 1024;

constexpr uint32_t ScopeHold = 1u << 31;
static_assert(BlockSize < ScopeHold, "a block places fewer objects than its bytes");
struct TBlockHeader {
    std::atomic<uint32_t> Live{ScopeHold};
    // The bytes still mapped from the block's start: less than BlockSize once the scope that
    // filled it gave back the pages at its end that it never used.
    uint32_t Mapped = BlockSize;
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

// A block a scope is filling: where its free room starts, and how many nodes and values it
// placed there so far.
struct TOpenBlock {
    char* Block = nullptr;
    size_t Used = 0;
    uint32_t Placed = 0;

    size_t Room() const { return Block ? BlockSize - Used : 0; }
    // Room for `size` bytes at `alignment`, or nullptr.
    char* Take(size_t size, size_t alignment) {
        if (!Block) return nullptr;
        const size_t at = (Used + alignment - 1) & ~(alignment - 1);
        if (at + size > BlockSize) return nullptr;
        Used = at + size;
        ++Placed;
        return Block + at;
    }
    bool Holds(const void* memory) const {
        return Block && BlockOf(memory) == Block && static_cast<const char*>(memory) < Block + Used;
    }
};

// The blocks a scope fills: the newest, the one before it while its end still has room (what
// does not fit the newest goes there, so that a long value that opens a new block leaves no
// hole behind), and those full.
struct TBlockFiller {
    TOpenBlock Newest;
    TOpenBlock Before;
    std::vector<TFilledBlock> Earlier;
    // A large read takes its further blocks from a region of one huge page: a fault and an entry
    // of the address cache for eight blocks. The blocks of the region not handed out yet.
    char* RegionNext = nullptr;
    size_t RegionLeft = 0;
    uint32_t BlocksTaken = 0;

    // True when `memory` was placed by this filler (a constructor asks, to learn where it is).
    bool Placed(const void* memory) const {
        if (Newest.Holds(memory) || Before.Holds(memory)) return true;
        char* block = BlockOf(memory);
        return std::find_if(Earlier.rbegin(), Earlier.rend(),
                            [block](const TFilledBlock& f) { return f.Block == block; }) != Earlier.rend();
    }
};

thread_local TBlockFiller* CurrentFiller = nullptr;
std::atomic<int64_t> BlocksAlive{0};
std::atomic<int64_t> BlockBytesAlive{0};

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

// A block given back lately, or nullptr.
char* TakeSpare() {
    TSpares& spares = Spares();
    std::lock_guard<std::mutex> guard(spares.Lock);
    if (spares.Blocks.empty()) return nullptr;
    char* block = spares.Blocks.back();
    spares.Blocks.pop_back();
    return block;
}

size_t PageSize() {
    static const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    return page;
}

// A mapping of `size` bytes at a multiple of `size`, its pages made in one call as a read fills
// it from the start: twice that mapped, the ends unmapped. nullptr when the system has no room.
char* MapAligned(size_t size, bool hugePages) {
    void* area = ::mmap(nullptr, 2 * size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED) return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(area);
    const uintptr_t aligned = (start + size - 1) & ~(uintptr_t(size) - 1);
    if (aligned > start) ::munmap(area, aligned - start);
    if (const size_t tail = start + 2 * size - (aligned + size); tail > 0)
        ::munmap(reinterpret_cast<void*>(aligned + size), tail);
#ifdef MADV_HUGEPAGE
    if (hugePages) ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
#endif
    PopulatePages(reinterpret_cast<void*>(aligned), size);
    return reinterpret_cast<char*>(aligned);
}

void FreeBlock(char* block) {
    auto* header = reinterpret_cast<TBlockHeader*>(block);
    const size_t mapped = header->Mapped;
    header->~TBlockHeader();
    BlocksAlive.fetch_sub(1, std::memory_order_relaxed);
    BlockBytesAlive.fetch_sub(static_cast<int64_t>(mapped), std::memory_order_relaxed);
    if (mapped < BlockSize) { // a block with a hole at its end is not kept for the next read
        ::munmap(block, mapped);
        return;
    }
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

void ReleaseBlock(char* block, uint32_t count) {
    if (reinterpret_cast<TBlockHeader*>(block)->Live.fetch_sub(count, std::memory_order_acq_rel) == count)
        FreeBlock(block);
}

// What the batches open on this thread have given back, to one block so far.
struct TPendingRelease {
    char* Block = nullptr;
    uint32_t Count = 0;
    int Batches = 0;

    void Settle() noexcept {
        if (Block) ReleaseBlock(Block, Count);
        Block = nullptr;
        Count = 0;
    }
};
thread_local TPendingRelease Pending;

// The scope lets go of a block it filled: what stays is the count of its nodes and values alive.
void SettleBlock(const TFilledBlock& filled) {
    ReleaseBlock(filled.Block, ScopeHold - filled.Placed);
}

// A scope that ends gives back the whole pages at the end of a block it did not fill: nothing
// is placed there any more.
void TrimBlock(const TOpenBlock& open) {
    const size_t page = PageSize();
    const size_t keep = (open.Used + page - 1) / page * page;
    if (keep >= BlockSize || ::munmap(open.Block + keep, BlockSize - keep) != 0) return;
    reinterpret_cast<TBlockHeader*>(open.Block)->Mapped = static_cast<uint32_t>(keep);
    BlockBytesAlive.fetch_sub(static_cast<int64_t>(BlockSize - keep), std::memory_order_relaxed);
}

// The next block for a scope: one given back lately, else for a read that has filled a few
// already one of a region, else one mapped alone.
char* NewBlock(TBlockFiller& filler) {
    ++filler.BlocksTaken;
    if (char* spare = TakeSpare()) return spare;
    if (filler.RegionLeft == 0 && filler.BlocksTaken > BlocksBeforeRegions) {
        if (char* region = MapAligned(RegionSize, true)) {
            filler.RegionNext = region;
            filler.RegionLeft = RegionSize / BlockSize;
        }
    }
    if (filler.RegionLeft > 0) {
        char* block = filler.RegionNext;
        filler.RegionNext += BlockSize;
        --filler.RegionLeft;
        return block;
    }
    if (char* block = MapAligned(BlockSize, false)) return block;
    throw std::bad_alloc();
}

void* PlaceInBlock(TBlockFiller& filler, size_t size, size_t alignment) {
    if (char* memory = filler.Newest.Take(size, alignment)) return memory;
    if (char* memory = filler.Before.Take(size, alignment)) return memory;
    filler.Earlier.reserve(filler.Earlier.size() + 1);
    char* block = NewBlock(filler);
    new (block) TBlockHeader();
    BlocksAlive.fetch_add(1, std::memory_order_relaxed);
    BlockBytesAlive.fetch_add(BlockSize, std::memory_order_relaxed);
    // A full block stays held until the scope ends, so that no block of the scope is freed (and
    // its address reused by the heap) while constructors ask where they are. Of the two open
    // ones, the one with more room left stays open.
    TOpenBlock& keep = filler.Newest.Room() >= filler.Before.Room() ? filler.Newest : filler.Before;
    TOpenBlock& done = &keep == &filler.Newest ? filler.Before : filler.Newest;
    if (done.Block) filler.Earlier.push_back({done.Block, done.Placed});
    filler.Before = keep;
    filler.Newest = {block, BlockStart, 0};
    return filler.Newest.Take(size, alignment);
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
    return BlockBytesAlive.load(std::memory_order_relaxed);
}

TNodeBlockScope::~TNodeBlockScope() {
    if (!FOwner) return;
    for (const TFilledBlock& filled : CurrentFiller->Earlier)
        SettleBlock(filled);
    for (const TOpenBlock* open : {&CurrentFiller->Before, &CurrentFiller->Newest}) {
        if (!open->Block) continue;
        TrimBlock(*open);
        SettleBlock({open->Block, open->Placed});
    }
    if (CurrentFiller->RegionLeft > 0)
        ::munmap(CurrentFiller->RegionNext, CurrentFiller->RegionLeft * BlockSize);
    delete CurrentFiller;
    CurrentFiller = nullptr;
}

void PopulatePages(void* data, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    // Older systems refuse, and the faults make the pages as before.
    const uintptr_t page = PageSize();
    const uintptr_t from = (reinterpret_cast<uintptr_t>(data) + page - 1) & ~(page - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(page - 1);
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)bytes;
#endif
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
    char* block = BlockOf(memory);
    TPendingRelease& pending = Pending;
    if (pending.Batches == 0) {
        ReleaseBlock(block, 1);
        return;
    }
    if (pending.Block != block) {
        pending.Settle();
        pending.Block = block;
    }
    ++pending.Count;
}

TReleaseBatch::TReleaseBatch() noexcept {
    ++Pending.Batches;
}

TReleaseBatch::~TReleaseBatch() {
    TPendingRelease& pending = Pending;
    if (--pending.Batches == 0) pending.Settle();
}

} // namespace vdp
