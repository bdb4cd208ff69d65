#pragma once
// The texts a song holds, described once: the song page, the layout editor, the export, the
// search and the tools take their letters, captions and fallbacks from this table. A new text
// is a new row of SongFields() (songfields.cpp); saved layouts gain it without being reset.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vdp {

class TXMLNode;

// The texts of a song that are searched word by word.
enum TSongText : uint8_t {
    stLyrics,      // "r" or "r2", as the Roman search key takes it
    stTranslation, // "e" or "e2", as the English search key takes it
    stNative,      // "n" or "n2": the lyrics in their own script
    stTextCount    // in a field's row: a text that is not searched
};

struct TSongField {
    // The song's child holding the text; its letter stands for the field in a page layout.
    const char* Name;
    // The child read when the first is missing or empty ("r2" for "r").
    const char* Fallback;
    // How the layout editor names it.
    const char* Caption;
    // The line above it in an exported song.
    const char* ExportHeading;
    // HTML before the text on the song page ("" for none).
    const char* PageHeading;
    // Which searched text it is; stTextCount when it is not searched.
    TSongText Search;
    // Where the field goes when a layout does not have it yet: among the shown fields (at the
    // end of them) or among the hidden ones.
    bool ShownByDefault;
    // Its line breaks are kept on the page (verses); otherwise its lines flow as prose.
    bool Lines;

    char Letter() const { return Name[0]; }
};

// Every field, in the order an exported song lists them.
std::span<const TSongField> SongFields();
// The field a layout letter stands for; nullptr for an unknown letter.
const TSongField* SongFieldOf(char letter, std::span<const TSongField> fields = SongFields());
// The field searched as `text`.
const TSongField& SearchedField(TSongText text);

// The field's text in `song`: its own child's value, else its fallback's ("" when neither).
std::string SongFieldText(const TXMLNode& song, const TSongField& field);

// A page layout is the fields' letters in the order shown, a "-", then the hidden ones
// ("rne-o"). A stored layout is checked against the known fields: each letter known and once,
// one "-". Fields it does not name yet are added (shown or hidden as their row says), so a
// layout saved before a field existed keeps its order. "" when the layout cannot be used.
std::string CompletedLayout(std::string_view layout, std::span<const TSongField> fields = SongFields());
// How many fields the layout shows.
size_t ShownFieldCount(std::string_view layout);

} // namespace vdp
