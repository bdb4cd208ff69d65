#pragma once
// The compressed container: one zlib stream (RFC 1950) at the fastest level, through ISA-L or
// zlib (xmlstore/deflatecodec.h).

#include "xmlstore/piecequeue.h"
#include "xmlstore/streams.h"

#include <atomic>
#include <exception>
#include <memory>
#include <string>
#include <thread>

namespace vdp {

// How far a compressed document may inflate: 64 times its compressed size (the zlib stream's
// bytes taken so far, never what follows its end), at least 64 MiB and at most 1 GiB. The shipped song
// database (about 3 MB) inflates to about 10 MB; a file that goes beyond this is hostile or damaged, and
// stopping early keeps its cost small.
int64_t InflatedSizeLimit(int64_t compressedSize);

// Reads a compressed file as its inflated bytes. A worker thread inflates ahead into a
// bounded queue, so the reader parses while the rest is still being inflated. Damaged or
// cut-short data, or data inflating beyond InflatedSizeLimit, raises EDocumentDamaged from
// Read at the point where it is met; so does anything else the worker meets (out of memory
// included), with its own type. Only forward skips can be made with Seek.
class TInflateStream : public TStream {
public:
    explicit TInflateStream(std::unique_ptr<TStream> compressed);
    ~TInflateStream() override;

    int64_t Read(void* buffer, int64_t count) override;
    // Lends out of the piece inflated last.
    std::optional<std::string_view> Lend(int64_t count) override;
    // Takes the rest of the data unread, so that damage at its end (a stream cut short, a wrong
    // checksum) raises even when the reader stopped before it.
    void ReadToEnd();
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override;
    int64_t StoredBytesTaken() override { return FTaken.load(std::memory_order_relaxed); }

private:
    void Produce();
    // False at the end of the data: no piece is left with bytes unread.
    bool TakePiece();
    // The next run of up to `count` bytes of the piece inflated last (a new piece when it is
    // used up), passed over; empty at the end of the data.
    std::string_view Next(int64_t count);
    // Passes over up to `count` bytes (fewer at the end of the data).
    void Skip(int64_t count);

    std::unique_ptr<TStream> FCompressed; // touched only by the worker
    TPieceQueue FQueue;
    std::exception_ptr FFailure; // set by the worker before it closes the queue
    std::thread FWorker;
    std::atomic<int64_t> FTaken{0}; // compressed bytes the worker's inflater has taken
    // Consumer side (the reading thread only).
    std::string FPiece;
    size_t FPieceUsed = 0;
    int64_t FPosition = 0;
};

// Inflates a whole zlib stream; throws EDocumentDamaged, also beyond InflatedSizeLimit.
std::string InflateAll(TStream& compressed);
// Deflates at the fastest level with the zlib header (the result begins 78 01).
std::string DeflateAll(std::string_view text);

// Deflates pieces on a worker thread and writes them to `out` as they come.
class TDeflateWriter {
public:
    explicit TDeflateWriter(TStream& out);
    ~TDeflateWriter();
    // Queues a piece; throws EFileStreamError once the worker has failed.
    void Add(std::string&& piece);
    // Finishes the zlib stream and waits for the worker; throws EFileStreamError on failure.
    void Finish();

private:
    void Consume();

    TStream& FOut;
    TPieceQueue FQueue;
    std::thread FWorker;
    std::string FError; // written by the worker before it ends; read after join
    bool FFinished = false;
};

} // namespace vdp
