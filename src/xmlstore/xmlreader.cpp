// The tolerant reader of the text format. It scans the text where the stream lends it (else a
// buffer of its own), views tags where they lie, copies only leaf values, and stops at the first
// malformed spot with an error text, keeping what it has built. The error text belongs to the read: it is
// kept on the node that was read. Loads of document files turn that error into an exception (xmlfile.cpp).
// Out of memory is never taken for a malformed spot: it always reaches the caller.

#include "util/numbers.h"
#include "util/strutil.h"
#include "xmlstore/encodings.h"
#include "xmlstore/streams.h"
#include "xmlstore/xmlbinary.h"
#include "xmlstore/xmlnode.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <optional>
#include <unordered_set>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vdp {

namespace {

// Large enough that few texts run past its end (each of those is copied once more).
constexpr int64_t ReadBufferSize = 64 * 1024;
// Deeper nesting than this is hostile input, not a document: stop before the stack runs out.
constexpr int MaxDepth = 1000;
// Bounds on what hostile text can make the reader hold, far above any real document (the
// shipped song database has some 76,000 elements in 10 MB, about 130 bytes each): a tag or a
// value of at most 16 MiB, at most 4 million elements, and beyond the first 65,536 elements at
// most one per 8 bytes read (a node costs some 200 bytes, so a file of bare "<a/>" would cost
// fifty times its size).
constexpr size_t MaxTextSize = 16 * 1024 * 1024;
constexpr int64_t MaxElements = 4'000'000;
constexpr int64_t FreeElements = 65'536;
constexpr int64_t BytesPerElement = 8;
// What the tree built may hold, against the size of the stored file behind the text read so far
// (for a compressed file its zlib stream, never what follows its end): 16 times that, or 64 MiB
// when that is more. The shipped song database (3 MB compressed) takes some 18 MB. What a node
// holds is reckoned as the node itself with its place in its parent's list, its tag's text and a
// value that does not fit in the string itself, each with the allocator's overhead.
constexpr int64_t MemoryFloor = 64 * 1024 * 1024;
constexpr int64_t MemoryPerStoredByte = 16;
constexpr int64_t AllocatorOverhead = 16;
constexpr int64_t NodeCost =
    static_cast<int64_t>(sizeof(TXMLNode) + sizeof(TXMLNode*)) + 2 * AllocatorOverhead;
// No document has more than a handful of attributes in a tag; they are kept as lines that a
// lookup goes through, so a tag with more than this many stops the read.
constexpr size_t MaxAttributes = 1000;

// Equal texts, for the short names of tags: compared in line, without a call each time.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    if (a.size() > 16) return std::memcmp(a.data(), b.data(), a.size()) == 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// What one element keeps while it is read. Held outside the recursive frames so that each
// frame stays small even under sanitizers.
struct TElementState {
    std::string V;
    std::string EN;
    bool Empty = false;
    // The tag was marked EA=1: its quoted values that follow are in XML's escaped form.
    bool EscapedValues = false;
};

struct TReader {
    explicit TReader(TStream& stream) : Stream(stream) {}

    TStream& Stream;
    // The window read through: bytes a stream lends where they lie (a memory stream's text, an
    // inflated piece), else copied into BufMemory. At most ReadBufferSize at a time either way.
    std::unique_ptr<char[]> BufMemory;
    const char* Buf = nullptr;
    int64_t Pos = 0;
    int64_t Fill = 0;
    // The tag just read, from its "<" to its ">": a view into the window while it lies there
    // whole, else into TagStore. Valid until the next tag is looked for.
    std::string_view Tag;
    std::string TagStore;
    // The text before the tag just read (a value candidate): a view into the window while it
    // lies there whole, else into Text. Valid until the tag after it has been read.
    std::string_view TextView;
    std::string Text;
    std::string PendingDeclaration;
    std::string PendingComments;
    std::deque<TElementState> Levels;
    // The children made so far of the elements open, outermost first: each element takes its
    // own in one piece when it ends, so that its list is made once, at its size.
    std::vector<TXMLNode*> Children;
    // Why this read stopped early; empty while it goes well.
    std::string Error;
    int64_t BytesRead = 0;
    int64_t Elements = 0;
    int64_t Held = 0; // what the tree built holds, as reckoned above
    // Once a tag has many attributes, the names of those with a value (in capitals: names
    // compare in any case), so that a new one is added without a search through the others.
    std::unordered_set<std::string> TagNames;
    // The node had attributes of its own before the tag: each name is looked for.
    bool NodeHadAttributes = false;
    // Names met lately, by a cheap hash of their bytes: a document repeats a few names many
    // times, and these are found without hashing each in the table of shared names.
    static constexpr size_t NameCacheSize = 64;
    TXName NameCache[NameCacheSize];

