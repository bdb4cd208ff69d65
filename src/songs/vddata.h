#pragma once
// The song database: songs ("n" + four digits) below "songs", each with its fields and its
// recordings ("mf" primary, "mf2" secondary) below "mm".

#include "songs/normalize.h"
#include "songs/ranking.h"
#include "songs/search.h"
#include "songs/songpage.h"
#include "xmlstore/xmlfile.h"

#include <memory>
#include <string>

namespace vdp {

class TVdSong;
class TVdMedia;

// The collection's songs are numbered 1 to SongCount.
constexpr int SongCount = 5018;

// True when `text` is not empty and all decimal digits.
bool IsNumeric2(std::string_view text);
// True for a song node name as the update delivers it: "n" and exactly four digits.
bool ValidName(std::string_view name);

// What one page of the update server gave.
struct TUpdatePage {
    enum TResult {
        prMerged,      // read to its end, its songs merged (and saved when there were any)
        prNotAnUpdate, // does not begin with "<vdp_server>"
        prUnusable,    // cut short, malformed, nested too deeply, or its revision numbers make no sense
    };
    TResult Result = prUnusable;
    int Merged = 0;
    // The server has further songs ("response > more" is "1").
    bool More = false;
};

// A page read and checked apart from the database, so that it can be read on any thread; merged
// by TVdData::MergeUpdatePage.
struct TReadUpdatePage {
    TUpdatePage::TResult Result = TUpdatePage::prUnusable;
    // The page's tree when Result is prMerged (usable).
    std::unique_ptr<TXMLNode> Answer;
};
// Reads one page of the update server from `page` and checks it against `heldRN`, the highest
// revision the database holds (TVdData::GetRN). Touches no database.
TReadUpdatePage ReadUpdatePage(TStream& page, int32_t heldRN);

// How far above the highest revision held a page's revision numbers may go. A real update moves
// the number by one per corrected song; a jump this large is a damaged or hostile answer, and
// storing it would make every later update ask for revisions that never come.
constexpr int64_t MaxRevisionStep = 1000000;

// The song text the update server puts in one page at most (it ends a page early, "more" = "1",
// once the songs in it pass this); 40 songs, its usual page, are some 90 KB. The program takes a
// page of up to ten times this and refuses a larger answer unread.
constexpr int64_t UpdatePageBytes = 256 * 1024;

class TVdData : public TCompressedXmlFile {
public:
    TXMLNode* CreateNode(const std::string& name) override;
    // The "songs" node, created empty when absent.
    TXMLNode* Songs();
    // The folder this database's recordings live in (with a trailing "/"; empty until set, by
    // the controller at start or by a tool).
    void SetMediaDir(const std::u16string& dir);
    const std::u16string& MediaDir() const { return FMediaDir; }
    // The song at `index` in database order; nullptr when out of range.
    TVdSong* GetSong(int index);
    // Every recording whose file is on disk, in database order (a list of references).
    TXMLNodeList GetLocalMediaList();
    // Saves compressed, then a plain development copy (".xml") when running from a
    // development build of the program (a copy that cannot be written is skipped).
    bool Save() override;
    // Songs matching a number or a few words (search.h says how a query is read), in database
    // order; see search.cpp. A query without Latin letters finds the songs whose native-script
    // lyrics hold its words one after the other, and nothing when it has no such words either.
    TXMLNodeList Search(const std::string& text);
    // The songs a search lists for the user: Search's songs and those that fit in weaker ways,
    // best fitting first (ranking.h). With `explain`, each song says what matched.
    TRanking SearchRanked(const std::string& text, bool explain = false);

    // Revisions from the update server (updatesongs.cpp).
    // The highest revision number held; 0 for an empty database.
    int32_t GetRN();
    // The revision date of the song with the highest revision number; empty when none has one.
    std::string GetLatestDate();
    // Merges the songs below `songs` (an update page) and saves when any was merged.
    int UpdateSongs(TXMLNode& songs);
    // Reads one page of the update server from `page` and merges it only when the whole page
    // is usable; a page that is not merges nothing.
    TUpdatePage MergeUpdatePage(TStream& page);
    // Merges a page read by ReadUpdatePage (against this database's GetRN()); an unusable page
    // merges nothing.
    TUpdatePage MergeUpdatePage(TReadUpdatePage&& page);
    // The songs newer than `sinceRN`, one number per line in ascending order.
    std::string GetUpdateList(int32_t sinceRN, bool stripZeros);

    TVdData(const std::string& name = "");
    ~TVdData() override;
    // Counts changes anywhere in the database, so caches built from it can tell they are stale.
    void EventDataChange() override;
    uint64_t Generation() const { return FGeneration; }

