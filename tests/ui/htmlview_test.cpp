/*
 * Drives THtmlView through HVLoadFromString and checks what a user or the controller would notice:
 * wrapped source text, scrolling, selection, focus, links, pictures and colours. Most tests load a
 * page into the fixture's View and then read it back in two ways: Doc() gives the source text the
 * view keeps, Holds() the plain text of the laid-out document. The two differ on purpose, as the
 * view may alter what it shows but reports what it was given. Clicks and picture requests are
 * observed through the callbacks OnHotSpotClick and OnImageRequest, set before the page is loaded.
 * The dark colour test calls DarkPageColours directly and needs no view.
 */
#include "ui/htmlview.h"

#include "controller/resources.h"
#include "viewdriver.h"
#include "xmlstore/streams.h"

#include <QFontInfo>
#include <QLineEdit>
#include <QRawFont>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace vdp::test {
namespace {

const std::string KHead =
    "<html><head><meta http-equiv=Content-Type content=\"text/html; charset=UTF-8\" /></head>";

// A fragment as the view holds it after loading.
std::string Wrapped(const std::string& fragment) {
    // The closing comment carries the point size of the view's font, so this expectation holds
    // only while a view starts at 10 points; with a 12-point font the text ends in 12 instead.
    return KHead + "<body>" + fragment + "</body></html><!--10.-->";
}

// 200 short paragraphs, numbered 0 to 199, are far taller than the 200-pixel view, so the page
// must scroll. The last number lets a test see that the page arrived to its end.
std::string LongPage(const std::string& word) {
    std::string page;
    for (int i = 0; i < 200; ++i)
        page += "<p>" + word + " " + std::to_string(i) + "</p>";
    return page;
}

// GoogleTest builds a new fixture for each test, so a font, margin or handler set on View in one
// test doesn't reach the next.
class HtmlViewTest : public ::testing::Test {
protected:
    HtmlViewTest() {
        View.resize(300, 200);
        // Shown at once because Qt reports a child such as the scroll bar as visible only when its
        // parents are visible too.
        View.show();
    }
    std::string Doc() const { return View.DocumentText().toStdString(); }
    bool Holds(const QString& text) const { return View.document()->toPlainText().contains(text); }
    // Every pixel of the page as shown is white.
    bool AllWhite() {
        // RGB32 pixels are read back as fully opaque, which makes the comparison with qRgb exact.
        // Grabbing the viewport leaves the scroll bar out of the picture.
        const QImage shot = View.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (shot.pixel(x, y) != qRgb(255, 255, 255)) return false;
        return true;
    }

