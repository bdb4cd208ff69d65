#include "settings/vdsetup.h"

#include "controller/vdadmin.h"
#include "playlists/vdplaylists.h"
#include "support/adminfixture.h"
#include "support/fakeplatform.h"
#include "support/tempdir.h"
#include "util/files.h"
#include "util/geometry.h"
#include "util/strutil.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vdp {
namespace {

std::u16string W(const std::string& s) {
    return Utf8ToUtf16(s);
}

std::vector<std::string> EditorLines(const TVdSetup& setup) {
    std::vector<std::string> lines;
    setup.LayoutHTML(lines);
    return lines;
}

// The field table of the open editor: from the table's opening line up to the closing note.
std::vector<std::string> FieldTableLines(const TVdSetup& setup) {
    const std::vector<std::string> lines = EditorLines(setup);
    // Four lines come before the table (toggle link, text size, style, line separation) and one
    // note comes after it, which gives the offsets 4 and 1. A closed editor has a single line; the
    // size check returns it whole instead of forming iterators outside the vector.
    return lines.size() > 5 ? std::vector<std::string>(lines.begin() + 4, lines.end() - 1) : lines;
}

// The last line gets a newline too, so a raw-string expectation compared with this must end in a
// newline before its closing delimiter.
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines)
        text += line + "\n";
    return text;
}

// A settings document bound to a file in a fresh folder, reloadable to see what reached the disk.
class SetupFile : public ::testing::Test {
protected:
    SetupFile() {
        Setup.FileName = W(Dir.File("setup.db"));
        Setup.UsePlatform(Platform);
    }

    // Parses the file into an independent document, so a value that exists only in Setup's memory
    // cannot pass for a saved one.
    std::unique_ptr<TVdSetup> Reloaded() {
        auto back = std::make_unique<TVdSetup>();
        back->Load(W(Dir.File("setup.db")));
        return back;
    }

    // Members are destroyed in reverse order, so Setup goes before the platform stub and before
    // the folder its FileName points into. Keep Dir first.
    test::TTempDir Dir;
    test::TFakePlatform Platform;
    TVdSetup Setup;
};

// ---------------------------------------------------------------- schema and defaults

TEST(VdSetup, FreshDocumentReadsAsTheDefaults) {
    TVdSetup setup;
    EXPECT_EQ(setup.GetStyle(), lsHorizontal);
    EXPECT_EQ(setup.GetLayout(), "rne-o");
    // The two styles have separate defaults: horizontal starts with o hidden, vertical starts with
    // all four fields shown.
    EXPECT_EQ(setup.GetLayoutH(), "rne-o");
    EXPECT_EQ(setup.GetLayoutV(), "reon-");
    EXPECT_EQ(setup.GetFontDelta(), 1);
    EXPECT_EQ(setup.GetLineH(), 0);
    EXPECT_FALSE(setup.GetShowLayout());
    EXPECT_FALSE(setup.GetLoopPlaylist());
    EXPECT_TRUE(setup.GetFocusPlaylist());
    EXPECT_EQ(setup.Count(), 0) << "reading must not create nodes";
}

// For layout_h, absent and unusable differ: an absent node reads "rne-o", while an empty string,
// one without a dash or one with a repeated letter reads "re-on". For layout_v both lead to
// "reon-". A complete permutation such as "oe-rn" is taken as it stands. In "re-o" the n is
// missing, so it is put just before the dash, giving "ren-o".
TEST(VdSetup, LayoutStringsThatCannotBeUsedFallBack) {
    struct Case {
        const char* node;
        const char* stored; // nullptr: absent
        const char* expected;
    } cases[] = {
        {"layout_h", nullptr, "rne-o"},  {"layout_h", "rneo", "re-on"},  {"layout_h", "", "re-on"},
        {"layout_h", "rne-on", "re-on"}, {"layout_h", "oe-rn", "oe-rn"}, {"layout_v", nullptr, "reon-"},
        {"layout_v", "reon-x", "reon-"}, {"layout_v", "", "reon-"},      {"layout_v", "o-ren", "o-ren"},
        {"layout_h", "rne-oo", "re-on"}, {"layout_v", "re-o", "ren-o"}, // a missing field is added, not a
                                                                        // reset
    };
    for (const auto& c : cases) {
        TVdSetup setup;
        // An empty string is a stored value and must create the node; only nullptr leaves it out,
        // or the absent case would be tested as an empty one.
        if (c.stored) setup.AddNewNode(c.node, c.stored);
        const std::string got = std::string(c.node) == "layout_h" ? setup.GetLayoutH() : setup.GetLayoutV();
        EXPECT_EQ(got, c.expected) << c.node << " = " << (c.stored ? c.stored : "(absent)");
    }
}

