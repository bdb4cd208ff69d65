#pragma once
// The document store's node tree. Every persistent object of the program (song database,
// settings, songs, recordings, playlists, server answers) is a TXMLNode or a subclass.
// Values are read and written by path: names separated by ">", as in "response > ver".

#include "xmlstore/nodeblocks.h"
#include "xmlstore/xname.h"

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iosfwd>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vdp {

class TXMLNode;
class TStream;
class TXMLBinaryInfo;

// Where a write put an attachment's bytes.
struct TAttachmentCopy {
    TXMLBinaryInfo* Binary;
    int64_t Start;
    int64_t Size;
};
class TTextOut;
struct TFormPlacement;

// The child slots of a list: a pointer and a count, grown by doubling (the capacity of slots on
// the heap is the count rounded up to a power of two, so it needs no field of its own). A read
// places each element's slots beside its nodes (nodeblocks.h) once the element is complete, as
// many as it has: placed slots have no room to spare, and the first one added copies them to
// the heap. A node without children keeps its value's bytes here instead (`HoldsValue`): the
// pointer and count then are the bytes and their number, and the list is empty.
class TNodeSlots {
public:
    TNodeSlots() noexcept = default;
    TNodeSlots(const TNodeSlots& other);
    TNodeSlots& operator=(const TNodeSlots& other);
    ~TNodeSlots() { Free(); }

    uint32_t size() const noexcept { return FHoldsValue ? 0 : FCount; }
    bool empty() const noexcept { return size() == 0; }
    TXMLNode** begin() noexcept { return static_cast<TXMLNode**>(FData); }
    TXMLNode** end() noexcept { return begin() + size(); }
    TXMLNode* const* begin() const noexcept { return static_cast<TXMLNode* const*>(FData); }
    TXMLNode* const* end() const noexcept { return begin() + size(); }
    TXMLNode*& operator[](size_t i) noexcept { return begin()[i]; }
    TXMLNode* operator[](size_t i) const noexcept { return begin()[i]; }
    TXMLNode* back() const noexcept { return begin()[FCount - 1]; }
    // The slots (or the value's bytes) lie in a block of a read's nodes, and how many slots
    // they have room for (for measurements of memory).
    bool Placed() const noexcept { return FPlaced; }
    size_t capacity() const noexcept;
    // Adding to a list that holds a value is a logic error (the node moves its value out first).
    void push_back(TXMLNode* node);
    void insert(size_t i, TXMLNode* node);
    void erase(size_t i) noexcept;
    void clear() noexcept;
    // The list becomes these children: beside the nodes of the read running on this thread,
    // exactly as many slots, when there is one and they fit a block, else on the heap.
    void Take(std::span<TXMLNode* const> nodes);

    // --- the value of a node without children
    bool HoldsValue() const noexcept { return FHoldsValue; }
    std::string_view Value() const noexcept {
        return FHoldsValue ? std::string_view(static_cast<const char*>(FData), FCount) : std::string_view();
    }
    // A list without children takes a copy of `text` (beside the nodes of the read running on
    // this thread when there is one and the text is short enough); "" leaves it empty.
    void AssignValue(std::string_view text);

private:
    void Free() noexcept;
    void Reset() noexcept;
    // Holds a copy of `bytes` of `source` instead of what it held (which may be the source):
    // beside the nodes of the read running on this thread when there is one and they fit a
    // block, else in `heapBytes` of the heap.
    void Hold(const void* source, size_t bytes, size_t heapBytes, size_t alignment, uint32_t count,
              bool value);

    void* FData = nullptr;
    uint32_t FCount : 30 = 0;
    // FData lies in a block of a read's nodes.
    bool FPlaced : 1 = false;
    // FData holds the bytes of a value, FCount their number.
    bool FHoldsValue : 1 = false;
};

// An ordered list of node references. Owns nothing: destroying it leaves the nodes alone.
class TXMLNodeList {
public:
    TXMLNodeList() = default;
    virtual ~TXMLNodeList() = default;
    TXMLNodeList(const TXMLNodeList&) = default;
    TXMLNodeList& operator=(const TXMLNodeList&) = default;

    int Count() const { return static_cast<int>(FItems.size()); }
    // Item i; nullptr when i is out of range.
    TXMLNode* Get(int i) const { return i >= 0 && i < Count() ? FItems[static_cast<size_t>(i)] : nullptr; }
    TXMLNode* operator[](int i) const { return Get(i); }
    void Put(int i, TXMLNode* node);
    int Add(TXMLNode* node);
    void Insert(int i, TXMLNode* node);
    // Removes slot i (the node itself is not touched).
    void Delete(int i);
    int IndexOf(const TXMLNode* node) const;
    virtual void Move(int from, int to);
    virtual void Exchange(int i, int j);
    void Clear() { FItems.clear(); }

    std::span<TXMLNode* const> Items() const& { return {FItems.begin(), FItems.size()}; }
    // The slots lie beside a read's nodes, not in a heap block, and how many they have room for
    // (for measurements of memory).
    bool SlotsPlaced() const { return FItems.Placed(); }
    size_t SlotRoom() const { return FItems.capacity(); }
    // A temporary list (a search result, say) would leave the loop reading freed memory.
    std::span<TXMLNode* const> Items() const&& = delete;

    // When set, changes below this node keep its "tm" attribute up to date.
    bool TrackModified() const { return FTrackModified; }
    // A node's own "changed" flag (set by TXMLNode::Change).
    bool Modified() const { return FModified; }
    void SetModified(bool modified) { FModified = modified; }

protected:
    // The fields are ordered to keep a node small (a song database holds some 80,000): the
    // flags, and a node's name after them, fill what the slots leave of their second word.
    [[no_unique_address]] TNodeSlots FItems;

    bool FTrackModified : 1 = false;
    bool FModified : 1 = false;
    // Set on a node that lives in a block of nodes made by a read (see TXMLNode::operator new).
    bool FInBlock : 1 = false;
};

// Bumping this above 0 suspends change propagation library-wide.
extern int32_t XMLNOTIFYCHANGE;

class TXMLNode : public TXMLNodeList {
public:
    explicit TXMLNode(const std::string& name = "");
    ~TXMLNode() override;
    TXMLNode(const TXMLNode&) = delete;
    TXMLNode& operator=(const TXMLNode&) = delete;

    // Nodes made while a document is read come from blocks of that read, one allocation for
    // hundreds of nodes; a block is freed when its last node is. Other nodes are made singly.
    static void* operator new(size_t size);
    static void operator delete(TXMLNode* node, std::destroying_delete_t);
    // Only for a constructor that threw.
    static void operator delete(void* memory);

    // --- virtual operations
    virtual void SetValue(const std::string& value);
    virtual void SetValueOb(const std::string& value);
    // Called after this node was attached by AddNewNode or AddNode.
    virtual void AfterAttach() {}
    virtual std::string DefaultName() const { return "item"; }
    // The node factory: decides the class of a child about to be created below this node.
    // The base forwards to the parent, so the request climbs to the root.
    virtual TXMLNode* CreateNode(const std::string& name);
    virtual void ClearData(bool keepAttributes = false);
    virtual void EventDataChange();

    // --- children
    TXMLNode* AddNewNode(const TXName& name, const std::string& value = "", int index = -1);
    TXMLNode* AddNode(TXMLNode* node, int index = -1);
    void DeleteNode(int index);
    // Takes child i out of this node without deleting it: the caller owns it (a root then, to
    // be added elsewhere or deleted); nullptr when out of range.
    TXMLNode* TakeNode(int index);
    void DeleteNode(TXMLNode* node);
    // Deletes this node from its parent (nothing for a root). `this` is gone afterwards.
    void DeleteNode();
    // Child i; the last child for any negative i; nullptr otherwise.
    TXMLNode* GetNode(int i) const;
    TXMLNode* Child(int i) const { return Get(i); }
    void Move(int from, int to) override;
    void Exchange(int i, int j) override;
    bool MoveUp();
    bool MoveDown();
    int MyIndex() const;
    bool AmIFirst() const { return MyIndex() == 0; }
    bool AmILast() const;
    bool AmIOnlyChild() const;
    int GetChildrenAndGrandChildrenCount() const;
    bool HasWritableSubNodes() const;
    bool IsEmpty(bool ignoreAttributes) const;
    void CopyFrom(const TXMLNode& source);

    // --- paths and values
    TXMLNode* FindNode(std::string_view path, bool create = false);
    TXMLNode* FOCN(std::string_view path, const std::string& value);
    std::string Val(std::string_view path, const std::string& def) const;
    std::string S_Val(std::string_view path, const std::string& def) const;
    std::u16string WVal(std::string_view path, const std::u16string& def) const;
    bool BVal() const { return !Value().empty() && Value() != "0"; }
    bool BVal(std::string_view path, bool def) const;
    int32_t IVal(std::string_view path, int32_t def) const;
    bool FieldHasData(std::string_view path) const;
    // The first child named exactly `name` (no path syntax); nullptr when none.
    TXMLNode* ChildByName(std::string_view name) const;

    std::string_view GetValue() const { return Value(); }
    void SetBValue(bool b);
    void SetIValue(int64_t i);
    void SetUnicode(const std::u16string& w);

    // --- attributes
    std::string GetAttribute(std::string_view name) const;
    void SetAttribute(const std::string& name, const std::string& value);
    void DeleteAttribute(std::string_view name);
    int AttributeCount() const { return FExtras ? static_cast<int>(FExtras->Attributes.size()) : 0; }
    std::string AttributeName(int i) const;
    std::string AttributeValue(int i) const;
    void ClearAttributes();
    // One "name=value" line per attribute (a bare "name" for one read without a value), in
    // insertion order; nullptr when the node has none.
    const std::vector<std::string>* AttributeLines() const {
        return FExtras && !FExtras->Attributes.empty() ? &FExtras->Attributes : nullptr;
    }
    std::vector<std::string>& EditAttributeLines() { return Extras().Attributes; }

    // --- identity
    // The decimal token that names this node for as long as it lives.
    std::string MyInstance() const;
    // The live node a token names, or nullptr.
    static TXMLNode* Instance2TXMLNode(std::string_view token);

    // --- change bookkeeping
    void Change();
    void NotifyDataChange() { Change(); }
    void NotifyStructureChange();
    void UpdateModified(const std::string& stamp);
    void SetTrackModified(bool b);
    static std::string TMTimeStamp();
    void BeginReading();
    void EndReading();
    bool GetReading() const;
    bool GetUseUni() const { return NextUni() != 0; }
    // The number that names this node among its siblings in a list that uses them (0: none),
    // and, on the list, the number the next child gets (0: the list does not use them).
    int32_t Uni() const { return FExtras ? FExtras->Uni : 0; }
    void SetUni(int32_t uni);
    int32_t NextUni() const { return FExtras ? FExtras->NextUni : 0; }
    void SetNextUni(int32_t next);
    // Depth below the root: 0 for a root.
    int Level() const;
    // True for a node that sits in a block of nodes made by a read.
    bool InBlock() const { return FInBlock; }

    TXMLNode* Root();

    // --- binary attachment
    // True when the node carries attachment bytes (a mode other than none and a size above 0).
    bool HasBinary() const { return Binary() && BinaryHasBytes(); }
    // Drops children, value and any old attachment (attributes stay) and starts a new one.
    TXMLBinaryInfo* CreateBinary();
    TXMLBinaryInfo* CreateBinary(TStream* stream, int64_t start, int64_t size);
    void UpdateBinaryStart(int64_t start);
    void ClearBinary();
    std::string GetBinaryExt() const;
    // Releases DataSource.
    void CloseFile();

    // --- text format
    // Renders this node and its subtree as lines; `indent` is the unit per depth ("" = one line).
    std::string IndentedText2(const std::string& indent) const;
    // The same text, handed to `out` piece by piece.
    void RenderText(TTextOut& out, const std::string& indent) const;
    // Streams this node and its subtree, attachments included; `indent` spaces per Level.
    // Gives a nameless node the name "UnKnown" and re-points attachments at the copies written.
    void Write(TStream& stream, int indent);
    // The same output, but attachments keep pointing where they were; `copies` records where
    // their bytes went in `stream`.
    void WriteCopies(TStream& stream, int indent, std::vector<TAttachmentCopy>& copies);
    std::string NameTagOpen(bool empty, const std::string& method) const;
    std::string NameTagClose() const { return "</" + Name() + ">"; }
    void SetXMLHeader(const std::string& tag);
    std::string GetXMLHeader() const;
    void AddXMLComment(const std::string& text);
    std::string GetXMLComment() const;

    // --- reading (stops at the first malformed spot, keeping what it built; why it stopped is
    // kept on the node read, until its next read). Bounded: a tag or value over 16 MiB,
    // elements nested more than 1,000 deep, more than 4 million elements, beyond the first 65,536 more than
    // one element per 8 bytes, or a tree holding more than 16 times the stored file behind the text read (at
    // least 64 MiB; TStream::StoredBytesTaken) stops the read too. Out of memory (std::bad_alloc) is raised,
    // never kept as an error.
    void Read(TStream& stream);
    void LoadFromStream(TStream& stream);
    // With keepSource the stream becomes DataSource (attachments read from it later).
    void LoadFromStream(std::unique_ptr<TStream> stream, bool keepSource);
    void SetSource(const std::string& text);
    // The error state of the last read into this node: empty when it read to the end.
    bool ReadError() const { return !ReadErrorText().empty(); }
    const std::string& ReadErrorText() const;
    // For callers that cannot use a partial tree: raises EXmlReadError (streams.h) carrying
    // ReadErrorText() when the last read into this node stopped early.
    void ThrowIfReadError() const;

    // --- files
    virtual std::unique_ptr<TStream> OpenFileStream(const std::u16string& fileName);
    void LoadFromFile(const std::u16string& fileName) { LoadFromFileW(fileName); }
    // Loads the file into this node (a missing file leaves it empty): the whole document or
    // nothing. Throws EDocumentDamaged for compressed data that cannot be inflated (or inflates
    // beyond InflatedSizeLimit), EXmlReadError for text that does not read to the end of its
    // root (malformed, cut short, past the reader's bounds, a stream error on the way, out of
    // memory; what() is ReadErrorText()) and EFileStreamError for a file that cannot be opened;
    // the tree is left empty then. A byte-order mark and white space before the root are fine.
    virtual void LoadFromFileW(const std::u16string& fileName);
    // The plain text, replacing the file atomically. False (old file kept) when it failed.
    bool SaveToFile2(const std::u16string& fileName) const;
    // The streamed save (attachments included) with an optional ".~bak" copy of the old file
    // and an optional check of what was written: a file that reads back different is saved
    // again, once, and counted in `*againCount` when given. False (old file kept) when it failed.
    bool SaveToFile(const std::u16string& fileName, int indent, bool keepBackup, int verify,
                    int* againCount = nullptr);
    // 0 when equal, 1 when the sizes differ, 2 when a piece reads short, -1 at a differing byte.
    static int CompareStreams(TStream& a, TStream& b);
    // Stores the placement below this node; with `save`, the nearest document above writes its
    // plain form. False without a form or when that save failed (the values stay in the tree).
    bool FormPosSave(const TFormPlacement* form, bool save);
    bool FormPosLoad(TFormPlacement* form, bool keepInView);

    // The binary attachment, or nullptr.
    TXMLBinaryInfo* Binary() const { return FExtras ? FExtras->Binary.get() : nullptr; }
    void SetBinary(std::unique_ptr<TXMLBinaryInfo> binary);
    // The stream the tree was loaded from, kept while attachments still read from it.
    TStream* DataSource() const { return FExtras ? FExtras->DataSource.get() : nullptr; }
    void SetDataSource(std::unique_ptr<TStream> stream);

    // --- the node's own: its parent (nullptr for a root), name and value
    TXMLNode* Parent() const { return FParent; }
    const TXName& Name() const {
        return FNameNumber != TXName::NotShared ? TXName::BySharedNumber(FNameNumber) : FExtras->Name;
    }
    // Renames the node; no change is signalled (names are given as a node is made or repaired).
    void SetName(const TXName& name);
    // Valid until the value is changed or the node is gone.
    std::string_view Value() const {
        if (FItems.HoldsValue()) return FItems.Value();
        return FExtras ? std::string_view(FExtras->Value) : std::string_view();
    }
    // Sets the value as a read does: no change signalled, an attachment kept.
    void AssignValue(std::string_view value);
    // The value's bytes lie beside the nodes of the read that made them (for measurements of
    // memory).
    bool ValuePlaced() const { return FItems.HoldsValue() && FItems.Placed(); }
    // No children, no value and nothing kept out of line (attributes, an attachment, a source):
    // ClearData would find nothing to clear, as in a node just made.
    bool Bare() const { return !FItems.HoldsValue() && FItems.empty() && !FExtras; }

    // The node this one stands for in a list (a playlist entry's recording, a recording's song).
    TXMLNode* GetObjNode() const { return FExtras ? FExtras->ObjNode : nullptr; }
    void SetObjNode(TXMLNode* node);

    // A read's way to add the children of an element once it is complete, in one piece: each
    // was made by MakeChild and is not in the list until then. Only while a read into this node
    // or above it is under way (BeginReading): no list numbers are given, no change signalled.
    TXMLNode* MakeChild(const TXName& name);
    void TakeChildren(std::span<TXMLNode* const> children);

private:
    // (With the list's fields, ordered to keep the node small: the name's number first, in
    // what the list's fields leave of their word.)
    uint16_t FNameNumber = 0;
    TXMLNode* FParent = nullptr;

    void Attach(TXMLNode* child, int index);
    void KeepValueBesideChildren();
    TXMLNode* NewChild(const TXName& name, const std::string& value, int index, bool attach);
    bool BinaryHasBytes() const;
    void SetReadErrorText(std::string text);
    void DestroyChildren();
    // What few nodes carry: attributes, list numbers, an attachment, a source stream, an
    // instance token, a read error.
    struct TExtras {
        std::vector<std::string> Attributes;
        int32_t Uni = 0;
        int32_t NextUni = 0;
        std::unique_ptr<TXMLBinaryInfo> Binary;
        std::unique_ptr<TStream> DataSource;
        uint64_t Instance = 0; // 0 until MyInstance is first asked
        std::string ReadError; // why the last read into the node stopped early
        TXName Name;           // a name not shared (the node's name number is NotShared)
        std::string Value;     // the value of a node that has children as well
        TXMLNode* ObjNode = nullptr;
        int ReadingCount = 0; // reads into this node or below it under way
        ~TExtras();
    };
    TExtras& Extras() const;
    mutable std::unique_ptr<TExtras> FExtras;
};

#if UINTPTR_MAX == UINT64_MAX
static_assert(sizeof(TXMLNode) == 40, "a song database holds some 80,000 nodes: keep them small");
#endif

} // namespace vdp
