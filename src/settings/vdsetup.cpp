// The settings document: typed access with defaults and clamps, the "layout=" commands, the
// layout editor's HTML, window controls and the last song.

#include "settings/vdsetup.h"

#include "platform/platform.h"
#include "songs/songfields.h"
#include "util/buildconfig.h"
#include "util/commandlink.h"
#include "util/numbers.h"
#include "util/strutil.h"

#include <algorithm>
#include <utility>

namespace vdp {

namespace {

constexpr int MinFontDelta = -1;
constexpr int MaxFontDelta = 3;
// Each letter is a field; those before the "-" are shown in that order, those after it are hidden.
// Here r, n and e are shown and o is hidden.
constexpr const char* DefaultLayoutH = "rne-o";
// Used by GetLayoutH when a horizontal layout is stored but nothing usable comes out of it;
// DefaultLayoutH is for when none is stored.
constexpr const char* RepairedLayoutH = "re-on";
constexpr const char* DefaultLayoutV = "reon-";

std::string FieldCaption(char letter) {
    const TSongField* field = SongFieldOf(letter);
    return field ? field->Caption : "";
}

// `op` is the text LayoutOperation takes apart, so a new link made here needs a matching branch
// there.
std::string LayoutLink(const std::string& op, const std::string& text) {
    return CommandAnchor(CommandHref("layout", op), text);
}

// --- moves inside a layout string (0-based positions)

// Trades the characters at p - 1 and p; nothing when either is missing.
std::string SwapWithPrevious(std::string layout, size_t p) {
    // The bounds make moves at either edge harmless: p = 0 has no character before it, and p =
    // size, which ".dn" asks for at the last character, has none of its own.
    if (p >= 1 && p < layout.size()) std::swap(layout[p - 1], layout[p]);
    return layout;
}

std::string MoveToEnd(std::string layout, size_t p) {
    // `p` must be a valid position; LayoutOperation ensures it by finding the letter first. Hiding
    // n in "rne-o" (p = 1) gives "re-on".
    const char c = layout[p];
    layout.erase(p, 1);
    layout.push_back(c);
    return layout;
}

// A hidden field becomes the last shown one.
std::string MoveBeforeDash(std::string layout, size_t p) {
    const size_t dash = layout.find('-');
    // A field before the dash is already shown and stays where it is. Past this check the dash
    // lies before `p`, so erasing at `p` does not shift it: showing o in "rne-o" gives "rneo-".
    if (dash == std::string::npos || dash >= p) return layout;
    const char c = layout[p];
    layout.erase(p, 1);
    layout.insert(dash, 1, c);
    return layout;
}

std::string MovedLayout(const std::string& layout, size_t p, const std::string& how) {
    if (how == ".up") return SwapWithPrevious(layout, p);
    // Moving down is the same swap seen from the next position. Done to the last shown field it
    // would trade places with the dash and hide the field, which is why ShownFieldLine leaves out
    // that link for it.
    if (how == ".dn") return SwapWithPrevious(layout, p + 1);
    if (how == ".hide") return MoveToEnd(layout, p);
    if (how == ".show") return MoveBeforeDash(layout, p);
    // An unknown suffix gives the layout back unchanged, and LayoutOperation then saves nothing.
    return layout;
}

// --- the editor's field table

std::string ShownFieldLine(char c, bool vertical, bool first, bool last, bool canHide) {
    const std::string f(1, c);
    const std::string caption = FieldCaption(c);
    if (vertical) {
        std::string line = "<tr><td><nobr>" + caption;
        if (!first) line += " &middot; " + LayoutLink(f + ".up", "Move up");
        if (!last) line += " &middot; " + LayoutLink(f + ".dn", "Move down");
        if (canHide) line += " &middot; " + LayoutLink(f + ".hide", "Hide");
        return line + "</nobr></td></tr>";
    }
    std::string line = "<td>" + caption;
    if (!first) line += " <p>" + LayoutLink(f + ".up", "Move left");
    if (!last) line += " <p>" + LayoutLink(f + ".dn", "Move right");
    if (canHide) line += " <p>" + LayoutLink(f + ".hide", "Hide");
    return line + "</td>";
}

std::string HiddenFieldLine(char c) {
    return "<li>" + FieldCaption(c) + " &middot; " + LayoutLink(std::string(1, c) + ".show", "Show");
}

void FieldTable(const std::string& layout, bool vertical, std::vector<std::string>& lines) {
    const std::string s = layout + "-"; // so that there is always a "-"
    // For "reon-" the text becomes "reon--": the first dash, at 4, ends the table, and the extra
    // one is skipped in the loop.
    const size_t dash = s.find('-');
    // The dash's position equals the number of shown fields, so "Hide" is offered from two
    // upwards.
    const bool canHide = dash >= 2; // the last shown field stays
    lines.push_back("<p><table cellpadding=10 cellspacing=0 border=1>");
    if (!vertical) lines.push_back("<tr valign=top>");
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        // The table is closed exactly at the first dash, so hidden fields follow it as list items.
        // Looking at s[i + 1] for a shown field stays in range because the dash comes after it.
        if (i == dash)
            lines.push_back(vertical ? "</table></p>" : "</tr></table></p>");
        else if (i < dash)
            lines.push_back(ShownFieldLine(c, vertical, i == 0, s[i + 1] == '-', canHide));
        else if (c != '-')
            lines.push_back(HiddenFieldLine(c));
    }
}

std::string TextSizeLine(int delta) {
    std::string line = "<p>Text size: ";
    // At 0 the link still leads to -1, the least size, and at -1 it is gone. The bound has to
    // change together with MinFontDelta. Each caption is drawn in the size it would set.
    if (delta >= 0) line += LayoutLink("font-1", FontDeltaTag(delta - 1) + "Smaller</font>") + " ";
    if (delta < MaxFontDelta) line += LayoutLink("font+1", FontDeltaTag(delta + 1) + "Larger</font>") + " ";
    return line + "</p>";
}

std::string StyleLine(TLayoutStyle style) {
    if (style == lsVertical)
        return "<p>Style: " + LayoutLink("style-h", "Horizontal") + " &middot; <b>Vertical</b>";
    return "<p>Style: <b>Horizontal</b> &middot; " + LayoutLink("style-v", "Vertical");
}

std::string LineHeightChoice(int lineH, int value, const std::string& caption) {
    // The value in force is bold text without a link. A stored value other than 0, 1 or 2 matches
    // none, and all three choices are links.
    if (lineH == value) return "<b>" + caption + "</b>";
    // The value must stay a single digit, because LayoutOperation reads only the last character of
    // the command.
    return LayoutLink("line_h." + std::to_string(value), caption);
}

std::string LineHeightLine(int lineH) {
    return "<p>Vertical line separation: " + LineHeightChoice(lineH, 0, "Compact") + " &middot; " +
           LineHeightChoice(lineH, 1, "Medium") + " &middot; " + LineHeightChoice(lineH, 2, "High") + "</p>";
}

} // namespace

