#pragma once
// What a screen reader finds in a page view: a document, named after its pane, holding the page
// as plain text, with every link of the page as a child that it can read and press. A pressed
// link does what a click does (the view's OnHotSpotClick).

#include <QAccessibleWidget>
#include <QString>

#include <vector>

namespace vdp {

class THtmlView;

// One link of a page: its address, its words, and where it lies in the document.
struct TPageLink {
    QString Href;
    QString Text;
    // The line the link stands in ("Loop playlist: NO"), for a link whose words say little alone.
    QString Line;
    int Start = 0, End = 0;
};

// The links of the view's current page, in reading order; pictures count as part of their link.
std::vector<TPageLink> PageLinks(const THtmlView& view);

// The page's text as a reader hears it: pictures and other embedded objects left out.
QString PagePlainText(const THtmlView& view);

class TAccessibleHtmlView : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit TAccessibleHtmlView(THtmlView* view);
    ~TAccessibleHtmlView() override;

    // The page changed: its links are read again when next asked for.
    void PageChanged();

    // QAccessibleInterface
    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::Role role() const override { return QAccessible::Document; }
    QAccessible::State state() const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

    // QAccessibleTextInterface: the page's plain text, read only.
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override;
    using QAccessibleWidget::text;
    int characterCount() const override;
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    // The view's link at `index` of PageLinks.
    THtmlView* View() const;
    const TPageLink* Link(int index) const;

private:
    void ReadLinks() const;
    // `tell`: screen readers hear that each link is gone.
    void DropLinks(bool tell);

    mutable bool FRead = false;
    // The view's page (THtmlView::Loads) the links were read from.
    mutable int FReadPage = 0;
    // The page's plain text, made once per page: a screen reader asks for it piece by piece.
    const QString& PlainText() const;
    mutable QString FText;
    mutable int FTextPage = -1;
    mutable std::vector<TPageLink> FLinks;
    // The links' interfaces (owned by Qt's cache once registered), made when first asked for.
    mutable std::vector<QAccessible::Id> FChildren;
};

// Makes page views known to Qt's accessibility as TAccessibleHtmlView (once per program).
void InstallHtmlAccessibility();

} // namespace vdp
