// Fuzzes the merge of one update page into a small song database.
// - Any page text must be merged or refused without a crash, a hang or a sanitizer report.
// - A refused page changes nothing.
// - A merged page was read to its end, raised the highest revision by a sane step, and changed
//   only the songs it names, none of which lost a field or a recording the page did not send.

#include "songs/vddata.h"
#include "xmlstore/streams.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

using namespace vdp;

namespace {

void BuildDatabase(TVdData& db) {
    const char* const names[] = {"n0001", "n0002", "n0042"};
    int rn = 1;
    for (const char* name : names) {
        TXMLNode* song = db.Songs()->AddNewNode(name);
        song->AddNewNode("r", std::string("Lyrics of ") + name);
        song->AddNewNode("e", "Translation");
        song->AddNewNode("n", "Native");
        song->AddNewNode("o", "Purport");
        song->AddNewNode("rn", std::to_string(rn++));
        song->AddNewNode("date", "1913-06-25");
        TXMLNode* mf = song->AddNewNode("mm")->AddNewNode("mf");
        mf->AddNewNode("u", "http://h/a.mp3");
        mf->AddNewNode("g", "P");
    }
}

void Fail(const std::string& what) {
    std::fprintf(stderr, "merge fuzz: %s\n", what.c_str());
    std::abort();
}

// The fields the page sends for `song` (over every element of that name); `named` is false when
// the page does not send the song at all.
std::set<std::string> SentFields(const TXMLNode* songs, const std::string& song, bool& named) {
    std::set<std::string> fields;
    named = false;
    if (!songs) return fields;
    for (const TXMLNode* sent : songs->Items()) {
        if (sent->Name() != song) continue;
        named = true;
        for (const TXMLNode* field : sent->Items())
            fields.insert(field->Name());
    }
    return fields;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 64 * 1024) return 0;
    const std::string page(reinterpret_cast<const char*>(data), size);
    TVdData db;
    BuildDatabase(db);
    TVdData before;
    BuildDatabase(before);

    TMemoryStream stream(page);
    const TUpdatePage result = db.MergeUpdatePage(stream);
    if (result.Result != TUpdatePage::prMerged) {
        if (db.IndentedText2("\t") != before.IndentedText2("\t")) Fail("a refused page changed the database");
        return 0;
    }
    TXMLNode answer("X");
    answer.SetSource(page);
    if (answer.ReadError())
        Fail("a page that does not read to its end was merged: " + answer.ReadErrorText());
    if (result.Merged > 0 && (db.GetRN() <= before.GetRN() || db.GetRN() > before.GetRN() + MaxRevisionStep))
        Fail("the highest revision went from " + std::to_string(before.GetRN()) + " to " +
             std::to_string(db.GetRN()));
    const TXMLNode* songs = answer.FindNode("response > songs", false);
    for (const TXMLNode* old : before.Songs()->Items()) {
        const TXMLNode* now = db.Songs()->ChildByName(old->Name());
        if (!now) Fail(old->Name() + " is gone");
        bool named = false;
        const std::set<std::string> sent = SentFields(songs, old->Name(), named);
        if (!named) {
            if (now->IndentedText2("\t") != old->IndentedText2("\t"))
                Fail(old->Name() + " changed, not being sent");
            continue;
        }
        for (const TXMLNode* field : old->Items())
            if (!now->ChildByName(field->Name()) && !sent.count(field->Name()))
                Fail(old->Name() + " lost its field " + field->Name());
        // Repairs may rename and reorder recordings, never drop them.
        const TXMLNode* mm = now->ChildByName("mm");
        if (!sent.count("mm") && (!mm || mm->Count() < old->ChildByName("mm")->Count()))
            Fail(old->Name() + " lost recordings");
    }
    return 0;
}
