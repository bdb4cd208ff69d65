// Why a read stopped belongs to that read: it is kept on the node read, so one document's damage
// never shows up on another, and the reader tells its caller, never the user.

#include "support/fakeplatform.h"
#include "support/tempdir.h"
#include "util/files.h"
#include "util/strutil.h"
#include "xmlstore/streams.h"
#include "xmlstore/xmlfile.h"
#include "xmlstore/zstreams.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <vector>

namespace vdp {
namespace {

// Pins down how the XML reader reports a read that stops early. A tolerant read, from a string or
// a stream, returns normally, keeps the children read so far and leaves the reason on the node it
// read into, until the next read of that node replaces or clears it. A file load instead raises
// EXmlReadError and leaves the tree empty. Running out of memory is an exception for both: a
// tolerant read lets std::bad_alloc through and a file load turns it into EXmlReadError. Small
// subclasses inject the failures by overriding the stream, the node factory or the value setter.
const std::string Damaged = "<r><a>1</a><b>2</B></r>";
// End tags match by exact case, so </B> does not close <b> and the reader runs on to the end of
// the text. The position is that end: 3 for <r>, 8 for <a>1</a>, 8 for <b>2</B> and 4 for </r>
// make 23. Any edit to the damaged text must bring this number along.
const std::string DamagedError = "Missing </tag> end tag - Position: 23";
// Its values differ from those in the damaged text (b is 3 here, 2 there), so a value left over
// from the earlier read cannot pass for a new one.
const std::string Good = "<r><a>2</a><b>3</b></r>";

struct TEntry {
    const char* name;
    std::function<void(TXMLNode&, const std::string&)> read;
};

// Every tolerant way into the reader; each must keep the error on the node it read into.
// (Loads of files raise instead: see below.)
std::vector<TEntry> Entries() {
    // Each lambda builds its own stream from the text, so an entry can be run repeatedly on one
    // node and starts at the first byte each time.
    return {
        {"SetSource", [](TXMLNode& n, const std::string& t) { n.SetSource(t); }},
        {"Read",
         [](TXMLNode& n, const std::string& t) {
             TMemoryStream s(t);
             n.Read(s);
         }},
        {"LoadFromStream",
         [](TXMLNode& n, const std::string& t) {
             TMemoryStream s(t);
             n.LoadFromStream(s);
         }},
        {"LoadFromStream keeping the source",
         [](TXMLNode& n, const std::string& t) {
             // Here the stream is handed over with its ownership, while the entries above lend a
             // local one that is gone before the test looks at the node.
             n.LoadFromStream(std::make_unique<TMemoryStream>(t), true);
         }},
    };
}

TEST(ReadErrors, AMalformedReadReportsOnThatNodeAndTheNextGoodReadIsClean) {
    for (const TEntry& entry : Entries()) {
        TXMLNode node("x");
        // The call itself must not raise: the error stays on the node until ThrowIfReadError turns
        // it into an exception with the same text.
        entry.read(node, Damaged);
        EXPECT_EQ(node.ReadErrorText(), DamagedError) << entry.name;
        EXPECT_TRUE(node.ReadError()) << entry.name;
        EXPECT_EQ(node.Val("a", ""), "1") << entry.name << ": what came before the damage stays";
        try {
            node.ThrowIfReadError();
            ADD_FAILURE() << entry.name << ": a damaged read must raise when asked to";
        } catch (const EXmlReadError& e) {
            EXPECT_EQ(e.what(), DamagedError) << entry.name;
        }

        // The same node is read again on purpose, as a fresh one would have no error to clear.
        entry.read(node, Good);
        EXPECT_FALSE(node.ReadError()) << entry.name << ": " << node.ReadErrorText();
        EXPECT_EQ(node.Val("b", ""), "3") << entry.name;
        EXPECT_NO_THROW(node.ThrowIfReadError()) << entry.name;
    }
}

TEST(ReadErrors, LoadsThatReadNothingClearThePreviousError) {
    test::TTempDir dir;
    TXmlFile doc;
    doc.SetSource(Damaged);
    // Makes sure there is an error to clear; without it the check after the load would pass even
    // if nothing was ever recorded.
    ASSERT_TRUE(doc.ReadError());
    doc.Load(Utf8ToUtf16(dir.File("missing.xml")));
    EXPECT_FALSE(doc.ReadError()) << "a missing file loads as an empty tree, not as damage";

    doc.SetSource(Damaged);
    ASSERT_TRUE(doc.ReadError());
    // Empty text counts as nothing to read and gives no error, unlike text without a tag, which is
    // reported as a missing start tag.
    doc.SetSource("");
    EXPECT_FALSE(doc.ReadError());
}

// Both error texts are compared after each step, though one document reads at a time: the column
// of the other must stay as it was. Positions are again the text's length, 7 for "no tags" and 2
// for "<r".
TEST(ReadErrors, DocumentsReadInTurnKeepTheirOwnErrors) {
    struct Step {
        int doc; // which of the two documents reads
        std::string text;
        std::string errorA, errorB; // both documents' error texts afterwards
    } steps[] = {
        {0, "no tags", "Missing <tag> start tag - Position: 7", ""},
        {1, Good, "Missing <tag> start tag - Position: 7", ""},
        {1, "<r", "Missing <tag> start tag - Position: 7", "Missing > at end of tag - Position: 2"},
        {0, Good, "", "Missing > at end of tag - Position: 2"},
        {0, Damaged, DamagedError, "Missing > at end of tag - Position: 2"},
        {1, Good, DamagedError, ""},
    };
    TXMLNode a("a"), b("b");
    TXMLNode* docs[] = {&a, &b};
    int n = 0;
    for (const Step& s : steps) {
        docs[s.doc]->SetSource(s.text);
        EXPECT_EQ(a.ReadErrorText(), s.errorA) << "step " << n;
        EXPECT_EQ(b.ReadErrorText(), s.errorB) << "step " << n;
        ++n;
    }
}

// Reads a second document while its own children are being created, as a node factory that
// looks something up might.
class TReadsDuringItsRead : public TXMLNode {
public:
    using TXMLNode::TXMLNode;
    // The reader calls this in the middle of the outer document, so the inner read begins and ends
    // before <c> is reached. Other is a plain node, so its own read does not come back here.
    TXMLNode* CreateNode(const std::string& name) override {
        if (name == "lookup") Other.SetSource(OtherText);
        return new TXMLNode(name);
    }
    TXMLNode Other{"other"};
    std::string OtherText;
};

// Covers an inner failure under a good outer read, the reverse, and two good reads. In the second
// case </r> is missing, so the outer error is at the end of the text: 3 + 18 for the lookup
// element + 8 for <c>3</c> = 29. The value of c shows that the outer read picked up where it had
// left off.
TEST(ReadErrors, AReadInsideAnotherKeepsItsErrorToItself) {
    struct Case {
        std::string outer, inner;
        std::string outerError, innerError;
        const char* lastOuterValue; // of "c", read after the inner read
    } cases[] = {
        {"<r><lookup>1</lookup><c>3</c></r>", "no tags", "", "Missing <tag> start tag - Position: 7", "3"},
        {"<r><lookup>1</lookup><c>3</c>", Good, "Missing </tag> end tag - Position: 29", "", "3"},
        {"<r><lookup>1</lookup><c>3</c></r>", Good, "", "", "3"},
    };
    for (const Case& c : cases) {
        TReadsDuringItsRead doc("r");
        // Must be set before the outer read, which uses it as soon as it meets <lookup>.
        doc.OtherText = c.inner;
        doc.SetSource(c.outer);
        EXPECT_EQ(doc.ReadErrorText(), c.outerError) << c.outer << " / " << c.inner;
        EXPECT_EQ(doc.Other.ReadErrorText(), c.innerError) << c.outer << " / " << c.inner;
        EXPECT_EQ(doc.Val("c", ""), c.lastOuterValue) << c.outer << " / " << c.inner;
    }
}

// Hands out `good` and then fails, as a file whose disk gives up half-way.
class TFailingStream : public TMemoryStream {
public:
    explicit TFailingStream(std::string good) : TMemoryStream(std::move(good)) {}
    // Zero bytes would normally mean the end of the data; raising here instead makes the end of
    // the text look like a fault of the device.
    int64_t Read(void* buffer, int64_t count) override {
        int64_t n = TMemoryStream::Read(buffer, count);
        if (n == 0) throw EFileStreamError("the disk went away");
        return n;
    }
    // Lend is a second way to get at the bytes, so it has to fail at the same point, or a reader
    // using it would see an ordinary end.
    std::optional<std::string_view> Lend(int64_t count) override {
        std::optional<std::string_view> piece = TMemoryStream::Lend(count);
        if (piece->empty()) throw EFileStreamError("the disk went away");
        return piece;
    }
};

// A value that refuses what it is given, as a typed node checking its text might.
class TRefusingValue : public TXMLNode {
public:
    using TXMLNode::TXMLNode;
    void SetValue(const std::string& value) override {
        if (value == "bad") throw std::runtime_error("refused the value");
        TXMLNode::SetValue(value);
    }
};

class TPickyNode : public TXMLNode {
public:
    using TXMLNode::TXMLNode;
    TXMLNode* CreateNode(const std::string& name) override {
        if (name == "v") return new TRefusingValue(name);
        return new TXMLNode(name);
    }
};

TEST(ReadErrors, FailuresDuringAReadGoToTheCallerNotTheUser) {
    // Stands in for the platform during all the reads below and records messages, confirmations
    // and message processing, so the checks at the end can show that none took place.
    test::TFakePlatform platform;

    TXMLNode cut("x");
    TFailingStream failing("<r><a>1</a><b>");
    EXPECT_NO_THROW(cut.Read(failing));
    EXPECT_EQ(cut.Val("a", ""), "1");
    // The stream's own message must come through; a report of a missing end tag would hide that
    // the data was cut off by a failure.
    EXPECT_NE(cut.ReadErrorText().find("the disk went away"), std::string::npos) << cut.ReadErrorText();

    TPickyNode picky("r");
    EXPECT_NO_THROW(picky.SetSource("<r><a>1</a><v>bad</v><c>3</c></r>"));
    EXPECT_EQ(picky.Val("a", ""), "1");
    // The exception from SetValue ends the whole read, not just that element: a, before it, is
    // kept and c, after it, is never created.
    EXPECT_EQ(picky.ChildByName("c"), nullptr) << "the read stops where it failed";
    EXPECT_NE(picky.ReadErrorText().find("refused the value"), std::string::npos) << picky.ReadErrorText();

    for (const char* text :
         {"no tags", "<r", "<r><a>1</A></r>", "<r><pic BINARY_SIZE=\"1\">x<b/></pic></r>"}) {
        TXMLNode node("x");
        node.SetSource(text);
        EXPECT_TRUE(node.ReadError()) << text;
    }

    EXPECT_EQ(platform.Messages, std::vector<std::string>{});
    EXPECT_TRUE(platform.Confirmations.empty());
    EXPECT_EQ(platform.ProcessMessagesCalls, 0);
}

} // namespace
} // namespace vdp

