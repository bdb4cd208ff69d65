/*
 * Keeps an attachment's bytes in one of three forms: a stream it owns, a range of a stream it does
 * not own, or UTF-16 text. Mode picks the form, and both the size and the save branch on it.
 * Saving copies the bytes out and can then turn the object into a range of the destination.
 */
#include "xmlstore/xmlbinary.h"

#include "xmlstore/streams.h"

#include <algorithm>
#include <new>
#include <vector>

namespace vdp {

namespace {

// Error codes recorded in LastError when a step fails.
enum : int32_t {
    errCopyOwnStream = 21,
    errCopySource = 22,
    errWriteWideText = 234,
};

// Copies `count` bytes (all that remain when negative) from `from` to `to`; returns the count copied.
int64_t CopyBytes(TStream& from, TStream& to, int64_t count) {
    std::vector<char> buffer(64 * 1024);
    int64_t done = 0;
    // A negative count reads until the source gives nothing more. A count of 100000 asks for 65536
    // bytes, then 34464; a source that ends early makes the result smaller.
    while (count < 0 || done < count) {
        int64_t want = static_cast<int64_t>(buffer.size());
        if (count >= 0) want = std::min(want, count - done);
        int64_t n = from.Read(buffer.data(), want);
        if (n <= 0) break;
        to.Write(buffer.data(), n);
        done += n;
    }
    return done;
}

} // namespace

TXMLBinaryInfo::TXMLBinaryInfo() = default;

TXMLBinaryInfo::~TXMLBinaryInfo() {
    Clear();
}

void TXMLBinaryInfo::Clear() {
    LastError = 0;
    OwnStream.reset(); // destructors do not throw
    Mode = bmNone;
    Source = nullptr;
    Size = 0;
    Start = 0;
    WideText.clear();
}

void TXMLBinaryInfo::SetPositionInSource(TStream* stream, int64_t start, int64_t size) {
    // Must come first, since it resets the fields set below.
    Clear();
    Mode = bmSource;
    Source = stream;
    Start = start;
    Size = size;
}

void TXMLBinaryInfo::UpdateStart(int64_t start) {
    // A start already known, or the placeholder -3, is left alone.
    if (Mode == bmSource && Start == -2) Start = start;
}

int64_t TXMLBinaryInfo::GetSize() const {
    switch (Mode) {
    case bmStream:
        return OwnStream ? OwnStream->Size() : 0;
    case bmSource:
        return Size;
    case bmWideText:
        return 2 * static_cast<int64_t>(WideText.size());
    default:
        return 0;
    }
}

void TXMLBinaryInfo::SetExt(const std::u16string& text) {
    std::u16string ext = text;
    size_t dot = ext.rfind(u'.');
    // Without a dot the whole text is the extension; "name." gives an empty one.
    if (dot != std::u16string::npos) ext = ext.substr(dot + 1);
    Ext = ext;
}

std::u16string TXMLBinaryInfo::GetExt() {
    // Overwrites the stored extension, so "WS" remains even after Clear.
    if (Mode == bmWideText) Ext = u"WS";
    return Ext;
}

int32_t TXMLBinaryInfo::SaveToStream(TStream* source, TStream* dest, bool rebind) {
    if (Mode == bmNone || !dest) return 0;
    const int64_t p = dest->Position();
    int32_t result = 0;
    switch (Mode) {
    case bmStream:
        try {
            if (OwnStream) {
                OwnStream->SetPosition(0);
                CopyBytes(*OwnStream, *dest, -1);
            }
        } catch (const std::bad_alloc&) {
            throw;
        } catch (...) {
            LastError = errCopyOwnStream;
        }
        break;
    case bmSource:
        try {
            // A stream passed in takes precedence over the recorded one, with the same Start and
            // Size.
            TStream* from = source ? source : Source;
            if (from) {
                from->SetPosition(Start);
                result = static_cast<int32_t>(CopyBytes(*from, *dest, Size));
            }
        } catch (const std::bad_alloc&) {
            throw;
        } catch (...) {
            LastError = errCopySource;
        }
        break;
    case bmWideText:
        try {
            if (!WideText.empty()) dest->Write(WideText.data(), 2 * static_cast<int64_t>(WideText.size()));
        } catch (const std::bad_alloc&) {
            throw;
        } catch (...) {
            LastError = errWriteWideText;
        }
        break;
    default:
        break;
    }
    // Comes after the copy because it frees OwnStream and WideText. With p = 100 and an end
    // position of 350, Start becomes 100 and Size 250.
    if (rebind) SetPositionInSource(dest, p, dest->Position() - p);
    return result;
}

} // namespace vdp
