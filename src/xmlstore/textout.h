#pragma once
// Collects rendered text and hands it on in pieces of about `pieceSize` bytes, so a large
// document can be compressed while the rest of it is still being rendered.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace vdp {

class TTextOut {
public:
    using TSink = std::function<void(std::string_view piece)>;
    TTextOut(TSink sink, size_t pieceSize) : FSink(std::move(sink)), FPieceSize(pieceSize) {
        if (pieceSize != SIZE_MAX) FBuf.reserve(pieceSize + 4096);
    }

    // The text of the current line is appended here; without a sink, all of the text stays here.
    std::string& Buf() { return FBuf; }
    // Ends the current line; passes the collected text on once a piece is full.
    void EndLine(const char* lineEnd) {
        FBuf += lineEnd;
        if (FBuf.size() >= FPieceSize) Pass();
    }
    void Finish() {
        if (!FBuf.empty()) Pass();
    }

private:
    void Pass() {
        if (!FSink) return; // collecting the whole text
        FSink(FBuf);
        FBuf.clear();
    }
    TSink FSink;
    size_t FPieceSize;
    std::string FBuf;
};

} // namespace vdp