namespace vdp {
namespace {

// Hands out a file's bytes from a stream that fails where the bytes end.
class TFailingDiskFile : public TXmlFile {
public:
    using TXmlFile::TXmlFile;
    // Takes the place of the stream that Load would open, so the load goes its usual way until the
    // file's bytes run out.
    std::unique_ptr<TStream> OpenFileStream(const std::u16string& fileName) override {
        return std::make_unique<TFailingStream>(FileToString(fileName));
    }
};

// Runs out of memory when asked for an element named "big".
class TOutOfMemoryAtBig : public TXmlFile {
public:
    using TXmlFile::TXmlFile;
    TXMLNode* CreateNode(const std::string& name) override {
        if (name == "big") throw std::bad_alloc();
        return new TXMLNode(name);
    }
};

// Entries are numbered from 1001, which keeps them all 17 bytes long for the 200 used here. The
// half-way cut below depends on that: 37 bytes of opening lines, 3400 of entries and 40 of closing
// lines make 3477, and half of it, 1738, falls one tab after the 100th entry. Being between tags,
// the cut gives a missing end tag; another count could cut inside a tag and give another error.
std::string Playlist(int entries) {
    std::string text = "<setup>\r\n\t<playlists>\r\n\t\t<playlist>\r\n";
    for (int i = 1; i <= entries; ++i)
        text += "\t\t\t<e>n" + std::to_string(1000 + i) + "</e>\r\n";
    return text + "\t\t</playlist>\r\n\t</playlists>\r\n</setup>\r\n";
}

TEST(ReadErrors, AFileLoadReadsTheWholeDocumentOrRaises) {
    test::TTempDir dir;
    const std::string whole = Playlist(200);
    struct Case {
        std::string text;
        std::string error;
    } cases[] = {
        {whole.substr(0, whole.size() / 2), "Missing </tag> end tag"},
        {whole.substr(0, whole.size() - 3), "Missing > at end of tag"},
        {Damaged, DamagedError},
        {"<r><a>1</a>", "Missing </tag> end tag - Position: 11"},
        {"<r", "Missing > at end of tag - Position: 2"},
    };
    const std::u16string plain = Utf8ToUtf16(dir.File("setup.xml"));
    const std::u16string packed = Utf8ToUtf16(dir.File("setup.db"));
    for (const Case& c : cases) {
        ASSERT_TRUE(StringToFile(c.text, plain));
        ASSERT_TRUE(StringToFile(DeflateAll(c.text), packed));
        TXmlFile text("stale");
        // The compressed class is tried on a plain file as well, since it has to load both forms
        // and raise the same error for either.
        TCompressedXmlFile compressedClass("stale"), compressed("stale");
        struct Way {
            const char* name;
            TXmlFile& doc;
            std::u16string file;
        } ways[] = {{"plain", text, plain},
                    {"plain, compressed class", compressedClass, plain},
                    {"compressed", compressed, packed}};
        for (Way& w : ways) {
            // Gives the document something to lose, so that a count of 0 afterwards proves the
            // failed load also dropped the earlier content.
            w.doc.AddNewNode("old", "1");
            try {
                w.doc.Load(w.file);
                ADD_FAILURE() << w.name << ": part of a document loaded: " << c.text;
            } catch (const EXmlReadError& e) {
                EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos)
                    << w.name << ": " << e.what();
            }
            EXPECT_EQ(w.doc.Count(), 0) << w.name << ": nothing of the part read, nothing from before";
            // The error and the file name stay on the document after the exception, so a caller
            // that caught it can still ask what failed and where.
            EXPECT_TRUE(w.doc.ReadError()) << w.name;
            EXPECT_EQ(w.doc.FileName, w.file) << w.name;
        }
    }

