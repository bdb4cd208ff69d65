/*
 * Keeps one fixed table of a song's texts and answers lookups into it by layout letter or by
 * searched text, the first fitting row winning. CompletedLayout checks a stored layout against
 * these rows, then gives each row it lacks a place on one side of the dash. ShownFieldCount reads
 * the same strings but checks nothing.
 */
#include "songs/songfields.h"

#include "xmlstore/xmlnode.h"

#include <algorithm>
#include <array>

namespace vdp {

namespace {

constexpr std::array<TSongField, 4> Fields{{
    {"r", "r2", "Roman original lyrics", "Lyrics", "", stLyrics, true, true},
    {"n", "n2", "Native (usually Bengali) script", "Native script", "", stNative, true, true},
    {"e", "e2", "English translation", "Translation", "", stTranslation, true, true},
    {"o", "o2", "Purport (English)", "Purport", "<b>Purport:</b><p>", stTextCount, false, false},
}};

} // namespace

std::span<const TSongField> SongFields() {
    return Fields;
}

const TSongField* SongFieldOf(char letter, std::span<const TSongField> fields) {
    for (const TSongField& field : fields)
        if (field.Letter() == letter) return &field;
    return nullptr;
}

const TSongField& SearchedField(TSongText text) {
    for (const TSongField& field : Fields)
        if (field.Search == text) return field;
    return Fields[0];
}

std::string SongFieldText(const TXMLNode& song, const TSongField& field) {
    std::string text = song.Val(field.Name, "");
    return text.empty() ? song.Val(field.Fallback, "") : text;
}

std::string CompletedLayout(std::string_view layout, std::span<const TSongField> fields) {
    if (std::count(layout.begin(), layout.end(), '-') != 1) return "";
    for (size_t i = 0; i < layout.size(); ++i) {
        const char c = layout[i];
        // Looking only to the right is enough: a repeated letter is caught at its first copy.
        if (c != '-' && (!SongFieldOf(c, fields) || layout.find(c, i + 1) != std::string_view::npos))
            return "";
    }
    std::string completed(layout);
    // Missing fields join in table order: "re-" becomes "ren-" and then "ren-o".
    for (const TSongField& field : fields) {
        if (completed.find(field.Letter()) != std::string::npos) continue;
        if (field.ShownByDefault)
            completed.insert(completed.find('-'), 1, field.Letter());
        else
            completed.push_back(field.Letter());
    }
    return completed;
}

size_t ShownFieldCount(std::string_view layout) {
    // Without a dash the whole length counts; "rne-o" gives 3.
    return std::min(layout.find('-'), layout.size());
}

} // namespace vdp
