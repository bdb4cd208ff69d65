// Fuzzes the document store's reader and writer.
// - Raw input (as plain text, as bytes taken for compressed data, or compressed first) must be
//   read, written out and read again without a crash, a hang or a sanitizer report.
// - A tree built from the input (any bytes in values, names and attribute values that the
//   format can carry) must come back exactly after writing it and reading it, plain and
//   compressed.

#include "xmlstore/streams.h"
#include "xmlstore/xmlnode.h"
#include "xmlstore/zstreams.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

using namespace vdp;

namespace {

// The text of what was read; `error` (when given) receives the read's error text.
std::string RenderAfterRead(TStream& stream, std::string* error = nullptr) {
    TXMLNode node("X");
    node.Read(stream);
    if (error) *error = node.ReadErrorText();
    return node.IndentedText2("\t");
}

void ReadRaw(int mode, const std::string& body) {
    std::string text;
    try {
        if (mode == 0) {
            TMemoryStream plain(body);
            text = RenderAfterRead(plain);
        } else {
            TInflateStream inflated(std::make_unique<TMemoryStream>(mode == 1 ? body : DeflateAll(body)));
            text = RenderAfterRead(inflated);
        }
    } catch (const EDocumentDamaged&) {
        return; // damaged compressed data is reported, never read on
    }
    TMemoryStream again(text);
    RenderAfterRead(again);
}

// Takes bytes from the input as a tree: a small byte code of "open", "close", "leaf" and
// "attribute" steps.
class TTreeBuilder {
public:
    TTreeBuilder(const uint8_t* data, size_t size) : FData(data), FSize(size) {}

    void Build(TXMLNode& root) {
        TXMLNode* node = &root;
        int depth = 0;
        while (FPos < FSize) {
            switch (Next() % 5) {
            case 0:
                // Well within the reader's bound on nesting (1,000 levels), which refuses deeper
                // text; deep trees are also slow to build, and the fuzzer would dwell on them.
                if (depth < MaxDepth) {
                    node = node->AddNewNode(Name());
                    ++depth;
                }
                break;
            case 1:
                if (node->Parent() && node->Count() > 0) {
                    node = node->Parent();
                    --depth;
                }
                break;
            case 2:
                node->AddNewNode(Name(), Bytes(Next() % 64));
                break;
            case 3:
                node->SetAttribute(Name(), AttributeValue());
                break;
            case 4:
                node->SetUni(Next());
                break;
            }
            if (node->Count() == 0 && !node->Value().empty()) {
                node = node->Parent();
                --depth;
            }
        }
    }

private:
    static constexpr int MaxDepth = 100;

    uint8_t Next() { return FPos < FSize ? FData[FPos++] : 0; }

    std::string Name() {
        static const char first[] = "abcdefghijklmnopqrstuvwxyz";
        static const char rest[] = "abcdefghijklmnopqrstuvwxyz0123456789_.-";
        std::string name(1, first[Next() % 26]);
        for (int n = Next() % 4; n > 0; --n)
            name += rest[Next() % (sizeof(rest) - 1)];
        return name;
    }

    std::string Bytes(size_t n) {
        std::string s;
        while (n-- > 0 && FPos < FSize)
            s += static_cast<char>(Next());
        return s;
    }

    // Printable, no ">" (a tag ends there), no "'" (with a '"' it could not be quoted), and
    // not blank at either end (the writer trims).
    std::string AttributeValue() {
        std::string v = "v";
        for (int n = Next() % 8; n > 0; --n) {
            char c = static_cast<char>(33 + Next() % 94);
            if (c != '>' && c != '\'') v += c;
        }
        return v;
    }

    const uint8_t* FData;
    size_t FSize;
    size_t FPos = 0;
};

void CheckRoundTrip(const uint8_t* data, size_t size) {
    TXMLNode tree("doc");
    TTreeBuilder(data, size).Build(tree);
    const std::string text = tree.IndentedText2("\t");
    std::string error, errorZipped;
    TMemoryStream plain(text);
    const std::string back = RenderAfterRead(plain, &error);
    TInflateStream inflated(std::make_unique<TMemoryStream>(DeflateAll(text)));
    const std::string backZipped = RenderAfterRead(inflated, &errorZipped);
    if (back != text || backZipped != text || !error.empty() || !errorZipped.empty()) {
        std::fprintf(stderr, "round trip changed the document (%s%s)\n", error.c_str(), errorZipped.c_str());
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int mode = data[0] % 4;
    if (mode == 3)
        CheckRoundTrip(data + 1, size - 1);
    else
        ReadRaw(mode, std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    return 0;
}
