#include "ui/htmlview.h"

#include "controller/resources.h"
#include "util/strutil.h"
#include "xmlstore/streams.h"

#include <QImage>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextFrame>

#include <algorithm>
#include <set>

namespace vdp {

namespace {

constexpr Qt::TextInteractionFlags KLinksOnly = Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard;
constexpr Qt::TextInteractionFlags KSelectable = KLinksOnly | Qt::TextSelectableByMouse;

const char* const KPageHead =
    "<html><head><meta http-equiv=Content-Type content=\"text/html; charset=UTF-8\" /></head>";

std::string WrapPage(const std::string& text) {
    const std::string first = text.substr(0, 5);
    if (LowerCase(first) == "<html") return text;
    std::string page = KPageHead;
    if (UpperCase(first) != "<BODY") page += "<body>";
    page += text;
    page += "</body></html>";
    return page;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The next "<panel" tag at or after `from` in the lower-cased page (followed by a blank or the
// tag's end).
size_t FindPanelTag(const std::string& lower, size_t from) {
    for (size_t pos = lower.find("<panel", from); pos != std::string::npos;
         pos = lower.find("<panel", pos + 1)) {
        const size_t after = pos + 6;
        if (after >= lower.size() || IsSpace(lower[after]) || lower[after] == '>' || lower[after] == '/')
            return pos;
    }
    return std::string::npos;
}

struct TSpan {
    size_t Begin = std::string::npos;
    size_t End = std::string::npos;
    bool Found() const { return Begin != std::string::npos; }
};

// Reads a tag's attributes from `i` up to its ">"; returns where the tag ends and, in `name`,
// where the value of its first name attribute lies.
size_t ScanAttributes(const std::string& s, size_t i, TSpan& name) {
    const size_t n = s.size();
    while (i < n) {
        while (i < n && (IsSpace(s[i]) || s[i] == '/'))
            ++i;
        if (i >= n || s[i] == '>') break;
        const size_t attrBegin = i;
        while (i < n && !IsSpace(s[i]) && s[i] != '=' && s[i] != '>' && s[i] != '/')
            ++i;
        const bool isName = SameText(std::string_view(s).substr(attrBegin, i - attrBegin), "name");
        while (i < n && IsSpace(s[i]))
            ++i;
        if (i >= n || s[i] != '=') continue;
        ++i;
        while (i < n && IsSpace(s[i]))
            ++i;
        TSpan value;
        if (i < n && (s[i] == '"' || s[i] == '\'')) {
            value.Begin = i + 1;
            value.End = std::min(s.find(s[i], value.Begin), n);
            i = std::min(value.End + 1, n);
        } else {
            value.Begin = i;
            while (i < n && !IsSpace(s[i]) && s[i] != '>')
                ++i;
            value.End = i;
        }
        if (isName && !name.Found()) name = value;
    }
    return i;
}

// `name`, or `name` with the first number from 2 on that makes it unused; marked used.
std::string UniqueName(const std::string& name, std::set<std::string>& used) {
    std::string result = name;
    for (int k = 2; used.count(result); ++k)
        result = name + std::to_string(k);
    used.insert(result);
    return result;
}

// Scripts address panels by name, so every panel of a page gets one of its own.
std::string NamePanels(const std::string& text) {
    const std::string lower = LowerCase(text);
    std::string out;
    std::set<std::string> used;
    int ordinal = 0;
    size_t copied = 0;
    for (size_t pos = FindPanelTag(lower, 0); pos != std::string::npos; pos = FindPanelTag(lower, pos + 1)) {
        ++ordinal;
        const size_t attrs = pos + 6;
        TSpan name;
        ScanAttributes(text, attrs, name);
        if (name.Found()) {
            out.append(text, copied, name.Begin - copied);
            out += UniqueName(text.substr(name.Begin, name.End - name.Begin), used);
            copied = name.End;
        } else {
            out.append(text, copied, attrs - copied);
            out += " name=\"" + UniqueName("name_" + std::to_string(ordinal), used) + "\"";
            copied = attrs;
        }
    }
    out.append(text, copied);
    return out;
}

void PrepareView(THtmlView& view, THVOptions options) {
    QPalette palette = view.palette();
    if (palette.color(QPalette::LinkVisited) != palette.color(QPalette::Link)) {
        palette.setColor(QPalette::LinkVisited, palette.color(QPalette::Link));
        view.setPalette(palette);
    }
    if (options & hvoSelectable) view.SetSelectable(true);
    if (options & hvoNoSelect) view.SetSelectable(false);
    if (view.frameShape() != QFrame::NoFrame) view.setFrameShape(QFrame::NoFrame);
}

std::string ReadAll(TStream& stream) {
    std::string data(static_cast<size_t>(std::max<int64_t>(stream.Size(), 0)), '\0');
    stream.SetPosition(0);
    const int64_t got = stream.Read(data.data(), static_cast<int64_t>(data.size()));
    data.resize(static_cast<size_t>(std::max<int64_t>(got, 0)));
    return data;
}

} // namespace

THtmlView::THtmlView(QWidget* parent) : QTextBrowser(parent), OnImageRequest(ResImageRequestW) {
    setFrameShape(QFrame::NoFrame);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::LinkVisited, palette.color(QPalette::Link));
    setPalette(palette);
    // A family, a size and a sans-serif hint where Helvetica is missing; no font-merging flag,
    // so Qt's per-script fallback still finds the Bengali glyphs.
    QFont font(DefaultFontName, DefaultFontPoints);
    font.setStyleHint(QFont::SansSerif);
    setFont(font);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setTextInteractionFlags(KLinksOnly);
    connect(this, &QTextBrowser::anchorClicked, this, &THtmlView::AnchorClicked);
    ApplyMargins();
}

// Browsers accept a few named entities without their ";" (the pages write "&middot Open");
// Qt's reader shows them as text, so they get the ";" for display.
static QString CompleteEntities(const QString& html) {
    static const QRegularExpression bare(QStringLiteral("&(middot|nbsp|amp|lt|gt|quot)(?![A-Za-z0-9;])"));
    if (!html.contains(QLatin1Char('&'))) return html;
    QString shown = html;
    return shown.replace(bare, QStringLiteral("&\\1;"));
}

void THtmlView::LoadHtml(const QString& html) {
    FDocumentText = html;
    setHtml(CompleteEntities(html));
    ApplyMargins();
    viewport()->update();
}

int THtmlView::VScrollPos() const {
    return verticalScrollBar()->value();
}

void THtmlView::SetVScrollPos(int pos) {
    verticalScrollBar()->setValue(pos);
}

std::string THtmlView::SelText() const {
    return textCursor().selection().toPlainText().toStdString();
}

bool THtmlView::Selectable() const {
    return textInteractionFlags().testFlag(Qt::TextSelectableByMouse);
}

void THtmlView::SetSelectable(bool selectable) {
    const Qt::TextInteractionFlags flags = selectable ? KSelectable : KLinksOnly;
    if (flags == textInteractionFlags()) return;
    if (!selectable) {
        QTextCursor cursor = textCursor();
        cursor.clearSelection();
        setTextCursor(cursor);
    }
    setTextInteractionFlags(flags);
}

void THtmlView::SetMarginWidth(int width) {
    FMarginWidth = width;
    ApplyMargins();
}

void THtmlView::SetMarginHeight(int height) {
    FMarginHeight = height;
    ApplyMargins();
}

int THtmlView::DefaultFontSize() const {
    const int points = qRound(font().pointSizeF());
    return points > 0 ? points : DefaultFontPoints;
}

// Every load builds a new root frame, so its margins are set again after each one.
void THtmlView::ApplyMargins() {
    QTextFrame* root = document()->rootFrame();
    QTextFrameFormat format = root->frameFormat();
    if (format.leftMargin() == FMarginWidth && format.rightMargin() == FMarginWidth &&
        format.topMargin() == FMarginHeight && format.bottomMargin() == FMarginHeight)
        return;
    format.setLeftMargin(FMarginWidth);
    format.setRightMargin(FMarginWidth);
    format.setTopMargin(FMarginHeight);
    format.setBottomMargin(FMarginHeight);
    root->setFrameFormat(format);
}

QVariant THtmlView::loadResource(int type, const QUrl& name) {
    // Pages never read files: only pictures, and only from the program's own answer.
    if (type != QTextDocument::ImageResource) return {};
    QImage image;
    TStream* stream = nullptr;
    if (OnImageRequest && OnImageRequest(name.toString().toStdU16String(), stream) && stream) {
        const std::string data = ReadAll(*stream);
        image.loadFromData(reinterpret_cast<const uchar*>(data.data()), static_cast<int>(data.size()));
    }
    if (image.isNull()) {
        // Qt would draw a broken-file icon; a missing picture shows nothing instead.
        image = QImage(1, 1, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
    }
    return image;
}

// anchorClicked hands over a parsed QUrl, which may re-encode or decode parts of the text;
// the handler gets the href as the page wrote it whenever it can be found.
std::string THtmlView::LinkText(const QUrl& url) const {
    // Clicked or keyed, the activated link is the one the text cursor has just selected.
    QTextCursor cursor = textCursor();
    if (cursor.selectionStart() != cursor.position()) cursor.setPosition(cursor.selectionStart());
    cursor.movePosition(QTextCursor::NextCharacter);
    const QString href = cursor.charFormat().anchorHref();
    if (!href.isEmpty() && QUrl(href) == url) return href.toStdString();
    return url.toString().toStdString();
}

void THtmlView::AnchorClicked(const QUrl& url) {
    if (!OnHotSpotClick) return;
    // The view never follows a link, so whether the handler took it changes nothing here.
    bool handled = false;
    OnHotSpotClick(*this, LinkText(url), handled);
}

void HVLoadFromString(THtmlView* view, const std::string& text, THVOptions options) {
    if (!view) return;
    PrepareView(*view, options);
    std::string page = NamePanels(WrapPage(text));
    page += "<!--" + std::to_string(view->DefaultFontSize()) + ".-->";

    const QString html = QString::fromUtf8(page.data(), static_cast<qsizetype>(page.size()));
    const int scroll = view->VScrollPos();
    if (html != view->DocumentText() || (options & hvoForceReload)) view->LoadHtml(html);
    if (options & hvoKeepScroll) view->SetVScrollPos(scroll);

    // Both run after the pending events, once the new page is laid out and shown.
    auto repaint = [view] { view->viewport()->repaint(); };
    auto focus = [view] { view->setFocus(); };
    if (LowerCase(text).find("<input") != std::string::npos)
        QMetaObject::invokeMethod(view, repaint, Qt::QueuedConnection);
    if (options & hvoFocus) QMetaObject::invokeMethod(view, focus, Qt::QueuedConnection);
}

void HVLoadFromString(THtmlView* view, const std::string& text, bool keepScroll) {
    HVLoadFromString(view, text, keepScroll ? THVOptions(hvoKeepScroll) : THVOptions(0));
}

} // namespace vdp
