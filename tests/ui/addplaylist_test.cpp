/*
 * Tests the add-to-playlist dialog, first on its own and then as the controller opens it. The
 * first tests build the dialog directly and check its size, margins and colours. The fixture tests
 * call AddToPlaylist, which shows the dialog modally, so a TWhenModal handler set up beforehand
 * plays the user and must close it. Afterwards they check the playlist's entries, and one of them
 * the notes the view recorded.
 */
#include "ui/addplaylistdialog.h"

#include "playlists/vdplaylists.h"
#include "songs/vddata.h"
#include "support/adminfixture.h"
#include "support/recordingview.h"
#include "ui/htmlview.h"
#include "ui/qtplatform.h"
#include "viewdriver.h"

#include <QLayout>

#include <gtest/gtest.h>

namespace vdp::test {
namespace {

// Keeps playlist order and duplicates, so comparing the result also shows a song added twice.
std::vector<std::string> Names(TVdPlaylist* playlist) {
    std::vector<std::string> names;
    for (int i = 0; i < playlist->EntryCount(); ++i)
        names.push_back(playlist->Entry(i)->Name());
    return names;
}

TEST(AddPlaylistDialogTest, SmallToolWindowFilledByItsView) {
    TfmAddPlaylist dialog;
    EXPECT_EQ(dialog.windowTitle(), "Add song to playlist");
    EXPECT_EQ(dialog.size(), QSize(430, 374));
    // The mask leaves only the window type, so other hint flags don't affect the comparison.
    EXPECT_EQ(dialog.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    ASSERT_NE(dialog.View(), nullptr);
    EXPECT_EQ(dialog.View()->MarginWidth(), 20);
    EXPECT_EQ(dialog.View()->MarginHeight(), 20);
    dialog.show();
    EXPECT_EQ(dialog.View()->geometry(), dialog.rect());
    dialog.hide();
}

// Over a window whose pages are dark, the window's page is dark too.
TEST(AddPlaylistDialogTest, TakesTheDarkPagesOfTheWindowBelow) {
    for (const bool dark : {false, true}) {
        QWidget window;
        // Set before the dialog is constructed over this window; the dialog without a parent below
        // is expected to be light.
        window.setProperty(THtmlView::DarkPagesProperty, dark);
        TfmAddPlaylist dialog(&window);
        EXPECT_EQ(dialog.View()->Dark(), dark);
    }
    TfmAddPlaylist alone;
    EXPECT_FALSE(alone.View()->Dark());
}

// The controller opens the window through the Qt platform, as the running program does.
class AddPlaylistTest : public ::testing::Test {
protected:
    AddPlaylistTest() {
        // The platform is handed over before Start, which yields the controller used by the tests.
        F.Desktop = &Desktop;
        A = &F.Start();
        Road = A->Setup().Playlists()->CreatePlaylist(u"Road");
        Media = F.Song("n0002")->GetMedia(0);
        F.PlaceRecording(Media);
    }

    // Declared before F, so it is destroyed after the fixture that holds a pointer to it.
    TQtPlatform Desktop;
    TAdminFixture F;
    TVdAdmin* A = nullptr;
    TVdPlaylist* Road = nullptr;
    TVdMedia* Media = nullptr;
};

TEST_F(AddPlaylistTest, ClickEscapeOrCancelEachCloseTheDialog) {
    enum TAction { ClickRoad, ClickCancel, EscapeInView, EscapeInDialog };
    const std::pair<TAction, bool> cases[] = {
        {ClickRoad, true}, {ClickCancel, false}, {EscapeInView, false}, {EscapeInDialog, false}};
    for (auto [action, added] : cases) {
        // A new playlist each round, so the song added by ClickRoad can't show up in the cancel
        // rounds. It shares its name with the fixture's Road, so the link is found by MyInstance
        // instead.
        TVdPlaylist* road = A->Setup().Playlists()->CreatePlaylist(u"Road");
        std::string page;
        // The copy of action is needed because C++17 lambdas can't capture a structured binding. A
        // failed ASSERT in here leaves only the handler, not the test.
        TWhenModal when([&, action = action](QWidget* modal) {
            auto* dialog = qobject_cast<TfmAddPlaylist*>(modal);
            ASSERT_NE(dialog, nullptr);
            page = dialog->View()->DocumentText().toStdString();
            switch (action) {
            case ClickRoad:
                EXPECT_TRUE(ClickLink(*dialog->View(), QString::fromStdString(road->MyInstance())));
                break;
            case ClickCancel:
                EXPECT_TRUE(ClickLink(*dialog->View(), "cancel"));
                break;
            case EscapeInView:
                PressKey(dialog->View(), Qt::Key_Escape);
                break;
            case EscapeInDialog:
                PressKey(dialog, Qt::Key_Escape);
                break;
            }
        });
        // Drops notes from the setup and earlier rounds, so the last note checked below comes from
        // this call.
        F.Notes.clear();
        A->AddToPlaylist(Media);
        // Without this, a dialog that never opened would leave page empty and the cancel rounds
        // would still find an empty playlist.
        ASSERT_TRUE(when.Acted()) << action;
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << action;
        EXPECT_NE(page.find("<a href=\"" + road->MyInstance() + "\">Add here</a>"), std::string::npos)
            << action;
        EXPECT_EQ(Names(road), added ? std::vector<std::string>{"n0002"} : std::vector<std::string>{})
            << action;
        ASSERT_FALSE(F.Notes.empty());
        // Expected after a cancel too, not just when a song was added.
        EXPECT_EQ(F.Notes.back().Code, uiPlaylists) << action;
    }
}

TEST_F(AddPlaylistTest, PlaylistHoldingTheRecordingShowsNoLink) {
    Road->AddSong(Media);
    std::string page;
    TWhenModal when([&](QWidget* modal) {
        auto* dialog = qobject_cast<TfmAddPlaylist*>(modal);
        ASSERT_NE(dialog, nullptr);
        // Takes the rendered text rather than the HTML, as the check below is for the words the
        // user reads.
        page = dialog->View()->document()->toPlainText().toStdString();
        // No link to click means the dialog is still open, so the handler has to cancel it for
        // AddToPlaylist to return.
        EXPECT_FALSE(ClickLink(*dialog->View(), QString::fromStdString(Road->MyInstance())));
        ASSERT_TRUE(ClickLink(*dialog->View(), "cancel"));
    });
    A->AddToPlaylist(Media);
    ASSERT_TRUE(when.Acted());
    EXPECT_NE(page.find("Road \u2013 Already here"), std::string::npos) << page;
    // Still one entry: the song added directly above, not a second copy.
    EXPECT_EQ(Names(Road), std::vector<std::string>{"n0002"});
}

} // namespace
} // namespace vdp::test
