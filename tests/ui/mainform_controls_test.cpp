// The window over a fake controller: what its keys, buttons, links and menus ask of the
// controller, with nothing behind it that could answer in its place.

#include "support/adminfixture.h"
#include "support/fakecontroller.h"
#include "ui/htmlview.h"
#include "ui/mainform.h"
#include "ui/viewdriver.h"

#include "ui_mainform.h"

#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace vdp {
namespace {

struct MainFormControlsTest : ::testing::Test {
    test::TAdminFixture f; // the scripted platform and a small song database
    test::TFakeController* c = nullptr;
    std::unique_ptr<TMainForm> window;

    void SetUp() override {
        auto fake = std::make_unique<test::TFakeController>(f.Paths.ShippedDb);
        c = fake.get();
        window = std::make_unique<TMainForm>(std::move(fake), 1.0);
        window->show();
        c->Calls.clear();
    }
    void TearDown() override {
        window->close();
        window.reset();
    }
    Ui::MainForm& Form() { return window->Form(); }
    void ClickListRow(int row) {
        QListWidget* list = Form().LB;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualItemRect(list->item(row)).center());
    }
    QAction* MenuItem(const QString& menuTitle, const QString& caption) {
        for (QAction* menu : window->findChild<QMenuBar*>("menuBar")->actions())
            if (menu->text() == menuTitle)
                for (QAction* item : menu->menu()->actions())
                    if (item->text() == caption) return item;
        return nullptr;
    }
};

// Space outside a text field, the pause button and the menu's Play / Pause all ask the one
// Play/Pause of the controller; Space in the search box types a blank.
TEST_F(MainFormControlsTest, EveryPlayPauseControlAsksTheControllersOne) {
    ASSERT_EQ(c->AppStatus(), asReady) << "the window says when it is ready";
    QTest::keyClick(Form().LB, Qt::Key_Space);
    EXPECT_EQ(c->Calls, std::vector<std::string>{"PlayPause(0)"});

    c->Calls.clear();
    c->PlayStatusAnswer = plPlaying;
    window->EnableButtons();
    ASSERT_TRUE(Form().BtnPause->isEnabled());
    QTest::mouseClick(Form().BtnPause, Qt::LeftButton);
    QAction* menu = MenuItem("&Playback", "&Play / Pause");
    ASSERT_NE(menu, nullptr);
    menu->trigger();
    EXPECT_EQ(c->Calls, (std::vector<std::string>{"PlayPause(0)", "PlayPause(0)"}));

    c->Calls.clear();
    Form().edSearch->setFocus();
    QTest::keyClick(Form().edSearch, Qt::Key_Space);
    EXPECT_EQ(c->CountOf("PlayPause"), 0);
}

// A link carries the pane it was clicked in and the keys held at the click; a link in the song's
// body is offered as the body's, in the intro as the program's.
TEST_F(MainFormControlsTest, ALinkReachesTheControllerWithItsPaneAndKeys) {
    ClickListRow(1);
    ASSERT_NE(c->SelSong(), nullptr);
    ASSERT_TRUE(window->hvSong->DocumentText().contains("cmd:layout=toggle"));
    c->Calls.clear();
    ASSERT_TRUE(test::ClickLink(*window->hvSong, "cmd:layout=toggle", Qt::ControlModifier));
    ASSERT_TRUE(test::ClickLink(*window->hvSong, "cmd:layout=toggle", Qt::ShiftModifier));
    ASSERT_TRUE(test::ClickLink(*window->hvSong, "cmd:layout=toggle"));
    const std::string body = std::to_string(int(lpSongBody));
    EXPECT_EQ(c->Calls, (std::vector<std::string>{"DoCmd(cmd:layout=toggle, " + body + ", ctrl)",
                                                  "DoCmd(cmd:layout=toggle, " + body + ", shift)",
                                                  "DoCmd(cmd:layout=toggle, " + body + ", )"}));
}

// While the controller is busy the window offers nothing that would start a second operation.
TEST_F(MainFormControlsTest, ABusyControllerDisablesTheButtonsAndTheMenuCommands) {
    c->BusyAnswer = true;
    window->EnableButtons();
    EXPECT_FALSE(Form().btnHelp->isEnabled());
    EXPECT_FALSE(Form().btnSearch->isEnabled());
    QAction* layout = MenuItem("&Song", "Page &layout");
    ASSERT_NE(layout, nullptr);
    layout->trigger();
    EXPECT_EQ(c->CountOf("DoCmd"), 0);

    c->BusyAnswer = false;
    window->EnableButtons();
    EXPECT_TRUE(Form().btnHelp->isEnabled());
    layout->trigger();
    EXPECT_EQ(c->Calls.back(), "DoCmd(cmd:layout=toggle, " + std::to_string(int(lpProgram)) + ", )");
}

// Escape stops what plays; closing the window asks the controller first.
TEST_F(MainFormControlsTest, EscapeAndClosingGoThroughTheController) {
    c->PlayStatusAnswer = plPlaying;
    QTest::keyClick(Form().LB, Qt::Key_Escape);
    EXPECT_EQ(c->CountOf("OnEsc"), 1);
    window->close();
    EXPECT_EQ(c->CountOf("CloseQuery"), 1);
    EXPECT_TRUE(c->IsClosing());
}

} // namespace
} // namespace vdp
