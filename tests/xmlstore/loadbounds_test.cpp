// What a hostile or broken file can cost: the reader and the inflater stop at bounds far above
// any real document, while reading, so a small file never costs much memory or time.

#include "support/tempdir.h"
#include "util/files.h"
#include "util/strutil.h"
#include "xmlstore/streams.h"
#include "xmlstore/xmlfile.h"
#include "xmlstore/zstreams.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace vdp {
namespace {

constexpr int64_t MiB = 1024 * 1024;

std::u16string W(const std::string& s) {
    return Utf8ToUtf16(s);
}

// A zlib stream of `mib` MiB of zero bytes. After a full flush the deflater starts afresh, so
// every further MiB deflates to the same bytes: the stream is built from one of them repeated,
// never holding the inflated bytes.
std::string DeflatedZeros(int mib) {
    z_stream z{};
    EXPECT_EQ(deflateInit(&z, 9), Z_OK);
    std::string zeros(MiB, '\0');
    auto pump = [&](int flush, bool input) {
        std::string out(64 * 1024, '\0');
        z.next_in = reinterpret_cast<Bytef*>(zeros.data());
        z.avail_in = input ? static_cast<uInt>(zeros.size()) : 0;
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, flush);
        EXPECT_EQ(z.avail_in, 0u);
        out.resize(out.size() - z.avail_out);
        return out;
    };
    std::string stream = pump(Z_FULL_FLUSH, true);
    const std::string unit = pump(Z_FULL_FLUSH, true);
    EXPECT_EQ(pump(Z_FULL_FLUSH, true), unit) << "a full flush must make each MiB the same";
    std::string tail = pump(Z_FINISH, false);
    deflateEnd(&z);
    for (int i = 1; i < mib; ++i)
        stream += unit;
    // The checksum of n zero bytes: the running sum stays 1, the sum of sums is n.
    tail.resize(tail.size() - 4);
    const uint32_t adler = static_cast<uint32_t>((static_cast<uint64_t>(mib) * MiB) % 65521) << 16 | 1u;
    for (int shift = 24; shift >= 0; shift -= 8)
        tail += static_cast<char>((adler >> shift) & 0xFF);
    return stream + tail;
}

TEST(LoadBounds, InflatedSizeLimitGrowsWithTheFileBetweenAFloorAndACap) {
    struct Case {
        int64_t compressed, limit;
    } cases[] = {
        {0, 64 * MiB},
        {1 * MiB, 64 * MiB},
        {1 * MiB + 1, 64 * MiB + 64},
        {4 * MiB, 256 * MiB},
        {16 * MiB - 1, 1024 * MiB - 64},
        {16 * MiB, 1024 * MiB},
        {3 * 1024 * MiB, 1024 * MiB},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InflatedSizeLimit(c.compressed), c.limit) << c.compressed;
}

TEST(LoadBounds, TheZerosHelperMakesAValidStream) {
    TMemoryStream packed(DeflatedZeros(3));
    EXPECT_EQ(InflateAll(packed), std::string(3 * MiB, '\0'));
}

TEST(LoadBounds, AFileInflatingFarBeyondItsSizeIsRefusedEarly) {
    test::TTempDir dir;
    const std::string bomb = DeflatedZeros(4096); // 4 GiB inflated
    ASSERT_LT(bomb.size(), static_cast<size_t>(5 * MiB));
    ASSERT_TRUE(StringToFile(bomb, W(dir.File("vd.db"))));
    const int64_t limitMiB = InflatedSizeLimit(static_cast<int64_t>(bomb.size())) / MiB;
    ASSERT_LT(limitMiB, 4096);

    TCompressedXmlFile doc("old");
    doc.AddNewNode("stale");
    // Refused as soon as it passes the bound for what it has taken so far: at the whole file's
    // bound at the latest.
    auto refusedAt = [&](const std::string& file) -> int64_t {
        try {
            doc.Load(W(dir.File(file)));
            ADD_FAILURE() << file << ": a 4 GiB document must be refused";
        } catch (const EDocumentDamaged& e) {
            const std::string what = e.what(), head = "the compressed data inflates to more than ";
            EXPECT_EQ(what.substr(0, head.size()), head) << what;
            EXPECT_NE(what.find(" MiB, far more than a real document"), std::string::npos) << what;
            return std::stoll(what.substr(head.size()));
        }
        return -1;
    };
    const int64_t refused = refusedAt("vd.db");
    EXPECT_GE(refused, 64);
    EXPECT_LE(refused, limitMiB);
    EXPECT_EQ(doc.Count(), 0);

    // Bytes after the stream's end raise no bound: 16 MiB of junk behind a small stream.
    const std::string small = DeflatedZeros(256);
    ASSERT_TRUE(StringToFile(small + std::string(16 * MiB, 'j'), W(dir.File("junk.db"))));
    EXPECT_EQ(refusedAt("junk.db"), 64)
        << "the junk would have allowed "
        << InflatedSizeLimit(static_cast<int64_t>(small.size() + 16 * MiB)) / MiB << " MiB";
}

