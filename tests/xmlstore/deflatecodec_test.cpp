// The two deflate engines against each other and against zlib's own one-call functions: every
// stream one writes, the others read back byte for byte.

#include "util/strutil.h"
#include "xmlstore/deflatecodec.h"
#include "xmlstore/streams.h"
#include "xmlstore/zstreams.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace vdp {
namespace {

namespace fs = std::filesystem;

// Chooses zlib for as long as it lives.
struct TUseCodec {
    // The codec preference is global. The destructor switches back to not preferring zlib instead
    // of restoring the earlier setting, so an inner object would end an outer one's choice: do not
    // nest them.
    explicit TUseCodec(TDeflateCodec codec) { PreferZlib(codec == TDeflateCodec::Zlib); }
    ~TUseCodec() { PreferZlib(false); }
};

// size goes in as the worst-case capacity and comes back as the length really written, hence the
// resize.
std::string ZlibCompress(const std::string& text, int level) {
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::string out(size, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                        reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()), level),
              Z_OK);
    out.resize(size);
    return out;
}

// The spare byte exposes a stream that holds more than expected: one extra byte makes the result
// longer than the text, and more than that makes uncompress fail. It also keeps the buffer
// non-empty for an empty text. A failure returns a message that cannot equal a sample, so the
// caller's comparison reports it.
std::string ZlibUncompress(const std::string& packed, size_t size) {
    std::string out(size + 1, '\0');
    uLongf n = static_cast<uLongf>(out.size());
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(packed.data()),
                   static_cast<uLong>(packed.size())) != Z_OK)
        return "(zlib could not inflate it)";
    out.resize(n);
    return out;
}

// Decodes with whichever engine is preferred at the time of the call, so callers set TUseCodec
// first.
std::string Inflated(const std::string& packed) {
    TMemoryStream in(packed);
    return InflateAll(in);
}

