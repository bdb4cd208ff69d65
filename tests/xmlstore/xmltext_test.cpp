#include "support/fakeplatform.h"
#include "xmlstore/streams.h"
#include "xmlstore/xmlbinary.h"
#include "xmlstore/xmlnode.h"

#include <gtest/gtest.h>

namespace vdp {
namespace {

// The node starts out as "X", so a test that finds another name knows it came from the text. A
// failed read still returns the node; callers check ReadError themselves.
std::unique_ptr<TXMLNode> Parse(const std::string& text) {
    auto node = std::make_unique<TXMLNode>("X");
    node->SetSource(text);
    return node;
}

std::unique_ptr<TXMLNode> ConfigTree() {
    auto cfg = std::make_unique<TXMLNode>("cfg");
    cfg->AddNewNode("a", "1");
    TXMLNode* b = cfg->AddNewNode("b");
    // The "<" forces the encoded form: x<y is written as x[y and its tag gets EN=S.
    b->AddNewNode("c", "x<y");
    b->AddNewNode("d")->SetAttribute("k", "v");
    return cfg;
}

TEST(IndentedText2, RendersLinesWithTabs) {
    auto cfg = ConfigTree();
    EXPECT_EQ(cfg->IndentedText2("\t"),
              "<cfg V=2>\n\t<a>1</a>\n\t<b>\n\t\t<c EN=S>x[y</c>\n\t\t<d k=\"v\" />\n\t</b>\n</cfg>\n");
    // An empty unit drops the line breaks too, even the one after the last tag.
    EXPECT_EQ(cfg->IndentedText2(""), "<cfg V=2><a>1</a><b><c EN=S>x[y</c><d k=\"v\" /></b></cfg>");
    // A lone CR as the unit means "no indentation", still one element per line.
    EXPECT_EQ(cfg->IndentedText2("\r"),
              "<cfg V=2>\n<a>1</a>\n<b>\n<c EN=S>x[y</c>\n<d k=\"v\" />\n</b>\n</cfg>\n");
}

// One value holding both kinds of quote switches its whole tag to EA=1, and then "dq" is escaped
// as well. The empty attribute does not appear in the output at all.
TEST(IndentedText2, AttributeQuotingRules) {
    TXMLNode n("n");
    n.SetAttribute("dq", "say \"hi\"");
    n.SetAttribute("both", "it's \"x\"");
    n.SetAttribute("empty", "");
    n.SetAttribute("padded", "  v  ");
    // Raw attribute lines may lack a value or a name; both kinds are written as they stand,
    // without quotes.
    n.EditAttributeLines().push_back("flag");
    n.EditAttributeLines().push_back("=odd");
    n.SetUni(7);
    n.AddNewNode("v", "  keeps spaces ");
    EXPECT_EQ(
        n.IndentedText2(""),
        "<n EA=1 dq=\"say &quot;hi&quot;\" both=\"it's &quot;x&quot;\" padded=\"  v  \" flag =odd UNI=\"7\" "
        "V=2><v>  keeps spaces </v></n>");
    // With no value left that needs both quotes, EA=1 goes away and "dq" is put in single quotes
    // instead of being escaped.
    n.DeleteAttribute("both");
    EXPECT_EQ(n.NameTagOpen(false, ""), "<n dq='say \"hi\"' padded=\"  v  \" flag =odd UNI=\"7\" V=2>");
}

// A name starting with "~" keeps a node and everything below it out of the output. The "?xml_" and
// "!comment" attributes of the root are written as lines before its tag, and a "!" node writes its
// value unchanged.
TEST(IndentedText2, TransientNodesAndHeaders) {
    TXMLNode root("r");
    root.SetAttribute("?xml_version", "1.0");
    root.SetAttribute("!comment1", "note");
    TXMLNode* p = root.AddNewNode("p");
    p->AddNewNode("~tmp")->AddNewNode("deep", "x");
    root.AddNewNode("~gone", "y");
    root.AddNewNode("!", "<!-- c -->");
    EXPECT_EQ(root.IndentedText2("\t"),
              "<?xml version=\"1.0\" ?>\n<!-- note -->\n<r V=2>\n\t<p />\n\t<!-- c -->\n</r>\n");

    TMemoryStream out;
    // The same node gives <p /> in IndentedText2 but an open and a close tag here, although its
    // only child is left out both times.
    p->Write(out, 0);
    EXPECT_EQ(out.Data(), "<p></p>");
}

// The second argument of Write is the number of spaces per level, and levels count from the root
// of the tree, not from the node written: "c" is at level 2, so 2 gives four spaces. V=2 appears
// only when the root itself is written.
TEST(Write, IndentsByLevelWithCrLf) {
    auto cfg = ConfigTree();
    TXMLNode* c = cfg->FindNode("b > c");
    TMemoryStream out;
    c->Write(out, 2);
    EXPECT_EQ(out.Data(), "    <c EN=S>x[y</c>\r\n");

    TMemoryStream whole;
    cfg->Write(whole, 1);
    EXPECT_EQ(
        whole.Data(),
        "<cfg V=2>\r\n <a>1</a>\r\n <b>\r\n  <c EN=S>x[y</c>\r\n  <d k=\"v\" />\r\n </b>\r\n</cfg>\r\n");

    TXMLNode nameless("");
    nameless.SetName("");
    TMemoryStream one;
    nameless.Write(one, 0);
    EXPECT_EQ(one.Data(), "<UnKnown V=2 />");
}

// The declaration is kept twice, whole under "?xml" and split into one entry per attribute. V is
// used up by the reader and does not come back as an attribute.
TEST(Reader, DeclarationsCommentsAndValues) {
    auto r = Parse("<?xml version=\"1.0\" encoding=\"UTF-8\"?><!-- note --><r V=2><a>1</a></r>");
    EXPECT_FALSE(r->ReadError()) << r->ReadErrorText();
    EXPECT_EQ(r->Name(), "r");
    EXPECT_EQ(r->GetAttribute("?xml_version"), "1.0");
    EXPECT_EQ(r->GetAttribute("?xml_encoding"), "UTF-8");
    EXPECT_EQ(r->GetAttribute("?xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    EXPECT_EQ(r->GetAttribute("!comment1"), "note");
    EXPECT_EQ(r->GetAttribute("V"), "");
    EXPECT_EQ(r->Val("a", ""), "1");
    EXPECT_EQ(r->GetNode(0)->Level(), 1);
}

// EN selects the decoding of a value: S turns square brackets into angle ones, U undoes percent
// codes, and without it brackets stay as they are. Entities are not decoded, and spaces and line
// ends survive.
TEST(Reader, ValueForms) {
    struct Case {
        const char* text;
        const char* value;
    } cases[] = {
        {"<r><a EN=S>x[1]</a></r>", "x<1>"},
        {"<r><a>x[1]</a></r>", "x[1]"},
        {"<r><a> two words </a></r>", " two words "},
        {"<r V=2><a>a&amp;b</a></r>", "a&amp;b"},
        {"<r V=2><a EN=U>50%25 %3Cx%3E</a></r>", "50% <x>"},
        {"<r><a>line1\r\nline2</a></r>", "line1\r\nline2"},
    };
    for (const auto& c : cases) {
        auto r = Parse(c.text);
        EXPECT_FALSE(r->ReadError()) << c.text;
        // The default "?" is none of the expected values, so a missing child cannot pass for a
        // right one.
        EXPECT_EQ(r->Val("a", "?"), c.value) << c.text;
    }
}

TEST(Reader, ElementsAttributesAndComments) {
    auto r = Parse("<r flag k=v><a/><b x='1 2'/><!-- c --><c  y = \"q\" z/></r>");
    EXPECT_FALSE(r->ReadError()) << r->ReadErrorText();
    ASSERT_EQ(r->AttributeCount(), 2);
    EXPECT_EQ((*r->AttributeLines())[0], "flag");
    EXPECT_EQ((*r->AttributeLines())[1], "k=v");
    ASSERT_EQ(r->Count(), 4);
    EXPECT_EQ(r->GetNode(0)->Name(), "a");
    EXPECT_TRUE(r->GetNode(0)->IsEmpty(false));
    EXPECT_EQ(r->GetNode(1)->GetAttribute("x"), "1 2");
    // A comment inside an element becomes a child that keeps its delimiters, unlike one before the
    // root, which is stored as an attribute without them.
    EXPECT_EQ(r->GetNode(2)->Name(), "!");
    EXPECT_EQ(r->GetNode(2)->Value(), "<!-- c -->");
    EXPECT_EQ(r->GetNode(3)->GetAttribute("y"), "q");
    EXPECT_EQ((*r->GetNode(3)->AttributeLines())[1], "z");

    // The quote never closes, so "b" is dropped together with the c=3 it swallowed; what came
    // before it stays.
    auto dropped = Parse("<r a=1 b=\"open c=3></r>");
    EXPECT_EQ(dropped->GetAttribute("a"), "1");
    EXPECT_EQ(dropped->AttributeCount(), 1);
}

// What the writers leave out is not read in either: a save gives back the tree that was read.
TEST(Reader, KeepsOnlyWhatIsWritten) {
    // The nameless element goes with its child, and so do both "~" elements, which leaves a, b and
    // c.
    auto r = Parse("<r><a>1</a><><x>lost</x></><~t k=v>y</~t><b> <~u/> </b><c>2</c></r>");
    EXPECT_FALSE(r->ReadError()) << r->ReadErrorText();
    ASSERT_EQ(r->Count(), 3);
    EXPECT_EQ(r->GetNode(1)->Name(), "b");
    EXPECT_EQ(r->GetNode(1)->Count(), 0);
    EXPECT_EQ(r->GetNode(2)->Value(), "2");
    const std::string saved = r->IndentedText2("\t");
    auto again = Parse(saved);
    EXPECT_EQ(again->IndentedText2("\t"), saved);
    // b had spaces around its dropped child, so whatever value the first reading gave it must come
    // back from the saved text.
    EXPECT_EQ(again->GetNode(1)->Value(), r->GetNode(1)->Value());
}

// A value of every length up to a few read buffers, each followed by its end tag and another
// element, streamed as files are: every token in turn ends just before, on and just after a
// refill of the reader's buffer.
TEST(Reader, TokensAcrossBufferRefillsComeBackWhole) {
    for (size_t length = 0; length < 11000; ++length) {
        std::string value(length, 'v');
        // Letters at every seventh place ('a' at 0, 'h' at 7, 'o' at 14) reveal a shifted or
        // repeated piece that a run of equal bytes would hide.
        for (size_t i = 0; i < length; i += 7)
            value[i] = static_cast<char>('a' + i % 26);
        TMemoryStream in("<r><a>" + value + "</a><bb k=\"w\">y</bb></r>");
        TXMLNode back("X");
        back.LoadFromStream(in);
        ASSERT_FALSE(back.ReadError()) << length << ": " << back.ReadErrorText();
        ASSERT_EQ(back.Count(), 2) << length;
        // Comparing inside ASSERT_TRUE keeps a failure message short; ASSERT_EQ would print both
        // values, up to 11,000 bytes each.
        ASSERT_TRUE(back.GetNode(0)->Value() == value)
            << "value of " << length << " bytes read back differently";
        ASSERT_EQ(back.GetNode(1)->Value(), "y") << length;
        ASSERT_EQ(back.GetNode(1)->GetAttribute("k"), "w") << length;
    }
}

// In every failing case the position equals the length of the text, for example 15 for the
// mismatched </A>: names are case sensitive, so the reader goes on looking for </a> until the
// input ends.
TEST(Reader, ErrorTexts) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"", ""}, // SetSource of nothing reads nothing
        {"no tags", "Missing <tag> start tag - Position: 7"},
        {"<r", "Missing > at end of tag - Position: 2"},
        {"<r><a>1</A></r>", "Missing </tag> end tag - Position: 15"},
        {"<r><a>1</a", "Missing > at end of tag - Position: 10"},
    };
    for (const auto& c : cases) {
        auto r = Parse(c.text);
        EXPECT_EQ(r->ReadErrorText(), c.error) << c.text;
        EXPECT_EQ(r->ReadError(), *c.error != 0) << c.text;
    }
    // Nodes read before the error stay in the tree.
    auto r = Parse("<r><a>1</A></r>");
    EXPECT_EQ(r->Name(), "r");
    ASSERT_EQ(r->Count(), 1);
    EXPECT_EQ(r->GetNode(0)->Name(), "a");