    // Computes the search keys of up to `songCount` more songs, so that the first search costs
    // no more than any other: called while the window is idle after a load. True once every
    // song has its keys and the index is built.
    bool PrepareSearch(int songCount);
    // A song's Roman and English keys, one line each, as searches see them.
    std::string SearchKeys(const TVdSong& song);
    // The songs' words (wordindex.h), brought up to date with the songs first.
    const TWordIndex& WordIndex();

private:
    uint64_t FGeneration = 0;
    int FPrepared = 0; // songs PrepareSearch has been through
    struct TKeyIndex;
    // Every song's cached keys laid end to end, so a search is a few long scans.
    std::unique_ptr<TKeyIndex> FKeyIndex;
    TKeyIndex& KeyIndex(bool consonants);
    // Built from the key index's songs, as they were when it began (their key stamps).
    std::u16string FMediaDir;
    std::unique_ptr<TWordIndex> FWordIndex;
    std::vector<uint64_t> FWordIndexStamps;
    // The word index for the key index's songs, begun anew when those changed.
    TWordIndex& CurrentWordIndex();
    // Marks the songs whose keys hold the query's Roman or English key; when none does, those
    // whose lyrics' consonants hold its consonants.
    void PhraseHits(const TSearchQuery& query, std::vector<char>& roman, std::vector<char>& english,
                    std::vector<char>& consonants);
};

// A search key and the song's child it is made from: "r" or "r2", "e" or "e2"; "" when the song
// has no translation.
struct TFieldKey {
    const char* Field = "";
    std::string Key;
};

class TVdSong : public TXMLNode {
public:
    using TXMLNode::TXMLNode;

    TXMLNode* MM();
    int MediaCount() { return MM()->Count(); }
    TVdMedia* GetMedia(int index);
    int Number() const;
    std::u16string TitleW() const;
    std::string Titles() const;
    std::string Date() const;
    std::string Place() const;
    std::string Info() const;
    std::string URL() const { return Val("u", ""); }
    bool HasPrimaryLyrics() const;
    // The sub-folder of the media folder for this song's recordings.
    std::string sHard(bool legacy) const;
    void AddLocalMediaList(TXMLNodeList& list);
    // The recording whose local file is the value of a playlist entry.
    TVdMedia* FindMedia(const TXMLNode& entry);

    // Repairs run on every song the update merges.
    void FixStuff();
    void FixUnicode();
    void FixEnglish();
    void FixMM();
    void FixM2();
    void FixCR();

    // Search keys, computed on first use and kept for the life of the node. The database's
    // search index takes them over (these fields are then empty): see TVdData::SearchKeys.
    void EnsureNT(bool roman, bool english, bool consonants);
    // The keys EnsureNT computes with the field each is made from; with `spans`, the stretch of
    // that field's text behind each key character (UTF-16 units of WVal for the lyrics, bytes of
    // the value for the translation).
    TFieldKey RomanKeyOf(TKeySpans* spans = nullptr) const;
    TFieldKey EnglishKeyOf(TKeySpans* spans = nullptr) const;

    // The song page (songpage.cpp): head (date, place, recordings) and body (texts, layout
    // editor), laid out by `layout`.
    std::string HTMLHead(const TPageLayout& layout, const TRecordingMarks& marks = {});
    // With `matches` (where a search matched, SearchMatches), those stretches of the shown texts
    // are marked, the first with the anchor "vdp-match".
    std::string HTMLBody(const TPageLayout& layout, const std::vector<TSearchMatch>& matches = {});
    // The page for paper: the number and title as a heading, date and place, then the texts in
    // `layout` as the screen shows them; no links, no layout editor.
    std::string HTMLPrint(const TPageLayout& layout);

    std::string RomanKey;
    std::string EnglishKey;
    std::string ConsonantKey;
    // Changes whenever the keys are computed, so the database's key index sees them change.
    uint64_t KeyStamp = 0;
};

class TVdMedia : public TXMLNode {
public:
    using TXMLNode::TXMLNode;

    TVdSong* Song() const;
    std::string URL() const { return Val("u", ""); }
    bool IsExtra() const;
    std::string Singers() const;
    // Has a singer: "g" present, not empty and not "0".
    bool HasSinger() const { return BVal("g", false); }

    // The media folder of the database holding this recording ("" when it is in none, or the
    // database has no folder set).
    const std::u16string& MediaDir() const;
    // MediaDir + sHard + "/".
    std::u16string BaseDir(bool legacy) const;
    // The local file for this recording. The current form copies a file stored under the older
    // folder scheme over on first use.
    std::u16string FileNameW(bool legacy) const;
    bool HasFile() const;

    // One cell of the song page's recordings table, and its contents (songpage.cpp).
    std::string TableTD(const TRecordingMarks& marks) const;
    std::string CmdHTML(const TRecordingMarks& marks) const;
};

} // namespace vdp
