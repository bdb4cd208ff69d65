/*
 * Indexes the songs of a loaded master document by revision and cuts update pages from that index.
 * The constructor fills FByRevision with pointers into FDoc, so the entries hold only while the
 * document's nodes stay in place. Page changes neither: it finds the first newer song, limits the
 * page by count and estimated size, then copies the chosen songs into a fresh tree and renders
 * that as text.
 */
#include "server_songs.h"

#include "songs/vddata.h"
#include "util/strutil.h"

#include <algorithm>
#include <stdexcept>

namespace vdp {

void CopyTree(const TXMLNode& source, TXMLNode& target) {
    target.SetValue(std::string(source.GetValue()));
    for (int i = 0; i < source.AttributeCount(); ++i)
        target.SetAttribute(source.AttributeName(i), source.AttributeValue(i));
    for (int i = 0; i < source.Count(); ++i) {
        const TXMLNode* child = source.Child(i);
        CopyTree(*child, *target.AddNewNode(child->Name()));
    }
}

TMasterSongs::TMasterSongs(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        throw std::runtime_error(file.string() + ": no such file");
    try {
        FDoc.Load(Utf8ToUtf16(file.string()));
    } catch (const std::exception& e) {
        throw std::runtime_error(file.string() + ": damaged document (" + e.what() + ")");
    }
    // A load can also end without an exception and report damage here, so both ways are checked.
    if (FDoc.ReadError())
        throw std::runtime_error(file.string() + ": damaged document (" + FDoc.ReadErrorText() + ")");
    const TXMLNode* songs = FDoc.ChildByName("songs");
    // Without a "songs" node the index stays empty. A song lacking "rn" gets 0, so a request for
    // revision 0 leaves it out.
    for (int i = 0; songs && i < songs->Count(); ++i)
        FByRevision.push_back({songs->Child(i)->IVal("rn", 0), songs->Child(i)});
    // Page's binary search needs this order; songs sharing a revision keep their database order.
    std::stable_sort(FByRevision.begin(), FByRevision.end(),
                     [](const TEntry& a, const TEntry& b) { return a.Rn < b.Rn; });
}

namespace {

// About the size of a node's text as the writer gives it: tags, values, a line each.
int64_t TextSize(const TXMLNode& node) {
    // A node "rn" holding "12" counts 2*2 + 8 + 2 = 14.
    int64_t size =
        2 * static_cast<int64_t>(node.Name().size()) + 8 + static_cast<int64_t>(node.GetValue().size());
    for (int i = 0; i < node.AttributeCount(); ++i)
        size += static_cast<int64_t>(node.AttributeName(i).size() + node.AttributeValue(i).size()) + 4;
    for (int i = 0; i < node.Count(); ++i)
        size += TextSize(*node.Child(i));
    return size;
}

} // namespace

std::string TMasterSongs::Page(int rn, int pageSize) const {
    auto first = std::upper_bound(FByRevision.begin(), FByRevision.end(), rn,
                                  [](int value, const TEntry& entry) { return value < entry.Rn; });
    const size_t left = static_cast<size_t>(FByRevision.end() - first);
    // Up to pageSize songs, ending after the song that takes the page past UpdatePageBytes.
    size_t count = 0;
    // The size is tested before a song is added, so one song larger than UpdatePageBytes still
    // goes out and the client can advance.
    for (int64_t bytes = 0; count < std::min(left, static_cast<size_t>(pageSize)) && bytes < UpdatePageBytes;
         ++count)
        bytes += TextSize(*first[static_cast<std::ptrdiff_t>(count)].Song);

    // Below a holder: the writer marks a document's root with a format version, and the client
    // wants "<vdp_server>" exactly at the start.
    TXMLNode holder("x");
    TXMLNode& answer = *holder.AddNewNode("vdp_server");
    TXMLNode* songs = answer.FindNode("response > songs", true);
    for (auto entry = first; entry != first + static_cast<std::ptrdiff_t>(count); ++entry)
        CopyTree(*entry->Song, *songs->AddNewNode(entry->Song->Name()));
    answer.FindNode("response > more", true)->SetValue(count < left ? "1" : "0");
    return answer.IndentedText2("\t");
}

} // namespace vdp