    THtmlView View;
};

TEST_F(HtmlViewTest, CreatedWithTheWindowDefaults) {
    EXPECT_EQ(View.frameShape(), QFrame::NoFrame);
    EXPECT_EQ(View.palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_EQ(View.palette().color(QPalette::Text), QColor(Qt::black));
    EXPECT_EQ(View.palette().color(QPalette::LinkVisited), View.palette().color(QPalette::Link));
    // The pages are set in the view's own font, a sans-serif one, and follow its size.
    EXPECT_EQ(View.document()->defaultFont(), View.font());
    EXPECT_EQ(View.font().styleHint(), QFont::SansSerif);
    // QFont gives -1 for a size set in pixels, so a positive value also shows that the font is
    // sized in points.
    const int points = View.DefaultFontSize();
    EXPECT_GT(points, 0);
    View.SetDefaultFontSize(points + 2);
    EXPECT_EQ(View.document()->defaultFont().pointSize(), points + 2);
    View.SetDefaultFontSize(points);
    // With both switches off QTextBrowser neither loads a clicked link nor hands it to the
    // desktop; the click is left to the handler.
    EXPECT_FALSE(View.openLinks());
    EXPECT_FALSE(View.openExternalLinks());
    EXPECT_FALSE(View.Selectable());
    EXPECT_EQ(View.MarginWidth(), 2);
    EXPECT_EQ(View.MarginHeight(), 2);
}

TEST_F(HtmlViewTest, MarginsSurviveEveryLoad) {
    // Just the width changes. Left and right must then be 20 while top and bottom keep the default
    // 2, on the second page as on the first.
    View.SetMarginWidth(20);
    for (const char* page : {"<p>one</p>", "<p>two</p>"}) {
        HVLoadFromString(&View, page);
        const QTextFrameFormat format = View.document()->rootFrame()->frameFormat();
        EXPECT_EQ(format.leftMargin(), 20) << page;
        EXPECT_EQ(format.rightMargin(), 20) << page;
        EXPECT_EQ(format.topMargin(), 2) << page;
        EXPECT_EQ(format.bottomMargin(), 2) << page;
    }
}

// The scroll bar shows exactly when the page needs it, whatever page came before, and the page
// is laid out to the width that is left beside it.
TEST_F(HtmlViewTest, TheScrollBarFollowsEachNewPage) {
    const std::string shortPage = "<p>one line</p>";
    struct TCase {
        const char* Name;
        std::string Before, After;
        bool Bar;
    };
    const TCase cases[] = {
        {"long after long", LongPage("alpha"), LongPage("beta"), true},
        {"short after long", LongPage("alpha"), shortPage, false},
        {"long after short", shortPage, LongPage("beta"), true},
        {"short after short", shortPage, "<p>two</p>", false},
    };
    for (const TCase& c : cases) {
        // Forced, as a case can begin with the text the one before ended with: the third starts
        // from the short page the second left behind.
        HVLoadFromString(&View, c.Before, hvoForceReload);
        HVLoadFromString(&View, c.After, hvoForceReload);
        EXPECT_EQ(View.verticalScrollBar()->isVisible(), c.Bar) << c.Name;
        // The policy has to remain "as needed", or a later resize could no longer show or hide the
        // bar by itself.
        EXPECT_EQ(View.verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded) << c.Name;
        EXPECT_EQ(View.document()->textWidth(), View.viewport()->width()) << c.Name;
    }
}

TEST_F(HtmlViewTest, FragmentsAreWrappedIntoOneDocument) {
    struct TCase {
        std::string Text, Expected;
    };
    // Three outcomes, chosen by how the text begins, in either letter case: "<html" gets just the
    // size comment, "<body" gets the head and the closing tags, and the rest is wrapped whole. A
    // leading blank defeats the match, and "<htm" is too short for it, so both count as fragments.
    const TCase cases[] = {
        {"<p>x</p>", Wrapped("<p>x</p>")},
        {"", Wrapped("")},
        {"<BODY bgcolor=red>x", KHead + "<BODY bgcolor=red>x</body></html><!--10.-->"},
        {"<body>x", KHead + "<body>x</body></html><!--10.-->"},
        {"<bOdY>x", KHead + "<bOdY>x</body></html><!--10.-->"},
        // Only the first five characters count.
        {"<bodyx>", KHead + "<bodyx></body></html><!--10.-->"},
        {" <body>x", Wrapped(" <body>x")},
        {"<html><body>x</body></html>", "<html><body>x</body></html><!--10.-->"},
        {"<HTML>x", "<HTML>x<!--10.-->"},
        {"<HtMl>x", "<HtMl>x<!--10.-->"},
        {" <html>x", Wrapped(" <html>x")},
        {"<htm", Wrapped("<htm")},
    };
    for (const TCase& c : cases) {
        HVLoadFromString(&View, c.Text);
        EXPECT_EQ(Doc(), c.Expected) << c.Text;
    }
}

// The pages write some entities without ";" as browsers allow; they show as their characters,
// while the view keeps the text as loaded.
TEST_F(HtmlViewTest, EntitiesWithoutSemicolonShowAsCharacters) {
    // An entity name without its semicolon counts only if no letter follows: "&middot " turns into
    // the dot and keeps its blank, while "&middotx" and "&ampere" stay literal.
    HVLoadFromString(&View, "1 &middot <a href=\"cmd:x\">Open</a> &amp;&nbsp;2 &middotx &ampere");
    EXPECT_TRUE(
        Holds(QString::fromUtf8("1 \u00b7 Open & 2 &middotx &ampere"))) // plain text shows nbsp as a blank
        << View.document()->toPlainText().toStdString();
    EXPECT_EQ(Doc(), Wrapped("1 &middot <a href=\"cmd:x\">Open</a> &amp;&nbsp;2 &middotx &ampere"));
}

TEST_F(HtmlViewTest, FontSizeCommentFollowsTheDefaultFont) {
    View.setFont(QFont("Helvetica", 12));
    HVLoadFromString(&View, "<html>x</html>");
    EXPECT_EQ(Doc(), "<html>x</html><!--12.-->");
}

TEST_F(HtmlViewTest, EveryPanelGetsItsOwnName) {
    struct TCase {
        std::string Text, Expected;
    };
    // A panel without a name gets name_N right after the tag name, N being its place among the
    // panels. A repeated name gets a number appended: x, x2, x3, x4, each in its own quoting
    // style. In the third case the second panel would be name_2, which is taken, so it becomes
    // name_22. The word "name=" inside a title's value is no attribute, and "panels" is another
    // tag.
    const TCase cases[] = {
        {"<panel a=1></panel><panel b=2></panel>",
         "<panel name=\"name_1\" a=1></panel><panel name=\"name_2\" b=2></panel>"},
        {"<panel name=\"x\"><panel name=\"x\"><panel name='x'><panel name=x>",
         "<panel name=\"x\"><panel name=\"x2\"><panel name='x3'><panel name=x4>"},
        // N counts panels; a generated name already taken is made unique the same way.
        {"<panel name=\"name_2\"><panel id=a><panel id=b>",
         "<panel name=\"name_2\"><panel name=\"name_22\" id=a><panel name=\"name_3\" id=b>"},
        {"<PANEL id=a>", "<PANEL name=\"name_1\" id=a>"},
        {"<panel>", "<panel name=\"name_1\">"},
        {"<panel title=\"name=q\" NAME=y>", "<panel title=\"name=q\" NAME=y>"},
        {"<panel title=\"name=q\">", "<panel name=\"name_1\" title=\"name=q\">"},
        {"<panels a=1><panelx>", "<panels a=1><panelx>"},
        {"<p>no panels</p>", "<p>no panels</p>"},
    };
    for (const TCase& c : cases) {
        HVLoadFromString(&View, c.Text);
        EXPECT_EQ(Doc(), Wrapped(c.Expected)) << c.Text;
    }
}

TEST_F(HtmlViewTest, ReloadsOnlyChangedTextAndRestoresTheScrollPositionOnRequest) {
    enum TText { Same, Changed };
    struct TCase {
        TText Text;
        THVOptions Options;
        bool Reloaded;
        int Scroll;
    };
    // Unchanged text is left alone, so its position stays at 100 even without hvoKeepScroll. Once
    // a page is really loaded, by force or because the text differs, it starts at 0 unless
    // hvoKeepScroll is given.
    const TCase cases[] = {
        {Same, 0, false, 100},           {Same, hvoKeepScroll, false, 100},
        {Same, hvoForceReload, true, 0}, {Same, hvoForceReload | hvoKeepScroll, true, 100},
        {Changed, 0, true, 0},           {Changed, hvoKeepScroll, true, 100},
    };
    for (const TCase& c : cases) {
        const std::string first = LongPage("alpha");
        // Without force, the text left by a "Same" case would count as unchanged and its MARK
        // would still be there, spoiling the next case.
        HVLoadFromString(&View, first, hvoForceReload);
        // Position 100 must be within reach, otherwise the scroll bar would clamp it and the
        // checks below would mean nothing.
        ASSERT_GT(View.verticalScrollBar()->maximum(), 200);
        View.SetVScrollPos(100);
        // Something only the loaded document holds: a reload drops it.
        QTextCursor(View.document()).insertText("MARK");
        HVLoadFromString(&View, c.Text == Same ? first : LongPage("beta"), c.Options);
        // MARK changes the document but not the text the view remembers, so the first two cases
        // still count as unchanged.
        EXPECT_EQ(!Holds("MARK"), c.Reloaded) << c.Text << " " << c.Options;
        EXPECT_EQ(View.VScrollPos(), c.Scroll) << c.Text << " " << c.Options;
        EXPECT_EQ(Holds("beta 199"), c.Text == Changed) << c.Text << " " << c.Options;
    }
}

TEST_F(HtmlViewTest, BoolOverloadKeepsTheScrollPositionWhenAsked) {
    for (bool keep : {false, true}) {
        // Each round changes the text twice, alpha to gamma and then alpha to beta, so these loads
        // need no force.
        HVLoadFromString(&View, LongPage("alpha"));
        View.SetVScrollPos(100);
        HVLoadFromString(&View, LongPage(keep ? "beta" : "gamma"), keep);
        EXPECT_EQ(View.VScrollPos(), keep ? 100 : 0) << keep;
    }
}

TEST_F(HtmlViewTest, SelectionFollowsTheOptions) {
    const std::string page = "<p>Amar sonar</p>";
    HVLoadFromString(&View, page, hvoSelectable);
    EXPECT_TRUE(View.Selectable());
    View.selectAll();
    EXPECT_EQ(View.SelText(), "Amar sonar");
    HVLoadFromString(&View, page); // no selection member: left as it is
    EXPECT_TRUE(View.Selectable());
    // The text is the same as before, so the option has to work even when there is nothing new to
    // load; it also drops the existing selection.
    HVLoadFromString(&View, page, hvoNoSelect);
    EXPECT_FALSE(View.Selectable());
    EXPECT_EQ(View.SelText(), "");
}

TEST_F(HtmlViewTest, FocusIsTakenAfterThePendingEvents) {
    // Declared before its children so that it is destroyed after them: the children leave their
    // parent first, and the window never tries to delete objects on the stack.
    QWidget window;
    QLineEdit other(&window);
    THtmlView view(&window);
    other.setFocus();
    ASSERT_EQ(window.focusWidget(), &other);
    HVLoadFromString(&view, "<p>x</p>", hvoFocus);
    // The focus must not move during the load itself. It moves when the event loop runs, and
    // focusWidget() tells this even for a window that isn't shown.
    EXPECT_EQ(window.focusWidget(), &other);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.focusWidget(), &view);
}

TEST_F(HtmlViewTest, LinkClickReachesTheHandlerAsWrittenAndTheViewStays) {
    struct TCase {
        std::string Href, Link;
    };
    // Only HTML's own escaping is undone, as in "&amp;" to "&". Percent escapes, blanks, a lone
    // "%" and Bengali letters must arrive untouched, although a QUrl would rewrite some of them:
    // "100%" could come back as "100%25".
    const TCase cases[] = {
        {"cmd:Play=123", "cmd:Play=123"},
        {"cmd:pl=add&x=1", "cmd:pl=add&x=1"},
        {"cmd:pl=add&amp;x=1", "cmd:pl=add&x=1"},
        {"cmd:pl=open@4711", "cmd:pl=open@4711"},
        {"http://example.com/a%20b?q=1&r=%C3%A9#top", "http://example.com/a%20b?q=1&r=%C3%A9#top"},
        {"https://wiki.veladrin.example/songs/0042", "https://wiki.veladrin.example/songs/0042"},
        {"cmd:Search=a b", "cmd:Search=a b"},
        {"cmd:Search=100%", "cmd:Search=100%"},
        {"cmd:Search=\u0986\u09ae\u09be\u09b0", "cmd:Search=\u0986\u09ae\u09be\u09b0"},
        {"4711", "4711"},
        {"cancel", "cancel"},
    };
    for (const TCase& c : cases) {
        std::vector<std::string> links;
        View.OnHotSpotClick = [&](THtmlView& sender, const std::string& link, bool& handled) {
            EXPECT_EQ(&sender, &View);
            links.push_back(link);
            handled = true;
        };
        HVLoadFromString(&View, "<p>before</p><p><a href=\"" + c.Href + "\">Go here</a></p>");
        const QString loaded = View.DocumentText();
        ASSERT_TRUE(ClickLink(View, QString::fromStdString(c.Link))) << c.Href;
        EXPECT_EQ(links, std::vector<std::string>{c.Link}) << c.Href;
        EXPECT_EQ(View.DocumentText(), loaded) << c.Href;
        // A page loaded from a string has no source address; following the link would have set
        // one.
        EXPECT_TRUE(View.source().isEmpty()) << c.Href;
        EXPECT_TRUE(Holds("Go here")) << c.Href;
    }
}

TEST_F(HtmlViewTest, KeyboardActivatedLinkReachesTheHandlerAsWritten) {
    std::vector<std::string> links;
    View.OnHotSpotClick = [&](THtmlView&, const std::string& link, bool&) { links.push_back(link); };
    HVLoadFromString(
        &View, "<p><a href=\"cmd:Search=100%\">first</a> <a href=\"http://example.com/a%20b\">second</a>");
    // The first Tab reaches the first link and the second Tab the other, so Return must report the
    // second alone.
    PressKey(&View, Qt::Key_Tab);
    PressKey(&View, Qt::Key_Tab);
    PressKey(&View, Qt::Key_Return);
    EXPECT_EQ(links, std::vector<std::string>{"http://example.com/a%20b"});
}

TEST_F(HtmlViewTest, UnhandledClickIsNotFollowedEither) {
    int clicks = 0;
    View.OnHotSpotClick = [&](THtmlView&, const std::string&, bool&) { ++clicks; };
    HVLoadFromString(&View, "<p><a href=\"second.html\">Go here</a></p>");
    ASSERT_TRUE(ClickLink(View, "second.html"));
    // Gives a navigation that was merely queued the chance to run, so that it would show in the
    // checks below.
    QCoreApplication::processEvents();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(View.source().isEmpty());
    EXPECT_TRUE(Holds("Go here"));
}

TEST_F(HtmlViewTest, PicturesComeFromTheProgramsResources) {
    const std::string png = GetRes("fav.png");
    // If the resource were missing, both images below would be null and compare as equal.
    ASSERT_FALSE(png.empty());
    HVLoadFromString(&View, "<p><img src=fav.png width=24 height=24></p>");
    const QImage shown =
        qvariant_cast<QImage>(View.document()->resource(QTextDocument::ImageResource, QUrl("fav.png")));
    EXPECT_EQ(shown,
              QImage::fromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size())));
    EXPECT_FALSE(AllWhite());
}