    const TXName& NameOf(std::string_view text) {
        const size_t slot = text.empty() ? 0
                                         : (text.size() * 7 + static_cast<unsigned char>(text[0]) * 3 +
                                            static_cast<unsigned char>(text.back())) &
                                               (NameCacheSize - 1);
        TXName& cached = NameCache[slot];
        if (!SameName(cached.str(), text)) cached = TXName(text);
        return cached;
    }

    // Moves the window on (a text viewed in it is kept first); false at the end of the stream.
    bool Refill() {
        KeepText();
        Pos = 0;
        if (std::optional<std::string_view> piece = Stream.Lend(ReadBufferSize)) {
            Buf = piece->data();
            Fill = static_cast<int64_t>(piece->size());
        } else {
            if (!BufMemory) BufMemory = std::make_unique<char[]>(ReadBufferSize);
            Buf = BufMemory.get();
            Fill = std::max<int64_t>(Stream.Read(BufMemory.get(), ReadBufferSize), 0);
        }
        BytesRead += Fill;
        return Fill > 0;
    }

    // Moves a text still viewed in the window into Text before the window moves on.
    void KeepText() {
        if (TextView.empty() || TextView.data() < Buf || TextView.data() >= Buf + Fill) return;
        Text.assign(TextView);
        TextView = Text;
    }

    static void ThrowTooLong(size_t size) {
        if (size > MaxTextSize)
            throw EXmlReadError("a tag or value longer than " + std::to_string(MaxTextSize >> 20) + " MiB");
    }

    // The next `c` from Pos on in the window, or nullptr. Most tags, and the blanks between
    // elements, end within a few bytes: the first 16 are looked through here, in one compare,
    // longer texts by memchr.
    const char* Scan(char c) const {
        const char* p = Buf + Pos;
        const char* const end = Buf + Fill;
#if defined(__SSE2__)
        if (end - p >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const int hits = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)));
            if (hits != 0) return p + __builtin_ctz(static_cast<unsigned>(hits));
            p += 16;
        }