// FontDelta is clamped to -1..3, so "7" reads 3 and "-5" reads -1, while text that is no number
// reads the default 1. The style letter is case-sensitive: "V" does not mean vertical. An empty
// flag is not an absent one: FocusPL is true when absent but false when present and empty.
TEST(VdSetup, StoredValuesAreReadWithTheirRules) {
    struct Case {
        const char* node;
        const char* stored;
        // The int result lets one table hold getters that return numbers, flags and the style
        // enum; std::function applies the member pointer to the document it is given.
        std::function<int(const TVdSetup&)> read;
        int expected;
    } cases[] = {
        {"FontDelta", "7", &TVdSetup::GetFontDelta, 3},   {"FontDelta", "-5", &TVdSetup::GetFontDelta, -1},
        {"FontDelta", "0", &TVdSetup::GetFontDelta, 0},   {"FontDelta", "big", &TVdSetup::GetFontDelta, 1},
        {"line_h", "9", &TVdSetup::GetLineH, 9},          {"line_h", "x", &TVdSetup::GetLineH, 0},
        {"style", "v", &TVdSetup::GetStyle, lsVertical},  {"style", "V", &TVdSetup::GetStyle, lsHorizontal},
        {"style", "", &TVdSetup::GetStyle, lsHorizontal}, {"ShowLayout", "1", &TVdSetup::GetShowLayout, 1},
        {"ShowLayout", "0", &TVdSetup::GetShowLayout, 0}, {"LoopPL", "yes", &TVdSetup::GetLoopPlaylist, 1},
        {"FocusPL", "0", &TVdSetup::GetFocusPlaylist, 0}, {"FocusPL", "", &TVdSetup::GetFocusPlaylist, 0},
    };
    for (const auto& c : cases) {
        TVdSetup setup;
        setup.AddNewNode(c.node, c.stored);
        EXPECT_EQ(c.read(setup), c.expected) << c.node << " = \"" << c.stored << "\"";
    }
}

// The plus must be written even for zero: in HTML a signed font size is relative to the base size,
// while a bare number is an absolute one.
TEST(VdSetup, FontDeltaTagCarriesTheSign) {
    EXPECT_EQ(FontDeltaTag(1), "<font size=\"+1\">");
    EXPECT_EQ(FontDeltaTag(0), "<font size=\"+0\">");
    EXPECT_EQ(FontDeltaTag(-1), "<font size=\"-1\">");
    EXPECT_EQ(FontDeltaTag(3), "<font size=\"+3\">");
}

// GetLayout and SetLayout work on the layout of the style in force. "oe-rn" therefore lands in
// layout_h, "n-reo" in layout_v after the switch, and going back to horizontal finds "oe-rn"
// untouched.
TEST(VdSetup, StyleChoosesWhichLayoutIsInForce) {
    TVdSetup setup;
    setup.SetLayout("oe-rn");
    EXPECT_EQ(setup.GetLayoutH(), "oe-rn");
    setup.SetStyle(lsVertical);
    EXPECT_EQ(setup.GetLayout(), "reon-");
    setup.SetLayout("n-reo");
    EXPECT_EQ(setup.GetLayoutV(), "n-reo");
    EXPECT_EQ(setup.GetLayoutH(), "oe-rn");
    EXPECT_EQ(setup.Val("style", ""), "v");
    setup.SetStyle(lsHorizontal);
    EXPECT_EQ(setup.Val("style", ""), "h");
    EXPECT_EQ(setup.GetLayout(), "oe-rn");
}

// ---------------------------------------------------------------- layout commands

TEST(LayoutOperation, FieldMovesInTheVerticalLayout) {
    // Hiding moves the letter to the very end ("re-on" with e.hide gives "r-one"); showing puts it
    // just before the dash ("re-on" with n.show gives "ren-o"). up and dn swap with the neighbour,
    // and the dash counts as one: n.dn on "ren-o" gives "re-no", which hides n. Moves past either
    // end, showing a shown field, unknown letters or verbs, a missing verb and moving the dash
    // itself change nothing.
    struct Case {
        const char* before;
        const char* op;
        const char* after;
    } cases[] = {
        {"reon-", "o.hide", "ren-o"}, {"ren-o", "o.show", "reno-"}, {"reno-", "e.up", "erno-"},
        {"reno-", "r.dn", "erno-"},   {"reno-", "r.up", "reno-"},   {"reno-", "n.dn", "reon-"},
        {"ren-o", "n.dn", "re-no"},   {"ren-o", "o.dn", "ren-o"},   {"reno-", "o.show", "reno-"},
        {"re-on", "e.hide", "r-one"}, {"re-on", "n.show", "ren-o"}, {"reon-", "x.up", "reon-"},
        {"reon-", "r.left", "reon-"}, {"reon-", "r", "reon-"},      {"reon-", "", "reon-"},
        {"reon-", "-.dn", "reon-"},
    };
    for (const auto& c : cases) {
        TVdSetup setup;
        // The style comes first because LayoutOperation edits the layout in force; under the
        // default style the commands would change layout_h instead.
        setup.SetStyle(lsVertical);
        setup.SetLayoutV(c.before);
        setup.LayoutOperation(c.op);
        EXPECT_EQ(setup.GetLayoutV(), c.after) << c.before << " " << c.op;
        EXPECT_EQ(setup.GetLayoutH(), "rne-o") << "the other style's layout stays";
    }
}