// ---------------------------------------------------------------- document

TXMLNode* TVdSetup::CreateNode(const std::string& name) {
    // Playlists need their own node class for Playlists() to find them by cast; the other settings
    // are plain nodes.
    if (name == "playlists") return new TVdPlaylists(name);
    return new TXMLNode(name);
}

// The setters store through here, and this changes only the tree. Writing the file is a separate
// step, which some setters leave out on purpose.
void TVdSetup::Put(const std::string& name, const std::string& value) {
    if (TXMLNode* node = FOCN(name, value)) node->SetValue(value);
}

bool TVdSetup::TrySave(std::string& reason) {
    try {
        TCompressedXmlFile::Save();
        // A good save arms the message again, so a later failure is shown once more.
        FSaveFailureShown = false;
        return true;
    } catch (const std::exception& e) {
        reason = e.what();
    }
    return false;
}

// Does not throw for a standard exception: the failure goes to the user through SaveFailed and to
// the caller as false.
bool TVdSetup::SaveQuiet() {
    std::string reason;
    if (TrySave(reason)) return true;
    SaveFailed(reason);
    return false;
}

TPlatform& TVdSetup::Platform() {
    if (FPlatform) return *FPlatform;
    if (!FHeadless) FHeadless = std::make_unique<THeadlessPlatform>();
    return *FHeadless;
}

