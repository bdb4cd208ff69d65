/*
 * Inflates and deflates zlib streams with one of two engines behind the same interfaces. The igzip
 * functions are looked up once per process, and the Make functions pick an engine class by whether
 * that worked. Each object then runs the same cycle: Input notes the caller's buffer without
 * copying it, and Run refills the engine's slice, fills the output buffer and tells whether the
 * stream is complete. Callers repeat Run, handing over more input once InputLeft is 0.
 */
#include "xmlstore/deflatecodec.h"

#include "util/sharedlib.h"
#include "xmlstore/streams.h"

#include <isa-l/igzip_lib.h>
#include <zlib.h>

#include <atomic>
#include <limits>
#include <vector>

namespace vdp {

namespace {

// The four igzip functions used, looked up once; null members when the library is missing.
struct TIsalApi {
    void (*InflateInit)(inflate_state*) = nullptr;
    int (*Inflate)(inflate_state*) = nullptr;
    void (*DeflateInit)(isal_zstream*) = nullptr;
    int (*Deflate)(isal_zstream*) = nullptr;

    bool Loaded() const { return InflateInit && Inflate && DeflateInit && Deflate; }
};

// The static is built on the first call, and only once even when threads race for it. The library
// handle is not closed here, as the pointers stay in use.
const TIsalApi& Isal() {
    static const TIsalApi api = [] {
        TIsalApi a;
        std::string error;
        void* lib = OpenSharedLibrary("libisal.so.2", error);
        if (!lib) return a;
        bool ok = ResolveFunction(lib, "isal_inflate_init", a.InflateInit, error);
        ok &= ResolveFunction(lib, "isal_inflate", a.Inflate, error);
        ok &= ResolveFunction(lib, "isal_deflate_init", a.DeflateInit, error);
        ok &= ResolveFunction(lib, "isal_deflate", a.Deflate, error);
        // A half-resolved set is thrown away, so the engines see either four usable pointers or
        // none.
        if (!ok) a = TIsalApi();
        return a;
    }();
    return api;
}

std::atomic<bool> GPreferZlib{false};

// Inputs larger than an engine's 32-bit counters are handed over in slices.
uint32_t Slice(size_t size) {
    return static_cast<uint32_t>(std::min<size_t>(size, std::numeric_limits<uint32_t>::max()));
}

// Input for an engine whose counters are 32 bits, handed over a slice at a time.
template <typename TState> struct TSlicedInput {
    size_t Rest = 0; // what comes after the slice the engine holds

    // Replaces whatever was still held, so new input may come only when Left() is 0.
    void Set(TState& state, const char* data, size_t size) {
        state.next_in = reinterpret_cast<decltype(state.next_in)>(const_cast<char*>(data));
        // 5,000,000,000 bytes give a first slice of 4,294,967,295 and leave 705,032,705 in Rest.
        state.avail_in = Slice(size);
        Rest = size - state.avail_in;
    }
    // The next slice, once the engine has taken the one it holds.
    void Refill(TState& state) {
        // The engine has moved next_in to the end of its slice, which is where the rest begins,
        // because the caller's buffer is one contiguous run.
        if (state.avail_in == 0 && Rest > 0) Set(state, reinterpret_cast<const char*>(state.next_in), Rest);
    }
    size_t Left(const TState& state) const { return state.avail_in + Rest; }
};

std::string ZlibError(const char* what, const z_stream& z, int rc) {
    // zlib can leave msg null; zError then gives the general text for the code.
    return std::string(what) + " (" + (z.msg ? z.msg : zError(rc)) + ")";
}

const char* IsalInflateError(int rc) {
    switch (rc) {
    case ISAL_INVALID_BLOCK:
        return "invalid block";
    case ISAL_INVALID_SYMBOL:
        return "invalid symbol";
    case ISAL_INVALID_LOOKBACK:
        return "invalid distance too far back";
    case ISAL_INVALID_WRAPPER:
        return "incorrect header check";
    case ISAL_UNSUPPORTED_METHOD:
        return "unknown compression method";
    case ISAL_INCORRECT_CHECKSUM:
        return "incorrect data check";
    case ISAL_NEED_DICT:
        return "needs a dictionary";
    default:
        return "unknown error";
    }
}

class TZlibInflater final : public TInflater {
public:
    TZlibInflater() {
        if (inflateInit(&FZ) != Z_OK) throw EDocumentDamaged("cannot start the inflater");
    }
    ~TZlibInflater() override { inflateEnd(&FZ); }
    void Input(const char* data, size_t size) override { FIn.Set(FZ, data, size); }
    size_t InputLeft() const override { return FIn.Left(FZ); }
    size_t Run(char* out, size_t capacity, bool& ended) override {
        FIn.Refill(FZ);
        FZ.next_out = reinterpret_cast<Bytef*>(out);
        FZ.avail_out = Slice(capacity);
        const uInt room = FZ.avail_out;
        const int rc = inflate(&FZ, Z_NO_FLUSH);
        // Z_BUF_ERROR only means that no progress was possible without more input or room, so it
        // is not damage. A stream cut short therefore throws nothing: the caller sees its input
        // run out while `ended` is still false.
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
            throw EDocumentDamaged(ZlibError("the compressed data is damaged", FZ, rc));
        ended = rc == Z_STREAM_END;
        return room - FZ.avail_out;
    }

private:
    z_stream FZ{};
    TSlicedInput<z_stream> FIn;
};

class TIsalInflater final : public TInflater {
public:
    // Needs a loaded library, which MakeInflater checks first. The state holds its own buffers and
    // is large, hence the heap.
    TIsalInflater() : FState(std::make_unique<inflate_state>()) {
        Isal().InflateInit(FState.get());
        FState->crc_flag = ISAL_ZLIB; // parses the zlib header and checks the Adler-32 at the end
    }
    void Input(const char* data, size_t size) override { FIn.Set(*FState, data, size); }
    size_t InputLeft() const override { return FIn.Left(*FState); }
    size_t Run(char* out, size_t capacity, bool& ended) override {
        FIn.Refill(*FState);
        FState->next_out = reinterpret_cast<uint8_t*>(out);
        FState->avail_out = Slice(capacity);
        const uint32_t room = FState->avail_out;
        const int rc = Isal().Inflate(FState.get());
        if (rc != ISAL_DECOMP_OK && rc != ISAL_END_INPUT && rc != ISAL_OUT_OVERFLOW)
            throw EDocumentDamaged(std::string("the compressed data is damaged (") + IsalInflateError(rc) +
                                   ")");
        // The accepted return codes also cover pauses for input or room, so the end is read from
        // the block state.
        ended = FState->block_state == ISAL_BLOCK_FINISH;
        return room - FState->avail_out;
    }

private:
    std::unique_ptr<inflate_state> FState;
    TSlicedInput<inflate_state> FIn;
};

class TZlibDeflater final : public TDeflater {
public:
    TZlibDeflater() {
        if (deflateInit(&FZ, 1) != Z_OK) throw EFileStreamError("cannot start the compressor");
    }
    ~TZlibDeflater() override { deflateEnd(&FZ); }
    void Input(const char* data, size_t size) override { FIn.Set(FZ, data, size); }
    size_t InputLeft() const override { return FIn.Left(FZ); }
    size_t Run(char* out, size_t capacity, bool finish, bool& done) override {
        FIn.Refill(FZ);
        FZ.next_out = reinterpret_cast<Bytef*>(out);
        FZ.avail_out = Slice(capacity);
        const uInt room = FZ.avail_out;
        // Z_FINISH may go out only with the last slice: given earlier, it would close the stream
        // with the bytes in Rest left out. The caller repeats the call with `finish` until `done`,
        // since the tail may need more than one output buffer.
        const int rc = deflate(&FZ, finish && FIn.Rest == 0 ? Z_FINISH : Z_NO_FLUSH);
        if (rc == Z_STREAM_ERROR) throw EFileStreamError("the compressor failed");
        done = rc == Z_STREAM_END;
        return room - FZ.avail_out;
    }

private:
    z_stream FZ{};
    TSlicedInput<z_stream> FIn;
};

class TIsalDeflater final : public TDeflater {
public:
    // DeflateInit resets the stream, so the settings come after it. Level 1 works in a buffer the
    // caller supplies; the stream keeps a plain pointer into FLevelBuffer, which must not be
    // resized while the stream lives.
    TIsalDeflater() : FStream(std::make_unique<isal_zstream>()), FLevelBuffer(ISAL_DEF_LVL1_DEFAULT) {
        Isal().DeflateInit(FStream.get());
        FStream->level = 1;
        FStream->level_buf = FLevelBuffer.data();
        FStream->level_buf_size = static_cast<uint32_t>(FLevelBuffer.size());
        FStream->gzip_flag = IGZIP_ZLIB;
    }
    void Input(const char* data, size_t size) override { FIn.Set(*FStream, data, size); }
    size_t InputLeft() const override { return FIn.Left(*FStream); }
    size_t Run(char* out, size_t capacity, bool finish, bool& done) override {
        FIn.Refill(*FStream);
        FStream->next_out = reinterpret_cast<uint8_t*>(out);
        FStream->avail_out = Slice(capacity);
        // As with Z_FINISH, the end is announced only when no slice is left to hand over.
        FStream->end_of_stream = finish && FIn.Rest == 0 ? 1 : 0;
        const uint32_t room = FStream->avail_out;
        if (Isal().Deflate(FStream.get()) != COMP_OK) throw EFileStreamError("the compressor failed");
        done = FStream->internal_state.state == ZSTATE_END;
        return room - FStream->avail_out;
    }

private:
    std::unique_ptr<isal_zstream> FStream;
    std::vector<uint8_t> FLevelBuffer;
    TSlicedInput<isal_zstream> FIn;
};

} // namespace

TDeflateCodec ActiveDeflateCodec() {
    // The preference is tested first, so with zlib preferred the library is not looked up here.
    return !GPreferZlib.load() && Isal().Loaded() ? TDeflateCodec::Isal : TDeflateCodec::Zlib;
}

const char* DeflateCodecName(TDeflateCodec codec) {
    return codec == TDeflateCodec::Isal ? "ISA-L" : "zlib";
}

void PreferZlib(bool prefer) {
    // Changes only what ActiveDeflateCodec answers: existing objects keep their engine, and an
    // explicit Isal argument still gets igzip where it loaded.
    GPreferZlib = prefer;
}

std::unique_ptr<TInflater> MakeInflater(TDeflateCodec codec) {
    // Asking for Isal without the library gives zlib, which reads the same streams, so callers
    // need no check of their own.
    if (codec == TDeflateCodec::Isal && Isal().Loaded()) return std::make_unique<TIsalInflater>();
    return std::make_unique<TZlibInflater>();
}

std::unique_ptr<TDeflater> MakeDeflater(TDeflateCodec codec) {
    if (codec == TDeflateCodec::Isal && Isal().Loaded()) return std::make_unique<TIsalDeflater>();
    return std::make_unique<TZlibDeflater>();
}

} // namespace vdp
