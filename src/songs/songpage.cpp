// The song page: the head (date, place, recordings strip) and the body (the song's texts in the
// user's layout, the wiki link and the layout editor). Built afresh on every refresh.

#include "songs/songpage.h"

#include "songs/search.h"
#include "songs/songfields.h"
#include "songs/songmarkup.h"
#include "songs/vddata.h"
#include "util/buildconfig.h"
#include "util/commandlink.h"
#include "util/numbers.h"
#include "util/strutil.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace vdp {

namespace {

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

std::string LineHeight(int lineH) {
    switch (lineH) {
    case 0:
        return "1.1";
    case 1:
        return "1.4";
    case 2:
        return "1.7";
    default:
        return "1.6";
    }
}

// The search goes on after the inserted text, so a `to` that holds `from` is not replaced again
// and the loop ends.
void ReplaceAll(std::string& text, char from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, 1, to);
}

// Search matches are marked with these bytes while the text is still plain (no text holds
// them), and turned into markup once the field's own markup is in place.
constexpr char MatchStart = '\x01', MatchEnd = '\x02', StrongMatchStart = '\x03';

// Where the page opens: the first strong match (where the query's words stand together), or
// the first match when none is strong.
struct TMatchAnchor {
    // Set once the anchor is written; the page's fields share one TMatchAnchor, so a later field
    // adds no second one.
    bool Given = false;
    bool StrongOnly = false;
};

// Marks the stretches of `value` (the field `name` as stored) where the search matched; a
// stretch's ends move out of markup, so that the marks never split a tag.
void MarkMatches(const TVdSong& song, const std::string& name, std::string& value,
                 const std::vector<TSearchMatch>& matches) {
    const TXMLNode* field = song.ChildByName(name);
    // Offsets count the stored bytes: a value stored in another form than shown is left plain.
    if (!field || field->Value() != value) return;
    // From the last match to the first, so that the inserted bytes leave the offsets still to come
    // unchanged. This needs each field's matches in text order and apart, as SearchMatches returns
    // them.
    for (auto m = matches.rbegin(); m != matches.rend(); ++m) {
        if (m->Field != name || m->Start + m->Length > value.size()) continue;
        size_t start = m->Start, end = m->Start + m->Length;
        // With "[i]ab" a start of 1 moves to 3, past the tag; an end inside a tag moves back to
        // its opening bracket. A match wholly inside a tag shrinks to nothing and gets no marks.
        while (start < end && InSongMarkup(value, start))
            ++start;
        while (end > start && InSongMarkup(value, end))
            --end;
        if (start >= end) continue;
        // The end goes in first: a mark at `start` would push `end` one byte on.
        value.insert(end, 1, MatchEnd);
        value.insert(start, 1, m->Strong ? StrongMatchStart : MatchStart);
    }
}

// The field, or its secondary fallback; wrapped either way, so a fallback value ends up
// inside two wrappers.
std::string FieldValue(const TVdSong& song, const std::string& name, const std::string& fallback,
                       const std::string& lineHeight, const std::vector<TSearchMatch>& matches) {
    std::string value = song.S_Val(name, "");
    if (value.empty() && !fallback.empty()) {
        // The empty fallback stops the recursion after one step. The fallback's own name goes
        // along, since a match's Field may be "r2" rather than "r".
        value = FieldValue(song, fallback, "", lineHeight, matches);
    } else {
        // Marks go in before the conversion, because match offsets count stored bytes and escaping
        // makes the text longer.
        MarkMatches(song, name, value, matches);
        value = SongTextHtml(value);
    }
    return "<div style=\"line-height:" + lineHeight + ";\">" + value + "</div>";
}

void ReplaceMatchMarks(std::string& block, TMatchAnchor& anchor) {
    for (size_t at = block.find_first_of("\x01\x02\x03"); at != std::string::npos;
         at = block.find_first_of("\x01\x02\x03", at)) {
        std::string markup = "</span>";
        if (block[at] != MatchEnd) {
            markup = "<span style=\"background-color:#ffe27a;\">";
            // With StrongOnly set, a MatchStart byte gets just its colour and the first
            // StrongMatchStart also gets the anchor; otherwise the first start mark takes it.
            if (!anchor.Given && (block[at] == StrongMatchStart || !anchor.StrongOnly)) {
                markup = "<a name=\"vdp-match\"></a>" + markup;
                anchor.Given = true;
            }
        }
        block.replace(at, 1, markup);
        at += markup.size();
    }
}