void TVdSetup::SaveFailed(const std::string& reason) {
    // A full disk would otherwise repeat this at every click.
    if (FSaveFailureShown) return;
    // Set before the message appears, so another save that fails while it is open does not bring
    // up a second one. SavePlain reports failed playlist saves here too, so both kinds share the
    // one message.
    FSaveFailureShown = true;
    Platform().ShowMessage("The settings could not be saved to\n" + Utf16ToUtf8(FileName) + "\n\n" + reason);
}

// ---------------------------------------------------------------- layout and text size

TLayoutStyle TVdSetup::GetStyle() const {
    // Whatever is stored other than "v", or nothing at all, means horizontal.
    return Val("style", "h") == "v" ? lsVertical : lsHorizontal;
}

void TVdSetup::SetStyle(TLayoutStyle style) {
    Put("style", style == lsVertical ? "v" : "h");
    SaveQuiet();
}

std::string TVdSetup::GetLayoutH() const {
    // A missing node and an unusable value are told apart: without the node "rne-o" applies, while
    // a stored text that completes to nothing gives "re-on".
    if (!ChildByName("layout_h")) return CompletedLayout(DefaultLayoutH);
    const std::string layout = CompletedLayout(Val("layout_h", ""));
    return layout.empty() ? CompletedLayout(RepairedLayoutH) : layout;
}

std::string TVdSetup::GetLayoutV() const {
    // Missing and unusable are treated alike here, both ending in "reon-".
    const std::string layout = CompletedLayout(Val("layout_v", ""));
    return layout.empty() ? CompletedLayout(DefaultLayoutV) : layout;
}

size_t TVdSetup::PageColumns() const {
    return GetStyle() == lsVertical ? 1 : ShownFieldCount(GetLayoutH());
}

void TVdSetup::SetLayoutH(const std::string& layout) {
    // Stored as given; GetLayoutH completes or replaces it on reading, so readers should use the
    // getter and not the node.
    Put("layout_h", layout);
    SaveQuiet();
}

void TVdSetup::SetLayoutV(const std::string& layout) {
    Put("layout_v", layout);
    SaveQuiet();
}

std::string TVdSetup::GetLayout() const {
    return GetStyle() == lsVertical ? GetLayoutV() : GetLayoutH();
}

void TVdSetup::SetLayout(const std::string& layout) {
    // Each style has its own string, and only the one of the current style is written. To change
    // the other one, switch the style first or call its setter directly.
    if (GetStyle() == lsVertical)
        SetLayoutV(layout);
    else
        SetLayoutH(layout);
}

int TVdSetup::GetFontDelta() const {
    // Clamped on reading as well, since the file can hold anything: a stored 7 counts as 3, and a
    // missing value as 1.
    return static_cast<int>(IBetween(MinFontDelta, IVal("FontDelta", 1), MaxFontDelta));
}

void TVdSetup::SetFontDelta(int delta) {
    Put("FontDelta", std::to_string(IBetween(MinFontDelta, delta, MaxFontDelta)));
    SaveQuiet();
}

void TVdSetup::IncFontDelta(int step) {
    // Steps past an end are absorbed by the clamp in SetFontDelta: 3 + 1 is stored as 3 again.
    SetFontDelta(GetFontDelta() + step);
}

int TVdSetup::GetLineH() const {
    return IVal("line_h", 0);
}

bool TVdSetup::GetShowLayout() const {
    return BVal("ShowLayout", false);
}

// Not saved: an open editor is not worth a disk write; the next save takes it along.
void TVdSetup::SetShowLayout(bool show) {
    Put("ShowLayout", show ? "1" : "0");
}

// ---------------------------------------------------------------- playlist switches

int32_t TVdSetup::GetVolume() const {
    return std::clamp(IVal("volume", 100), 0, 100);
}

void TVdSetup::SetVolume(int32_t percent) {
    // Unlike most setters this one does not save, so the volume reaches the disk with the next
    // save of the document. 130 is stored as 100.
    Put("volume", std::to_string(std::clamp(percent, 0, 100)));
}

int TVdSetup::GetTextSize() const {
    return std::clamp(int(IVal("text_size", DefaultTextSize)), LeastTextSize, MostTextSize);
}

