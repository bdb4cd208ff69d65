#include "ui/htmlview.h"

#include "controller/resources.h"
#include "ui/htmlaccessible.h"
#include "util/strutil.h"
#include "xmlstore/streams.h"

#include <QAccessible>
#include <QColor>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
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
    // Words are never broken inside: a page too narrow for them scrolls sideways instead.
    setWordWrapMode(QTextOption::WordWrap);
    FDark = DarkPagesOf(parent);
    ApplyPalette();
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
    InstallHtmlAccessibility();
}

// Browsers accept a few named entities without their ";" (the pages write "&middot Open");
// Qt's reader shows them as text, so they get the ";" for display.
static QString CompleteEntities(const QString& html) {
    static const QRegularExpression bare(QStringLiteral("&(middot|nbsp|amp|lt|gt|quot)(?![A-Za-z0-9;])"));
    if (!html.contains(QLatin1Char('&'))) return html;
    QString shown = html;
    return shown.replace(bare, QStringLiteral("&\\1;"));
}

// Qt breaks lines inside <nobr> where a table cell is short of room; a cell whose text starts
// with <nobr> is made non-breaking as a whole, as browsers keep it.
static QString KeepNobrCells(const QString& html) {
    static const QRegularExpression cell(QStringLiteral("<td((?:(?!style)[^>])*)>(\\s*)<nobr>"),
                                         QRegularExpression::CaseInsensitiveOption);
    if (!html.contains(QLatin1String("<nobr>"), Qt::CaseInsensitive)) return html;
    QString shown = html;
    return shown.replace(cell, QStringLiteral("<td\\1 style=\"white-space:nowrap\">\\2<nobr>"));
}

namespace {

// A page colour for a dark page: backgrounds become dark shades of their hue (so the playing
// row stays yellowish and a paused one greyish), text colours light ones.
QString DarkShade(const QString& name, bool background) {
    QColor colour = QColor::fromString(name);
    const float light = colour.lightnessF(), saturation = colour.hslSaturationF();
    const float hue = colour.hslHueF();
    // A near-white ground (a box's paper tint) keeps only a trace of its hue.
    const float tint = saturation * 0.7f * std::min(1.0f, 2.0f * (1.0f - light));
    colour = background ? QColor::fromHslF(hue, tint, 0.16f + 0.16f * light)
                        : QColor::fromHslF(hue, std::min(1.0f, saturation * 0.9f), 0.66f + 0.24f * light);
    return colour.name();
}

} // namespace