std::string FieldBlock(const TVdSong& song, const TSongField& field, const std::string& lineHeight,
                       const std::vector<TSearchMatch>& matches, TMatchAnchor& anchor) {
    std::string block = FieldValue(song, field.Name, field.Fallback, lineHeight, matches);
    // Must follow SongTextHtml, which FieldValue has run by now: put in earlier, the spans would
    // be dropped as tags it does not keep.
    ReplaceMatchMarks(block, anchor);
    if (field.Lines) ReplaceAll(block, '\r', "<br>");
    return field.PageHeading + block;
}

// For a horizontal page the caller opens the table and its row; the closing tags are written here
// on reaching the dash, so such a layout needs one. Letters after the dash are hidden fields and
// are not looked at.
void AddFieldBlocks(const TVdSong& song, const TPageLayout& page, const std::vector<TSearchMatch>& matches,
                    std::vector<std::string>& lines) {
    const bool vertical = page.Style == lsVertical;
    TMatchAnchor anchor;
    // Decided from all matches before the first block is made, because a weak match in the lyrics
    // may come before a strong one in the translation.
    anchor.StrongOnly =
        std::any_of(matches.begin(), matches.end(), [](const TSearchMatch& m) { return m.Strong; });
    const std::string lineHeight = LineHeight(page.LineH);
    const std::string& layout = page.Layout;
    for (size_t i = 0; i < layout.size(); ++i) {
        if (layout[i] == '-') {
            if (!vertical) lines.push_back("</tr></table>");
            return;
        }
        const TSongField* field = SongFieldOf(layout[i]);
        if (!field) continue;
        const std::string block = FieldBlock(song, *field, lineHeight, matches, anchor);
        if (!vertical) {
            lines.push_back("<td>" + block + "</td>");
            continue;
        }
        if (i > 0) lines.push_back("<p><hr width=\"33%\" align=left></p>");
        lines.push_back(block);
    }
}

// Children that are not TVdMedia are passed over, and a missing "mm" gives an empty list, so
// callers need no null check.
std::vector<TVdMedia*> Recordings(const TXMLNode* mm) {
    std::vector<TVdMedia*> list;
    if (!mm) return list;
    for (TXMLNode* node : mm->Items())
        if (auto* media = dynamic_cast<TVdMedia*>(node)) list.push_back(media);
    return list;
}

void AddRecordingCells(const TVdSong& song, const TRecordingMarks& marks, std::vector<std::string>& lines) {
    const std::vector<TVdMedia*> recordings = Recordings(song.ChildByName("mm"));
    // Tests the full list, extras included: a song with extra recordings only gets neither a cell
    // nor this message.
    if (recordings.empty()) {
        lines.push_back("<td>No audio available</td>");
        return;
    }
    bool first = true;
    for (TVdMedia* media : recordings) {
        if (media->IsExtra()) continue;
        if (!first) lines.push_back("<td>&nbsp;</td>");
        lines.push_back(media->TableTD(marks));
        first = false;
    }
}

// "#n " when the song has several recordings; n counts the extra ones too.
std::string RecordingNumber(const TVdMedia& media) {
    // Counts among the siblings under the same parent, found by address. With three recordings of
    // which the second is extra, the head shows #1 and #3.
    const std::vector<TVdMedia*> recordings = Recordings(media.Parent());
    if (recordings.size() < 2) return "";
    for (size_t i = 0; i < recordings.size(); ++i)
        if (recordings[i] == &media) return "#" + std::to_string(i + 1) + " ";
    return "";
}

std::string CellColour(const TVdMedia& media, const TRecordingMarks& marks) {
    switch (marks.PlayStatusOf(media)) {
    case plPlaying:
        return " bgcolor=yellow";
    case plOpening:
    case plPaused:
        return " bgcolor=silver";
    default:
        return "";
    }
}

bool IsPlayingOrPaused(TPlayStatus status) {
    return status == plOpening || status == plPlaying || status == plPaused;
}

// `word` is both the command sent and the caption shown after the picture, so changing one changes
// the other.
std::string CommandLink(const std::string& word, const std::string& token, const std::string& picture) {
    return CommandAnchor(CommandHref(word, token), picture + word);
}

// Only a recording not yet fetched or one ready to play gets a link; waiting and running downloads
// are plain text. CmdHTML looks for "href" in the result to tell whether there is a link.
std::string StatusPart(const TVdMedia& media, TDownloadStatus status, const TRecordingMarks& marks) {
    const std::string token = media.MyInstance();
    switch (status) {
    case dsNone:
        return CommandLink("Download", token,
                           "<img src=\"download.png\" noborder width=32 height=24 border=0 align=middle />");
    case dsQueued:
        return "<font color=gray>Queued...</font>";
    case dsNext:
        return "<font color=green>Queued...</font>";
    case dsDownloading:
        return "<font color=green>Downloading...</font>";
    case dsDownloaded:
        // A recording that plays already has the play bar.
        if (IsPlayingOrPaused(marks.PlayStatusOf(media))) return "";
        return CommandLink("Play", token,
                           "<img src=\"play.png\" noborder width=36 height=24 border=0 align=middle />");
    }
    return "";
}