// No layout is stored beforehand, so the first command edits the default "reon-". Hiding and
// showing again is not neutral: o leaves third place ("ren-o") and returns as the last shown field
// ("reno-").
TEST(LayoutOperation, MoveSequenceFromTheVerticalDefault) {
    TVdSetup setup;
    setup.LayoutOperation("style-v");
    std::vector<std::string> seen;
    for (const char* op : {"o.hide", "o.show", "e.up", "x.up", "r.up"}) {
        setup.LayoutOperation(op);
        seen.push_back(setup.GetLayout());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"ren-o", "reno-", "erno-", "erno-", "reno-"}));
}

// n.hide turns the horizontal default "rne-o" into "re-on", and the later o.hide must reach only
// layout_v. An unknown style such as "style-x" leaves the current one in force instead of
// resetting it.
TEST(LayoutOperation, StyleRoundTripKeepsEachLayout) {
    TVdSetup setup;
    setup.LayoutOperation("n.hide");
    ASSERT_EQ(setup.GetLayout(), "re-on");
    setup.LayoutOperation("style-v");
    EXPECT_EQ(setup.GetStyle(), lsVertical);
    setup.LayoutOperation("o.hide");
    EXPECT_EQ(setup.GetLayout(), "ren-o");
    setup.LayoutOperation("style-h");
    EXPECT_EQ(setup.GetStyle(), lsHorizontal);
    EXPECT_EQ(setup.GetLayout(), "re-on");
    setup.LayoutOperation("style-x");
    EXPECT_EQ(setup.GetStyle(), lsHorizontal);
    setup.LayoutOperation("style-v");
    EXPECT_EQ(setup.GetLayout(), "ren-o");
}

// A step that would leave -1..3 has no effect. Beginning with "font" is not enough to be a
// command: "font+2" and "fontsize" leave the size at 1.
TEST(LayoutOperation, FontStepsStayWithinTheirRange) {
    struct Case {
        int start;
        const char* op;
        int after;
    } cases[] = {
        {3, "font+1", 3}, {-1, "font-1", -1}, {1, "font+1", 2}, {0, "font-1", -1},
        {1, "font+2", 1}, {1, "fontsize", 1}, {2, "font-1", 1},
    };
    for (const auto& c : cases) {
        TVdSetup setup;
        setup.SetFontDelta(c.start);
        setup.LayoutOperation(c.op);
        EXPECT_EQ(setup.GetFontDelta(), c.after) << c.start << " " << c.op;
    }
    TVdSetup setup;
    setup.SetFontDelta(12);
    // The raw node is read here because GetFontDelta clamps as well, and would hide an
    // out-of-range value that the setter had stored.
    EXPECT_EQ(setup.Val("FontDelta", ""), "3");
    setup.SetFontDelta(-4);
    EXPECT_EQ(setup.Val("FontDelta", ""), "-1");
}

// The digit is stored without a range check: 9 is kept and read back although the editor offers
// only 0, 1 and 2.
TEST(LayoutOperation, LineHeightStoresTheLastCharacter) {
    TVdSetup setup;
    setup.LayoutOperation("line_h.2");
    EXPECT_EQ(setup.GetLineH(), 2);
    setup.LayoutOperation("line_h.9");
    EXPECT_EQ(setup.Val("line_h", ""), "9");
    EXPECT_EQ(setup.GetLineH(), 9);
}

TEST(LayoutOperation, ToggleOpensAndClosesTheEditor) {
    TVdSetup setup;
    setup.LayoutOperation("toggle");
    EXPECT_TRUE(setup.GetShowLayout());
    setup.LayoutOperation("toggle");
    EXPECT_FALSE(setup.GetShowLayout());
}

// ---------------------------------------------------------------- the editor

TEST(LayoutEditor, ClosedShowsOnlyItsLink) {
    TVdSetup setup;
    EXPECT_EQ(EditorLines(setup),
              (std::vector<std::string>{R"(<p><b><a href="cmd:layout=toggle">Layout</a></b></p>)"}));
}

// Traces the default state: size 1 previews Smaller as +0 and Larger as +2, and "rne-o" gives
// three cells with o listed below the table. The first shown field has no Move left and the last
// shown one no Move right, even though a dn on e would swap it with the dash and hide it.
TEST(LayoutEditor, HorizontalStyleOpen) {
    TVdSetup setup;
    setup.SetShowLayout(true);
    const std::string expected =
        R"(<p><b><a href="cmd:layout=toggle">Close layout editor</a></b></p>
<p>Text size: <a href="cmd:layout=font-1"><font size="+0">Smaller</font></a> <a href="cmd:layout=font+1"><font size="+2">Larger</font></a> </p>
<p>Style: <b>Horizontal</b> &middot; <a href="cmd:layout=style-v">Vertical</a>
<p>Vertical line separation: <b>Compact</b> &middot; <a href="cmd:layout=line_h.1">Medium</a> &middot; <a href="cmd:layout=line_h.2">High</a></p>
<p><table cellpadding=10 cellspacing=0 border=1>
<tr valign=top>
<td>Roman original lyrics <p><a href="cmd:layout=r.dn">Move right</a> <p><a href="cmd:layout=r.hide">Hide</a></td>
<td>Native (usually Bengali) script <p><a href="cmd:layout=n.up">Move left</a> <p><a href="cmd:layout=n.dn">Move right</a> <p><a href="cmd:layout=n.hide">Hide</a></td>
<td>English translation <p><a href="cmd:layout=e.up">Move left</a> <p><a href="cmd:layout=e.hide">Hide</a></td>
</tr></table></p>
<li>Purport (English) &middot; <a href="cmd:layout=o.show">Show</a>
<p>Note: Some fields, especially Purport, are not present in all songs.
)";
    EXPECT_EQ(Joined(EditorLines(setup)), expected);
}