#endif
        if (p >= end) return nullptr;
        return static_cast<const char*>(std::memchr(p, c, static_cast<size_t>(end - p)));
    }

    // Goes on to the next `c`, gathering what stands before it in `into` when given (else
    // skipping it); leaves Pos on the `c` itself. False at the end of the stream.
    bool GatherUpTo(char c, std::string* into) {
        for (;;) {
            const char* start = Buf + Pos;
            const char* hit = Scan(c);
            const char* end = hit ? hit : Buf + Fill;
            if (into) into->append(start, static_cast<size_t>(end - start));
            Pos = end - Buf;
            if (hit) return true;
            if (into) ThrowTooLong(into->size());
            if (!Refill()) return false;
        }
    }

    // Reads the tag whose "<" is at Pos, up to and including its ">", into Tag. False at the
    // end of the stream.
    bool ReadTag() {
        const char* start = Buf + Pos;
        ++Pos;
        if (const char* hit = Scan('>')) {
            Pos = hit + 1 - Buf;
            Tag = std::string_view(start, static_cast<size_t>(hit + 1 - start));
            return true;
        }
        // The tag runs past the window: gathered in TagStore.
        TagStore.assign(start, static_cast<size_t>(Buf + Fill - start));
        Pos = Fill;
        ThrowTooLong(TagStore.size());
        if (!Refill() || !GatherUpTo('>', &TagStore)) return false;
        TagStore.push_back('>');
        ++Pos;
        Tag = TagStore;
        return true;
    }

    // Reads up to the next "<": what stands before it becomes TextView, and Pos is left on the
    // "<". False at the end of the stream.
    bool FindText() {
        TextView = {};
        Tag = {};
        if (const char* hit = Scan('<')) {
            TextView = std::string_view(Buf + Pos, static_cast<size_t>(hit - (Buf + Pos)));
            Pos = hit - Buf;
            return true;
        }
        // The text runs past the window: gathered in Text.
        Text.assign(Buf + Pos, static_cast<size_t>(Fill - Pos));
        Pos = Fill;
        ThrowTooLong(Text.size());
        if (!Refill() || !GatherUpTo('<', &Text)) return false;
        TextView = Text;
        return true;
    }

    // Adds `bytes` to what the tree holds; false (the read stopped) once that passes the bound.
    bool Charge(int64_t bytes) {
        Held += bytes;
        if (Held <= MemoryFloor) return true;
        const int64_t taken = Stream.StoredBytesTaken();
        const int64_t stored = taken >= 0 ? taken : BytesRead;
        if (Held <= MemoryPerStoredByte * stored) return true;
        Fail(("The text takes more than " + std::to_string(MemoryPerStoredByte) +
              " times its file's size in memory (" + std::to_string(Held >> 20) + " MiB)")
                 .c_str());
        return false;
    }

    // What a value of `size` bytes costs beyond its string's own room (15 bytes in the string).
    static int64_t ValueCost(size_t size) {
        return size <= 15 ? 0 : static_cast<int64_t>(size) + 1 + AllocatorOverhead;
    }

    // False (the read stopped) when one more element would pass the bounds.
    bool CountElement() {
        if (!Charge(NodeCost + ValueCost(Tag.size()))) return false;
        ++Elements;
        if (Elements <= FreeElements) return true;
        if (Elements > MaxElements)
            Fail(("More than " + std::to_string(MaxElements) + " elements").c_str());
        else if (Elements > FreeElements + BytesRead / BytesPerElement)
            Fail("Too many elements for the size of the text (more than one per 8 bytes)");
        return Error.empty();
    }

    std::string SPos() {
        try {
            return " - Position: " + std::to_string(Stream.Position());
        } catch (const std::bad_alloc&) {
            throw;
        } catch (...) {
            return " - position unknown (stream error)";
        }
    }

    void Fail(const char* what) {
        Error = what + SPos();
    }

    // Called from a catch block: an exception from the stream or from a node stops the read
    // like a malformed spot does, so the caller keeps what was read and learns why it stopped.
    void FailOnException(const std::string& during) {
        std::string reason = "unknown error";
        try {
            throw;
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& e) {
            reason = e.what();
        } catch (...) {
        }
        Error = "Read failed " + during + ": " + reason + SPos();
    }

    void ReadElement(TXMLNode& node, bool tagGiven, size_t level);
    void ReadElementBody(TXMLNode& node, bool tagGiven, size_t level, size_t first);
    // The node takes the children on the stack from `first` on.
    void HandChildren(TXMLNode& node, size_t first);
    void ReadStartTag();
    void ParseNameTag(TXMLNode& node, TElementState& st);
    void ParseAttributes(TXMLNode& node, TElementState& st, std::string_view text);
    void AddAttribute(TXMLNode& node, TElementState& st, const std::string& name, const std::string& value,
                      bool hasValue);
    void SetTagAttribute(TXMLNode& node, const std::string& name, const std::string& value);
    void SkipBinary(TXMLNode& node);
    void ReadContentTag(TXMLNode& node, size_t level);
};

bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

bool IsSignedDigits(std::string_view v) {
    size_t i = !v.empty() && (v[0] == '+' || v[0] == '-') ? 1 : 0;
    if (i >= v.size()) return false;
    for (; i < v.size(); ++i)
        if (v[i] < '0' || v[i] > '9') return false;
    return true;
}

// True when Tag is exactly "</" + name + ">".
bool IsEndTagOf(std::string_view tag, std::string_view name) {
    return tag.size() == name.size() + 3 && tag[0] == '<' && tag[1] == '/' && tag.back() == '>' &&
           SameName(tag.substr(2, name.size()), name);
}

// The name the factory is asked for: the tag without its first and last byte, up to the
// first blank; empty when the tag holds another "<" or ">".
std::string_view FactoryName(std::string_view tag) {
    if (tag.size() < 2) return {};
    std::string_view inner = tag.substr(1, tag.size() - 2);
    if (inner.find_first_of("<>") != std::string_view::npos) return {};
    size_t end = 0;
    while (end < inner.size() && !IsBlank(inner[end]))
        ++end;
    return inner.substr(0, end);
}

