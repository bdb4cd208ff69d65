#include "xmlstore/zstreams.h"

#include "xmlstore/deflatecodec.h"
#include "xmlstore/nodeblocks.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

namespace vdp {

namespace {

// Pieces large enough that handing them between threads costs little next to inflating them.
constexpr size_t PieceSize = 128 * 1024;
constexpr size_t QueuedPieces = 8;
constexpr int64_t MiB = 1024 * 1024;
constexpr int64_t InflateRatio = 64;
constexpr int64_t InflateFloor = 64 * MiB;
constexpr int64_t InflateCap = 1024 * MiB;
// Text of this program's documents inflates to three or four times its compressed size.
constexpr int64_t ExpectedTextRatio = 4;

// Inflates `compressed` into the room `room(bytes)` hands out (at least `bytes` of it), telling
// `produced(n)` how much of it each call filled; `produced` answers false to stop early. Throws
// EDocumentDamaged, also as soon as more comes out than InflatedSizeLimit allows for the
// compressed bytes the stream has taken so far: bytes after the stream's end, which it never
// takes, raise no bound. `taken` (when given) follows the compressed bytes taken.
template <typename TRoom, typename TProduced>
void InflateInto(TStream& compressed, TRoom room, TProduced produced, std::atomic<int64_t>* taken = nullptr) {
    std::unique_ptr<TInflater> inflater = MakeInflater();
    std::string in(PieceSize, '\0');
    bool ended = false;
    bool needInput = true; // false while the inflater may still hold output for a full piece
    int64_t total = 0, fed = 0;
    while (!ended) {
        if (inflater->InputLeft() == 0 && needInput) {
            int64_t n = compressed.Read(in.data(), static_cast<int64_t>(in.size()));
            if (n <= 0) throw EDocumentDamaged("the compressed data ends too early");
            inflater->Input(in.data(), static_cast<size_t>(n));
            fed += n;
        }
        const size_t made = inflater->Run(room(PieceSize), PieceSize, ended);
        needInput = made < PieceSize;
        total += static_cast<int64_t>(made);
        const int64_t used = fed - static_cast<int64_t>(inflater->InputLeft());
        if (taken) taken->store(used, std::memory_order_relaxed);
        const int64_t limit = InflatedSizeLimit(used);
        if (total > limit)
            throw EDocumentDamaged("the compressed data inflates to more than " +
                                   std::to_string(limit / MiB) + " MiB, far more than a real document");
        if (!produced(made)) break;
    }
}

// The same, handing each full piece to `emit`, which answers false to stop early.
template <typename TEmit>
void Inflate(TStream& compressed, TEmit emit, std::atomic<int64_t>* taken = nullptr) {
    std::string out;
    InflateInto(
        compressed,
        [&out](size_t bytes) {
            out.assign(bytes, '\0');
            return out.data();
        },
        [&out, &emit](size_t made) {
            if (made == 0) return true;
            out.resize(made);
            return emit(std::move(out));
        },
        taken);
}

} // namespace

int64_t InflatedSizeLimit(int64_t compressedSize) {
    // The cap is reached at 1024 MiB / 64 = 16 MiB of input, and answering here also keeps the
    // product below from overflowing. Under that, 3 MiB allows 192 MiB, while 1 MiB or less, zero
    // and negative sizes included, gets the floor of 64 MiB.
    if (compressedSize >= InflateCap / InflateRatio) return InflateCap;
    return std::max(InflateFloor, InflateRatio * std::max<int64_t>(compressedSize, 0));
}

// ---------------------------------------------------------------- TInflateStream

TInflateStream::TInflateStream(std::unique_ptr<TStream> compressed)
    : FCompressed(std::move(compressed)), FQueue(QueuedPieces) {
    // Started in the body, when every member is initialised, because the worker uses FTaken, which
    // is declared after FWorker.
    FWorker = std::thread([this] { Produce(); });
}

TInflateStream::~TInflateStream() {
    // Cancelling comes before the join: a worker held up by a full queue would otherwise never
    // return.
    FQueue.Cancel();
    if (FWorker.joinable()) FWorker.join();
}

void TInflateStream::Produce() {
    try {
        Inflate(
            *FCompressed, [this](std::string&& piece) { return FQueue.Push(std::move(piece)); }, &FTaken);
        FQueue.Close();
    } catch (...) {
        // Handed to the reading thread as it is: out of memory must reach the loader as such.
        FFailure = std::current_exception();
        FQueue.Close("the compressed data cannot be read");
    }
}

bool TInflateStream::TakePiece() {
    if (FPieceUsed < FPiece.size()) return true;
    std::string error;
    FPieceUsed = 0;
    if (FQueue.Pop(FPiece, error)) return true;
    FPiece.clear();
    if (FFailure) std::rethrow_exception(FFailure);
    if (!error.empty()) throw EDocumentDamaged(error);
    return false;
}

std::string_view TInflateStream::Next(int64_t count) {
    if (count <= 0 || !TakePiece()) return {};
    const size_t n = std::min(static_cast<size_t>(count), FPiece.size() - FPieceUsed);
    const std::string_view run(FPiece.data() + FPieceUsed, n);
    FPieceUsed += n;
    FPosition += static_cast<int64_t>(n);
    return run;
}

int64_t TInflateStream::Read(void* buffer, int64_t count) {
    auto* out = static_cast<char*>(buffer);
    int64_t done = 0;
    while (done < count) {
        const std::string_view run = Next(count - done);
        if (run.empty()) break;
        std::memcpy(out + done, run.data(), run.size());
        done += static_cast<int64_t>(run.size());
    }
    return done;
}

std::optional<std::string_view> TInflateStream::Lend(int64_t count) {
    return Next(count);
}

void TInflateStream::Skip(int64_t count) {
    while (count > 0) {
        const std::string_view run = Next(count);
        if (run.empty()) break;
        count -= static_cast<int64_t>(run.size());
    }
}

void TInflateStream::ReadToEnd() {
    Skip(std::numeric_limits<int64_t>::max());
}

int64_t TInflateStream::Write(const void*, int64_t) {
    throw EFileStreamError("an inflating stream is read-only");
}

int64_t TInflateStream::Seek(int64_t offset, TSeekOrigin origin) {
    if (origin == soBeginning)
        offset -= FPosition;
    else if (origin == soEnd)
        throw EFileStreamError("an inflating stream has no known end");
    if (offset < 0) throw EFileStreamError("an inflating stream cannot go back");
    Skip(offset);
    return FPosition;
}

int64_t TInflateStream::Size() {
    throw EFileStreamError("an inflating stream has no known size");
}

// ---------------------------------------------------------------- whole buffers

std::string InflateAll(TStream& compressed) {
    std::string text;
    // Room for what text usually inflates to, taken once: a large string grown by doubling would
    // copy itself and fault in fresh pages at each step. Room not written to stays virtual.
    const int64_t left = compressed.Size() - compressed.Position();
    if (left > 0)
        text.reserve(static_cast<size_t>(std::min(ExpectedTextRatio * left, InflatedSizeLimit(left))));
    // Inflated straight into the text's own room, piece after piece.
    size_t kept = 0;
    InflateInto(
        compressed,
        [&text, &kept](size_t bytes) {
            if (text.capacity() - kept < bytes) text.reserve(std::max(2 * text.capacity(), kept + bytes));
            PopulatePages(text.data() + kept, bytes);
            text.resize(kept + bytes);
            return text.data() + kept;
        },
        [&text, &kept](size_t made) {
            kept += made;
            text.resize(kept);
            return true;
        });
    return text;
}

std::string DeflateAll(std::string_view text) {
    std::unique_ptr<TDeflater> deflater = MakeDeflater();
    deflater->Input(text.data(), text.size());
    std::string out;
    std::string piece(PieceSize, '\0');
    // All input is already in, so each Run is told to finish, and the loop goes on until the
    // deflater reports the end. Empty text still gets one Run and thus a complete stream.
    for (bool done = false; !done;)
        out.append(piece.data(), deflater->Run(piece.data(), piece.size(), true, done));
    return out;
}

// ---------------------------------------------------------------- TDeflateWriter

TDeflateWriter::TDeflateWriter(TStream& out) : FOut(out), FQueue(QueuedPieces) {
    FWorker = std::thread([this] { Consume(); });
}

TDeflateWriter::~TDeflateWriter() {
    // Reached when neither Finish nor a failed Add has ended the work: the output is abandoned,
    // and the worker is released so that the join can return.
    if (!FFinished) {
        FQueue.Cancel();
        FQueue.Close("cancelled");
    }
    if (FWorker.joinable()) FWorker.join();
}

void TDeflateWriter::Consume() {
    try {
        std::unique_ptr<TDeflater> deflater = MakeDeflater();
        std::string out(256 * 1024, '\0');
        auto put = [&](size_t produced) {
            if (produced > 0) FOut.Write(out.data(), static_cast<int64_t>(produced));
        };
        std::string piece, error;
        bool done = false;
        while (FQueue.Pop(piece, error)) {
            deflater->Input(piece.data(), piece.size());
            // The piece is used up completely before the next Pop reuses its string.
            while (deflater->InputLeft() > 0)
                put(deflater->Run(out.data(), out.size(), false, done));
        }
        if (!error.empty()) throw EFileStreamError(error);
        // Only after the last piece is the deflater told to finish, which may take several Runs to
        // empty it.
        while (!done)
            put(deflater->Run(out.data(), out.size(), true, done));
    } catch (const std::exception& e) {
        FError = e.what();
        FQueue.Cancel();
    }
}

void TDeflateWriter::Add(std::string&& piece) {
    if (FQueue.Push(std::move(piece))) return;
    // Push refuses a piece once the worker has cancelled the queue. The join has to come before
    // FError is read, as the worker writes it.
    FQueue.Close("cancelled");
    if (FWorker.joinable()) FWorker.join();
    FFinished = true;
    throw EFileStreamError(FError.empty() ? "cannot write the compressed file" : FError);
}

void TDeflateWriter::Finish() {
    FQueue.Close();
    if (FWorker.joinable()) FWorker.join();
    FFinished = true;
    if (!FError.empty()) throw EFileStreamError(FError);
}

} // namespace vdp
