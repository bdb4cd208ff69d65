#pragma once
// Blocks of nodes: the nodes a read makes, and their values, share a few large mappings, each
// given back with the last node or value in it, whichever tree that node has moved to.

#include <cstddef>
#include <cstdint>

namespace vdp {

// While one lives on a thread, the nodes made there come from blocks (see TXMLNode::operator
// new). Reads open one; an inner scope leaves the outer one in charge.
class TNodeBlockScope {
public:
    TNodeBlockScope();
    ~TNodeBlockScope();
    TNodeBlockScope(const TNodeBlockScope&) = delete;
    TNodeBlockScope& operator=(const TNodeBlockScope&) = delete;
    // False in builds whose memory checker watches each node on its own.
    static bool Enabled();
    // Blocks of nodes alive in the process, and the memory they map.
    static int64_t LiveBlocks();
    static int64_t LiveBlockBytes();

private:
    bool FOwner = false;
};

// While one lives on a thread, what is given back there to blocks is counted and settled with
// each block in one step (a tree torn down gives back thousands of nodes and values to a few
// blocks, and each settling is an atomic operation), at the latest as the outermost one ends;
// no block is freed before that.
class TReleaseBatch {
public:
    TReleaseBatch() noexcept;
    ~TReleaseBatch();
    TReleaseBatch(const TReleaseBatch&) = delete;
    TReleaseBatch& operator=(const TReleaseBatch&) = delete;
};

// Room for a node of `size` bytes in a block of this thread's scope; nullptr when no scope is open
// or the object is too large for a block.
void* PlaceNodeInBlock(size_t size);
// True when `memory` was placed by this thread's open scope (a constructor asks where it is).
bool PlacedByThisThreadsScope(const void* memory);
// Room for `size` bytes (a value, a list's slots) at `alignment` in a block of this thread's
// scope (the block held until the room is given back); nullptr when no scope is open or the
// bytes are too many for a block.
void* PlaceBytesInBlock(size_t size, size_t alignment = 1);
// Makes the whole pages within [data, data + bytes) now, in one call, rather than at a fault each
// as they are first written; nothing where the system does not offer it.
void PopulatePages(void* data, size_t bytes);
// Gives back the room of a node, value or list's slots placed in a block; the block goes with the
// last of them.
void ReleaseNodeInBlock(void* memory);

} // namespace vdp