    // Unlike an empty source, an empty stream is an error. The next successful read clears it.
    TMemoryStream empty;
    TXMLNode n("n");
    n.Read(empty);
    EXPECT_EQ(n.ReadErrorText(), "Missing <tag> start tag - Position: 0");
    n.SetSource("<ok/>");
    EXPECT_FALSE(n.ReadError()) << n.ReadErrorText();
    EXPECT_EQ(n.Name(), "ok");
}

// UNI moves from the attributes into the node's own number. The next number follows the highest
// one read, 7, and not the last one, 2.
TEST(Reader, RestoresUniNumbers) {
    auto r = Parse("<r><item UNI=\"7\" /><item UNI=\"2\" /></r>");
    EXPECT_EQ(r->GetNode(0)->Uni(), 7);
    EXPECT_EQ(r->GetNode(1)->Uni(), 2);
    EXPECT_EQ(r->NextUni(), 8);
    EXPECT_EQ(r->AddNewNode("item")->Uni(), 8);
    EXPECT_EQ(r->GetNode(0)->AttributeCount(), 0);
}

TEST(Reader, StopsAtHostileNesting) {
    std::string deep;
    for (int i = 0; i < 20000; ++i)
        deep += "<a>";
    auto r = Parse(deep);
    EXPECT_TRUE(r->ReadError());
    // Unclosed tags would fail at the end of the text anyway; the word "nest" shows that the depth
    // limit stopped the reader.
    EXPECT_NE(r->ReadErrorText().find("nest"), std::string::npos);
}

TEST(Reader, RoundTripsIndentedText) {
    TXMLNode root("songs");
    root.SetNextUni(1);
    for (int i = 0; i < 30; ++i) {
        TXMLNode* s = root.AddNewNode("n" + std::to_string(1000 + i));
        // The value mixes angle and square brackets, so swapping one for the other would not be
        // reversible.
        s->AddNewNode("r", "line <" + std::to_string(i) + "> [x] {y}\r\nline 2 & more");
        s->AddNewNode("e", "  spaced  ");
        s->AddNewNode("empty");
        s->FOCN("mm > mf", "http://host/a%20b.mp3")->SetAttribute("s", "x'y");
    }
    root.SetAttribute("?xml_version", "1.0");
    root.SetAttribute("!comment1", "generated");
    for (const std::string indent : {"\t", "", "  "}) {
        std::string text = root.IndentedText2(indent);
        auto back = Parse(text);
        ASSERT_FALSE(back->ReadError()) << back->ReadErrorText();
        EXPECT_EQ(back->IndentedText2(indent), text);
        // The two defaults differ, so a node missing on both sides fails the comparison.
        EXPECT_EQ(back->Val("n1007 > r", ""), root.Val("n1007 > r", "-"));
        EXPECT_EQ(back->GetNode(3)->Uni(), 4);
    }
}

// A tag with blanks before its closing "/" ("<a / >", as a damaged settings file had it) keeps
// the "/" as a lone name; written again it must not close the element, or the value that follows
// would end the document early.
TEST(Reader, ALoneSlashInATagIsWrittenSoThatItReadsBack) {
    for (const char* text : {"<doc><a / >v\n/w</a><b>x</b></doc>", "<doc><a c/ >v</a><b>x</b></doc>"}) {
        auto first = Parse(text);
        ASSERT_FALSE(first->ReadError()) << first->ReadErrorText();
        const std::string written = first->IndentedText2("\t");
        auto back = Parse(written);
        ASSERT_FALSE(back->ReadError()) << text << "\n" << written << "\n" << back->ReadErrorText();
        EXPECT_EQ(back->IndentedText2("\t"), written) << text;
        EXPECT_EQ(back->Val("b", ""), "x") << text;
    }
}

// The attachment contains a "<", so the reader has to skip it by its size instead of looking for
// the next tag. Both attribute orders are tried, and "x.png" has to come out as "png".
TEST(BinaryAttachment, ReadSkipsAndWriteCopiesTheBytes) {
    for (const char* text : {"<r><pic BINARY_SIZE=\"3\" BINARY_TYPE=\"png\">\x01<\x03</pic><b>1</b></r>",
                             "<r><pic BINARY_TYPE=\"x.png\" BINARY_SIZE=\"3\">\x01<\x03</pic><b>1</b></r>"}) {
        auto src = std::make_unique<TMemoryStream>(text);
        TXMLNode r("r");
        // The stream is handed over to the node, since the attachment refers to a start and a size
        // within its source.
        r.LoadFromStream(std::move(src), true);
        ASSERT_FALSE(r.ReadError()) << r.ReadErrorText();
        TXMLNode* pic = r.GetNode(0);
        ASSERT_TRUE(pic->HasBinary());
        EXPECT_EQ(pic->Binary()->GetBinaryMode(), bmSource);
        EXPECT_EQ(pic->Binary()->GetSize(), 3);
        EXPECT_EQ(pic->Binary()->GetStart(), static_cast<int64_t>(std::string(text).find('\x01')));
        EXPECT_EQ(pic->GetBinaryExt(), "png");
        EXPECT_EQ(pic->Value(), "");
        EXPECT_EQ(pic->AttributeCount(), 0);
        EXPECT_EQ(r.Val("b", ""), "1");

        TMemoryStream out;
        r.Write(out, 0);
        EXPECT_EQ(out.Data(),
                  "<r V=2><pic BINARY_SIZE=\"3\" BINARY_TYPE=\"png\">\x01<\x03</pic><b>1</b></r>");
        EXPECT_EQ(out.AttachmentCount, 1);
        EXPECT_EQ(pic->Binary()->Source, &out); // now points at the copy just written
        EXPECT_EQ(pic->Binary()->GetStart(), static_cast<int64_t>(out.Data().find('\x01')));
    }
    // A type without a size makes no attachment.
    auto typeOnly = Parse("<r><pic BINARY_TYPE=\"png\">v</pic></r>");
    EXPECT_FALSE(typeOnly->GetNode(0)->HasBinary());

    // One byte takes the "x"; the next thing must then be </pic>, and <b/> is not.
    auto unclosed = Parse("<r><pic BINARY_SIZE=\"1\">x<b/></pic></r>");
    EXPECT_EQ(unclosed->ReadErrorText(), "Binary data not followed by closing tag");
}

} // namespace
} // namespace vdp