std::string Repeat(const std::string& piece, int64_t count) {
    std::string text;
    text.reserve(static_cast<size_t>(count) * piece.size());
    for (int64_t i = 0; i < count; ++i)
        text += piece;
    return text;
}

TEST(LoadBounds, TooManyElementsForTheSizeStopTheRead) {
    const std::string tooDense = "Too many elements for the size of the text (more than one per 8 bytes)";
    struct Case {
        const char* what;
        std::string text;
        const char* error; // "" when it reads whole
    } cases[] = {
        {"1 MiB of empty elements", "<r>" + Repeat("<a/>", MiB / 4) + "</r>", tooDense.c_str()},
        {"1 MiB of empty pairs with blanks", "<r>" + Repeat("<a></a>", MiB / 7) + "</r>", ""},
        {"empty elements, fewer than 65,536", "<r>" + Repeat("<a/>", 65'000) + "</r>", ""},
        {"a long playlist", "<r>" + Repeat("\t\t\t<e>n0012</e>\r\n", 300'000) + "</r>", ""},
        {"empty comments", "<r>" + Repeat("<!>", MiB / 3) + "</r>", tooDense.c_str()},
    };
    test::TTempDir dir;
    for (const Case& c : cases) {
        TXMLNode tolerant("x");
        tolerant.SetSource(c.text);
        EXPECT_EQ(tolerant.ReadErrorText().substr(0, std::string(c.error).size()), c.error) << c.what;
        if (*c.error) {
            EXPECT_LE(tolerant.Count(), 65'536 + static_cast<int>(c.text.size() / 8)) << c.what;
        }

        ASSERT_TRUE(StringToFile(c.text, W(dir.File("doc.xml"))));
        ASSERT_TRUE(StringToFile(DeflateAll(c.text), W(dir.File("doc.db"))));
        for (const char* file : {"doc.xml", "doc.db"}) {
            TCompressedXmlFile doc;
            if (*c.error) {
                EXPECT_THROW(doc.Load(W(dir.File(file))), EXmlReadError) << c.what << " " << file;
                EXPECT_EQ(doc.Count(), 0);
            } else {
                EXPECT_NO_THROW(doc.Load(W(dir.File(file)))) << c.what << " " << file;
                EXPECT_EQ(doc.Count(), tolerant.Count()) << c.what << " " << file;
            }
        }
    }
}

// A small compressed file of tiny elements would cost twenty times its inflated text, hundreds
// of times its file: the tree stops at 16 times the compressed stream, or 64 MiB when that is more.
TEST(LoadBounds, TheTreeHoldsAtMostSixteenTimesItsStoredFileOr64MiB) {
#ifdef VDP_SLOW_ALLOCATION
    GTEST_SKIP() << "half a million nodes under the address sanitizer take minutes";
#endif
    const std::string heavy = "The text takes more than 16 times its file's size in memory";
    struct Case {
        const char* what;
        std::string text;
        bool compressed;
        bool reads;
    } cases[] = {
        {"2 million tiny elements, compressed", "<r>" + Repeat("<b>1</b>", 2'000'000) + "</r>", true, false},
        {"tiny elements with attributes, compressed",
         "<r>" + Repeat("<b k=\"1\" l=\"2\" m=\"3\" n=\"4\">1</b>", 1'000'000) + "</r>", true, false},
        {"a long playlist, compressed", "<r>" + Repeat("\t\t\t<e>n0012</e>\r\n", 300'000) + "</r>", true,
         true},
        {"songs of real size, compressed",
         "<r>" +
             Repeat("<n0001><r>" + std::string(2000, 'a') + "</r><e>" + std::string(2000, 'e') +
                        "</e><date>1970</date><rn>1</rn></n0001>",
                    5'000) +
             "</r>",
         true, true},
        {"1 million tiny elements, plain", "<r>" + Repeat("<b>12</b>", 1'000'000) + "</r>", false, true},
    };
    test::TTempDir dir;
    for (const Case& c : cases) {
        const std::string stored = c.compressed ? DeflateAll(c.text) : c.text;
        ASSERT_TRUE(StringToFile(stored, W(dir.File("doc.db"))));
        TCompressedXmlFile doc;
        if (c.reads) {
            EXPECT_NO_THROW(doc.Load(W(dir.File("doc.db")))) << c.what;
            EXPECT_GT(doc.Count(), 0) << c.what;
            continue;
        }
        try {
            doc.Load(W(dir.File("doc.db")));
            ADD_FAILURE() << c.what << ": read whole, " << stored.size() << " bytes stored";
        } catch (const EXmlReadError& e) {
            EXPECT_EQ(std::string(e.what()).substr(0, heavy.size()), heavy) << c.what;
        }
        EXPECT_EQ(doc.Count(), 0) << c.what;
    }
}

// Attributes are compared one with another as they are added: a tag with thousands would cost
// time growing with their square, so more than a thousand in one tag stop the read.
TEST(LoadBounds, ATagWithMoreThanAThousandAttributesStopsTheRead) {
    auto tag = [](int attributes) {
        std::string text = "<r><a";
        for (int i = 0; i < attributes; ++i)
            text += " k" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
        return text + ">v</a></r>";
    };
    TXMLNode many("x");
    many.SetSource(tag(50'000));
    EXPECT_EQ(many.ReadErrorText().substr(0, 37), "More than 1000 attributes in one tag ");
    TXMLNode thousand("x");
    thousand.SetSource(tag(1000));
    EXPECT_EQ(thousand.ReadErrorText(), "");
    EXPECT_EQ(thousand.Val("a", ""), "v");
    EXPECT_EQ(thousand.ChildByName("a")->AttributeCount(), 1000);

    // A name met again in a tag, in any case, replaces the value it had.
    TXMLNode twice("x");
    twice.SetSource("<r><a k=\"1\" l=\"2\" K=\"3\" m=\"4\" l=\"5\">v</a></r>");
    const TXMLNode& a = *twice.ChildByName("a");
    EXPECT_EQ(a.AttributeCount(), 3);
    EXPECT_EQ(a.GetAttribute("k"), "3");
    EXPECT_EQ(a.GetAttribute("l"), "5");
    EXPECT_EQ(a.GetAttribute("m"), "4");
}

#if defined(__SANITIZE_ADDRESS__)
#define VDP_SLOW_ALLOCATION 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VDP_SLOW_ALLOCATION 1
#endif
#endif

// However large the text, four million elements is where a read stops (a real database holds
// a few hundred thousand).
TEST(LoadBounds, FourMillionElementsAtMost) {
#ifdef VDP_SLOW_ALLOCATION
    GTEST_SKIP() << "four million nodes under the address sanitizer take minutes";
#endif
    const std::string text = "<r>" + Repeat("<a>1234</a>", 4'000'001) + "</r>";
    TXMLNode doc("x");
    doc.SetSource(text);
    EXPECT_EQ(doc.ReadErrorText().substr(0, 27), "More than 4000000 elements ");
    EXPECT_EQ(doc.Count(), 4'000'000);
}

TEST(LoadBounds, AValueOrTagOver16MiBStopsTheRead) {
    struct Case {
        std::string text;
        bool reads;
    } cases[] = {
        {"<r><a>" + std::string(15 * MiB, 'x') + "</a></r>", true},
        {"<r><a>" + std::string(17 * MiB, 'x') + "</a></r>", false},
        {"<r><a " + std::string(17 * MiB, 'x') + "></a></r>", false},
    };
    for (const Case& c : cases) {
        TXMLNode node("x");
        node.SetSource(c.text);
        if (c.reads) {
            EXPECT_FALSE(node.ReadError()) << node.ReadErrorText();
            EXPECT_EQ(node.Val("a", "").size(), 15 * MiB);
        } else {
            EXPECT_NE(node.ReadErrorText().find("a tag or value longer than 16 MiB"), std::string::npos)
                << node.ReadErrorText();
        }
    }
}

} // namespace
} // namespace vdp
