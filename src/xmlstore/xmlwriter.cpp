// The text format's two writers: IndentedText2 (lines, used for document files) and Write
// (streamed, the only one that carries binary attachments).

#include "util/strutil.h"
#include "xmlstore/encodings.h"
#include "xmlstore/streams.h"
#include "xmlstore/textout.h"
#include "xmlstore/xmlbinary.h"
#include "xmlstore/xmlnode.h"

#include <cstring>

namespace vdp {

namespace {

bool IsSkippedName(const std::string& name) {
    return name.empty() || name[0] == '~';
}

// Where the reader finds a value as it stands, blanks included, up to the next quote of its kind,
// and a tag ends at its first ">".
bool CarriedAsIs(std::string_view value) {
    return value.find_first_of("<>") == std::string_view::npos &&
           (value.find('"') == std::string_view::npos || value.find('\'') == std::string_view::npos);
}

// The value of one attribute line as the writer puts it out as name=value; empty for lines
// written otherwise or not at all (reserved lines, a lone name, an empty value).
std::string_view WrittenValue(const std::string& line, std::string& name) {
    if (line.empty() || line[0] == '?' || line[0] == '!') return {};
    size_t eq = line.find('=');
    if (eq == std::string::npos || eq == 0) return {};
    name = Trim(std::string_view(line).substr(0, eq));
    return name.empty() ? std::string_view() : std::string_view(line).substr(eq + 1);
}

// Values the reader could not carry as they stand make the whole tag escaped: it is marked
// EA=1 straight after its name, before the values it governs, and every value in it is written
// in XML's escaped form, which the reader decodes in tags so marked.
bool NeedsEscapedValues(const TXMLNode& node) {
    std::string name;
    for (const std::string& line : *node.AttributeLines())
        if (!CarriedAsIs(WrittenValue(line, name))) return true;
    return false;
}

void AppendAttributes(const TXMLNode& node, std::string& out) {
    if (!node.AttributeLines()) return;
    const bool escaped = NeedsEscapedValues(node);
    if (escaped) out += " EA=1";
    std::string name;
    for (const std::string& line : *node.AttributeLines()) {
        if (line.empty() || line[0] == '?' || line[0] == '!') continue;
        if (line[0] == '=' || line.find('=') == std::string::npos) {
            out += ' ';
            out += line;
            continue;
        }
        std::string_view value = WrittenValue(line, name);
        if (value.empty()) continue;
        out += ' ';
        out += name;
        out += '=';
        if (escaped) {
            out += '"';
            out += HtmlEscape(value, false);
            out += '"';
        } else {
            const char quote = value.find('"') != std::string_view::npos ? '\'' : '"';
            out += quote;
            out += value;
            out += quote;
        }
    }
}

void AppendTagOpen(const TXMLNode& node, std::string& out, bool empty, std::string_view method,
                   bool withBinary) {
    out += '<';
    out += node.Name();
    AppendAttributes(node, out);
    if (const int32_t uni = node.Uni(); uni != 0) {
        out += " UNI=\"";
        out += std::to_string(uni);
        out += '"';
    }
    if (!method.empty()) {
        out += " EN=";
        out += method;
    }
    if (!node.Parent()) out += " V=2";
    if (withBinary && node.HasBinary()) {
        out += " BINARY_SIZE=\"" + std::to_string(node.Binary()->GetSize()) + "\"";
        out += " BINARY_TYPE=\"" + node.GetBinaryExt() + "\"";
        if (node.Binary()->Info != 0) out += " BINARY_INFO=\"" + std::to_string(node.Binary()->Info) + "\"";
    }
    if (empty)
        out += " /";
    else if (out.back() == '/')
        out += ' '; // a lone name ending in "/" (read from "<a / >") must not close the element
    out += '>';
}

// One element and its subtree as lines of IndentedText2.
void RenderLines(const TXMLNode& node, TTextOut& out, std::string& prefix, const std::string& indent,
                 bool indentEachLevel, const char* lineEnd) {
    std::string& line = out.Buf();
    if (node.HasWritableSubNodes()) {
        line += prefix;
        AppendTagOpen(node, line, false, "", false);
        out.EndLine(lineEnd);
        size_t mark = prefix.size();
        if (indentEachLevel) prefix += indent;
        for (const TXMLNode* child : node.Items())
            if (!IsSkippedName(child->Name()))
                RenderLines(*child, out, prefix, indent, indentEachLevel, lineEnd);
        prefix.resize(mark);
        line += prefix;
        line += "</";
        line += node.Name();
        line += '>';
        out.EndLine(lineEnd);
        return;
    }
    line += prefix;
    if (node.Name() == "!") {
        line += node.Value();
    } else if (!node.Value().empty()) {
        const char* method = ChooseEncoding(node.Value());
        AppendTagOpen(node, line, false, method, false);
        if (*method == 0) {
            line += node.Value();
        } else {
            std::string encoded, m;
            EncodeNodeValue(node.Value(), encoded, m);
            line += encoded;
        }
        line += "</";
        line += node.Name();
        line += '>';
    } else {
        AppendTagOpen(node, line, true, "", false);
    }
    out.EndLine(lineEnd);
}

// Output of Write: a 1024-byte buffer, flushed when a piece does not fit and after each element.
class TWriteBuffer {
public:
    explicit TWriteBuffer(TStream& stream) : FStream(stream) {}
    void Put(std::string_view piece) {
        if (FFill + piece.size() > sizeof(FBuf)) Flush();
        if (piece.size() > sizeof(FBuf)) {
            FStream.Write(piece.data(), static_cast<int64_t>(piece.size()));
            return;
        }
        std::memcpy(FBuf + FFill, piece.data(), piece.size());
        FFill += piece.size();
    }
    void Flush() {
        if (FFill > 0) FStream.Write(FBuf, static_cast<int64_t>(FFill));
        FFill = 0;
    }
    TStream& Stream() { return FStream; }

private:
    TStream& FStream;
    char FBuf[1024];
    size_t FFill = 0;
};

// With `copies`, attachments keep pointing where they were and `copies` records where their
// bytes went; without, they are re-pointed at the output.
void WriteNode(TXMLNode& node, TWriteBuffer& out, int indent, std::vector<TAttachmentCopy>* copies) {
    if (node.Name().empty()) node.SetName("UnKnown");
    if (node.Name()[0] == '~') return;
    const std::string pad(static_cast<size_t>(std::max(0, node.Level() * indent)), ' ');
    const char* lineEnd = indent > 0 ? "\r\n" : "";
    std::string tag;
    out.Put(pad);
    if (node.Count() == 0) {
        if (node.Name() == "!") {
            out.Put(node.Value());
        } else if (node.IsEmpty(true)) {
            AppendTagOpen(node, tag, true, "", true);
            out.Put(tag);
        } else {
            std::string encoded, method;
            EncodeNodeValue(node.Value(), encoded, method);
            AppendTagOpen(node, tag, false, method, true);
            out.Put(tag);
            if (node.Value().empty() && node.HasBinary()) {
                out.Flush();
                TStream& stream = out.Stream();
                ++stream.AttachmentCount;
                const int64_t start = stream.Position();
                node.Binary()->SaveToStream(nullptr, &stream, copies == nullptr);
                if (copies) copies->push_back({node.Binary(), start, stream.Position() - start});
            } else {
                out.Put(encoded);
            }
            out.Put(node.NameTagClose());
        }
        out.Put(lineEnd);
    } else {
        AppendTagOpen(node, tag, false, "", true);
        out.Put(tag);
        out.Put(lineEnd);
        for (TXMLNode* child : node.Items())
            WriteNode(*child, out, indent, copies);
        out.Put(pad);
        out.Put(node.NameTagClose());
        out.Put(lineEnd);
    }
    out.Flush();
}

} // namespace

std::string TXMLNode::NameTagOpen(bool empty, const std::string& method) const {
    std::string out;
    AppendTagOpen(*this, out, empty, method, false);
    return out;
}

void TXMLNode::RenderText(TTextOut& out, const std::string& indent) const {
    const char* lineEnd = indent.empty() ? "" : "\n";
    for (const std::string& head : {GetXMLHeader(), GetXMLComment()}) {
        if (head.empty()) continue;
        out.Buf() += head;
        out.EndLine(lineEnd);
    }
    std::string prefix;
    RenderLines(*this, out, prefix, indent, indent != "\r", lineEnd);
    out.Finish();
}

std::string TXMLNode::IndentedText2(const std::string& indent) const {
    TTextOut out(nullptr, SIZE_MAX);
    RenderText(out, indent);
    return std::move(out.Buf());
}

void TXMLNode::Write(TStream& stream, int indent) {
    TWriteBuffer out(stream);
    WriteNode(*this, out, indent, nullptr);
    out.Flush();
}

void TXMLNode::WriteCopies(TStream& stream, int indent, std::vector<TAttachmentCopy>& copies) {
    TWriteBuffer out(stream);
    WriteNode(*this, out, indent, &copies);
    out.Flush();
}

void TXMLNode::SetXMLHeader(const std::string& tag) {
    std::string version = ExtractAttrValue(tag, "version");
    if (!version.empty()) SetAttribute("?xml_version", version);
    std::string encoding = ExtractAttrValue(tag, "encoding");
    if (!encoding.empty()) SetAttribute("?xml_encoding", encoding);
    SetAttribute("?xml", tag);
}

std::string TXMLNode::GetXMLHeader() const {
    std::string pairs;
    for (int i = 0; i < AttributeCount(); ++i) {
        const std::string& line = (*AttributeLines())[static_cast<size_t>(i)];
        if (!StartsWith(line, "?xml_")) continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos || eq + 1 == line.size()) continue;
        if (!pairs.empty()) pairs += ' ';
        pairs += line.substr(5, eq - 5) + "=\"" + line.substr(eq + 1) + "\"";
    }
    return pairs.empty() ? std::string() : "<?xml " + pairs + " ?>";
}

