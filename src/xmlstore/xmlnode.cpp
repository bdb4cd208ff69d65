/*
 * Implements an ordered tree of named text nodes, from the raw child array up to path lookup,
 * attributes, change tracking and attachments. A leaf keeps its value bytes in the same pointer
 * and count that hold child pointers in a parent, so the value is moved out before a first child
 * goes in. Rarely used data sits in a side record made on demand. Edits pass through Attach,
 * SetValue or SetAttribute, which mark every node up to the root and call the root's event hook. A
 * read brackets its work with BeginReading and EndReading, builds children with MakeChild and
 * hands them over through TakeChildren, without notices.
 */
#include "xmlstore/xmlnode.h"

#include "util/dates.h"
#include "util/numbers.h"
#include "util/strutil.h"
#include "xmlstore/encodings.h"
#include "xmlstore/nodetokens.h"
#include "xmlstore/streams.h"
#include "xmlstore/xmlbinary.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <mutex>
#include <new>
#include <ostream>
#include <stdexcept>
#include <unordered_map>

namespace vdp {

int32_t XMLNOTIFYCHANGE = 0;

namespace {

// A leading "~" keeps a node out of the "tm" bookkeeping: NewChild does not switch tracking on for
// it, UpdateModified does not stamp it, and HasWritableSubNodes does not count it.
bool IsTransientName(const std::string& name) {
    return !name.empty() && name[0] == '~';
}

// The name part of an attribute line, or npos-sized view when the line has no "=".
bool LineNameIs(const std::string& line, std::string_view name) {
    // A bare name without "=" never matches, so GetAttribute answers "" for it.
    size_t eq = line.find('=');
    return eq != std::string::npos && SameText(std::string_view(line).substr(0, eq), name);
}

// Splits a path at its first ">" into a trimmed head and a trimmed rest (cut to 1000 bytes).
bool SplitPath(std::string_view path, std::string& head, std::string& rest) {
    size_t gt = path.find('>');
    if (gt == std::string_view::npos) return false;
    head = Trim(path.substr(0, gt));
    rest = Trim(path.substr(gt + 1).substr(0, 1000));
    return true;
}

} // namespace

// ---------------------------------------------------------------- TNodeSlots

namespace {
// A list's first allocation has room for four: the heap's smallest block holds that many
// anyway, and most elements with children have a few.
constexpr uint32_t FirstSlots = 4;
// What the count can hold: children of a list, bytes of a value.
constexpr uint32_t MaxCount = (1u << 30) - 1;
// Rounds up to a power of two with a floor of four: 0 gives 0, 1 to 4 give 4, 5 gives 8, 9 gives
// 16. Since capacity() recomputes the room of heap slots from the count alone, every heap
// allocation of slots has to be sized through this function.
size_t SlotCapacity(uint32_t count) {
    return count == 0 ? 0 : std::bit_ceil(std::max(count, FirstSlots));
}
} // namespace

TNodeSlots::TNodeSlots(const TNodeSlots& other) {
    *this = other;
}

TNodeSlots& TNodeSlots::operator=(const TNodeSlots& other) {
    if (this == &other) return *this;
    if (other.FHoldsValue)
        AssignValue(other.Value());
    else if (other.FCount == 0)
        clear();
    else
        Take(std::span<TXMLNode* const>(other.begin(), other.FCount));
    return *this;
}

void TNodeSlots::Free() noexcept {
    if (FPlaced)
        ReleaseNodeInBlock(FData);
    else
        std::free(FData);
}

void TNodeSlots::Reset() noexcept {
    FData = nullptr;
    FCount = 0;
    FPlaced = false;
    FHoldsValue = false;
}

void TNodeSlots::Hold(const void* source, size_t bytes, size_t heapBytes, size_t alignment, uint32_t count,
                      bool value) {
    bool placed = true;
    void* room = PlaceBytesInBlock(bytes, alignment);
    if (!room) {
        placed = false;
        room = std::malloc(heapBytes);
        if (!room) throw std::bad_alloc();
    }
    // The copy comes before clear() because the source may be the very bytes this object holds. By
    // now all allocation has succeeded, so a failure above leaves the old content untouched.
    std::memcpy(room, source, bytes);
    clear();
    FData = room;
    FCount = count;
    FPlaced = placed;
    FHoldsValue = value;
}

// Placed slots are exactly as many as the count, so a placed list always looks full and its next
// insert moves it to the heap.
size_t TNodeSlots::capacity() const noexcept {
    if (FHoldsValue) return 0;
    return FPlaced ? FCount : SlotCapacity(FCount);
}

void TNodeSlots::push_back(TXMLNode* node) {
    insert(FCount, node);
}

void TNodeSlots::insert(size_t i, TXMLNode* node) {
    // Writing a pointer here would treat value bytes as slots; TXMLNode calls
    // KeepValueBesideChildren before it adds a child.
    if (FHoldsValue) throw std::logic_error("a child added to a list that holds a value");
    if (FCount == MaxCount) throw std::length_error("too many child nodes");
    // Heap slots are full when the count is 0 or a power of two from 4 up: the fifth child takes
    // the room from 4 to 8, the ninth from 8 to 16. After erasures the real allocation may be
    // larger than computed, and realloc then simply settles on the computed size.
    if (FCount == capacity()) {
        const size_t bytes = SlotCapacity(FCount + 1) * sizeof(TXMLNode*);
        if (FPlaced) {
            // Placed slots have no room to spare: the list moves to the heap.
            void* data = std::malloc(bytes);
            if (!data) throw std::bad_alloc();
            std::memcpy(data, FData, FCount * sizeof(TXMLNode*));
            Free();
            FData = data;
            FPlaced = false;
        } else {
            void* data = std::realloc(FData, bytes);
            if (!data) throw std::bad_alloc();
            FData = data;
        }
    }
    // An index past the end appends.
    if (i > FCount) i = FCount;
    TXMLNode** slots = begin();
    std::memmove(slots + i + 1, slots + i, (FCount - i) * sizeof(TXMLNode*));
    slots[i] = node;
    ++FCount;
}

void TNodeSlots::erase(size_t i) noexcept {
    // size() is 0 while a value is held, so value bytes can't be shifted as if they were slots.
    // The storage is not shrunk; only the count drops.
    if (i >= size()) return;
    TXMLNode** slots = begin();
    std::memmove(slots + i, slots + i + 1, (FCount - i - 1) * sizeof(TXMLNode*));
    --FCount;
}

void TNodeSlots::clear() noexcept {
    Free();
    Reset();
}

void TNodeSlots::Take(std::span<TXMLNode* const> nodes) {
    if (nodes.empty()) return;
    if (nodes.size() > MaxCount) throw std::length_error("too many child nodes");
    const auto count = static_cast<uint32_t>(nodes.size());
    Hold(nodes.data(), nodes.size_bytes(), SlotCapacity(count) * sizeof(TXMLNode*), alignof(TXMLNode*), count,
         false);
}

void TNodeSlots::AssignValue(std::string_view text) {
    // Children must be gone before a value can use the storage, since overwriting their slots
    // would lose the only pointers to them. Replacing one value with another is allowed.
    if (!FHoldsValue && FCount > 0) throw std::logic_error("a value kept in a list of children");
    if (text.size() > MaxCount) throw std::length_error("a value of 1 GiB or more");
    if (text.empty()) {
        clear();
        return;
    }
    Hold(text.data(), text.size(), text.size(), 1, static_cast<uint32_t>(text.size()), true);
}

void* TXMLNode::operator new(size_t size) {
    // A null answer means no block could take the node, and it is then made singly on the heap.
    if (void* memory = PlaceNodeInBlock(size)) return memory;
    return ::operator new(size);
}

void TXMLNode::operator delete(TXMLNode* node, std::destroying_delete_t) {
    // The flag must be read before the destructor ends the node's life. A destroying delete runs
    // no destructor by itself, hence the explicit virtual call, which also tears down the subclass
    // part before the memory goes back to where it came from.
    const bool inBlock = node->FInBlock;
    node->~TXMLNode();
    if (inBlock)
        ReleaseNodeInBlock(node);
    else
        ::operator delete(static_cast<void*>(node));
}

void TXMLNode::operator delete(void* memory) {
    // A constructor threw: the memory was placed in a block of this thread's scope, or came
    // from the heap.
    if (PlacedByThisThreadsScope(memory)) {
        ReleaseNodeInBlock(memory);
    } else {
        ::operator delete(memory);
    }
}

// ---------------------------------------------------------------- TXMLNodeList

void TXMLNodeList::Put(int i, TXMLNode* node) {
    if (i >= 0 && i < Count()) FItems[i] = node;
}

int TXMLNodeList::Add(TXMLNode* node) {
    FItems.push_back(node);
    return Count() - 1;
}

void TXMLNodeList::Insert(int i, TXMLNode* node) {
    // An index out of range, such as the default -1 of AddNewNode, appends, whereas Put and Delete
    // ignore it.
    if (i < 0 || i >= Count())
        FItems.push_back(node);
    else
        FItems.insert(static_cast<size_t>(i), node);
}

void TXMLNodeList::Delete(int i) {
    if (i >= 0 && i < Count()) FItems.erase(static_cast<size_t>(i));
}

int TXMLNodeList::IndexOf(const TXMLNode* node) const {
    auto it = std::find(FItems.begin(), FItems.end(), node);
    return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

// `to` is the position in the finished list, because the node is taken out first: Move(0, 2) on a,
// b, c, d leaves b, c, d and then gives b, c, a, d.
void TXMLNodeList::Move(int from, int to) {
    if (from < 0 || from >= Count() || to < 0 || to >= Count() || from == to) return;
    TXMLNode* node = FItems[static_cast<size_t>(from)];
    FItems.erase(static_cast<size_t>(from));
    FItems.insert(static_cast<size_t>(to), node);
}

void TXMLNodeList::Exchange(int i, int j) {
    if (i < 0 || i >= Count() || j < 0 || j >= Count()) return;
    std::swap(FItems[static_cast<size_t>(i)], FItems[static_cast<size_t>(j)]);
}

// ---------------------------------------------------------------- construction

TXMLNode::TXMLNode(const std::string& name) {
    // A virtual call in a constructor reaches the base version, so an empty name becomes "item"
    // even when a subclass overrides DefaultName; such a class has to pass its own name up.
    SetName(name.empty() ? TXName(DefaultName()) : TXName(name));
    // A node inside another object placed in a block is marked too; it is never deleted on
    // its own, so the mark is not used.
    FInBlock = PlacedByThisThreadsScope(this);
}

TXMLNode::~TXMLNode() {
    // Tearing down needs no change notifications: a parent that deletes a child
    // notifies for it, and nobody listens to a tree that is going away.
    DestroyChildren();
    // The token has to be forgotten with the node, or Instance2TXMLNode would hand out a pointer
    // to freed memory.
    if (FExtras && FExtras->Instance != 0) ForgetNodeToken(FExtras->Instance);
}

void TXMLNode::DestroyChildren() {
    // A large tree is mostly out of the caches by the time it goes: the children a few places
    // ahead are asked for while this one goes, so that their memory is there when their turn
    // comes.
    TReleaseBatch batch;
    constexpr int Ahead = 4;
    // Count() is 0 when the list holds a value, so both loops skip the bytes and only the final
    // clear() releases them.
    const int count = Count();
    TXMLNode** slots = FItems.begin();
    for (int i = 0; i < count && i < Ahead; ++i)
        __builtin_prefetch(slots[i]);
    for (int i = 0; i < count; ++i) {
        if (i + Ahead < count) __builtin_prefetch(slots[i + Ahead]);
        TXMLNode* child = slots[i];
        // The slot is emptied first so that the list never shows a pointer to a node being
        // destroyed.
        slots[i] = nullptr;
        delete child; // destructors do not throw
    }
    FItems.clear();
}

void TXMLNode::ClearData(bool keepAttributes) {
    // Taken before anything is cleared, as it decides whether a change is signalled at the end.
    bool hadData = Count() > 0 || !Value().empty();
    if (!keepAttributes) ClearAttributes();
    DestroyChildren(); // a value kept in the list goes with it
    if (FExtras) FExtras->Value.clear();
    // The attachment goes before CloseFile() destroys the stream it may still read from.
    if (FExtras) FExtras->Binary.reset();
    CloseFile();
    if (hadData) Change();
}

TXMLNode* TXMLNode::CreateNode(const std::string& name) {
    // The request climbs until a class overrides CreateNode or the root is reached, which makes a
    // plain TXMLNode.
    if (FParent) return FParent->CreateNode(name);
    return new TXMLNode(name);
}

// ---------------------------------------------------------------- children

void TXMLNode::SetName(const TXName& name) {
    // A shared name costs only its 16-bit number in the node. Other names live in the side record,
    // and Name() looks there when the number is NotShared, so the two have to be set together.
    // Switching to a shared name empties the stored one.
    const uint16_t number = name.SharedNumber();
    if (number == TXName::NotShared) {
        Extras().Name = name;
    } else if (FExtras) {
        FExtras->Name = TXName();
    }
    FNameNumber = number;
}

void TXMLNode::SetObjNode(TXMLNode* node) {
    // Clearing a pointer that was never set should not allocate a side record; SetUni, SetNextUni,
    // SetBinary and SetDataSource follow the same rule.
    if (node || FExtras) Extras().ObjNode = node;
}

void TXMLNode::AssignValue(std::string_view value) {
    // The slots are taken by children, so the value goes to the side record.
    if (Count() > 0) {
        Extras().Value = value;
        return;
    }
    // Copy first, clear second: `value` may be a view of the side record's own string. Clearing it
    // leaves a single place that holds the value.
    FItems.AssignValue(value);
    if (FExtras) FExtras->Value.clear();
}

void TXMLNode::KeepValueBesideChildren() {
    // A node with children keeps its value out of line.
    if (!FItems.HoldsValue()) return;
    // The assignment copies the bytes, which the following clear() frees.
    Extras().Value = FItems.Value();
    FItems.clear();
}

void TXMLNode::Attach(TXMLNode* child, int index) {
    // The parent is set before the insert, and GetReading() then tells whether a read is under way
    // here or above. Outside a read the child may get a list number and the change is signalled;
    // AfterAttach() runs last in both cases, when the child is already in the list.
    child->FParent = this;
    KeepValueBesideChildren();
    Insert(index, child);
    if (!GetReading()) {
        // A NextUni of 0 means the list does not number its children. With NextUni at 7 the child
        // becomes number 7 and the list goes on to 8, so numbers are not reused after a deletion.
        if (const int32_t next = NextUni(); next != 0) {
            child->SetUni(next);
            SetNextUni(next + 1);
        }
        NotifyStructureChange();
        Change();
    }
    child->AfterAttach();
}

TXMLNode* TXMLNode::AddNewNode(const TXName& name, const std::string& value, int index) {
    return NewChild(name, value, index, true);
}

TXMLNode* TXMLNode::MakeChild(const TXName& name) {
    return NewChild(name, {}, -1, false);
}

void TXMLNode::TakeChildren(std::span<TXMLNode* const> children) {
    // All or nothing: the reader deletes what it could not hand over.
    if (children.empty()) return;
    KeepValueBesideChildren();
    if (FItems.empty()) {
        FItems.Take(children);
        return;
    }
    // Old children first, then the new ones, gathered aside and swapped in by one Take(). Adding
    // them one at a time could fail halfway and leave a node owned both by the list and by the
    // reader. Parent pointers need no work here: MakeChild has set them.
    std::vector<TXMLNode*> all(FItems.begin(), FItems.end());
    all.insert(all.end(), children.begin(), children.end());
    FItems.Take(all);
}

TXMLNode* TXMLNode::NewChild(const TXName& name, const std::string& value, int index, bool attach) {
    try {
        // The unique_ptr owns the child until it is named and filled, so an exception from those
        // steps deletes it.
        std::unique_ptr<TXMLNode> child(CreateNode(name));
        if (!child) return nullptr;
        // Set before naming and filling, so that overrides and notices raised by SetValue already
        // find their way up to the root.
        child->FParent = this;
        if (!(child->Name() == name)) child->SetName(name); // the factory may have named it
        // SetValue is virtual, so it is called only when there is something to set or a factory
        // default to replace.
        if (!value.empty() || !child->Value().empty()) child->SetValue(value);
        TXMLNode* node = child.release();
        if (attach)
            Attach(node, index);
        else
            node->AfterAttach(); // a read is under way: no numbers, no notices
        // A new child inherits tracking from its parent, and stamping it also stamps the tracked
        // ancestors.
        if (FTrackModified && !IsTransientName(name)) {
            node->SetTrackModified(true);
            node->UpdateModified("");
        }
        return node;
    } catch (const std::bad_alloc&) {
        throw; // out of memory is never taken for a refused child
    } catch (...) {
        return nullptr;
    }
}

TXMLNode* TXMLNode::AddNode(TXMLNode* node, int index) {
    // Only a parentless node is accepted, which keeps each node in one list; TakeNode makes a
    // child parentless again.
    if (!node || node->FParent || node == this) return nullptr;
    try {
        Attach(node, index);
        return node;
    } catch (const std::bad_alloc&) {
        throw; // out of memory is never taken for a refused child
    } catch (...) {
        return nullptr;
    }
}

TXMLNode* TXMLNode::TakeNode(int index) {
    TXMLNode* child = Get(index);
    if (!child) return nullptr;
    // This drops only the slot and leaves the node alive. Clearing the parent next makes it a root
    // that AddNode will accept.
    Delete(index);
    child->FParent = nullptr;
    return child;
}

void TXMLNode::DeleteNode(int index) {
    if (index < 0 || index >= Count()) return;
    delete FItems[static_cast<size_t>(index)];
    FItems.erase(static_cast<size_t>(index));
    NotifyStructureChange();
    UpdateModified("");
}

void TXMLNode::DeleteNode(TXMLNode* node) {
    // IndexOf gives -1 for a node that is not a child here, and the index overload ignores that.
    DeleteNode(IndexOf(node));
}

void TXMLNode::DeleteNode() {
    if (FParent) FParent->DeleteNode(this);
}

TXMLNode* TXMLNode::GetNode(int i) const {
    // A negative index asks for the last child, unlike Get(), which answers nullptr.
    if (i < 0) return Count() > 0 ? FItems.back() : nullptr;
    return Get(i);
}

void TXMLNode::Move(int from, int to) {
    TXMLNodeList::Move(from, to);
    Change();
}

void TXMLNode::Exchange(int i, int j) {
    TXMLNodeList::Exchange(i, j);
    Change();
}

bool TXMLNode::MoveUp() {
    // A root gets -1 and the first child 0; neither can move up.
    int i = MyIndex();
    if (!FParent || i <= 0) return false;
    FParent->Move(i, i - 1);
    return true;
}

bool TXMLNode::MoveDown() {
    int i = MyIndex();
    if (!FParent || i < 0 || i >= FParent->Count() - 1) return false;
    FParent->Move(i, i + 1);
    return true;
}

int TXMLNode::MyIndex() const {
    // A linear search, so AmIFirst, AmILast, MoveUp and MoveDown cost time in proportion to the
    // number of siblings.
    return FParent ? FParent->IndexOf(this) : -1;
}

bool TXMLNode::AmILast() const {
    return FParent && MyIndex() + 1 == FParent->Count();
}

bool TXMLNode::AmIOnlyChild() const {
    return FParent && FParent->Count() == 1;
}

// Counts descendants at every depth, not just two levels: two children with three leaves each give
// 2 + 3 + 3 = 8.
int TXMLNode::GetChildrenAndGrandChildrenCount() const {
    int n = Count();
    for (const TXMLNode* child : FItems)
        n += child->GetChildrenAndGrandChildrenCount();
    return n;
}

bool TXMLNode::HasWritableSubNodes() const {
    return std::any_of(FItems.begin(), FItems.end(),
                       [](const TXMLNode* child) { return !IsTransientName(child->Name()); });
}

bool TXMLNode::IsEmpty(bool ignoreAttributes) const {
    return Count() == 0 && !HasBinary() && Value().empty() && (ignoreAttributes || AttributeCount() == 0);
}

void TXMLNode::CopyFrom(const TXMLNode& source) {
    // Copying a node onto itself would have ClearData destroy the data about to be copied.
    if (&source == this) return;
    ClearData(false);
    if (source.Count() > 0) {
        for (const TXMLNode* child : source.FItems) {
            if (TXMLNode* target = FOCN(child->Name(), "")) target->CopyFrom(*child);
        }
        return;
    }
    AssignValue(source.Value());
    if (const auto* lines = source.AttributeLines()) EditAttributeLines() = *lines;
}

// ---------------------------------------------------------------- paths and values

TXMLNode* TXMLNode::ChildByName(std::string_view name) const {
    for (TXMLNode* child : FItems)
        if (child->Name() == name) return child;
    return nullptr;
}

TXMLNode* TXMLNode::FindNode(std::string_view path, bool create) {
    // An empty path names the node itself, which also ends the recursion for a path with a
    // trailing ">": "a >" leaves an empty rest and yields the node a.
    if (Trim(path).empty()) return this;
    std::string head, rest;
    if (!SplitPath(path, head, rest)) {
        TXMLNode* child = ChildByName(path);
        if (!child && create) child = AddNewNode(std::string(path));
        return child;
    }
    // Each call resolves one name and passes the trimmed rest to the node found: "a > b" looks up
    // a here, then b inside a. With `create`, missing nodes on the way are added empty.
    TXMLNode* next = ChildByName(head);
    if (!next && create) next = AddNewNode(head);
    return next ? next->FindNode(rest, create) : nullptr;
}

TXMLNode* TXMLNode::FOCN(std::string_view path, const std::string& value) {
    std::string head, rest;
    if (!SplitPath(path, head, rest)) {
        // The value is only a default: an existing node is returned as it is. FOCN("a > b", "1")
        // creates whatever is missing and sets "1" only if b had to be made.
        if (TXMLNode* child = ChildByName(path)) return child;
        TXMLNode* child = AddNewNode(std::string(path));
        if (child) child->SetValue(value);
        return child;
    }
    TXMLNode* next = FOCN(head, "");
    return next ? next->FOCN(rest, value) : nullptr;
}

std::string TXMLNode::Val(std::string_view path, const std::string& def) const {
    if (path.find('>') == std::string_view::npos) {
        const TXMLNode* child = ChildByName(path);
        if (!child) return def;
        // A direct child whose "e" attribute is "x" has its value passed through XMLDecode_HTML
        // before it is returned.
        if (child->GetAttribute("e") == "x") return XMLDecode_HTML(child->Value());
        return std::string(child->Value());
    }
    const TXMLNode* node = const_cast<TXMLNode*>(this)->FindNode(path, false);
    return node ? std::string(node->Value()) : def;
}

std::u16string TXMLNode::WVal(std::string_view path, const std::u16string& def) const {
    std::string value = Val(path, Utf16ToUtf8(def));
    std::u16string wide;
    // Text that is not valid UTF-8 is read as Latin-1 instead of being lost: a lone byte E9
    // becomes U+00E9.
    if (!TryUtf8ToUtf16(value, wide) && !value.empty()) wide = Latin1ToUtf16(value);
    return wide;
}

std::string TXMLNode::S_Val(std::string_view path, const std::string& def) const {
    // The detour through UTF-16 makes the result UTF-8 even for stored Latin-1 text: the byte E9
    // comes back as C3 A9.
    return Utf16ToUtf8(WVal(path, Utf8ToUtf16(def)));
}

bool TXMLNode::BVal(std::string_view path, bool def) const {
    const TXMLNode* node = const_cast<TXMLNode*>(this)->FindNode(path, false);
    // The default applies only when the node is missing; one that exists with an empty value is
    // false.
    return node ? node->BVal() : def;
}

int32_t TXMLNode::IVal(std::string_view path, int32_t def) const {
    int32_t out = 0;
    return TryStrToInt(Val(path, ""), out) ? out : def;
}

bool TXMLNode::FieldHasData(std::string_view path) const {
    const TXMLNode* node = const_cast<TXMLNode*>(this)->FindNode(path, false);
    // Attributes do not count as data here, only a value or children.
    return node && (!node->Value().empty() || node->Count() > 0);
}

void TXMLNode::SetValue(const std::string& value) {
    // A node with children refuses a value through this route. An equal value returns early too,
    // so it causes no notice, no new "tm" stamp and no loss of the attachment.
    if (Count() > 0 || Value() == value) return;
    AssignValue(value);
    // A new value replaces the attachment, whereas AssignValue, used by reads, keeps it.
    if (FExtras) FExtras->Binary.reset();
    Change();
    UpdateModified("");
}

void TXMLNode::SetValueOb(const std::string& value) {
    SetValue(ObscureValue(value));
}

void TXMLNode::SetBValue(bool b) {
    if (Count() > 0) return;
    SetValue(b ? "1" : "0");
}

void TXMLNode::SetIValue(int64_t i) {
    SetValue(std::to_string(i));
}

void TXMLNode::SetUnicode(const std::u16string& w) {
    SetValue(Utf16ToUtf8(w));
}

// ---------------------------------------------------------------- attributes

std::string TXMLNode::GetAttribute(std::string_view name) const {
    if (!FExtras) return {};
    // Returns the text after the first "=" exactly as stored, and the first matching line wins;
    // AttributeValue is the one that trims and strips quotes.
    for (const auto& line : FExtras->Attributes)
        if (LineNameIs(line, name)) return line.substr(line.find('=') + 1);
    return {};
}

void TXMLNode::SetAttribute(const std::string& name, const std::string& value) {
    std::string key = Trim(name);
    if (key.empty()) return;
    std::vector<std::string>& lines = EditAttributeLines();
    std::string line = key + "=" + value;
    bool changed = true;
    auto it =
        std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return LineNameIs(l, key); });
    // An existing line is replaced in place, which preserves the attribute order.
    if (it != lines.end()) {
        changed = *it != line;
        *it = std::move(line);
    } else {
        lines.push_back(std::move(line));
    }
    // UpdateModified writes "tm" through this method, so without the exception each stamp would
    // call for another one, endlessly.
    if (changed && name != "tm") {
        NotifyDataChange();
        UpdateModified("");
    }
}

