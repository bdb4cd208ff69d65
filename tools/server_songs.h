#pragma once
// The master song database of the update server, in revision order, and the update pages cut
// from it.

#include "xmlstore/xmlfile.h"

#include <filesystem>
#include <string>
#include <vector>

namespace vdp {

class TMasterSongs {
public:
    // Loads the database (plain or compressed); throws when it is missing or damaged.
    explicit TMasterSongs(const std::filesystem::path& file);

    size_t Count() const { return FByRevision.size(); }
    // The highest revision number held; 0 when there are no songs.
    int MaxRevision() const { return FByRevision.empty() ? 0 : FByRevision.back().Rn; }

    // The answer to "op=update&rn=`rn`": up to `pageSize` songs with a revision above `rn`, in
    // increasing revision order, ending early after the song that takes the page's text past
    // UpdatePageBytes, and "more" = "1" while newer ones remain.
    std::string Page(int rn, int pageSize) const;

private:
    struct TEntry {
        int Rn;
        const TXMLNode* Song;
    };
    TCompressedXmlFile FDoc;
    std::vector<TEntry> FByRevision;
};

// Copies `source`'s value, attributes and whole subtree below `target`, keeping repeated names
// (a song holds several "mf" recordings).
void CopyTree(const TXMLNode& source, TXMLNode& target);

} // namespace vdp
