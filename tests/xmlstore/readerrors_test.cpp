// Why a read stopped belongs to that read: it is kept on the node read, so one document's damage
// never shows up on another, and the reader tells its caller, never the user.

#include "support/fakeplatform.h"
#include "support/tempdir.h"
#include "util/files.h"
#include "util/strutil.h"
#include "xmlstore/streams.h"
#include "xmlstore/xmlfile.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

namespace vdp {
namespace {

const std::string Damaged = "<r><a>1</a><b>2</B></r>";
const std::string DamagedError = "Missing </tag> end tag - Position: 23";
const std::string Good = "<r><a>2</a><b>3</b></r>";

struct TEntry {
    const char* name;
    std::function<void(TXMLNode&, const std::string&)> read;
};

// Every way into the reader; each must keep the error on the node it read into.
std::vector<TEntry> Entries(const test::TTempDir& dir) {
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
             n.LoadFromStream(std::make_unique<TMemoryStream>(t), true);
         }},
        {"LoadFromFile",
         [&dir](TXMLNode& n, const std::string& t) {
             const std::u16string name = Utf8ToUtf16(dir.File("doc.xml"));
             ASSERT_TRUE(StringToFile(t, name));
             n.LoadFromFile(name);
         }},
    };
}

TEST(ReadErrors, AMalformedReadReportsOnThatNodeAndTheNextGoodReadIsClean) {
    test::TTempDir dir;
    for (const TEntry& entry : Entries(dir)) {
        TXMLNode node("x");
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
    ASSERT_TRUE(doc.ReadError());
    doc.Load(Utf8ToUtf16(dir.File("missing.xml")));
    EXPECT_FALSE(doc.ReadError()) << "a missing file loads as an empty tree, not as damage";

    doc.SetSource(Damaged);
    ASSERT_TRUE(doc.ReadError());
    doc.SetSource("");
    EXPECT_FALSE(doc.ReadError());
}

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
    TXMLNode* CreateNode(const std::string& name) override {
        if (name == "lookup") Other.SetSource(OtherText);
        return new TXMLNode(name);
    }
    TXMLNode Other{"other"};
    std::string OtherText;
};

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
    int64_t Read(void* buffer, int64_t count) override {
        int64_t n = TMemoryStream::Read(buffer, count);
        if (n == 0) throw EFileStreamError("the disk went away");
        return n;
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
    test::TFakePlatform platform;

    TXMLNode cut("x");
    TFailingStream failing("<r><a>1</a><b>");
    EXPECT_NO_THROW(cut.Read(failing));
    EXPECT_EQ(cut.Val("a", ""), "1");
    EXPECT_NE(cut.ReadErrorText().find("the disk went away"), std::string::npos) << cut.ReadErrorText();

    TPickyNode picky("r");
    EXPECT_NO_THROW(picky.SetSource("<r><a>1</a><v>bad</v><c>3</c></r>"));
    EXPECT_EQ(picky.Val("a", ""), "1");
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