void TXMLNode::DeleteAttribute(std::string_view name) {
    if (!FExtras) return;
    std::vector<std::string>& lines = FExtras->Attributes;
    std::string prefix = std::string(name) + "=";
    std::erase_if(lines, [&](const std::string& line) { return StartsWith(line, prefix); });
}

void TXMLNode::ClearAttributes() {
    // Swapping with an empty vector gives back the memory, which clear() would keep.
    if (FExtras) std::vector<std::string>().swap(FExtras->Attributes);
}

void TXMLNode::SetUni(int32_t uni) {
    if (uni != 0 || FExtras) Extras().Uni = uni;
}

void TXMLNode::SetNextUni(int32_t next) {
    if (next != 0 || FExtras) Extras().NextUni = next;
}

int TXMLNode::Level() const {
    int level = 0;
    for (const TXMLNode* node = FParent; node; node = node->FParent)
        ++level;
    return level;
}

std::string TXMLNode::AttributeName(int i) const {
    if (i < 0 || i >= AttributeCount()) return {};
    const std::string& line = FExtras->Attributes[static_cast<size_t>(i)];
    // For a bare name find() gives npos, and substr then takes the whole line.
    return Trim(std::string_view(line).substr(0, line.find('=')));
}

std::string TXMLNode::AttributeValue(int i) const {
    if (i < 0 || i >= AttributeCount()) return {};
    const std::string& line = FExtras->Attributes[static_cast<size_t>(i)];
    size_t eq = line.find('=');
    if (eq == std::string::npos) return {};
    std::string v = Trim(std::string_view(line).substr(eq + 1));
    // Strips one pair of matching quotes: "abc" in quotes becomes abc. The length test keeps a
    // lone quote character, which is both front and back, from being taken for a pair.
    if (v.size() > 1 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return v;
}

// ---------------------------------------------------------------- identity

std::string TXMLNode::MyInstance() const {
    TExtras& extras = Extras();
    // Registered on first request only, so nodes nobody asks about take no token. Later calls
    // return the same number.
    if (extras.Instance == 0) extras.Instance = RegisterNodeToken(const_cast<TXMLNode*>(this));
    return std::to_string(extras.Instance);
}

TXMLNode* TXMLNode::Instance2TXMLNode(std::string_view token) {
    size_t i = 0;
    bool negative = false;
    if (!token.empty() && (token[0] == '-' || token[0] == '+')) {
        negative = token[0] == '-';
        i = 1;
    }
    uint64_t n = 0;
    // Reading stops at the first character that is not a digit, and a number too large wraps
    // modulo 2^64, as unsigned arithmetic does.
    for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i)
        n = n * 10 + (token[i] - '0');
    // A negative token maps to the same 64 bits read as unsigned: "-1" becomes
    // 18446744073709551615. Zero means no token, so empty or non-numeric text gives nullptr.
    if (negative) n = 0 - n;
    return n == 0 ? nullptr : NodeOfToken(n);
}