// Why the last download failed, with a link that tries again.
std::string FailureLine(const TVdMedia& media, const std::string& reason) {
    return "<br><font size=-1 color=red>Download failed" + (reason.empty() ? "" : ": " + HtmlEscape(reason)) +
           " &middot; " + CommandAnchor(CommandHref("Download", media.MyInstance()), "Try again") + "</font>";
}

std::string FavLink(const TVdMedia& media) {
    return " " +
           CommandAnchor(CommandHref("pl", "add", media.MyInstance()),
                         "<img src=\"addfav.png\" noborder height=28 width=30 border=0 align=middle /> Fav");
}

// The head in rows: date, place and notes across the top, then `columns` recordings a row. Only
// a cell's first line (its number and links) is kept whole, a line of its own; what follows it
// (singers, why a download failed) may wrap.
void AddRecordingRows(const TVdSong& song, const TRecordingMarks& marks, int columns,
                      std::vector<std::string>& lines) {
    std::vector<std::string> cells;
    const std::vector<TVdMedia*> recordings = Recordings(song.ChildByName("mm"));
    for (TVdMedia* media : recordings) {
        if (media->IsExtra()) continue;
        const std::string cell = RecordingNumber(*media) + media->CmdHTML(marks);
        // CmdHTML puts a break before the singers, so the first one ends the line of links. The 4
        // below is the length of that tag, dropped because the div already ends the line. The min
        // calls turn a cell without a break into a full first line and an empty rest.
        const size_t lineEnd = std::min(cell.find("<br>"), cell.size());
        cells.push_back("<td" + CellColour(*media, marks) + "><div style=\"white-space:nowrap\">" +
                        cell.substr(0, lineEnd) + "</div>" + cell.substr(std::min(lineEnd + 4, cell.size())) +
                        "</td>");
    }
    if (recordings.empty()) cells.push_back("<td>No audio available</td>");
    for (size_t i = 0; i < cells.size(); ++i) {
        // With 2 columns and 3 cells, rows begin at cells 0 and 2. `columns` must be at least 1,
        // as it divides here; HTMLHead sees to that.
        if (i % size_t(columns) == 0) lines.push_back(i == 0 ? "<tr valign=top>" : "</tr><tr valign=top>");
        lines.push_back(cells[i]);
    }
    if (!cells.empty()) lines.push_back("</tr>");
}

} // namespace

// ---------------------------------------------------------------- recordings

TDownloadStatus TRecordingMarks::DownloadStatus(const TVdMedia& media) const {
    // Goes by the file alone, so this version reports no queued or running download.
    return media.HasFile() ? dsDownloaded : dsNone;
}

// The plus sign matters: HTML reads "+2" as a step up from the base size and a bare "2" as a size
// of its own. A negative number brings its own sign.
std::string FontDeltaTag(int delta) {
    return "<font size=\"" + std::string(delta >= 0 ? "+" : "") + std::to_string(delta) + "\">";
}

std::string TVdMedia::CmdHTML(const TRecordingMarks& marks) const {
    const TDownloadStatus status = marks.DownloadStatus(*this);
    std::string html = StatusPart(*this, status, marks);
    const bool failed = marks.DownloadFailed(*this);
    if (failed) html += " <font color=red>(!)</font>";
    if (status == dsDownloaded) {
        // The dot only parts two links: a recording that is playing has no Play link, so Fav
        // stands alone.
        if (html.find("href") != std::string::npos) html += " &middot; ";
        html += FavLink(*this);
    }
    // This first break is where AddRecordingRows cuts the cell, so nothing before it may hold one.
    html += "<br><font size=-1>" + SongTextHtml(Singers()) + "</font>";
    // Shown only while nothing is under way: once a retry is queued or running, the reason and its
    // link go, though the red mark stays as long as DownloadFailed says so.
    if (failed && status == dsNone) html += FailureLine(*this, marks.FailureReason(*this));
    const std::string playFailure = status == dsDownloaded ? marks.PlayFailure(*this) : std::string();
    if (!playFailure.empty()) html += "<br><font size=-1 color=red>" + HtmlEscape(playFailure) + "</font>";
    // Zero or less shows no link. The link sends the same Play command as the play picture; the
    // position stands only in its caption.
    if (const int32_t resume = status == dsDownloaded ? marks.ResumeAt(*this) : 0; resume > 0)
        html += "<br><font size=-1>" +
                CommandAnchor(CommandHref("Play", MyInstance()), "Resume at " + MinutesSeconds(resume)) +
                "</font>";
    return html;
}

