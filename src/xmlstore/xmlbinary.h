#pragma once
// A node's binary attachment: one block of raw bytes that follows the element's start tag in
// the text format. While a document is loaded it only records where the bytes lie; they are
// copied once, stream to stream, when the document is written.

#include <cstdint>
#include <memory>
#include <string>

namespace vdp {

class TStream;

// Attachment bytes live in memory or in the document's source, never in a file of their own.
enum TBinaryMode { bmNone = 0, bmStream = 1, bmSource = 2, bmWideText = 4 };

class TXMLBinaryInfo {
public:
    TXMLBinaryInfo();
    ~TXMLBinaryInfo();
    TXMLBinaryInfo(const TXMLBinaryInfo&) = delete;
    TXMLBinaryInfo& operator=(const TXMLBinaryInfo&) = delete;

    // Forgets the bytes. Ext and Info stay.
    void Clear();
    void SetPositionInSource(TStream* stream, int64_t start, int64_t size);
    // Fixes a start that the reader did not know yet (-2).
    void UpdateStart(int64_t start);

    TBinaryMode GetBinaryMode() const { return Mode; }
    int64_t GetSize() const;
    int64_t GetStart() const { return Start; }
    // Keeps only the last extension: "a.tar.gz" -> "gz", ".JPG" -> "JPG".
    void SetExt(const std::u16string& text);
    std::u16string GetExt();

    // Appends the bytes to `dest`; with `rebind` the attachment then points at that copy.
    // Returns the number of bytes copied from a source stream (0 otherwise).
    int32_t SaveToStream(TStream* source, TStream* dest, bool rebind);

    int32_t LastError = 0;
    TBinaryMode Mode = bmNone;
    int32_t Info = 0;
    TStream* Source = nullptr; // not owned
    int64_t Size = 0;
    int64_t Start = 0; // -2: not known yet; -3: placeholder made by a type attribute
    std::unique_ptr<TStream> OwnStream;
    std::u16string WideText;
    std::u16string Ext;
};

} // namespace vdp
