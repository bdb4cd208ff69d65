/*
 * Carries out the program's platform calls with Qt. Text comes in as UTF-8, is turned into QString
 * by one helper and goes back as UTF-8; the file and text questions return false on cancel and
 * leave the caller's string as it was. The dialogs share one choice of parent. Posted and delayed
 * tasks run from the event loop of the GUI thread, so they wait until that loop turns.
 */
#include "ui/qtplatform.h"

#include "platform/delay.h"
#include "ui/addplaylistdialog.h"
#include "util/process.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QTimer>

#include <chrono>

namespace vdp {

namespace {

QString ToQ(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

// Takes back an override cursor still in force; otherwise the call changes nothing.
TQtPlatform::~TQtPlatform() {
    SetBusyCursor(false);
}

QWidget* TQtPlatform::DialogParent() const {
    // The QPointer turns null when the window is destroyed, so a late dialog falls back to the
    // active window instead of a dangling parent.
    if (FMainWindow) return FMainWindow;
    return QApplication::activeWindow();
}

void TQtPlatform::ShowMessage(const std::string& text) {
    QMessageBox::information(DialogParent(), QApplication::applicationDisplayName(), ToQ(text));
}

bool TQtPlatform::Confirm(const std::string& text) {
    // Cancel is the default button, so pressing Enter without choosing does not confirm.
    const auto answer =
        QMessageBox::question(DialogParent(), QApplication::applicationDisplayName(), ToQ(text),
                              QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
    return answer == QMessageBox::Ok;
}

bool TQtPlatform::AskSaveFile(const std::string& caption, const std::string& filter, std::string& fileName) {
    const QString answer =
        QFileDialog::getSaveFileName(DialogParent(), ToQ(caption), ToQ(fileName), ToQ(filter));
    if (answer.isEmpty()) return false;
    fileName = answer.toStdString();
    return true;
}

bool TQtPlatform::AskOpenFile(const std::string& caption, const std::string& filter, std::string& fileName) {
    const QString answer =
        QFileDialog::getOpenFileName(DialogParent(), ToQ(caption), ToQ(fileName), ToQ(filter));
    if (answer.isEmpty()) return false;
    fileName = answer.toStdString();
    return true;
}

bool TQtPlatform::InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
    bool ok = false;
    const QString answer =
        QInputDialog::getText(DialogParent(), ToQ(caption), ToQ(prompt), QLineEdit::Normal, ToQ(value), &ok);
    // The flag tells a cancelled dialog from an empty text that was accepted; the latter is
    // stored.
    if (!ok) return false;
    value = answer.toStdString();
    return true;
}

void TQtPlatform::SetClipboardText(const std::string& text) {
    QGuiApplication::clipboard()->setText(ToQ(text));
}

std::string TQtPlatform::GetClipboardText() {
    return QGuiApplication::clipboard()->text().toStdString();
}

void TQtPlatform::OpenURL(const std::string& url) {
    // A page must not be able to open local files or run programs through the opener.
    if (!IsWebLink(url)) return;
    StartDetached("xdg-open", {url});
}

void TQtPlatform::ProcessMessages() {
    // Slots and posted tasks may run inside this call, so a caller must be ready to be entered
    // again.
    QCoreApplication::processEvents();
}

void TQtPlatform::PostToMain(std::function<void()> task) {
    // qApp lives in the GUI thread, so a queued call on it runs there.
    QMetaObject::invokeMethod(qApp, std::move(task), Qt::QueuedConnection);
}

void TQtPlatform::RunLater(int64_t delayMs, std::function<void()> task) {
    // A negative delay counts as 0, which still waits for the event loop rather than running the
    // task here.
    QTimer::singleShot(std::chrono::milliseconds(std::max<int64_t>(0, delayMs)), qApp, std::move(task));
}

int64_t TQtPlatform::TickCount() {
    using namespace std::chrono;
    // The steady clock does not jump when the system time is set; the value is good for
    // differences, not for dates.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int TQtPlatform::Random(int bound) {
    if (bound <= 0) return 0;
    // The result lies in 0 to bound - 1, so a bound of 6 gives 0 to 5.
    return static_cast<int>(QRandomGenerator::global()->bounded(bound));
}

void TQtPlatform::SetBusyCursor(bool busy) {
    // Qt keeps override cursors on a stack; a second push would need a second restore, so the flag
    // lets through changes of state alone.
    if (busy == FBusyCursor) return;
    FBusyCursor = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TQtPlatform::ShowAddToPlaylist(TPageWindow& window) {
    ModalAddToPlaylist(window, DialogParent());
}

} // namespace vdp
