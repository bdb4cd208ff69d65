// The playlist pane (the list of playlists or the open one, then the two switches) and the
// add-to-playlist window's page. Built fresh on every refresh; nothing is cached.

#include "playlists/vdplaylists.h"

#include "songs/vddata.h"
#include "util/commandlink.h"
#include "util/numbers.h"
#include "util/strutil.h"

namespace vdp {

namespace {

// Raw markup that goes in front of the pane's headings, so it must be joined outside HtmlEscape,
// which would turn the tag into visible text.
const std::string Fav = "<img src=fav.png width=24 height=24 />&nbsp;";

std::string YesNo(bool on) {
    return on ? "YES" : "NO";
}

// Appends a separator and then the link, so it belongs after text already on the row. The node's
// instance token is the command's argument, and the node must therefore suit the word:
// AddEntryHTML passes the recording for "play_n", the song for "view", and the entry itself for
// "remove", "up" and "dn".
void AddLinkPair(std::vector<std::string>& lines, const std::string& word, const TXMLNode& node,
                 const std::string& caption) {
    lines.push_back(" &middot; ");
    lines.push_back(CommandAnchor(CommandHref("pl", word, node.MyInstance()), caption));
}

// The song's number and titles; an entry whose song left the database shows its own number.
void AddEntryHead(std::vector<std::string>& lines, int index, const TXMLNode& entry, const TVdSong* song) {
    // Without a song the number is read from the four characters after the first one of the
    // entry's name, so a name starting "x0042" would show 42. The name must not be empty, because
    // substr throws when its start lies past the end.
    const int number = song ? song->Number() : static_cast<int>(StrToInt64(entry.Name().substr(1, 4), 0));
    // The index counts from 0 and the display from 1: index 0 with song 42 gives "1 (42) ".
    lines.push_back(std::to_string(index + 1) + " (" + std::to_string(number) + ") ");
    lines.push_back(song ? HtmlEscape(song->Titles())
                         : std::string("(this song is no longer in the song list)"));
}

} // namespace

// ---------------------------------------------------------------- the pane

void TVdPlaylists::AddHTML(std::vector<std::string>& lines, const TPlaylistPaneState& state) {
    // An open playlist takes the place of the list, and the link back comes first. The switches
    // follow in both cases.
    if (TVdPlaylist* open = GetOpenPlaylist()) {
        lines.push_back(CommandAnchor(CommandHref("pl", "close"), "Show all playlists"));
        open->AddHTML(lines, state);
    } else {
        AddListHTML(lines, state);
    }
    AddSwitchesHTML(lines, state);
}

void TVdPlaylists::AddListHTML(std::vector<std::string>& lines, const TPlaylistPaneState& state) {
    lines.push_back("<h2>" + Fav + "Playlists [" + CommandAnchor(CommandHref("pl", "create"), "New") +
                    "]</h2>");
    lines.push_back("<table width=100% cellspacing=0 cellpadding=5>");
    for (int i = 0; i < Count(); ++i) {
        TVdPlaylist* playlist = GetPlaylist(i);
        // A skipped playlist still uses up its number, so the numbers shown stay equal to the
        // index plus one.
        if (!playlist) continue;
        std::string bg, position;
        // The playing playlist shows its position before the count: index 2 of 10 entries gives
        // "(3/10)", while other playlists show just "(10)". Playing is not consulted here, unlike
        // in AddEntryHTML, so this row is yellow whenever PlayingPlaylist points to it.
        if (playlist == state.PlayingPlaylist) {
            bg = " bgcolor=yellow";
            position = std::to_string(playlist->FindMediaIndex(state.PlayingMedia) + 1) + "/";
        }
        const std::string token = playlist->MyInstance();
        const int count = playlist->EntryCount();
        lines.push_back("<tr valign=top" + bg + "><td>");
        lines.push_back("<h3>" + std::to_string(i + 1) + ". " + HtmlEscape(playlist->Titles()) + " (" +
                        position + std::to_string(count) + ") " + " &middot " +
                        CommandAnchor(CommandHref("pl", "open", token), "Open"));
        if (count > 0)
            lines.push_back(" &middot " + CommandAnchor(CommandHref("pl", "playall", token), "Play"));
        lines.push_back("</h3></td></tr>");
    }
    lines.push_back("</table>");
}

// Each caption is the switch's present value, and the link carries only the command word, with no
// value to set. The handler therefore has to work out the new state itself.
void TVdPlaylists::AddSwitchesHTML(std::vector<std::string>& lines, const TPlaylistPaneState& state) {
    lines.push_back("<p><li>Auto-view playlist songs: ");
    lines.push_back(CommandAnchor(CommandHref("pl", "focus"), YesNo(state.Focus)));
    lines.push_back("<p><li>Loop playlist: ");
    lines.push_back(CommandAnchor(CommandHref("pl", "loop"), YesNo(state.Loop)));
    lines.push_back("<p><li>Shuffle: ");
    lines.push_back(CommandAnchor(CommandHref("pl", "shuffle"), YesNo(state.Shuffle)));
    lines.push_back("<p><li>Repeat one song: ");
    lines.push_back(CommandAnchor(CommandHref("pl", "repeat1"), YesNo(state.RepeatOne)));
}

// ---------------------------------------------------------------- the open playlist

void TVdPlaylist::AddHTML(std::vector<std::string>& lines, const TPlaylistPaneState& state) {
    const std::string token = MyInstance();
    const int count = EntryCount();
    // Built before the heading because the link sits inside it. An empty playlist gets no Play
    // link, as in the list of playlists.
    const std::string play =
        count > 0 ? " [" + CommandAnchor(CommandHref("pl", "playall", token), "Play") + "]" : "";
    lines.push_back("<h2>" + Fav + HtmlEscape(Titles()) + play + "</h2>");
    if (count == 0)
        lines.push_back(
            "<li>This playlist is empty. Songs can be added to playlists from their own details page.");
    for (int i = 0; i < count; ++i) {
        // The table is opened by the first entry and closed by the last, so an empty playlist
        // leaves no empty table behind.
        if (i == 0) lines.push_back("<table width=\"100%\" cellspacing=0 cellpadding=5>");
        AddEntryHTML(lines, i, state);
        if (i == count - 1) lines.push_back("</table>");
    }
    lines.push_back("<p><li>" +
                    CommandAnchor(CommandHref("pl", "random", token), "Add a random song to this playlist"));
    // The playlist at index 0 gets neither link, so the pane offers no way to rename or delete it.
    if (MyIndex() > 0) {
        lines.push_back("<p><li>" +
                        CommandAnchor(CommandHref("pl", "rename", token), "Rename this playlist"));
        lines.push_back("<p><li>" +
                        CommandAnchor(CommandHref("pl", "delete", token), "Delete this playlist"));
    }
}

// Writes one table row and also rebinds the entry to its recording, so drawing the pane changes
// the entry's state. The index must lie within 0 to EntryCount() - 1, since the entry is
// dereferenced unchecked; AddHTML's loop keeps to that.
void TVdPlaylist::AddEntryHTML(std::vector<std::string>& lines, int index, const TPlaylistPaneState& state) {
    TXMLNode& entry = *Entry(index);
    TVdSong* song = GetSong(index);
    TVdMedia* media = song ? song->FindMedia(entry) : nullptr;
    // Bound as LoadList binds it, so the entry that plays is found however play began.
    entry.SetObjNode(media);
    // False when the song is gone, the recording is not found or it has no file. Such a row is
    // grey, with no Play link and no failure text.
    const bool playable = media && media->HasFile();

    std::string bg;
    // Grey is decided first, so an entry without a file is never yellow. Yellow needs the playlist
    // to match as well as the recording: one held by two playlists is marked only in the one being
    // played.
    if (!playable)
        bg = " bgcolor=\"#E0E0E0\" ";
    else if (media == state.PlayingMedia && this == state.PlayingPlaylist && state.Playing)
        bg = " bgcolor=\"yellow\" ";

    lines.push_back("<tr valign=top" + bg + "><td>");
    lines.push_back("<li>");
    AddEntryHead(lines, index, entry, song);
    // PlayFailure may be unset, so it is tested before the call. An empty answer means there is
    // nothing to report.
    const std::string failure = playable && state.PlayFailure ? state.PlayFailure(media) : std::string();
    if (!failure.empty()) lines.push_back("<br><font size=-1 color=red>" + HtmlEscape(failure) + "</font>");
    if (playable) AddLinkPair(lines, "play_n", *media, "Play");
    // "view" and "remove" need the song; without it both would do nothing.
    if (song) {
        AddLinkPair(lines, "view", *song, "View");
        AddLinkPair(lines, "remove", entry, "Remove");
    }
    // Moving needs only the entry, so these links stay even when the song is gone. The first entry
    // has no "up", the last no "dn", and a single entry has neither.
    if (index > 0) AddLinkPair(lines, "up", entry, "Move up");
    if (index < EntryCount() - 1) AddLinkPair(lines, "dn", entry, "Move down");
    lines.push_back("</td></tr>");
}

// ---------------------------------------------------------------- the add-to-playlist window

void TVdPlaylists::AddToPlaylistHTML(std::vector<std::string>& lines, TVdMedia* media) {
    const TVdSong* song = media ? media->Song() : nullptr;
    // A non-null song implies a non-null media, which is what lets the recording line below
    // dereference media after testing only the song.
    if (song)
        lines.push_back("<p><b>Song:</b> " + HtmlEscape(song->Titles()) + " (" +
                        std::to_string(song->Number()) + ")");
    // Which of the song's recordings, as its page numbers them, and who sings.
    if (song && media->Parent())
        lines.push_back("<p><b>Recording:</b> #" + std::to_string(media->Parent()->IndexOf(media) + 1) +
                        " &middot; " + HtmlEscape(media->Singers()));
    lines.push_back("<p><hr size=1></p>");
    lines.push_back("<p>Playlists:");
    for (int i = 0; i < Count(); ++i) {
        TVdPlaylist* playlist = GetPlaylist(i);
        if (!playlist) continue;
        lines.push_back("<p><font size=+1><b>" + HtmlEscape(playlist->Titles()) + "</b></font> &ndash; ");
        // A playlist that already holds the recording gets plain text in place of a link, so this
        // page offers no second add.
        if (playlist->ContainsMedia(media))
            lines.push_back(" Already here");
        else
            lines.push_back(" <a href=\"" + playlist->MyInstance() + "\">Add here</a>");
    }
    // Links in this window are bare words, not CommandHref commands: a playlist's token means add
    // there, beside the fixed "new" and "cancel". A token must therefore never equal either word.
    lines.push_back("<p><a href=\"new\">New playlist...</a>");
    lines.push_back("<p><hr size=1></p>");
    lines.push_back("<p><A href=\"cancel\">Cancel</a>");
}

} // namespace vdp