// ---------------------------------------------------------------- change bookkeeping

void TXMLNode::Change() {
    // While suspended, not even the Modified flags are set, and nothing is caught up afterwards.
    if (XMLNOTIFYCHANGE > 0) return;
    TXMLNode* node = this;
    for (;;) {
        node->FModified = true;
        if (!node->FParent) break;
        node = node->FParent;
    }
    // `node` is the root by now, so the event is raised once per change, on the root.
    node->EventDataChange();
}

void TXMLNode::EventDataChange() {
    if (FParent) FParent->EventDataChange();
}

// Change() marks every node up to the root: one walk, however deep the node (a walk from each
// level cost time growing with the square of the depth, the cube for a tree built downwards).
void TXMLNode::NotifyStructureChange() {
    // The check belongs here because Change() itself does not ask whether a read is under way.
    if (GetReading()) return;
    Change();
}

void TXMLNode::UpdateModified(const std::string& stamp) {
    if (IsTransientName(Name())) return;
    std::string s = stamp;
    // Stamps this node and its ancestors up to the first one that is not tracked.
    for (TXMLNode* node = this; node && node->FTrackModified; node = node->FParent) {
        // The time is fetched once, when the first tracked node needs it, so the whole chain gets
        // the same stamp.
        if (s.empty()) s = TMTimeStamp();
        node->SetAttribute("tm", s);
    }
}