// The vertical style gives one row per shown field and says up and down, but the links send the
// same up and dn commands as left and right do. Choices in force are bold text instead of links.
// Size 2 previews +1 and +3.
TEST(LayoutEditor, VerticalStyleOpen) {
    TVdSetup setup;
    setup.SetShowLayout(true);
    setup.SetStyle(lsVertical);
    setup.SetLayoutV("reo-n");
    setup.SetFontDelta(2);
    setup.LayoutOperation("line_h.2");
    const std::string expected =
        R"(<p><b><a href="cmd:layout=toggle">Close layout editor</a></b></p>
<p>Text size: <a href="cmd:layout=font-1"><font size="+1">Smaller</font></a> <a href="cmd:layout=font+1"><font size="+3">Larger</font></a> </p>
<p>Style: <a href="cmd:layout=style-h">Horizontal</a> &middot; <b>Vertical</b>
<p>Vertical line separation: <a href="cmd:layout=line_h.0">Compact</a> &middot; <a href="cmd:layout=line_h.1">Medium</a> &middot; <b>High</b></p>
<p><table cellpadding=10 cellspacing=0 border=1>
<tr><td><nobr>Roman original lyrics &middot; <a href="cmd:layout=r.dn">Move down</a> &middot; <a href="cmd:layout=r.hide">Hide</a></nobr></td></tr>
<tr><td><nobr>English translation &middot; <a href="cmd:layout=e.up">Move up</a> &middot; <a href="cmd:layout=e.dn">Move down</a> &middot; <a href="cmd:layout=e.hide">Hide</a></nobr></td></tr>
<tr><td><nobr>Purport (English) &middot; <a href="cmd:layout=o.up">Move up</a> &middot; <a href="cmd:layout=o.hide">Hide</a></nobr></td></tr>
</table></p>
<li>Native (usually Bengali) script &middot; <a href="cmd:layout=n.show">Show</a>
<p>Note: Some fields, especially Purport, are not present in all songs.
)";
    EXPECT_EQ(Joined(EditorLines(setup)), expected);
}

// At 3 the Larger link is gone and at -1 the Smaller one, which matches the steps LayoutOperation
// would ignore. In between, each link is drawn in the size it leads to, so 0 shows -1 and +1.
TEST(LayoutEditor, TextSizeLinksStopAtTheLimits) {
    struct Case {
        int delta;
        const char* line;
    } cases[] = {
        {3, R"(<p>Text size: <a href="cmd:layout=font-1"><font size="+2">Smaller</font></a> </p>)"},
        {-1, R"(<p>Text size: <a href="cmd:layout=font+1"><font size="+0">Larger</font></a> </p>)"},
        {0,
         R"(<p>Text size: <a href="cmd:layout=font-1"><font size="-1">Smaller</font></a> <a href="cmd:layout=font+1"><font size="+1">Larger</font></a> </p>)"},
    };
    for (const auto& c : cases) {
        TVdSetup setup;
        setup.SetShowLayout(true);
        setup.SetFontDelta(c.delta);
        // Index 1 is the text size line. at() throws if the editor produced fewer lines, where
        // operator[] would be undefined behaviour.
        EXPECT_EQ(EditorLines(setup).at(1), c.line) << c.delta;
    }
}

// With 9 stored no choice matches, so all three stay links and the user can still pick a value in
// range. Storing 1 then makes Medium bold and takes its link away.
TEST(LayoutEditor, LineHeightOutsideTheChoicesBoldsNone) {
    TVdSetup setup;
    setup.SetShowLayout(true);
    setup.LayoutOperation("line_h.9");
    EXPECT_EQ(
        EditorLines(setup).at(3),
        R"(<p>Vertical line separation: <a href="cmd:layout=line_h.0">Compact</a> &middot; )"
        R"(<a href="cmd:layout=line_h.1">Medium</a> &middot; <a href="cmd:layout=line_h.2">High</a></p>)");
    setup.LayoutOperation("line_h.1");
    EXPECT_EQ(EditorLines(setup).at(3),
              R"(<p>Vertical line separation: <a href="cmd:layout=line_h.0">Compact</a> &middot; )"
              R"(<b>Medium</b> &middot; <a href="cmd:layout=line_h.2">High</a></p>)");
}