    // The whole of it loads, by every way.
    ASSERT_TRUE(StringToFile(whole, plain));
    ASSERT_TRUE(StringToFile(DeflateAll(whole), packed));
    TXmlFile text;
    TCompressedXmlFile compressed;
    EXPECT_NO_THROW(text.Load(plain));
    EXPECT_NO_THROW(compressed.Load(packed));
    EXPECT_EQ(text.FindNode("playlists > playlist")->Count(), 200);
    EXPECT_EQ(compressed.FindNode("playlists > playlist")->Count(), 200);
}

TEST(ReadErrors, AStreamErrorOrOutOfMemoryDuringAFileLoadRaises) {
    test::TTempDir dir;
    const std::u16string name = Utf8ToUtf16(dir.File("doc.xml"));

    // The text also lacks its end tags, so the check on the message tells the stream's failure
    // from plain malformed text.
    ASSERT_TRUE(StringToFile("<r><a>1</a><b>", name));
    TFailingDiskFile failing("x");
    try {
        failing.Load(name);
        ADD_FAILURE() << "a stream error mid-read must not pass for the end";
    } catch (const EXmlReadError& e) {
        EXPECT_NE(std::string(e.what()).find("the disk went away"), std::string::npos) << e.what();
    }
    // <a> had been read before the failure; a file load throws such a part away, where a tolerant
    // read would keep it.
    EXPECT_EQ(failing.Count(), 0);

    ASSERT_TRUE(StringToFile("<r><a>1</a><big>2</big><c>3</c></r>", name));
    TOutOfMemoryAtBig hungry("x");
    try {
        hungry.Load(name);
        ADD_FAILURE() << "out of memory must not be read past";
    } catch (const EXmlReadError& e) {
        // Compared whole, path included, as std::bad_alloc has no useful text of its own and the
        // load must name the file.
        EXPECT_EQ(std::string(e.what()), "Out of memory reading " + dir.File("doc.xml"));
    }
    EXPECT_EQ(hungry.Count(), 0);

    // A tolerant read keeps its error state for malformed text, but never for out of memory.
    TOutOfMemoryAtBig tolerant("x");
    // Unlike the refused value above, which ends up as error text, std::bad_alloc leaves SetSource
    // and Read unchanged, so callers of tolerant reads must be ready for it.
    EXPECT_THROW(tolerant.SetSource("<r><a>1</a><big>2</big><c>3</c></r>"), std::bad_alloc);
    TMemoryStream stream("<r><big>1</big></r>");
    EXPECT_THROW(tolerant.Read(stream), std::bad_alloc);
}

} // namespace
} // namespace vdp
