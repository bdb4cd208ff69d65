/*
 * Turns the page shown in a THtmlView into a tree that Qt's accessibility can walk: the view's
 * interface is the parent, and an object without a QObject of its own stands for each link. The
 * document is scanned for links when one is first asked for after a page load, and a link's
 * interface is made later still, when that child is requested. Both caches depend on the view's
 * load counter, so links and text follow the page. PageChanged must run after a load, because
 * links already handed out keep positions in the old document.
 */
#include "ui/htmlaccessible.h"

#include "ui/htmlview.h"

#include <QPointer>
#include <QTextBlock>
#include <QTextDocument>
#include <QWindow>

namespace vdp {

std::vector<TPageLink> PageLinks(const THtmlView& view) {
    std::vector<TPageLink> links;
    const QTextDocument* doc = view.document();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (!format.isAnchor() || format.anchorHref().isEmpty()) continue;
            QString text = fragment.text();
            text.remove(QChar::ObjectReplacementCharacter);
            // The end is one past the last character, so fragments at 10 to 14 and 14 to 20 with
            // the same address become one link from 10 to 20. A link running over two paragraphs
            // stays two, since the block separator takes a position between them.
            const int start = fragment.position(), end = start + fragment.length();
            // A picture and its words, or words in two styles, are one link.
            if (!links.empty() && links.back().Href == format.anchorHref() && links.back().End == start) {
                links.back().Text += text;
                links.back().End = end;
                continue;
            }
            QString line = block.text();
            line.remove(QChar::ObjectReplacementCharacter);
            links.push_back({format.anchorHref(), text, line.simplified(), start, end});
        }
    // Blanks are trimmed only once the fragments are joined: "Open " and "song" must give "Open
    // song".
    for (TPageLink& link : links)
        link.Text = link.Text.simplified();
    return links;
}

// Dropping the embedded objects shifts what follows them, so offsets in this text are not document
// positions and must not be mixed with a link's Start and End.
QString PagePlainText(const THtmlView& view) {
    QString text = view.document()->toPlainText();
    text.remove(QChar::ObjectReplacementCharacter);
    return text;
}

namespace {

// One link of a page, as a child of its document.
class TAccessiblePageLink : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    TAccessiblePageLink(THtmlView* view, const TPageLink& link) : FView(view), FLink(link) {}