// A sole shown field has neither neighbours to swap with nor a Hide link, so the links cannot
// empty the table. Hidden fields are listed in their order after the dash: "r-eon" gives e, o, n.
TEST(LayoutEditor, OneShownFieldCanNeitherMoveNorHide) {
    TVdSetup setup;
    setup.SetShowLayout(true);
    setup.SetLayoutH("r-eon");
    EXPECT_EQ(FieldTableLines(setup),
              (std::vector<std::string>{
                  "<p><table cellpadding=10 cellspacing=0 border=1>",
                  "<tr valign=top>",
                  "<td>Roman original lyrics</td>",
                  "</tr></table></p>",
                  R"(<li>English translation &middot; <a href="cmd:layout=e.show">Show</a>)",
                  R"(<li>Purport (English) &middot; <a href="cmd:layout=o.show">Show</a>)",
                  R"(<li>Native (usually Bengali) script &middot; <a href="cmd:layout=n.show">Show</a>)",
              }));
    setup.SetStyle(lsVertical);
    setup.SetLayoutV("n-reo");
    const std::vector<std::string> table = FieldTableLines(setup);
    // Index 1 is read next; ASSERT ends the test here if the table is too short, while EXPECT
    // would go on to read outside the vector.
    ASSERT_GE(table.size(), 2u);
    EXPECT_EQ(table[1], "<tr><td><nobr>Native (usually Bengali) script</nobr></td></tr>");
    // The whole editor text is searched, not just the table, so a Hide link placed anywhere would
    // be found.
    EXPECT_EQ(Joined(EditorLines(setup)).find("Hide"), std::string::npos);
}

// "-reon" is a complete permutation, so it is accepted as stored and not replaced by the fallback.
// The six lines are the table's opening, its closing and four Show items.
TEST(LayoutEditor, AllHiddenStillClosesTheTable) {
    TVdSetup setup;
    setup.SetShowLayout(true);
    setup.SetStyle(lsVertical);
    setup.SetLayoutV("-reon");
    const std::vector<std::string> table = FieldTableLines(setup);
    ASSERT_EQ(table.size(), 6u);
    EXPECT_EQ(table[1], "</table></p>");
    EXPECT_EQ(table[2], R"(<li>Roman original lyrics &middot; <a href="cmd:layout=r.show">Show</a>)");
}

// A layout naming a field the program does not have (a newer version's, or a damaged file) is
// not used: the editor offers the fallback's fields and never a link for the strange letters.
TEST(LayoutEditor, UnknownLettersAreNeverOffered) {
    for (const TLayoutStyle style : {lsHorizontal, lsVertical}) {
        TVdSetup setup, fallback;
        setup.SetShowLayout(true);
        fallback.SetShowLayout(true);
        setup.SetStyle(style);
        fallback.SetStyle(style);
        setup.SetLayout("rx-ey");
        // An absent layout_h reads "rne-o", but an unusable one reads "re-on", so the comparison
        // document needs that layout set by hand. For vertical both cases give "reon-", and the
        // fresh document already matches.
        if (style == lsHorizontal) fallback.SetLayout("re-on");
        const std::string table = Joined(FieldTableLines(setup));
        EXPECT_EQ(table, Joined(FieldTableLines(fallback))) << style;
        EXPECT_EQ(table.find("layout=x"), std::string::npos);
        EXPECT_EQ(table.find("layout=y"), std::string::npos);
    }
}

// ---------------------------------------------------------------- what reaches the disk

TEST_F(SetupFile, SettersThatSaveAtOnce) {
    // Each row pairs a change with a check on the reloaded document. The checks expect values that
    // differ from the defaults, so a change that was not saved cannot pass by falling back to one.
    struct Case {
        const char* what;
        std::function<void(TVdSetup&)> change;
        std::function<bool(const TVdSetup&)> sawIt;
    } cases[] = {
        {"style", [](TVdSetup& s) { s.SetStyle(lsVertical); },
         [](const TVdSetup& s) { return s.GetStyle() == lsVertical; }},
        {"layout_h", [](TVdSetup& s) { s.SetLayoutH("oe-rn"); },
         [](const TVdSetup& s) { return s.GetLayoutH() == "oe-rn"; }},
        {"layout_v", [](TVdSetup& s) { s.SetLayoutV("o-ren"); },
         [](const TVdSetup& s) { return s.GetLayoutV() == "o-ren"; }},
        {"move", [](TVdSetup& s) { s.LayoutOperation("e.up"); },
         [](const TVdSetup& s) { return s.GetLayoutH() == "ren-o"; }},
        {"font", [](TVdSetup& s) { s.SetFontDelta(-1); },
         [](const TVdSetup& s) { return s.GetFontDelta() == -1; }},
        {"font+1", [](TVdSetup& s) { s.LayoutOperation("font+1"); },
         [](const TVdSetup& s) { return s.GetFontDelta() == 2; }},
        {"line_h", [](TVdSetup& s) { s.LayoutOperation("line_h.1"); },
         [](const TVdSetup& s) { return s.GetLineH() == 1; }},
        {"loop", [](TVdSetup& s) { s.SetLoopPlaylist(true); },
         [](const TVdSetup& s) { return s.GetLoopPlaylist(); }},
        {"focus", [](TVdSetup& s) { s.SetFocusPlaylist(false); },
         [](const TVdSetup& s) { return !s.GetFocusPlaylist(); }},
        {"song", [](TVdSetup& s) { s.SongSave("n0042"); },
         [](const TVdSetup& s) { return s.Val("ViewSong", "") == "n0042"; }},
    };
    for (const auto& c : cases) {
        // Removing the file and clearing the document isolates the rows. Otherwise an earlier save
        // could satisfy a later check, and steps would start from old values: "font+1" expects 2
        // from the default 1, but after the "font" row it would start from -1.
        DeleteFile_W(Setup.FileName);
        Setup.ClearData();
        c.change(Setup);
        EXPECT_TRUE(c.sawIt(*Reloaded())) << c.what;
    }
    // No save-failure message may have been raised by the successful saves above.
    EXPECT_TRUE(Platform.Messages.empty());
}