// Marks the node as being read for as long as this object lives.
class TReadingBracket {
public:
    explicit TReadingBracket(TXMLNode& node) : FNode(node), FTrack(node.TrackModified()) {
        if (FTrack) node.SetTrackModified(false);
        node.BeginReading();
    }
    ~TReadingBracket() {
        FNode.EndReading();
        if (FTrack) FNode.SetTrackModified(true);
    }

private:
    TXMLNode& FNode;
    bool FTrack;
};

void TReader::ReadStartTag() {
    for (;;) {
        Tag = {};
        // What stands before the root (a byte-order mark, blank lines) is skipped, not kept.
        if (!GatherUpTo('<', nullptr)) {
            Fail("Missing <tag> start tag");
            return;
        }
        if (!ReadTag()) {
            Fail("Missing > at end of tag");
            return;
        }
        if (StartsWith(Tag, "<?")) {
            PendingDeclaration = Tag;
        } else if (StartsWith(Tag, "<!")) {
            PendingComments += Tag;
            PendingComments += "\r\n";
            if (PendingComments.size() > MaxTextSize)
                throw EXmlReadError("comments longer than " + std::to_string(MaxTextSize >> 20) + " MiB");
        } else {
            return;
        }
    }
}

void TReader::ParseNameTag(TXMLNode& node, TElementState& st) {
    st.Empty = false;
    st.EscapedValues = false;
    st.EN.clear();
    const std::string_view tag = Tag;
    if (tag.size() <= 2 || tag == "<>") return;
    st.Empty = tag[tag.size() - 2] == '/';
    std::string_view inner = std::string_view(tag).substr(1, tag.size() - (st.Empty ? 3 : 2));
    size_t b = 0, e = inner.size();
    while (b < e && IsBlank(inner[b]))
        ++b;
    while (e > b && IsBlank(inner[e - 1]))
        --e;
    inner = inner.substr(b, e - b);
    size_t nameEnd = 0;
    while (nameEnd < inner.size() && !IsBlank(inner[nameEnd]))
        ++nameEnd;
    const std::string_view name = inner.substr(0, nameEnd);
    if (!SameName(node.Name().str(), name)) node.SetName(name); // the factory had it already, as a rule
    if (nameEnd < inner.size()) ParseAttributes(node, st, inner.substr(nameEnd));
    if (!PendingDeclaration.empty()) {
        node.SetXMLHeader(PendingDeclaration);
        PendingDeclaration.clear();
    }
    if (!PendingComments.empty()) {
        node.AddXMLComment(PendingComments);
        PendingComments.clear();
    }
}

void TReader::ParseAttributes(TXMLNode& node, TElementState& st, std::string_view t) {
    const size_t n = t.size();
    size_t i = 0;
    TagNames.clear();
    NodeHadAttributes = node.AttributeCount() > 0;
    for (size_t count = 0;; ++count) {
        while (i < n && IsBlank(t[i]))
            ++i;
        if (i >= n) return;
        if (count == MaxAttributes) {
            Fail(("More than " + std::to_string(MaxAttributes) + " attributes in one tag").c_str());
            return;
        }
        size_t nameStart = i;
        while (i < n && t[i] != '=' && !IsBlank(t[i]))
            ++i;
        std::string name = Trim(t.substr(nameStart, i - nameStart));
        if (i < n && IsBlank(t[i])) {
            while (i < n && IsBlank(t[i]))
                ++i;
            if (i >= n || t[i] != '=') {
                AddAttribute(node, st, name, {}, false);
                continue;
            }
        }
        if (i >= n) {
            AddAttribute(node, st, name, {}, false);
            return;
        }
        ++i; // past "="
        while (i < n && IsBlank(t[i]))
            ++i;
        if (i >= n) return; // "=" with nothing after it: this attribute and the rest are dropped
        std::string value;
        if (t[i] == '"' || t[i] == '\'') {
            size_t close = t.find(t[i], i + 1);
            if (close == std::string_view::npos) return; // unclosed quotation: dropped with the rest
            std::string_view quoted = t.substr(i + 1, close - i - 1);
            if (st.EscapedValues)
                value = XMLDecode_Attribute(quoted);
            else
                value.assign(quoted);
            i = close + 1;
        } else {
            size_t start = i;
            while (i < n && !IsBlank(t[i]))
                ++i;
            value.assign(t.substr(start, i - start));
        }
        AddAttribute(node, st, name, value, true);
    }
}