TEST_F(HtmlViewTest, MissingPictureShowsNothing) {
    HVLoadFromString(&View, "<p><img src=nothere.png width=24 height=24></p>");
    // The size in the tag reserves room for the picture, so a frame or a broken-picture icon drawn
    // there would leave pixels that aren't white.
    EXPECT_TRUE(AllWhite());
}

TEST_F(HtmlViewTest, PictureRequestsCarryTheNameAsWritten) {
    std::vector<std::u16string> asked;
    View.OnImageRequest = [&](const std::u16string& name, TStream*& stream) {
        asked.push_back(name);
        // Answers with an existing picture whatever name was asked for, so the name can be checked
        // apart from the drawing.
        return ResImageRequestW(u"play.png", stream);
    };
    HVLoadFromString(&View, "<p><img src=\"My Picture.png\"></p>");
    // Painting the page brings out requests that come only then, and a repeated request would add
    // a second entry to the list.
    View.viewport()->grab();
    EXPECT_EQ(asked, std::vector<std::u16string>{u"My Picture.png"});
    EXPECT_FALSE(AllWhite());
}

// The lines a block of the page was laid out in, found by its text.
int LinesOf(const THtmlView& view, const QString& start) {
    // Both a <br> and a wrapped line add to the count, as a <br> starts a new line within the same
    // block. If no block matches, -1 makes the caller's comparison fail.
    for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next())
        if (block.text().startsWith(start)) return block.layout()->lineCount();
    return -1;
}