void TVdSetup::SetTextSize(int points) {
    Put("text_size", std::to_string(std::clamp(points, LeastTextSize, MostTextSize)));
    SaveQuiet();
}

std::string TVdSetup::GetTheme() const {
    const std::string theme = Val("theme", "");
    // Only the two known names pass; anything else reads as empty, the same value SetTheme stores
    // for an unknown name.
    return theme == "light" || theme == "dark" ? theme : std::string();
}

void TVdSetup::SetTheme(const std::string& theme) {
    Put("theme", theme == "light" || theme == "dark" ? theme : std::string());
    SaveQuiet();
}

bool TVdSetup::GetLoopPlaylist() const {
    return BVal("LoopPL", false);
}

void TVdSetup::SetLoopPlaylist(bool on) {
    Put("LoopPL", on ? "1" : "0");
    SaveQuiet();
}

bool TVdSetup::GetShufflePlaylist() const {
    return BVal("ShufflePL", false);
}

void TVdSetup::SetShufflePlaylist(bool on) {
    Put("ShufflePL", on ? "1" : "0");
    SaveQuiet();
}

bool TVdSetup::GetRepeatOne() const {
    return BVal("RepeatOne", false);
}

void TVdSetup::SetRepeatOne(bool on) {
    Put("RepeatOne", on ? "1" : "0");
    SaveQuiet();
}

bool TVdSetup::GetFocusPlaylist() const {
    // On unless stored otherwise, while the loop, shuffle and repeat switches start off.
    return BVal("FocusPL", true);
}

void TVdSetup::SetFocusPlaylist(bool on) {
    Put("FocusPL", on ? "1" : "0");
    SaveQuiet();
}

TVdPlaylists* TVdSetup::Playlists() {
    // Creates the node when it is missing, so callers get a playlists node in any case.
    TXMLNode* node = FindNode("playlists", true);
    if (auto* lists = dynamic_cast<TVdPlaylists*>(node)) return lists;
    // A file damaged by hand can carry an element of that name that was not read as playlists:
    // playlists read from its text take its place, so nothing it held is lost.
    auto* lists = new TVdPlaylists("playlists");
    // The text has to be taken before the old node is deleted below, as it is the only source of
    // the new one.
    lists->SetSource(node->IndentedText2(""));
    lists->SetName("playlists");
    // The position is read while the node is still in the tree, so that the replacement lands in
    // the same place among the settings.
    const int index = node->MyIndex();
    node->DeleteNode();
    AddNode(lists, index);
    return lists;
}

TXMLNode* TVdSetup::AllSongs() {
    // Without a source there are no songs: playlist entries then resolve to nothing, and
    // SongRecover gives nullptr.
    return SongsSource ? SongsSource() : nullptr;
}

void TVdSetup::PlaylistsChanged() {
    if (OnPlaylistsChanged) OnPlaylistsChanged();
}

// ---------------------------------------------------------------- layout commands

void TVdSetup::LayoutOperation(const std::string& op) {
    // The word commands are tested before the field moves, which look only at the first character.
    // Otherwise "style-v" could be taken for a move of a field s. A command that starts with one
    // of these words but is not known ends here without effect.
    if (StartsWith(op, "font")) {
        if (op == "font+1")
            IncFontDelta(+1);
        else if (op == "font-1")
            IncFontDelta(-1);
        return;
    }
    if (StartsWith(op, "style")) {
        if (op == "style-v")
            SetStyle(lsVertical);
        else if (op == "style-h")
            SetStyle(lsHorizontal);
        return;
    }
    if (StartsWith(op, "line_h")) {
        // The value is the last character: "line_h.2" stores "2".
        Put("line_h", op.substr(op.size() - 1));
        SaveQuiet();
        return;
    }
    if (StartsWith(op, "toggle")) {
        SetShowLayout(!GetShowLayout());
        return;
    }
    // The field moves read op[0], which needs at least one character.
    if (op.empty()) return;
    const std::string layout = GetLayout();
    const size_t p = layout.find(op[0]);
    if (p == std::string::npos) return;
    // The command is a field letter and a suffix. With "rne-o", "n.hide" finds n at 1 and passes
    // ".hide", giving "re-on"; a letter that the layout lacks was dropped above.
    const std::string moved = MovedLayout(layout, p, op.substr(1));
    // A move that changes nothing costs no disk write.
    if (moved != layout) SetLayout(moved);
}