void TReader::AddAttribute(TXMLNode& node, TElementState& st, const std::string& name,
                           const std::string& value, bool hasValue) {
    if (name == "UNI") {
        int32_t uni = 0;
        if (!TryStrToInt(value, uni)) return;
        node.SetUni(uni);
        if (node.Parent() && uni >= node.Parent()->NextUni()) node.Parent()->SetNextUni(uni + 1);
    } else if (name == "BINARY_SIZE") {
        int32_t size = 0;
        if (!TryStrToInt(value, size)) return;
        std::u16string type;
        if (node.Binary() && node.Binary()->Start == -3) type = node.Binary()->Ext;
        node.ClearBinary();
        ++Stream.AttachmentCount;
        node.CreateBinary(&Stream, -2, size)->SetExt(type);
    } else if (name == "BINARY_TYPE") {
        if (!node.Binary()) node.CreateBinary(&Stream, -3, 0);
        node.Binary()->SetExt(Utf8ToUtf16(value));
    } else if (name == "BINARY_INFO") {
        int32_t info = 0;
        if (node.Binary() && IsSignedDigits(value) && TryStrToInt(value, info)) node.Binary()->Info = info;
    } else if (name == "EN") {
        st.EN = value;
    } else if (name == "V") {
        st.V = value;
    } else if (name == "EA" && value == "1") {
        st.EscapedValues = true;
    } else if (hasValue && !value.empty()) {
        SetTagAttribute(node, name, value);
    } else {
        node.EditAttributeLines().push_back(name);
    }
}

// A few attributes are looked for among the others as any setter does; from the 16th on, the
// names seen are kept in a set, so that a tag's attributes cost time in proportion to their
// number. A name met again replaces the value it had either way.
void TReader::SetTagAttribute(TXMLNode& node, const std::string& name, const std::string& value) {
    constexpr int FewAttributes = 16;
    if (NodeHadAttributes || node.AttributeCount() < FewAttributes || name.empty()) {
        node.SetAttribute(name, value);
        return;
    }
    if (TagNames.empty())
        for (const std::string& line : *node.AttributeLines())
            if (const size_t eq = line.find('='); eq != std::string::npos)
                TagNames.insert(UpperCase(std::string_view(line).substr(0, eq)));
    if (!TagNames.insert(UpperCase(name)).second) {
        node.SetAttribute(name, value);
        return;
    }
    node.EditAttributeLines().push_back(name + "=" + value);
    if (name != "tm") node.NotifyDataChange();
}

void TReader::SkipBinary(TXMLNode& node) {
    const int64_t size = node.Binary()->GetSize();
    const int64_t buffered = Fill - Pos;
    node.UpdateBinaryStart(Stream.Position() - buffered);
    if (buffered >= size) {
        Pos += size;
    } else {
        Stream.Seek(size - buffered, soCurrent);
        Pos = Fill;
    }
}

void TReader::ReadContentTag(TXMLNode& node, size_t level) {
    TElementState& st = Levels[level];
    if (node.HasBinary()) {
        Error = "Binary data not followed by closing tag";
        return;
    }
    // Tag begins with "<".
    const char second = Tag.size() > 1 ? Tag[1] : '\0';
    if (second == '?') return;
    if (!CountElement()) return;
    if (second == '!') {
        if (TXMLNode* comment = node.MakeChild("!")) {
            Children.push_back(comment);
            comment->SetValue(std::string(Tag));
        }
        return;
    }
    if (level + 1 >= MaxDepth) {
        Fail("Elements nest too deeply");
        return;
    }
    TXMLNode* child = node.MakeChild(NameOf(FactoryName(Tag)));
    if (!child) return;
    Children.push_back(child);
    if (Levels.size() <= level + 1) Levels.emplace_back();
    Levels[level + 1].V = st.V;
    ReadElement(*child, true, level + 1);
    // An element without a name, or with a name kept only in memory ("~..."), is never written
    // back: it is not kept either, so what was read is what a save gives back.
    if (child->Name().empty() || child->Name()[0] == '~') {
        Children.pop_back();
        delete child;
        node.NotifyStructureChange();
        node.UpdateModified("");
    }
}

