#pragma once
// Acting on the window's widgets as a user would: clicking a link of an HTML view, pressing a
// key, answering a modal dialog from inside its event loop.

#include "ui/htmlview.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTimer>

#include <functional>
#include <utility>
#include <vector>

namespace vdp::test {

// The middle of the first link with this href, in viewport coordinates; (-1, -1) when none.
inline QPoint LinkPoint(THtmlView& view, const QString& href) {
    QTextDocument* doc = view.document();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isAnchor() || fragment.charFormat().anchorHref() != href) continue;
            QTextCursor cursor(doc);
            cursor.setPosition(fragment.position() + fragment.length() / 2);
            return view.cursorRect(cursor).center();
        }
    return {-1, -1};
}

// Each link of the page (its href) with the rectangle it takes, in viewport coordinates.
inline std::vector<std::pair<QString, QRect>> LinkRects(THtmlView& view) {
    std::vector<std::pair<QString, QRect>> links;
    QTextDocument* doc = view.document();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isAnchor()) continue;
            QTextCursor from(doc), to(doc);
            from.setPosition(fragment.position());
            to.setPosition(fragment.position() + fragment.length());
            links.emplace_back(fragment.charFormat().anchorHref(),
                               view.cursorRect(from).united(view.cursorRect(to)));
        }
    return links;
}

// A left click (press and release) on the link; false when the page has no such link.
inline bool ClickLink(THtmlView& view, const QString& href,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QPoint at = LinkPoint(view, href);
    if (at.x() < 0) return false;
    QWidget* target = view.viewport();
    const QPointF global = target->mapToGlobal(QPointF(at));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton,
                      modifiers);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, Qt::NoButton,
                        modifiers);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
    return true;
}

inline void PressKey(QWidget* target, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

// Acts once on the first modal dialog shown while this object lives (from inside the dialog's
// own event loop), so a test can answer a dialog that a call under test runs modally.
class TWhenModal {
public:
    explicit TWhenModal(std::function<void(QWidget*)> act) : FAct(std::move(act)) {
        FTimer.setInterval(0);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible()) return;
            FTimer.stop();
            FActed = true;
            FAct(modal);
        });
        FTimer.start();
    }
    bool Acted() const { return FActed; }

private:
    std::function<void(QWidget*)> FAct;
    QTimer FTimer;
    bool FActed = false;
};

} // namespace vdp::test