// The shipped database's text, then documents of random shape: text that compresses well,
// bytes that do not, and the sizes around the engines' pieces.
std::vector<std::pair<std::string, std::string>> Samples() {
    // The order matters: other tests take index 0, the database, and index 4, the 131071 bytes of
    // words. Add new samples at the end.
    std::vector<std::pair<std::string, std::string>> samples;
    // The path is found from the running executable: for /x/bin/test it is under /x/share.
    // /proc/self/exe ties this to Linux.
    const fs::path shipped = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "share" /
                             "veladrin-player" / "vd.db";
    std::ifstream file(shipped, std::ios::binary);
    const std::string packed((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A file that cannot be opened reads as empty, so this check is what names the missing path.
    EXPECT_GT(packed.size(), 1'000'000u) << shipped;
    samples.emplace_back("the shipped database", Inflated(packed));
    samples.emplace_back("nothing", "");
    samples.emplace_back("one byte", "<");
    std::mt19937 rng(7);
    const std::vector<std::string> words = {"<n0042>", "</n0042>", "\t\t<r>", "</r>\r\n",   "ami ", "tomar ",
                                            "gān ",    "ṛ",        "&amp;",   "bhālobāsi ", "\n"};
    for (size_t size : {size_t(1000), size_t(128 * 1024 - 1), size_t(128 * 1024 + 1), size_t(3'000'000)}) {
        std::string text;
        while (text.size() < size)
            text += words[rng() % words.size()];
        // Cuts the last word so that the length is exact, one byte either side of 128 KiB in two
        // of the samples.
        text.resize(size);
        samples.emplace_back("words, " + std::to_string(size) + " bytes", text);
    }
    // Random bytes hardly compress, so the output is about as large as the input.
    std::string noise(700'000, '\0');
    for (char& c : noise)
        c = static_cast<char>(rng());
    samples.emplace_back("random bytes", noise);
    return samples;
}

// Needs the ISA-L library on the machine. The last call restores the default for the tests that
// follow.
TEST(DeflateCodec, IsalIsLoadedWhereItIsInstalled) {
    EXPECT_EQ(ActiveDeflateCodec(), TDeflateCodec::Isal) << "libisal.so.2 did not load; zlib is in use";
    PreferZlib(true);
    EXPECT_EQ(ActiveDeflateCodec(), TDeflateCodec::Zlib);
    PreferZlib(false);
}

// Four streams per sample, two from zlib's compress2 and one from each engine, are each read by
// both engines, giving eight reads.
TEST(DeflateCodec, EachEngineReadsWhatEveryWriterWrites) {
    for (const auto& [what, text] : Samples()) {
        SCOPED_TRACE(what);
        std::vector<std::pair<std::string, std::string>> streams = {
            {"zlib compress2 level 1", ZlibCompress(text, 1)},
            {"zlib compress2 level 9", ZlibCompress(text, 9)}};
        for (TDeflateCodec writer : {TDeflateCodec::Isal, TDeflateCodec::Zlib}) {
            TUseCodec use(writer);
            std::string packed = DeflateAll(text);
            // 0x78 0x01 is the zlib header for a 32 KiB window at the fastest level; both engines
            // must write the same one.
            EXPECT_EQ(packed.substr(0, 2), std::string("\x78\x01")) << DeflateCodecName(writer);
            EXPECT_EQ(ZlibUncompress(packed, text.size()), text)
                << "zlib reading " << DeflateCodecName(writer);
            streams.emplace_back(DeflateCodecName(writer), std::move(packed));
        }
        for (const auto& [writer, packed] : streams)
            for (TDeflateCodec reader : {TDeflateCodec::Isal, TDeflateCodec::Zlib}) {
                TUseCodec use(reader);
                EXPECT_EQ(Inflated(packed), text) << DeflateCodecName(reader) << " reading " << writer;
            }
    }
}

// The streaming writer, fed in the pieces a save hands it, makes the same kind of stream.
TEST(DeflateCodec, TheStreamingWriterMakesAStreamZlibReads) {
    // A copy, because the vector returned by Samples() is gone after this statement.
    const std::string text = Samples()[0].second;
    for (TDeflateCodec writer : {TDeflateCodec::Isal, TDeflateCodec::Zlib}) {
        TUseCodec use(writer);
        TMemoryStream out;
        TDeflateWriter zip(out);
        // substr shortens the last piece by itself. Finish must come before out is examined, as
        // the stream is not complete until then.
        for (size_t at = 0; at < text.size(); at += 65'536)
            zip.Add(text.substr(at, 65'536));
        zip.Finish();
        EXPECT_EQ(out.Data().substr(0, 2), std::string("\x78\x01")) << DeflateCodecName(writer);
        EXPECT_EQ(ZlibUncompress(out.Data(), text.size()), text) << DeflateCodecName(writer);
    }
}

// Each case breaks one thing in a good stream, and both engines must answer with the same
// exception type.
TEST(DeflateCodec, DamagedStreamsAreRefusedByBothEngines) {
    const std::string text = Samples()[4].second;
    const std::string good = ZlibCompress(text, 1);
    std::string badChecksum = good;
    // The stream ends with a 4-byte Adler-32 of the text; one flipped bit there leaves the data
    // itself intact, so only a reader that compares the checksum notices.
    badChecksum.back() ^= 1;
    std::string badHeader = good;
    // The low four bits name the method; 8 is deflate, and 0x79 makes it 9.
    badHeader[0] = 0x79;
    std::string badBody = good;
    for (size_t i = 100; i < 140; ++i)
        badBody[i] = static_cast<char>(0xFF);
    const std::pair<const char*, std::string> cases[] = {
        {"cut in half", good.substr(0, good.size() / 2)},
        {"cut before the checksum", good.substr(0, good.size() - 4)},
        {"a wrong checksum", badChecksum},
        {"a wrong header", badHeader},
        {"a damaged body", badBody},
        {"no stream at all", "not compressed"},
    };
    for (TDeflateCodec reader : {TDeflateCodec::Isal, TDeflateCodec::Zlib}) {
        TUseCodec use(reader);
        for (const auto& [what, packed] : cases)
            EXPECT_THROW(Inflated(packed), EDocumentDamaged) << DeflateCodecName(reader) << ": " << what;
    }
}

} // namespace
} // namespace vdp
