/*
 * Drives TQtPlatform through real Qt dialogs, the clipboard, the event loop and a child process. A
 * dialog call blocks until its dialog closes, so those tests create a TWhenModal first: its timer
 * fires inside the dialog's loop, inspects the dialog and closes it, and the captured values are
 * checked after the call returns. Work posted from a thread waits until ProcessMessages runs it.
 * The link test changes PATH, so the opener found there is a script, and the test polls the file
 * it writes.
 */
#include "ui/qtplatform.h"

#include "support/tempdir.h"
#include "util/files.h"
#include "util/strutil.h"
#include "viewdriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <set>
#include <thread>

namespace vdp::test {
namespace {

// Clicks the message box button with this role.
void Answer(QWidget* modal, QMessageBox::StandardButton button) {
    // The fatal asserts leave this function before a null box or a button the box lacks is
    // dereferenced.
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->button(button), nullptr);
    box->button(button)->click();
}

TEST(QtPlatformTest, ShowMessageShowsTheTextWithAnOkButton) {
    TQtPlatform platform;
    std::string shown;
    // Has to exist before ShowMessage, which blocks: the zero-interval timer it starts gets its
    // chance to fire in the message box's own event loop.
    TWhenModal when([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        shown = box->text().toStdString();
        EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
        Answer(modal, QMessageBox::Ok);
    });
    platform.ShowMessage("Playlist \"Road\" is full");
    EXPECT_TRUE(when.Acted());
    EXPECT_EQ(shown, "Playlist \"Road\" is full");
}

TEST(QtPlatformTest, ConfirmIsTrueExactlyForOk) {
    for (auto [button, expected] :
         {std::pair{QMessageBox::Ok, true}, std::pair{QMessageBox::Cancel, false}}) {
        TQtPlatform platform;
        std::string shown;
        // Before C++20 a lambda cannot capture a structured binding by name, so button = button
        // makes an ordinary copy.
        TWhenModal when([&, button = button](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            shown = box->text().toStdString();
            EXPECT_EQ(box->standardButtons(), QMessageBox::Ok | QMessageBox::Cancel);
            Answer(modal, button);
        });
        EXPECT_EQ(platform.Confirm("Delete playlist?"), expected) << button;
        EXPECT_TRUE(when.Acted());
        EXPECT_EQ(shown, "Delete playlist?");
    }
}

TEST(QtPlatformTest, InputQueryAnswersTheTypedTextOrLeavesTheValue) {
    // Both rounds type the same new text and differ only in how the dialog closes, so the reject
    // round shows that typed text is discarded.
    for (bool accept : {true, false}) {
        TQtPlatform platform;
        std::string initial, caption;
        TWhenModal when([&](QWidget* modal) {
            auto* dialog = qobject_cast<QInputDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            initial = dialog->textValue().toStdString();
            caption = dialog->windowTitle().toStdString();
            dialog->setTextValue(QString::fromUtf8("R\u00f6ad \u0986\u09ae\u09be\u09b0"));
            if (accept)
                dialog->accept();
            else
                dialog->reject();
        });
        // Goes in as the dialog's starting text and comes back changed only on accept; after a
        // reject it must still be "Old title".
        std::string value = "Old title";
        EXPECT_EQ(platform.InputQuery("Rename playlist", "New title:", value), accept);
        EXPECT_TRUE(when.Acted());
        EXPECT_EQ(initial, "Old title");
        EXPECT_EQ(caption, "Rename playlist");
        EXPECT_EQ(value, accept ? "R\u00f6ad \u0986\u09ae\u09be\u09b0" : "Old title") << accept;
    }
}

TEST(QtPlatformTest, ClipboardKeepsUtf8Text) {
    TQtPlatform platform;
    for (const char* text : {"plain", "\u0986\u09ae\u09be\u09b0 sonar\nline two"}) {
        platform.SetClipboardText(text);
        // Read through Qt directly as well, so that matching conversion mistakes in the setter and
        // the getter cannot cancel out.
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), text);
        EXPECT_EQ(platform.GetClipboardText(), text);
    }
}

