// Attribute values through the writer and back through the reader, both text writers.

#include "support/fakeplatform.h"
#include "xmlstore/streams.h"
#include "xmlstore/xmlnode.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace vdp {
namespace {

// The value under test sits on the root and on a child, with known neighbours around it: an
// attribute before, one after, element text and a following sibling. If a quote or ">" in the
// value ended the attribute or the tag too early, one of those neighbours would change or vanish,
// and ExpectReadBack would notice.
std::unique_ptr<TXMLNode> DocumentWith(const std::string& value) {
    auto root = std::make_unique<TXMLNode>("doc");
    root->SetAttribute("first", "left");
    root->SetAttribute("p", value);
    TXMLNode* item = root->AddNewNode("item", "v");
    item->SetAttribute("p", value);
    item->SetAttribute("q", "after");
    root->AddNewNode("next", "w")->SetAttribute("r", "last");
    return root;
}

// Reads `text` back and checks that `value` came through and that nothing around it moved.
void ExpectReadBack(const std::string& text, const std::string& value, const char* writer) {
    // The trace is cut to 300 characters because the values can be thousands of bytes long.
    SCOPED_TRACE(std::string(writer) + ": " + text.substr(0, 300));
    TXMLNode back("X");
    TMemoryStream in(text);
    back.LoadFromStream(in);
    // An ASSERT here leaves only this helper; the calling test carries on with its next step.
    ASSERT_FALSE(back.ReadError()) << back.ReadErrorText();
    const std::string& expected = value;
    EXPECT_EQ(back.GetAttribute("first"), "left");
    EXPECT_EQ(back.GetAttribute("p"), expected);
    // This must be fatal, since the lines below index Items() at 0 and 1.
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.Items()[0]->Name(), "item");
    EXPECT_EQ(back.Items()[0]->GetAttribute("p"), expected);
    EXPECT_EQ(back.Items()[0]->GetAttribute("q"), "after");
    EXPECT_EQ(back.Items()[0]->Value(), "v");
    EXPECT_EQ(back.Items()[1]->GetAttribute("r"), "last");
    EXPECT_EQ(back.Items()[1]->Value(), "w");
}

// Sends the same document through both writers, IndentedText2 and Write, and reads each result
// back separately, so the trace tells which one failed.
void ExpectRoundTrip(const std::string& value) {
    auto doc = DocumentWith(value);
    ExpectReadBack(doc->IndentedText2("\t"), value, "lines");
    TMemoryStream out;
    doc->Write(out, 1);
    ExpectReadBack(out.Data(), value, "stream");
}

TEST(AttributeValues, ChosenValuesComeBack) {
    // Beside markup and both kinds of quotes, the list holds control bytes and bytes that are not
    // valid UTF-8, which must return unchanged. Text that already looks like an entity, such as
    // "&amp;", must not come back as "&". The last value is over 10000 bytes long and mixes ">"
    // with both quotes.
    const std::vector<std::string> values = {"plain",
                                             "a>b",
                                             ">",
                                             "say \"hi\"",
                                             "it's",
                                             "it's \"x\"",
                                             "\"'>",
                                             "<",
                                             "a<b>c",
                                             "&",
                                             "&amp;",
                                             "&lt;x&gt;",
                                             "=",
                                             "a=b c=d",
                                             " ",
                                             "  padded  ",
                                             "\t\r\n",
                                             "/",
                                             "x/",
                                             "/>",
                                             "</doc>",
                                             "\x01\x1F\x7F\x80\xFF",
                                             "gr\xC3\xBC\xC3\x9F\x65",
                                             std::string(5000, 'x') + ">" + std::string(5000, '"') + "'"};
    for (const std::string& value : values) {
        SCOPED_TRACE(value.substr(0, 40));
        ExpectRoundTrip(value);
    }
}

// Files written before values were escaped hold "&" as it stands: only a tag marked as escaped
// is decoded.
TEST(AttributeValues, OnlyMarkedTagsAreDecoded) {
    // EA=1 affects only the attributes after it: in the third row p comes first and keeps
    // "a&amp;b", while q turns from "&gt;" into ">". Unknown entities and a bare "&" stay as
    // written even in a marked tag.
    const struct {
        const char* text;
        const char* p;
        const char* q;
    } cases[] = {
        {"<d p=\"a&amp;b\" q='&lt;'/>", "a&amp;b", "&lt;"},
        {"<d EA=1 p=\"a&amp;b\" q='&lt;&quot;&#39;&apos;&x;&'/>", "a&b", "<\"''&x;&"},
        {"<d p=\"a&amp;b\" EA=1 q=\"&gt;\"/>", "a&amp;b", ">"},
        {"<d EA=2 p=\"&amp;\"/>", "&amp;", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TXMLNode back("X");
        back.SetSource(c.text);
        ASSERT_FALSE(back.ReadError()) << back.ReadErrorText();
        EXPECT_EQ(back.GetAttribute("p"), c.p);
        EXPECT_EQ(back.GetAttribute("q"), c.q);
        // The marker EA=1 is not reported as an attribute, but any other value, here 2, is kept as
        // an ordinary one.
        EXPECT_EQ(back.GetAttribute("EA"), std::string(c.text).find("EA=2") != std::string::npos ? "2" : "");
    }
}

// Random values over every byte but 0, with the bytes that matter to the format made common.
TEST(AttributeValues, RandomValuesComeBack) {
    // The fixed seed makes each run produce the same values, so a failing round number can be
    // reproduced.
    std::mt19937 rng(20261213);
    const std::string special = "<>&\"'= \t\r\n/;#";
    for (int round = 0; round < 3000; ++round) {
        // Every hundredth round, 30 in all, may use up to 20000 bytes; the rest stay within 60 to
        // keep the test quick.
        const size_t length = round % 100 == 0 ? 1 + rng() % 20000 : 1 + rng() % 60;
        std::string value;
        // About a third of the bytes are drawn from the special set, the others from 1 to 255.
        for (size_t i = 0; i < length; ++i)
            value += rng() % 3 == 0 ? special[rng() % special.size()] : static_cast<char>(1 + rng() % 255);
        SCOPED_TRACE("round " + std::to_string(round));
        ExpectRoundTrip(value);
        // The helpers' failures do not end this test by themselves, so without the break one fault
        // could be reported thousands of times.
        if (HasFatalFailure() || HasNonfatalFailure()) break;
    }
}

} // namespace
} // namespace vdp