TEST_F(SetupFile, SavesTheCompressedForm) {
    Setup.SetStyle(lsVertical);
    const std::string bytes = FileToString(Setup.FileName);
    // Guards the two index reads below. 0x78 0x01 is a zlib stream header, so a file written as
    // plain XML text would fail here.
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x78);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0x01);
}

TEST_F(SetupFile, EditorStateWaitsForTheNextSave) {
    // Puts a valid file without ShowLayout on disk, so the reload below has something to read.
    Setup.SaveQuiet();
    Setup.SetShowLayout(true);
    Setup.LayoutOperation("toggle");
    // The second toggle undoes the first, leaving the editor open in memory. None of the three
    // changes has been written, hence the null child; the explicit save afterwards carries the
    // final state along.
    Setup.LayoutOperation("toggle");
    EXPECT_EQ(Reloaded()->ChildByName("ShowLayout"), nullptr);
    Setup.SaveQuiet();
    EXPECT_TRUE(Reloaded()->GetShowLayout());
}

// Three ways to change nothing: r is already first in the default layout, x is no field, and
// "fontsize" is no font step. The file must not even be created.
TEST_F(SetupFile, UnchangedMovesDoNotWrite) {
    Setup.LayoutOperation("r.up");
    Setup.LayoutOperation("x.up");
    Setup.LayoutOperation("fontsize");
    EXPECT_FALSE(FileExists_W(Setup.FileName));
}

TEST_F(SetupFile, FailedSavesAreToldOnceAndNeverRaise) {
    // A plain file where the folder should be: the save cannot even start.
    ASSERT_TRUE(StringToFile("not a folder", W(Dir.File("blocker"))));
    Setup.FileName = W(Dir.File("blocker/setup.db"));
    EXPECT_NO_THROW(Setup.SetStyle(lsVertical));
    EXPECT_NO_THROW(Setup.SetFontDelta(2));
    EXPECT_NO_THROW(Setup.SongSave("n0001"));
    // Three setters tried to save and failed, yet one message was shown: later failures on the
    // same document stay silent. The text has to name the file so that the user knows which one is
    // meant.
    ASSERT_EQ(Platform.Messages.size(), 1u);
    EXPECT_NE(Platform.Messages[0].find("blocker/setup.db"), std::string::npos);
    EXPECT_EQ(Setup.GetStyle(), lsVertical) << "the document keeps the change";
}

TEST_F(SetupFile, PlaylistsNodeIsTypedWhenLoaded) {
    Setup.AddNewNode("playlists")->AddNewNode("playlist");
    Setup.AddNewNode("History", "n0001");
    Setup.SaveQuiet();
    // The reloaded tree is built by the parser alone, so this shows that loading itself picks the
    // class by node name: "playlists" becomes a TVdPlaylists, "History" does not.
    auto back = Reloaded();
    EXPECT_NE(dynamic_cast<TVdPlaylists*>(back->ChildByName("playlists")), nullptr);
    EXPECT_EQ(dynamic_cast<TVdPlaylists*>(back->ChildByName("History")), nullptr);
    // Playlists() must return the loaded node; creating a second one would hide the saved lists.
    EXPECT_EQ(back->Playlists(), back->ChildByName("playlists"));
}

// Unlike the plain getters, Playlists() adds its node when there is none. Later calls return that
// same node, so Count() stays 1 until "other" is added.
TEST(VdSetup, PlaylistsIsCreatedOnce) {
    TVdSetup setup;
    TVdPlaylists* playlists = setup.Playlists();
    ASSERT_NE(playlists, nullptr);
    EXPECT_EQ(playlists->Name(), "playlists");
    EXPECT_EQ(setup.Playlists(), playlists);
    EXPECT_EQ(setup.Count(), 1);
    EXPECT_EQ(dynamic_cast<TVdPlaylists*>(setup.AddNewNode("other")), nullptr);
}