// In a narrow pane a recording cell keeps its caption and links on one line, and a date is never
// broken inside: the page scrolls sideways instead.
TEST_F(HtmlViewTest, NarrowTablesBreakNeitherNobrCellsNorWords) {
    const std::string head =
        "<table cellspacing=0 cellpadding=14><tr valign=top><td><font size=2>1913-06-25<br>"
        "Ranipara</font></td><td bgcolor=yellow><nobr>#1 <a href=\"cmd:pl=add@x\"><img "
        "src=\"addfav.png\" height=28 width=30 align=middle /> Fav</a><br><font "
        "size=-1>Marovian</font></nobr></td><td>&nbsp;</td><td><nobr>#2 <a "
        "href=\"cmd:Download=y\">Download</a><br><font size=-1>Marovian</font></nobr></td>"
        "</tr></table>";
    for (const int width : {120, 200, 300}) {
        SCOPED_TRACE(width);
        View.resize(width, 120);
        HVLoadFromString(&View, head, hvoForceReload);
        // Sets the layout to exactly the pane's width, where the text would wrap if it were
        // allowed to. Two lines then mean the <br> alone made the break.
        View.document()->setTextWidth(View.viewport()->width());
        EXPECT_EQ(LinesOf(View, "1913-06-25"), 2);
        EXPECT_EQ(LinesOf(View, "#1"), 2);
        EXPECT_EQ(LinesOf(View, "#2"), 2);
    }
    EXPECT_EQ(View.DocumentText().toStdString(), Wrapped(head)); // what was loaded, as it was written
}

