#pragma once
// The program's HTML view: a QTextBrowser that never follows links itself (each click goes to
// OnHotSpotClick with the href as written), takes its pictures from the program's resources,
// and remembers the exact text it last loaded so unchanged pages are not reloaded.

#include <QTextBrowser>

#include <functional>
#include <string>

namespace vdp {

class TStream;

// Options of HVLoadFromString (a set of these bits).
enum THVOption : int {
    hvoKeepScroll = 1,
    hvoFocus = 4,
    hvoForceReload = 8,
    hvoSelectable = 512,
    hvoNoSelect = 1024,
};
using THVOptions = int;

class THtmlView : public QTextBrowser {
    Q_OBJECT
public:
    static constexpr const char* DefaultFontName = "Helvetica";
    static constexpr int DefaultFontPoints = 10;
    static constexpr int DefaultMargin = 2;

    using THotSpotClickEvent = std::function<void(THtmlView& sender, const std::string& link, bool& handled)>;
    // Answers a picture by name with a stream readable until the next request; false when missing.
    using TImageRequestEvent = std::function<bool(const std::u16string& name, TStream*& stream)>;

    explicit THtmlView(QWidget* parent = nullptr);

    // A link click, with the href exactly as the page wrote it (UTF-8). The view never navigates.
    THotSpotClickEvent OnHotSpotClick;
    // Pictures named by <img src>; the program's resources unless replaced.
    TImageRequestEvent OnImageRequest;

    // Loads `html` as it stands; HVLoadFromString prepares the text and skips unchanged pages.
    void LoadHtml(const QString& html);
    // Acts on the link as a click on it does (a screen reader pressing it, for one).
    void ActivateLink(const QString& href);
    // The modifier keys held at the click (or key) that activated the link being handled.
    Qt::KeyboardModifiers ClickModifiers() const { return FClickModifiers; }
    // The exact text of the last load.
    const QString& DocumentText() const { return FDocumentText; }
    // How many pages the view has loaded: what was read of an earlier one is out of date.
    int Loads() const { return FLoads; }

    int VScrollPos() const;
    void SetVScrollPos(int pos);

    // The selected text as plain UTF-8 (empty when nothing is selected).
    std::string SelText() const;
    bool Selectable() const;
    void SetSelectable(bool selectable);

    // Blank space around the page, in pixels: left and right, top and bottom.
    int MarginWidth() const { return FMarginWidth; }
    void SetMarginWidth(int width);
    int MarginHeight() const { return FMarginHeight; }
    void SetMarginHeight(int height);

    // The default font's size in points; the pages' own sizes (<font size=+1>) are relative to it.
    int DefaultFontSize() const;
    void SetDefaultFontSize(int points);

    // Whether pages are shown dark: their colours (backgrounds, the playing highlight, text and
    // links) mapped to a dark set, and pictures drawn for a light page given light strokes. A
    // window says so for everything in it with the property DarkPagesProperty; a new view takes
    // it from the nearest of its parents that has it. SetDark changes a view (reshowing its page).
    static constexpr const char* DarkPagesProperty = "vdpDarkPages";
    static bool DarkPagesOf(const QWidget* widget);
    bool Dark() const { return FDark; }
    void SetDark(bool dark);
    // The ground, text and link colours of a light or a dark page, set into `palette`.
    static void SetPageColours(QPalette& palette, bool dark);

protected:
    QVariant loadResource(int type, const QUrl& name) override;
    // A view with the keyboard's focus shows it: a line of the highlight colour around the page.
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void AnchorClicked(const QUrl& url);
    std::string LinkText(const QUrl& url) const;
    void ApplyMargins();
    void ApplyPalette();

    bool FDark = false;

    QString FDocumentText;
    int FLoads = 0;
    Qt::KeyboardModifiers FClickModifiers;
    int FMarginWidth = DefaultMargin;
    int FMarginHeight = DefaultMargin;
};

// `html` with the colours its tags set mapped for a dark page.
QString DarkPageColours(const QString& html);

// Fills a view with a page: wraps a fragment into a document, names its panels, appends the
// font-size comment and reloads only when the result differs from what the view shows.
void HVLoadFromString(THtmlView* view, const std::string& text, THVOptions options = 0);
void HVLoadFromString(THtmlView* view, const std::string& text, bool keepScroll);

} // namespace vdp