// A hand-damaged tag ("<" inside it) is read as a plain element of that name: the playlists it
// holds are still found, and nothing dereferences a missing one.
TEST(VdSetup, PlaylistsReadAsAPlainElementAreStillPlaylists) {
    TVdSetup setup;
    // The leading x puts playlists at index 1, so the position check below can tell a replacement
    // in place from one appended at the end or put first.
    setup.SetSource("<VdpSetup><x/><playlists open=\"1<\"><playlist><title>A</title></playlist>"
                    "<playlist><title>B</title></playlist></playlists></VdpSetup>");
    ASSERT_FALSE(setup.ReadError()) << setup.ReadErrorText();
    TVdPlaylists* playlists = setup.Playlists();
    ASSERT_NE(playlists, nullptr);
    ASSERT_EQ(playlists->Count(), 2);
    // Indexes start at 0, so 1 is the second playlist, "B". Checking it shows that the children
    // kept their order when they moved to the typed node.
    ASSERT_NE(playlists->GetPlaylist(1), nullptr);
    EXPECT_EQ(playlists->GetPlaylist(1)->Titles(), "B");
    EXPECT_EQ(playlists->MyIndex(), 1) << "in the place of the element it replaces";
    // The replacement happens once; a second call finds the typed node and returns the same
    // pointer.
    EXPECT_EQ(setup.Playlists(), playlists);
}

// ---------------------------------------------------------------- last song

TEST(VdSetup, WithoutASongSourceThereAreNoSongs) {
    // A stored song id alone is not enough. With no song source both calls return null, so callers
    // have to check the result.
    TVdSetup setup;
    setup.AddNewNode("ViewSong", "n0001");
    EXPECT_EQ(setup.AllSongs(), nullptr);
    EXPECT_EQ(setup.SongRecover(), nullptr);
}

TEST(VdSetup, LastSongIsSavedAndFoundAgain) {
    test::TAdminFixture f;
    TVdAdmin& admin = f.Start();
    TVdSetup& setup = admin.Setup();
    EXPECT_EQ(setup.AllSongs(), admin.Data().Songs());

    setup.SongSave("n0002");
    // A separate document loaded from the file shows that SongSave wrote at once and did not just
    // change memory.
    TVdSetup onDisk;
    onDisk.Load(admin.SetupFileName());
    EXPECT_EQ(onDisk.Val("ViewSong", ""), "n0002");
    EXPECT_EQ(setup.SongRecover(), f.Song("n0002"));

    // Ids must match in full and in case: "N0002" differs from "n0002" in case and "n000" is only
    // a prefix of it. An empty or unknown id also recovers nothing, and gives null instead of some
    // other song.
    for (const char* id : {"", "N0002", "n0009", "n000"}) {
        setup.SongSave(id);
        EXPECT_EQ(setup.SongRecover(), nullptr) << id;
    }
}

// ---------------------------------------------------------------- window controls

class TFakeControl : public TControl {
public:
    TFakeControl(TKind kind, std::string name) : FKind(kind), FName(std::move(name)) {}
    TKind Kind() const override { return FKind; }
    std::string ControlName() const override { return FName; }
    TFormPlacement GetPlacement() const override { return Placement; }
    void SetPlacement(const TFormPlacement& placement) override {
        Placement = placement;
        ++Loads;
    }
    bool GetChecked() const override { return Checked; }
    void SetChecked(bool on) override {
        Checked = on;
        ++Loads;
    }
    std::string GetText() const override { return Text; }
    void SetText(const std::string& text) override {
        Text = text;
        ++Loads;
    }

    TFormPlacement Placement;
    bool Checked = false;
    std::string Text;
    // Counts setter calls of all three kinds. Tests assign the public fields directly, which does
    // not count, so a nonzero value means the settings document pushed state into the control.
    int Loads = 0;

private:
    TKind FKind;
    std::string FName;
};

const std::vector<TRect> OneMonitor = {{0, 0, 1920, 1080}};

void AddChildren(TXMLNode& node, const std::vector<std::pair<std::string, std::string>>& values) {
    for (const auto& [name, value] : values)
        node.AddNewNode(name, value);
}

// lx, ty, wx and hy map to left, top, width and height. The window starts maximized so that the
// stored mx of 0 has something to clear, and the search box starts with typed text that the saved
// text must replace.
TEST(Controls, LoadTakesTheSavedState) {
    TVdSetup setup;
    AddChildren(*setup.AddNewNode("main_form"),
                {{"lx", "100"}, {"ty", "50"}, {"wx", "800"}, {"hy", "600"}, {"mx", "0"}});
    setup.AddNewNode("cbLoop", "1");
    setup.AddNewNode("edSearch", "old search");

    TFakeControl window(TControl::ckForm, "main_form");
    window.Placement = {{10, 10, 300, 200}, true, OneMonitor};
    TFakeControl loop(TControl::ckCheckBox, "cbLoop");
    TFakeControl search(TControl::ckEdit, "edSearch");
    search.Text = "typed";
    setup.ControlsLoad({&window, &loop, &search});

    EXPECT_EQ(window.Placement.Bounds, (TFormBounds{100, 50, 800, 600}));
    EXPECT_FALSE(window.Placement.Maximized);
    EXPECT_TRUE(loop.Checked);
    EXPECT_EQ(search.Loads, 1);
    EXPECT_EQ(search.Text, "old search") << "the search box gets its last text back";
}