TEST(QtPlatformTest, PostToMainFromAWorkerRunsQueuedOnTheMainThread) {
    TQtPlatform platform;
    std::vector<int> order;
    std::set<QThread*> threads;
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i)
            platform.PostToMain([&, i] {
                // Runs later, during ProcessMessages, while order and threads are still alive; i
                // is copied because the loop variable is gone by then.
                order.push_back(i);
                threads.insert(QThread::currentThread());
            });
    });
    // Joining first means all three posts are queued and the worker no longer runs, so order can
    // be read without a lock.
    worker.join();
    EXPECT_TRUE(order.empty()); // queued, not run on the worker
    platform.ProcessMessages();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(threads, std::set<QThread*>{QApplication::instance()->thread()});
}

TEST(QtPlatformTest, RandomStaysWithinTheBound) {
    TQtPlatform platform;
    // Bounds below 1 leave no valid range and must answer 0; a bound of 1 has 0 as its single
    // value.
    for (int bound : {-5, 0, 1})
        EXPECT_EQ(platform.Random(bound), 0) << bound;
    std::set<int> seen;
    // With even odds, the chance that 1000 draws miss one of the three values is about 3 *
    // (2/3)^1000, far too small to matter.
    for (int i = 0; i < 1000; ++i) {
        const int r = platform.Random(3);
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 3);
        seen.insert(r);
    }
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2}));
}

TEST(QtPlatformTest, BusyCursorIsBalanced) {
    // The null checks below mean something only if no override cursor was set beforehand.
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    {
        TQtPlatform platform;
        platform.SetBusyCursor(true);
        // Qt keeps override cursors on a stack. The repeated true must not push a second one, or
        // the single false below would leave a wait cursor behind.
        platform.SetBusyCursor(true);
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        platform.SetBusyCursor(false);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        platform.SetBusyCursor(false);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        // Left busy on purpose, so that the destructor at the end of this scope has a cursor to
        // restore.
        platform.SetBusyCursor(true);
    }
    // Destroyed while busy: the cursor comes back.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The desktop opener is replaced by a script that records its arguments.
class OpenURLTest : public ::testing::Test {
protected:
    // The old PATH is saved before the body changes it, and a missing PATH becomes "" because a
    // std::string cannot be built from null.
    OpenURLTest() : FOldPath(std::getenv("PATH") ? std::getenv("PATH") : "") {
        const std::string script = Dir.File("xdg-open");
        // The script writes one line per argument, so a link split into several arguments would
        // show as several lines. The temporary stream closes at the end of this statement, before
        // the script is made executable.
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" +
                                     Dir.File("opened.txt") + "'\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        // The temporary folder comes first, so its xdg-open is found before an installed one.
        setenv("PATH", (Dir.Path().string() + ":" + FOldPath).c_str(), 1);
    }
    ~OpenURLTest() override { setenv("PATH", FOldPath.c_str(), 1); }

    // The recorded lines once `last` has arrived (the opener runs on its own).
    std::string OpenedUpTo(const std::string& last) {
        // After the deadline the text read so far is returned, so a link that never arrives fails
        // the comparison and does not hang the test.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        std::string opened;
        while (std::chrono::steady_clock::now() < giveUp) {
            opened = FileToString(Utf8ToUtf16(Dir.File("opened.txt")));
            // The newline is part of the search, so a line that is still being written does not
            // count as arrived.
            if (opened.find(last + "\n") != std::string::npos) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return opened;
    }

    TTempDir Dir;
    std::string FOldPath;
};

TEST_F(OpenURLTest, OnlyWebLinksReachTheOpenerUnchanged) {
    TQtPlatform platform;
    platform.OpenURL("file:///etc/passwd");
    platform.OpenURL("cmd:Play=1");
    // The space, $(id), backquotes and semicolon would be split or run by a shell. Getting them
    // back as one identical line shows that the link travelled as a single, uninterpreted
    // argument.
    const std::string link = "https://example.com/a b?x=$(id)&y=`id`;z=1";
    platform.OpenURL(link);
    EXPECT_EQ(OpenedUpTo(link), link + "\n");
}

} // namespace
} // namespace vdp::test