void TXMLNode::AddXMLComment(const std::string& text) {
    if (!StartsWith(text, "<!")) return;
    std::string c = Trim(text);
    size_t b = 0, e = c.size();
    while (b < e && (c[b] == '!' || c[b] == '-' || c[b] == '<'))
        ++b;
    while (e > b &&
           (c[e - 1] == '\r' || c[e - 1] == '\n' || c[e - 1] == '!' || c[e - 1] == '-' || c[e - 1] == '>'))
        --e;
    c = Trim(std::string_view(c).substr(b, e - b));
    if (c.empty()) return;
    for (int n = 1; n <= 999999; ++n) {
        std::string name = "!comment" + std::to_string(n);
        if (GetAttribute(name).empty()) {
            SetAttribute(name, c);
            return;
        }
    }
}

std::string TXMLNode::GetXMLComment() const {
    std::string out;
    for (int i = 0; i < AttributeCount(); ++i) {
        const std::string& line = (*AttributeLines())[static_cast<size_t>(i)];
        if (!StartsWith(line, "!comment")) continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string value = Trim(std::string_view(line).substr(eq + 1));
        if (value.empty()) continue;
        if (!out.empty()) out += "\r\n";
        // The reader ends a tag at its first ">": a comment must not hold one, or what follows
        // it would be read as markup.
        std::string text;
        for (char c : value)
            text += c == '>' ? std::string("&gt;") : c == '<' ? std::string("&lt;") : std::string(1, c);
        out += "<!-- " + text + " -->";
    }
    return out;
}

} // namespace vdp