void TXMLNode::SetTrackModified(bool b) {
    FTrackModified = b;
    for (TXMLNode* child : FItems)
        child->SetTrackModified(b);
}

std::string TXMLNode::TMTimeStamp() {
    return YYYYMMDDHHMM("");
}

void TXMLNode::BeginReading() {
    // The count is raised on every ancestor as well. EndReading walks the same chain, so the calls
    // must pair up and the node must keep its place in the tree between them.
    for (TXMLNode* node = this; node; node = node->FParent)
        ++node->Extras().ReadingCount;
}

void TXMLNode::EndReading() {
    for (TXMLNode* node = this; node; node = node->FParent)
        --node->Extras().ReadingCount;
}

bool TXMLNode::GetReading() const {
    // One counting ancestor is enough. As BeginReading marks the root too, a read anywhere
    // silences structure notices in the whole tree.
    for (const TXMLNode* node = this; node; node = node->FParent)
        if (node->FExtras && node->FExtras->ReadingCount > 0) return true;
    return false;
}

// ---------------------------------------------------------------- binary attachment

bool TXMLNode::BinaryHasBytes() const {
    // Binary() must not be null here; HasBinary(), the caller, tests that first.
    const TXMLBinaryInfo* b = Binary();
    return b->GetBinaryMode() != bmNone && b->GetSize() > 0;
}

