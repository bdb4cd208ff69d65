// Fuzzes the settings document with its playlists as the program loads and uses them: read the
// text, run the operations the pages run, write it out and read that again. No crash, hang or
// sanitizer report; the second read gives back every setting and playlist entry that was written.

#include "playlists/vdplaylists.h"
#include "settings/vdsetup.h"
#include "xmlstore/streams.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace vdp;

namespace {

void Fail(const std::string& what) {
    std::fprintf(stderr, "settings fuzz: %s\n", what.c_str());
    std::abort();
}

// What the pages and the window do to the document (no file: the saves write nothing).
void Operate(TVdSetup& setup) {
    setup.SetName("VdpSetup");
    TVdPlaylists* lists = setup.Playlists();
    lists->Ensure1();
    TVdPlaylist* made = lists->CreatePlaylist(u"Fuzz \"list\" <&>");
    lists->OpenPL(made);
    if (TVdPlaylist* first = lists->GetPlaylist(0))
        for (int i = 0; i < first->EntryCount(); ++i)
            if (TXMLNode* entry = first->Entry(i)) entry->MoveDown();
    setup.SetLoopPlaylist(!setup.GetLoopPlaylist());
    setup.SetFocusPlaylist(!setup.GetFocusPlaylist());
    for (const char* op : {"font+1", "style-v", "line_h2", "toggle", "e+", "o-", "style-h", "n>"})
        setup.LayoutOperation(op);
    setup.SongSave("n0042");
    std::vector<std::string> lines;
    lists->AddHTML(lines);
    (void)setup.PageLayout();
}

// Everything the program reads from the document: the settings and every playlist entry.
std::string Digest(TVdSetup& setup) {
    std::string d = std::to_string(setup.GetStyle()) + "|" + setup.GetLayoutH() + "|" + setup.GetLayoutV() +
                    "|" + std::to_string(setup.GetFontDelta()) + "|" + std::to_string(setup.GetLineH()) +
                    "|" + std::to_string(setup.GetShowLayout()) + std::to_string(setup.GetLoopPlaylist()) +
                    std::to_string(setup.GetFocusPlaylist()) + "|" + setup.Val("ViewSong", "") + "|" +
                    setup.Val("History", "") + "|" + setup.Val("url", "") + "\n";
    TVdPlaylists* lists = setup.Playlists();
    const TVdPlaylist* open = lists->GetOpenPlaylist();
    d += "open " + std::to_string(open ? open->MyIndex() : -1) + "\n";
    // Read as plain nodes: what counts is what they hold, not the class they were read as.
    for (const TXMLNode* playlist : lists->Items()) {
        d += playlist->Name() + " " + playlist->Val("title", "") + "\n";
        if (const TXMLNode* songs = playlist->ChildByName("songs"))
            for (const TXMLNode* entry : songs->Items())
                d += "    " + entry->Name() + "=" + std::string(entry->Value()) + "\n";
    }
    return d;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 64 * 1024) return 0;
    TVdSetup setup;
    TMemoryStream in(std::string(reinterpret_cast<const char*>(data), size));
    setup.LoadFromStream(in);
    // A document that does not read to its end is set aside by the program, never used.
    if (setup.ReadError()) return 0;
    Operate(setup);

    const std::string saved = setup.IndentedText2("\t");
    TVdSetup again;
    again.SetSource(saved);
    if (again.ReadError()) Fail("what was written does not read back: " + again.ReadErrorText());
    if (Digest(again) != Digest(setup))
        Fail("what was written reads back different:\n" + Digest(setup) + "---\n" + Digest(again));
    return 0;
}
