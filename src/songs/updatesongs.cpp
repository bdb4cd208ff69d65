// Merging new and corrected songs from the update server into the database.

#include "songs/vddata.h"

#include "util/numbers.h"
#include "xmlstore/streams.h"

#include <algorithm>
#include <cstring>

namespace vdp {

namespace {

// One incoming song: its plain fields replace the stored ones, its recordings replace the
// stored "mf" recordings; then the song gets its repairs.
void UpdateSong(TXMLNode& songs, const TXMLNode& incoming) {
    auto* song = dynamic_cast<TVdSong*>(songs.FOCN(incoming.Name(), ""));
    if (!song) return;
    for (const TXMLNode* field : incoming.Items()) {
        TXMLNode* target = song->FOCN(field->Name(), "");
        if (!target) continue;
        if (field->Count() == 0) {
            target->SetValue(std::string(field->Value()));
        } else if (field->Name() == "mm") {
            for (int i = target->Count() - 1; i >= 0; --i)
                if (target->Get(i)->Name() == "mf") target->DeleteNode(i);
            for (const TXMLNode* media : field->Items())
                if (TXMLNode* copy = target->AddNewNode(media->Name())) copy->CopyFrom(*media);
        }
    }
    song->FixStuff();
}

// A page's revision numbers are usable when every song carries one, and only one (a field sent
// twice is merged twice, the last one staying), in 1 .. held + MaxRevisionStep, and the highest of
// them is above the highest held: the next request then asks for more.
bool RevisionsUsable(const TXMLNode& songs, int32_t held) {
    int64_t highest = -1;
    for (const TXMLNode* song : songs.Items()) {
        if (!ValidName(song->Name())) continue;
        const auto revisions = std::count_if(song->Items().begin(), song->Items().end(),
                                             [](const TXMLNode* field) { return field->Name() == "rn"; });
        if (revisions != 1) return false;
        const int64_t rn = StrToInt64(song->Val("rn", ""), -1);
        if (rn < 1 || rn > int64_t{held} + MaxRevisionStep) return false;
        highest = std::max(highest, rn);
    }
    return highest < 0 || highest > held;
}

bool StartsWithAnswer(TStream& page) {
    static const char tag[] = "<vdp_server>";
    char head[sizeof tag - 1];
    page.SetPosition(0);
    const bool ok =
        page.Read(head, sizeof head) == int64_t(sizeof head) && std::memcmp(head, tag, sizeof head) == 0;
    page.SetPosition(0);
    return ok;
}

} // namespace

TReadUpdatePage ReadUpdatePage(TStream& page, int32_t heldRN) {
    TReadUpdatePage read;
    if (!StartsWithAnswer(page)) {
        read.Result = TUpdatePage::prNotAnUpdate;
        return read;
    }
    auto answer = std::make_unique<TXMLNode>("X");
    answer->LoadFromStream(page);
    TXMLNode* songs = answer->FindNode("response > songs", false);
    const bool readWell = !answer->ReadError() && answer->Name() == "vdp_server";
    if (!readWell || (songs && !RevisionsUsable(*songs, heldRN))) return read;
    read.Result = TUpdatePage::prMerged;
    read.Answer = std::move(answer);
    return read;
}

TUpdatePage TVdData::MergeUpdatePage(TStream& page) {
    return MergeUpdatePage(ReadUpdatePage(page, GetRN()));
}

TUpdatePage TVdData::MergeUpdatePage(TReadUpdatePage&& page) {
    TUpdatePage result;
    result.Result = page.Result;
    if (result.Result != TUpdatePage::prMerged) return result;
    // Checked again: the database may have moved on while the page was read.
    TXMLNode* songs = page.Answer->FindNode("response > songs", false);
    if (songs && !RevisionsUsable(*songs, GetRN())) {
        result.Result = TUpdatePage::prUnusable;
        return result;
    }
    if (songs) result.Merged = UpdateSongs(*songs);
    result.More = page.Answer->Val("response > more", "") == "1";
    return result;
}

int32_t TVdData::GetRN() {
    int32_t rn = 0;
    for (const TXMLNode* song : Songs()->Items())
        rn = std::max(rn, song->IVal("rn", 0));
    return rn;
}

std::string TVdData::GetLatestDate() {
    int32_t best = 0;
    std::string date;
    for (const TXMLNode* song : Songs()->Items()) {
        const int32_t rn = song->IVal("rn", 0);
        if (rn > best) {
            best = rn;
            date = song->Val("date", "");
        }
    }
    return date;
}

int TVdData::UpdateSongs(TXMLNode& incoming) {
    TXMLNode* songs = Songs();
    int merged = 0;
    for (const TXMLNode* song : incoming.Items()) {
        if (!ValidName(song->Name())) continue;
        UpdateSong(*songs, *song);
        ++merged;
    }
    if (merged > 0) Save();
    return merged;
}

std::string TVdData::GetUpdateList(int32_t sinceRN, bool stripZeros) {
    std::vector<std::string> names;
    for (const TXMLNode* song : Songs()->Items())
        if (song->IVal("rn", 0) > sinceRN) names.push_back(song->Name());
    std::sort(names.begin(), names.end());
    std::string list;
    for (const std::string& name : names) {
        std::string digits = name.substr(1, 4);
        if (stripZeros) {
            size_t nonZero = digits.find_first_not_of('0');
            digits = nonZero == std::string::npos ? "0" : digits.substr(nonZero);
        }
        list += digits + "\n";
    }
    return list;
}

} // namespace vdp