void TReader::ReadElement(TXMLNode& node, bool tagGiven, size_t level) {
    const size_t first = Children.size();
    try {
        ReadElementBody(node, tagGiven, level, first);
        HandChildren(node, first);
    } catch (...) {
        // The read fails: the children made so far go to the node all the same, or when even
        // that cannot be done, they are deleted.
        try {
            HandChildren(node, first);
        } catch (...) {
            for (size_t i = first; i < Children.size(); ++i)
                delete Children[i];
            Children.resize(first);
        }
        throw;
    }
}

void TReader::HandChildren(TXMLNode& node, size_t first) {
    if (Children.size() == first) return;
    node.TakeChildren(std::span<TXMLNode* const>(Children).subspan(first));
    Children.resize(first);
}

void TReader::ReadElementBody(TXMLNode& node, bool tagGiven, size_t level, size_t first) {
    // A child just made holds nothing to clear, as a rule.
    if (!node.Bare()) node.ClearData(false);
    if (!Error.empty()) return;
    // The node read into is marked as being read; what is made below it during the read is
    // new, and that mark (asked for up the tree) covers it.
    std::optional<TReadingBracket> bracket;
    if (level == 0) bracket.emplace(node);
    TElementState& st = Levels[level];

    try {
        if (!tagGiven) {
            PendingDeclaration.clear();
            PendingComments.clear();
            ReadStartTag();
        }
        if (Error.empty()) ParseNameTag(node, st);
        if (st.V == "?") st.V.clear();
    } catch (const EDocumentDamaged&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        FailOnException("in a start tag");
    }

    bool valueSet = false;
    while (Error.empty() && !valueSet) {
        Tag = {};
        if (node.HasBinary()) SkipBinary(node);
        if (st.Empty) break;
        try {
            // The text before "<" becomes the value candidate.
            if (!FindText()) {
                Fail("Missing </tag> end tag");
                break;
            }
            if (!ReadTag()) {
                Fail("Missing > at end of tag");
                break;
            }
        } catch (const EDocumentDamaged&) {
            throw;
        } catch (const std::bad_alloc&) {
            throw;
        } catch (...) {
            FailOnException("looking for a tag");
            break;
        }
        if (IsEndTagOf(Tag, node.Name())) {
            valueSet = true;
            if (Children.size() == first && node.Count() == 0 && !node.HasBinary() &&
                Charge(ValueCost(TextView.size()))) {
                if (!st.EN.empty())
                    node.AssignValue(DecodeNodeValue(TextView, st.EN));
                else if (!st.V.empty())
                    node.AssignValue(TextView); // as it stands, no notifications
                else
                    node.SetValue(std::string(TextView));
            }
            TextView = {};
            continue;
        }
        TextView = {}; // text between elements is not kept
        try {
            ReadContentTag(node, level);
        } catch (const EDocumentDamaged&) {
            throw;
        } catch (const std::bad_alloc&) {
            throw;
        } catch (...) {
            FailOnException("at " + std::string(Tag));
        }
    }
}

} // namespace

const std::string& TXMLNode::ReadErrorText() const {
    static const std::string none;
    return FExtras ? FExtras->ReadError : none;
}

void TXMLNode::ThrowIfReadError() const {
    if (ReadError()) throw EXmlReadError(ReadErrorText());
}

void TXMLNode::SetReadErrorText(std::string text) {
    if (!text.empty() || FExtras) Extras().ReadError = std::move(text);
}

void TXMLNode::Read(TStream& stream) {
    TNodeBlockScope blocks;
    SetReadErrorText({});
    TReader reader(stream);
    reader.Levels.emplace_back();
    reader.Levels[0].V = "?";
    reader.ReadElement(*this, false, 0);
    SetReadErrorText(std::move(reader.Error));
}

void TXMLNode::LoadFromStream(TStream& stream) {
    ClearData(false);
    CloseFile();
    Read(stream);
}

void TXMLNode::LoadFromStream(std::unique_ptr<TStream> stream, bool keepSource) {
    LoadFromStream(*stream);
    if (keepSource) SetDataSource(std::move(stream));
}

void TXMLNode::SetSource(const std::string& text) {
    ClearData(false);
    SetReadErrorText({});
    if (text.empty()) return;
    auto stream = std::make_unique<TMemoryStream>(text);
    Read(*stream);
    // Attachments point into the text: keep it for as long as they live.
    if (stream->AttachmentCount > 0) SetDataSource(std::move(stream));
}

} // namespace vdp