void TVdSetup::LayoutHTML(std::vector<std::string>& lines) const {
    const bool show = GetShowLayout();
    lines.push_back("<p><b>" + LayoutLink("toggle", show ? "Close layout editor" : "Layout") + "</b></p>");
    // A closed editor consists of the toggle link alone.
    if (!show) return;
    lines.push_back(TextSizeLine(GetFontDelta()));
    lines.push_back(StyleLine(GetStyle()));
    lines.push_back(LineHeightLine(GetLineH()));
    FieldTable(GetLayout(), GetStyle() == lsVertical, lines);
    lines.push_back("<p>Note: Some fields, especially Purport, are not present in all songs.");
}

TPageLayout TVdSetup::PageLayout() const {
    // Gathers values already defaulted by the getters, so the page need not read the settings
    // itself. The editor's lines are built from the same state.
    TPageLayout page;
    page.Style = GetStyle();
    page.Layout = GetLayout();
    page.FontDelta = GetFontDelta();
    page.LineH = GetLineH();
    LayoutHTML(page.Editor);
    return page;
}

// ---------------------------------------------------------------- window controls

void ControlLoad(TControl& control, TXMLNode& node) {
    switch (control.Kind()) {
    case TControl::ckForm: {
        // Starts from the control's present placement and applies the result only if loading
        // succeeds, so a failed load leaves the window where it is.
        TFormPlacement placement = control.GetPlacement();
        if (node.FormPosLoad(&placement, true)) control.SetPlacement(placement);
        break;
    }
    case TControl::ckCheckBox:
        control.SetChecked(node.BVal());
        break;
    case TControl::ckEdit:
        control.SetText(std::string(node.Value()));
        break;
    }
}

void ControlSave(TControl& control, TXMLNode& node) {
    // Mirrors ControlLoad: a new kind of control needs a case in both, with the same form of
    // value, or its state will not come back.
    switch (control.Kind()) {
    case TControl::ckForm: {
        const TFormPlacement placement = control.GetPlacement();
        node.FormPosSave(&placement, false);
        break;
    }
    case TControl::ckCheckBox:
        node.SetBValue(control.GetChecked());
        break;
    case TControl::ckEdit:
        node.SetValue(control.GetText());
        break;
    }
}

void TVdSetup::ControlsLoad(const std::vector<TControl*>& controls) {
    for (TControl* control : controls) {
        if (!control) continue;
        // Controls are remembered for ControlsSave, once each even when loaded again. Only the
        // pointer is kept, so a control must still exist when ControlsSave runs.
        if (std::find(FControls.begin(), FControls.end(), control) == FControls.end())
            FControls.push_back(control);
        // Without a saved state the control keeps the one it has.
        if (TXMLNode* node = ChildByName(control->ControlName())) ControlLoad(*control, *node);
    }
}

void TVdSetup::ControlsSave() {
    // Covers just the controls passed to ControlsLoad before. The states go into the tree; writing
    // the file is up to a later save.
    for (TControl* control : FControls)
        if (TXMLNode* node = FOCN(control->ControlName(), "")) ControlSave(*control, *node);
}

// ---------------------------------------------------------------- last song

void TVdSetup::SongSave(const std::string& songId) {
    Put("ViewSong", songId);
    SaveQuiet();
}

TXMLNode* TVdSetup::SongRecover() {
    const std::string id = Val("ViewSong", "");
    TXMLNode* songs = AllSongs();
    // A song that has left the collection since it was saved is simply not found, so the caller
    // must expect nullptr.
    return id.empty() || !songs ? nullptr : songs->ChildByName(id);
}

std::string TVdSetup::APIURL(bool useTestServer, const std::string& builtIn) const {
    // The test server goes before any address in the settings, and the built-in one comes last.
    if (useTestServer) return config::TestServerUrl;
    if (BVal("url", false)) return Val("url", "");
    return builtIn;
}

} // namespace vdp