TEST(Controls, LoadKeepsTheWindowInView) {
    TVdSetup setup;
    AddChildren(*setup.AddNewNode("main_form"),
                {{"lx", "5000"}, {"ty", "4000"}, {"wx", "800"}, {"hy", "600"}});
    TFakeControl window(TControl::ckForm, "main_form");
    // Bounds are left at their defaults; the monitor list is what gives the load an area to fit
    // the window into.
    window.Placement.Monitors = OneMonitor;
    setup.ControlsLoad({&window});
    const TFormBounds& b = window.Placement.Bounds;
    EXPECT_EQ(b.Width, 800);
    EXPECT_EQ(b.Height, 600);
    // The size is kept and only the position moves. For 800 by 600 on this screen Left has to end
    // in 0..1120 and Top in 0..480; the exact spot is left open.
    EXPECT_TRUE(b.Left >= 0 && b.Left + b.Width <= 1920) << b.Left;
    EXPECT_TRUE(b.Top >= 0 && b.Top + b.Height <= 1080) << b.Top;
}

TEST(Controls, WithoutSavedStateControlsKeepTheirOwn) {
    TVdSetup setup;
    TFakeControl window(TControl::ckForm, "main_form");
    window.Placement = {{10, 20, 300, 200}, false, OneMonitor};
    TFakeControl loop(TControl::ckCheckBox, "cbLoop");
    loop.Checked = true;
    setup.ControlsLoad({&window, &loop});
    EXPECT_EQ(window.Placement.Bounds, (TFormBounds{10, 20, 300, 200}));
    EXPECT_TRUE(loop.Checked);
    // Zero loads means the setters were not called at all, which is stronger than finding equal
    // values afterwards. Loading must also leave the document without new nodes.
    EXPECT_EQ(window.Loads + loop.Loads, 0);
    EXPECT_EQ(setup.Count(), 0);
}

TEST_F(SetupFile, SaveWritesTheKeptControlsIntoTheDocumentOnly) {
    TFakeControl window(TControl::ckForm, "main_form");
    TFakeControl loop(TControl::ckCheckBox, "cbLoop");
    TFakeControl search(TControl::ckEdit, "edSearch");
    // ControlsSave takes no arguments and works on the controls handed over here, so this call
    // must come first and the controls must still exist when saving.
    Setup.ControlsLoad({&window, &loop, &search});

    window.Placement = {{30, 40, 1000, 700}, false, OneMonitor};
    loop.Checked = true;
    search.Text = "bhalobasa \xE0\xA6\x85"; // UTF-8 stays as it is
    // State is read from the controls now, not when they were loaded, so the values assigned just
    // above are the ones stored.
    Setup.ControlsSave();

    EXPECT_EQ(Setup.Val("main_form > lx", ""), "30");
    EXPECT_EQ(Setup.Val("main_form > ty", ""), "40");
    EXPECT_EQ(Setup.Val("main_form > wx", ""), "1000");
    EXPECT_EQ(Setup.Val("main_form > hy", ""), "700");
    EXPECT_EQ(Setup.Val("main_form > mx", ""), "0");
    EXPECT_EQ(Setup.Val("cbLoop", ""), "1");
    EXPECT_EQ(Setup.Val("edSearch", ""), search.Text);
    // ControlsSave changes the document alone; reaching the disk takes a separate save.
    EXPECT_FALSE(FileExists_W(Setup.FileName));

    loop.Checked = false;
    Setup.ControlsSave();
    // Unchecked is written as "0" and the node is not removed: with no node, the next load would
    // leave the box in whatever state it has.
    EXPECT_EQ(Setup.Val("cbLoop", ""), "0");
}

TEST(Controls, SavedStateComesBackAtTheNextLoad) {
    TVdSetup setup;
    TFakeControl window(TControl::ckForm, "main_form");
    window.Placement = {{200, 100, 900, 640}, false, OneMonitor};
    TFakeControl loop(TControl::ckCheckBox, "cbLoop");
    loop.Checked = true;
    // With an empty document this load changes neither control but registers both, so the save
    // that follows stores their own state.
    setup.ControlsLoad({&window, &loop});
    setup.ControlsSave();

    // Fresh controls take the saved values by name. The stored window ends at 1100 across and 740
    // down, inside the screen, so fitting it into view does not shift it and the bounds must match
    // exactly.
    TFakeControl window2(TControl::ckForm, "main_form");
    window2.Placement.Monitors = OneMonitor;
    TFakeControl loop2(TControl::ckCheckBox, "cbLoop");
    setup.ControlsLoad({&window2, &loop2});
    EXPECT_EQ(window2.Placement.Bounds, window.Placement.Bounds);
    EXPECT_TRUE(loop2.Checked);
}

} // namespace
} // namespace vdp