    bool isValid() const override { return !FView.isNull(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return FView ? FView->window()->windowHandle() : nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(FView.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return FLink.Text;
        // The line is offered only where it adds something to the link's own words.
        if (t == QAccessible::Description && FLink.Line != FLink.Text) return FLink.Line;
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QAccessible::Role role() const override { return QAccessible::Link; }

    QAccessible::State state() const override {
        QAccessible::State state;
        state.focusable = true;
        state.linked = true;
        state.readOnly = true;
        // Once the view is gone, rect() is null and intersects nothing, so the link counts as off
        // screen.
        state.offscreen =
            !rect().intersects(QRect(FView ? FView->viewport()->mapToGlobal(QPoint(0, 0)) : QPoint(),
                                     FView ? FView->viewport()->size() : QSize()));
        return state;
    }

    // Joins the caret rectangles at the link's two ends, then moves the result from viewport to
    // screen coordinates. It is worked out at every call, so it follows scrolling and resizing.
    QRect rect() const override {
        if (!FView) return {};
        QTextCursor from(FView->document()), to(FView->document());
        from.setPosition(FLink.Start);
        to.setPosition(FLink.End);
        const QRect local = FView->cursorRect(from).united(FView->cursorRect(to));
        return QRect(FView->viewport()->mapToGlobal(local.topLeft()), local.size());
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    // The click runs once the screen reader's call has returned: what it does may replace the
    // page, and this link with it.
    void doAction(const QString& name) override {
        if (name != pressAction() || !FView) return;
        // The closure holds copies of the view pointer and the address, because this object may be
        // deleted before the queued call runs.
        QMetaObject::invokeMethod(
            FView.data(),
            [view = FView, href = FLink.Href] {
                if (view) view->ActivateLink(href);
            },
            Qt::QueuedConnection);
    }

private:
    QPointer<THtmlView> FView;
    TPageLink FLink;
};

// Null for other objects lets Qt go on to its other factories.
QAccessibleInterface* HtmlViewFactory(const QString&, QObject* object) {
    auto* view = qobject_cast<THtmlView*>(object);
    return view ? new TAccessibleHtmlView(view) : nullptr;
}

} // namespace

TAccessibleHtmlView::TAccessibleHtmlView(THtmlView* view) : QAccessibleWidget(view, QAccessible::Document) {}

// The view is going (Qt drops its interface as the widget is destroyed): its links go silently,
// as nothing may ask them about the view any more.
TAccessibleHtmlView::~TAccessibleHtmlView() {
    DropLinks(false);
}

THtmlView* TAccessibleHtmlView::View() const {
    // The cast holds because the constructor accepts nothing but a THtmlView.
    return static_cast<THtmlView*>(widget());
}

// Each public query about links passes through here first. FRead is tested as well as the page
// number, since DropLinks may have emptied the lists while the load count stayed the same.
void TAccessibleHtmlView::ReadLinks() const {
    if (FRead && FReadPage == View()->Loads()) return;
    if (FRead) const_cast<TAccessibleHtmlView*>(this)->DropLinks(true);
    FRead = true;
    FReadPage = View()->Loads();
    FLinks = PageLinks(*View());
    // FChildren runs parallel to FLinks; 0 marks a link whose interface has not been made.
    FChildren.assign(FLinks.size(), 0);
}

void TAccessibleHtmlView::DropLinks(bool tell) {
    for (QAccessible::Id id : FChildren) {
        if (id == 0) continue;
        // The event needs a living interface, so it goes out before the deletion below.
        if (QAccessibleInterface* link = tell ? QAccessible::accessibleInterface(id) : nullptr) {
            QAccessibleEvent gone(link, QAccessible::ObjectDestroyed);
            QAccessible::updateAccessibility(&gone);
        }
        QAccessible::deleteAccessibleInterface(id);
    }
    FChildren.clear();
    FLinks.clear();
    FRead = false;
}

// The old links go before the reorder event, so a reader that answers it by asking for children
// gets those of the new page.
void TAccessibleHtmlView::PageChanged() {
    DropLinks(true);
    QAccessibleEvent reorder(View(), QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reorder);
}

// The pointer leads into FLinks and is good only until the links are next dropped.
const TPageLink* TAccessibleHtmlView::Link(int index) const {
    ReadLinks();
    return index >= 0 && size_t(index) < FLinks.size() ? &FLinks[size_t(index)] : nullptr;
}

void* TAccessibleHtmlView::interface_cast(QAccessible::InterfaceType type) {
    // With several base classes the text interface has its own address within the object, so the
    // cast must come before the conversion to void*.
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State TAccessibleHtmlView::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    state.multiLine = true;
    return state;
}

int TAccessibleHtmlView::childCount() const {
    ReadLinks();
    return int(FLinks.size());
}

QAccessibleInterface* TAccessibleHtmlView::child(int index) const {
    const TPageLink* link = Link(index);
    if (!link) return nullptr;
    // Link() has already brought both lists up to date, so the index fits here too. Registering
    // hands the interface to Qt's cache, and later calls return the same object through its id.
    QAccessible::Id& id = FChildren[size_t(index)];
    if (id == 0) id = QAccessible::registerAccessibleInterface(new TAccessiblePageLink(View(), *link));
    return QAccessible::accessibleInterface(id);
}

// Only compares pointers, and makes no interfaces: a link that was never asked for cannot be the
// one passed in. A child of an earlier page gives -1.
int TAccessibleHtmlView::indexOfChild(const QAccessibleInterface* child) const {
    ReadLinks();
    for (size_t i = 0; i < FChildren.size(); ++i)
        if (FChildren[i] != 0 && QAccessible::accessibleInterface(FChildren[i]) == child) return int(i);
    return -1;
}

// Takes screen coordinates, as rect() gives them. Links are tried in reading order, and the first
// hit wins; interfaces are made along the way for those tried.
QAccessibleInterface* TAccessibleHtmlView::childAt(int x, int y) const {
    for (int i = 0; i < childCount(); ++i)
        if (QAccessibleInterface* link = child(i); link && link->rect().contains(x, y)) return link;
    return nullptr;
}

const QString& TAccessibleHtmlView::PlainText() const {
    // This cache has its own page number, so dropping the links leaves the text in place until
    // another page is loaded.
    if (FTextPage != View()->Loads() || FText.isNull()) {
        FText = PagePlainText(*View());
        FTextPage = View()->Loads();
    }
    return FText;
}

QString TAccessibleHtmlView::text(int startOffset, int endOffset) const {
    const QString& all = PlainText();
    // A negative end means the end of the page, and other offsets are brought into range. On a
    // page of 20 characters, 5 and -1 give the last 15, while 8 and 3 give an empty string because
    // the end is raised to 8.
    startOffset = std::clamp(startOffset, 0, int(all.size()));
    endOffset = endOffset < 0 ? int(all.size()) : std::clamp(endOffset, startOffset, int(all.size()));
    return all.mid(startOffset, endOffset - startOffset);
}

int TAccessibleHtmlView::characterCount() const {
    return int(PlainText().size());
}

QString TAccessibleHtmlView::attributes(int offset, int* startOffset, int* endOffset) const {
    *startOffset = 0;
    *endOffset = characterCount();
    (void)offset;
    // The whole page is reported as a single run without attributes, whatever the offset.
    return {};
}

void InstallHtmlAccessibility() {
    // Every THtmlView constructor calls this; the static initialiser runs the first time only.
    static const bool installed = [] {
        QAccessible::installFactory(HtmlViewFactory);
        return true;
    }();
    (void)installed;
}

} // namespace vdp