QString DarkPageColours(const QString& html) {
    static const QRegularExpression tag(QStringLiteral("<[^>]+>"));
    static const QRegularExpression colourAttribute(
        QStringLiteral("(?<![-\\w])(bgcolor|color)(\\s*=\\s*)(\"?)(#?[A-Za-z0-9]+)\\3"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression colourStyle(
        QStringLiteral("(?<![-\\w])(background-color|background|color)(\\s*:\\s*)(#?[A-Za-z0-9]+)"),
        QRegularExpression::CaseInsensitiveOption);
    QString shown;
    qsizetype copied = 0;
    for (auto tags = tag.globalMatch(html); tags.hasNext();) {
        const QRegularExpressionMatch found = tags.next();
        shown += html.mid(copied, found.capturedStart() - copied);
        QString text = found.captured();
        for (const QRegularExpression* rule : {&colourAttribute, &colourStyle}) {
            QString out;
            qsizetype done = 0;
            for (auto colours = rule->globalMatch(text); colours.hasNext();) {
                const QRegularExpressionMatch c = colours.next();
                const bool background = c.captured(1).startsWith(QLatin1String("b"), Qt::CaseInsensitive);
                const bool quoted = rule == &colourAttribute;
                const QString value = c.captured(quoted ? 4 : 3);
                out += text.mid(done, c.capturedStart() - done);
                if (!QColor::isValidColorName(value))
                    out += c.captured();
                else
                    out += c.captured(1) + c.captured(2) + (quoted ? QStringLiteral("\"") : QString()) +
                           DarkShade(value, background) + (quoted ? QStringLiteral("\"") : QString());
                done = c.capturedEnd();
            }
            text = out + text.mid(done);
        }
        shown += text;
        copied = found.capturedEnd();
    }
    return shown + html.mid(copied);
}

bool THtmlView::DarkPagesOf(const QWidget* widget) {
    for (; widget; widget = widget->parentWidget())
        if (const QVariant dark = widget->property(DarkPagesProperty); dark.isValid()) return dark.toBool();
    return false;
}

void THtmlView::SetPageColours(QPalette& palette, bool dark) {
    const QColor page = dark ? QColor(0x1f, 0x21, 0x24) : QColor(Qt::white);
    const QColor text = dark ? QColor(0xe3, 0xe3, 0xe3) : QColor(Qt::black);
    palette.setColor(QPalette::Base, page);
    palette.setColor(QPalette::Window, page);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Link, dark ? QColor(0x8a, 0xb4, 0xf8) : QColor(0x00, 0x00, 0xee));
    palette.setColor(QPalette::LinkVisited, palette.color(QPalette::Link));
}

void THtmlView::ApplyPalette() {
    QPalette palette = this->palette();
    SetPageColours(palette, FDark);
    setPalette(palette);
}

void THtmlView::SetDark(bool dark) {
    if (FDark == dark) return;
    FDark = dark;
    ApplyPalette();
    if (FDocumentText.isEmpty()) return;
    const int scroll = VScrollPos();
    document()->clear(); // the pictures are asked again: their dark variants differ
    LoadHtml(FDocumentText);
    SetVScrollPos(scroll);
}

void THtmlView::LoadHtml(const QString& html) {
    FDocumentText = html;
    ++FLoads;
    const QString shown = KeepNobrCells(CompleteEntities(html));
    // setHtml puts the document's default margins back; ours go in within the same edit, so the
    // page is laid out once, with them, rather than a second time for the changed root frame.
    // While the page is replaced, a scroll bar that shows stays: else it would go with the old
    // page and come back with the new one, and each change of the width lays the page out again.
    // A new page too short for it loses it afterwards.
    const Qt::ScrollBarPolicy policy = verticalScrollBarPolicy();
    const bool keepBar = policy == Qt::ScrollBarAsNeeded && verticalScrollBar()->isVisible();
    if (keepBar) setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QTextCursor edit(document());
    edit.beginEditBlock();
    setHtml(FDark ? DarkPageColours(shown) : shown);
    ApplyMargins();
    edit.endEditBlock();
    if (keepBar) setVerticalScrollBarPolicy(policy);
    viewport()->update();
    // A screen reader reads the new page's links.
    if (QAccessible::isActive())
        if (auto* reader = dynamic_cast<TAccessibleHtmlView*>(QAccessible::queryAccessibleInterface(this)))
            reader->PageChanged();
}

void THtmlView::paintEvent(QPaintEvent* event) {
    QTextBrowser::paintEvent(event);
    if (!hasFocus()) return;
    QPainter painter(viewport());
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.drawRect(viewport()->rect().adjusted(1, 1, -1, -1));
}

void THtmlView::focusInEvent(QFocusEvent* event) {
    QTextBrowser::focusInEvent(event);
    viewport()->update();
}

void THtmlView::focusOutEvent(QFocusEvent* event) {
    QTextBrowser::focusOutEvent(event);
    viewport()->update();
}

void THtmlView::mousePressEvent(QMouseEvent* event) {
    FClickModifiers = event->modifiers();
    QTextBrowser::mousePressEvent(event);
}

void THtmlView::mouseReleaseEvent(QMouseEvent* event) {
    FClickModifiers = event->modifiers();
    QTextBrowser::mouseReleaseEvent(event);
}

void THtmlView::keyPressEvent(QKeyEvent* event) {
    FClickModifiers = event->modifiers();
    QTextBrowser::keyPressEvent(event);
}

void THtmlView::ActivateLink(const QString& href) {
    if (!OnHotSpotClick) return;
    FClickModifiers = {};
    bool handled = false;
    OnHotSpotClick(*this, href.toStdString(), handled);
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

void THtmlView::SetDefaultFontSize(int points) {
    if (points <= 0 || points == DefaultFontSize()) return;
    QFont larger = font();
    larger.setPointSize(points);
    setFont(larger);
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

// Pictures drawn with dark strokes for a light page (the download arrow's base line, the logo's
// line) get those strokes light on a dark page; coloured parts stay as they are.
static void DarkVariant(const QString& name, QImage& image) {
    static const QStringList lightPagePictures = {QStringLiteral("download.png"), QStringLiteral("logo.png")};
    if (!lightPagePictures.contains(name, Qt::CaseInsensitive)) return;
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() == 0 || c.hslSaturationF() > 0.2f || c.lightnessF() > 0.5f) continue;
            image.setPixelColor(
                x, y, QColor::fromHslF(c.hslHueF(), c.hslSaturationF(), 1.0f - c.lightnessF(), c.alphaF()));
        }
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
    if (FDark && !image.isNull()) DarkVariant(name.toString(), image);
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