TXMLBinaryInfo* TXMLNode::CreateBinary() {
    ClearData(true);
    SetBinary(std::make_unique<TXMLBinaryInfo>());
    Change();
    return Binary();
}

TXMLBinaryInfo* TXMLNode::CreateBinary(TStream* stream, int64_t start, int64_t size) {
    // Clearing the node closes its own DataSource, so `stream` has to be owned elsewhere.
    TXMLBinaryInfo* b = CreateBinary();
    b->SetPositionInSource(stream, start, size);
    return b;
}

void TXMLNode::UpdateBinaryStart(int64_t start) {
    if (TXMLBinaryInfo* b = Binary()) b->UpdateStart(start);
}

void TXMLNode::ClearBinary() {
    if (!Binary()) return;
    FExtras->Binary.reset();
    Change();
}

std::string TXMLNode::GetBinaryExt() const {
    TXMLBinaryInfo* b = Binary();
    return b ? Utf16ToUtf8(b->GetExt()) : std::string();
}

void TXMLNode::CloseFile() {
    if (FExtras) FExtras->DataSource.reset();
}

TXMLNode::TExtras::~TExtras() {
    // Members are destroyed in reverse order of declaration, which would take DataSource before
    // Binary without this line.
    Binary.reset(); // attachments may read from the stream: they go first
}

TXMLNode::TExtras& TXMLNode::Extras() const {
    // Created on first use, even from const methods, as FExtras is mutable. Getters test FExtras
    // instead of calling this, so that merely looking at a node does not allocate or make Bare()
    // false.
    if (!FExtras) FExtras = std::make_unique<TExtras>();
    return *FExtras;
}

void TXMLNode::SetBinary(std::unique_ptr<TXMLBinaryInfo> binary) {
    if (binary || FExtras) Extras().Binary = std::move(binary);
}

void TXMLNode::SetDataSource(std::unique_ptr<TStream> stream) {
    if (stream || FExtras) Extras().DataSource = std::move(stream);
}

TXMLNode* TXMLNode::Root() {
    TXMLNode* node = this;
    while (node->FParent)
        node = node->FParent;
    return node;
}

} // namespace vdp