std::string TVdMedia::TableTD(const TRecordingMarks& marks) const {
    return "<td" + CellColour(*this, marks) + "><nobr>" + RecordingNumber(*this) + CmdHTML(marks) +
           "</nobr></td>";
}

// ---------------------------------------------------------------- song

std::string TVdSong::HTMLHead(const TPageLayout& page, const TRecordingMarks& marks) {
    std::vector<std::string> lines;
    lines.push_back(FontDeltaTag(page.FontDelta));
    // A positive HeadColumns chooses the table in rows, with the song number on top; zero or less
    // gives the single strip of recordings.
    if (page.HeadColumns > 0) {
        int cells = 0;
        for (const TVdMedia* media : Recordings(ChildByName("mm")))
            cells += media->IsExtra() ? 0 : 1;
        // Five recordings under a limit of 3 give 3 columns, two give 2. The lower bound of 1
        // keeps the colspan and the row division valid when there are none to show.
        const int columns = std::clamp(cells, 1, page.HeadColumns);
        lines.push_back(
            "<table cellspacing=0 cellpadding=8><tr valign=top><td colspan=" + std::to_string(columns) +
            "><font size=+3><b>" + std::to_string(Number()) + "</b></font>&nbsp;&nbsp; <font size=2>" +
            SongTextHtml(Date()) + (Place().empty() ? "" : " &middot; " + SongTextHtml(Place())));
        const std::string info = Info();
        if (!info.empty()) lines.push_back("<br>" + SongTextHtml(info));
        lines.push_back("</font></td></tr>");
        AddRecordingRows(*this, marks, columns, lines);
        lines.push_back("</table>");
        return JoinLines(lines);
    }
    lines.push_back("<table cellspacing=0 cellpadding=14><tr valign=top>");
    lines.push_back("<td><font size=2>" + SongTextHtml(Date()) + "<br>" + SongTextHtml(Place()));
    const std::string info = Info();
    if (!info.empty()) lines.push_back("<br>" + SongTextHtml(info));
    lines.push_back("</font></td>");
    AddRecordingCells(*this, marks, lines);
    lines.push_back("</tr></table>");
    return JoinLines(lines);
}

std::string TVdSong::HTMLBody(const TPageLayout& page, const std::vector<TSearchMatch>& matches) {
    std::vector<std::string> lines;
    lines.push_back(FontDeltaTag(page.FontDelta));
    if (page.Style != lsVertical) lines.push_back("<table cellspacing=0 cellpadding=20><tr valign=top>");
    AddFieldBlocks(*this, page, matches, lines);
    // The name is percent-encoded for the address, then the whole address is escaped for the
    // attribute. An empty name gives no link.
    const std::string wikiName = URL();
    if (!wikiName.empty())
        lines.push_back("<p><a href=\"" +
                        HtmlEscape(std::string(config::WikiSongUrl) + PercentEncode(wikiName)) +
                        "\">View this song on " + HtmlEscape(config::WikiName) + "</a></p>");
    lines.push_back("</font>");
    lines.push_back("<p><hr>");
    // Editor lines go in unescaped, so they must be HTML already.
    lines.insert(lines.end(), page.Editor.begin(), page.Editor.end());
    return JoinLines(lines);
}

std::string TVdSong::HTMLPrint(const TPageLayout& page) {
    std::vector<std::string> lines;
    // Titles are escaped as plain text, so a tag in square brackets shows as typed, while the
    // date, place and notes below keep their formatting.
    lines.push_back("<h2>" + std::to_string(Number()) + ". " + HtmlEscape(Titles()) + "</h2>");
    std::string when = SongTextHtml(Date());
    // The dot is added only after earlier text: with no date, the line starts with the place and
    // has one dot before the notes.
    for (const std::string& part : {Place(), Info()})
        if (!part.empty()) when += (when.empty() ? "" : " &middot; ") + SongTextHtml(part);
    if (!when.empty()) lines.push_back("<p><font size=-1>" + when + "</font></p>");
    lines.push_back(FontDeltaTag(page.FontDelta));
    if (page.Style != lsVertical) lines.push_back("<table cellspacing=0 cellpadding=10><tr valign=top>");
    // With no matches there are no marks and no anchor, so the print carries no search colours.
    AddFieldBlocks(*this, page, {}, lines);
    lines.push_back("</font>");
    return JoinLines(lines);
}

} // namespace vdp