// Backgrounds become dark shades of their own hue, text colours light ones; only inside tags.
TEST(HtmlViewDark, PageColoursBecomeADarkSet) {
    struct Case {
        const char* light;
        const char* before; // the text up to the new colour
        bool background;
        const char* colour; // as the page had it
    } cases[] = {
        {"<td bgcolor=yellow>x</td>", "<td bgcolor=\"", true, "yellow"},
        {"<td bgcolor=\"#E0E0E0\">", "<td bgcolor=\"", true, "#E0E0E0"},
        {"<td bgcolor=silver>", "<td bgcolor=\"", true, "silver"},
        {"<div style=\"padding:10px; background:#faf6ec\">", "<div style=\"padding:10px; background:", true,
         "#faf6ec"},
        {"<span style=\"background-color:#ffe27a;\">word</span>", "<span style=\"background-color:", true,
         "#ffe27a"},
        {"<font size=-1 color=red>failed</font>", "<font size=-1 color=\"", false, "red"},
        {"<font color=gray>Queued...</font>", "<font color=\"", false, "gray"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.light);
        const QString dark = DarkPageColours(c.light);
        ASSERT_TRUE(dark.startsWith(c.before)) << dark.toStdString();
        // The new colour is read as the seven characters "#rrggbb" right after the expected
        // beginning, which is why that beginning is asserted first.
        const QColor was = QColor::fromString(QString(c.colour)),
                     now = QColor::fromString(dark.mid(int(strlen(c.before)), 7));
        ASSERT_TRUE(now.isValid()) << dark.toStdString();
        if (c.background)
            EXPECT_LT(now.lightnessF(), 0.35) << now.name().toStdString();
        else
            EXPECT_GT(now.lightnessF(), 0.6) << now.name().toStdString();
        // Greys such as silver have no usable hue, so theirs isn't compared. For the others 0.02
        // of the colour circle is about 7 degrees.
        if (was.hslSaturationF() > 0.1f) {
            EXPECT_NEAR(now.hslHueF(), was.hslHueF(), 0.02);
        }
    }
    // Yellow (playing) and silver (paused) stay told apart.
    EXPECT_NE(DarkPageColours("<td bgcolor=yellow>"), DarkPageColours("<td bgcolor=silver>"));
    // Text between tags, names that only end in "color" and unknown colours stay as they are.
    for (const char* same :
         {"<p>color=red bgcolor=yellow</p>", "<td data-color=red>", "<font color=nosuchcolour>"})
        EXPECT_EQ(DarkPageColours(same).toStdString(), same);
}

TEST_F(HtmlViewTest, BengaliTextFindsAFontWithItsGlyphs) {
    const QString text = QString::fromUtf8("\u0986\u09ae\u09be\u09b0 \u09b8\u09cb\u09a8\u09be\u09b0");
    // The view's default font need not hold Bengali letters itself; Qt may take them from another
    // font, so one must be available where the test runs.
    QTextLayout layout(text, View.document()->defaultFont());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    ASSERT_FALSE(runs.isEmpty());
    bool bengaliFont = false;
    for (const QGlyphRun& run : runs) {
        // Glyph 0 is a font's sign for a missing character, usually drawn as an empty box.
        for (quint32 glyph : run.glyphIndexes())
            EXPECT_NE(glyph, 0u) << run.rawFont().familyName().toStdString();
        // One run is enough, since the blank between the words may be set in a different font.
        bengaliFont = bengaliFont || run.rawFont().supportsCharacter(QChar(0x0986));
    }
    EXPECT_TRUE(bengaliFont);
}

} // namespace
} // namespace vdp::test
