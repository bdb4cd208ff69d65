// The main window on Qt's offscreen platform, over a controller in a temporary home with the
// scripted platform and the fake audio library.

#include "controller/vdadmin.h"
#include "integration/programs.h"
#include "net/updater.h"
#include "support/adminfixture.h"
#include "ui/htmlview.h"
#include "ui/mainform.h"
#include "util/strutil.h"

#include "ui_mainform.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QProgressBar>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace vdp {
namespace {

using test::TAdminFixture;

// A window over its own controller; shown (and so filled) unless told otherwise.
struct MainFormTest : ::testing::Test {
    TAdminFixture f;
    std::unique_ptr<TMainForm> window;

    void Open(bool show = true) {
        window =
            std::make_unique<TMainForm>(f.Paths, std::make_unique<test::TFakeAudioLibrary>(f.Audio), 1.0);
        if (show) window->show();
    }
    void TearDown() override {
        if (window) window->close();
        window.reset();
    }
    Ui::MainForm& Form() { return window->Form(); }
    std::vector<std::string> ListTexts() {
        std::vector<std::string> texts;
        for (int i = 0; i < Form().LB->count(); ++i)
            texts.push_back(Form().LB->item(i)->text().toStdString());
        return texts;
    }
    void PressEnterInSearch(const QString& text) {
        Form().edSearch->setText(text);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
        QApplication::sendEvent(Form().edSearch, &press);
    }
    void ClickListRow(int row) {
        QListWidget* list = Form().LB;
        list->setCurrentRow(row);
        emit list->itemClicked(list->item(row));
    }
    TVdMedia* PlayRecording(const std::string& song) {
        TVdMedia* media = Admin->FindSong(song)->GetMedia(0);
        f.PlaceRecording(media);
        Admin->DoCmd("cmd:Play=" + media->MyInstance());
        f.Platform.RunPosted();
        return media;
    }
};

TEST(MainFormSample, StartsOnTheIntroWithEverySongListed) {
    TAdminFixture f;
    f.Paths.ShippedDb = Utf8ToUtf16((test::ShareDir() / "vd.db").string());
    TMainForm window(f.Paths, std::make_unique<test::TFakeAudioLibrary>(f.Audio), 1.0);
    bool ready = false;
    QObject::connect(&window, &TMainForm::Ready, [&] { ready = true; });
    window.show();
    EXPECT_TRUE(ready);
    EXPECT_EQ(window.Form().LB->count(), 5018);
    EXPECT_EQ(window.Form().LB->item(0)->text().left(5), "0001 ");
    EXPECT_FALSE(window.Form().btnShowAll->isEnabled());
    EXPECT_TRUE(window.Form().btnHelp->isEnabled());
    EXPECT_TRUE(window.Form().edSearch->isEnabled());
    EXPECT_FALSE(window.Form().pnlSongTop->isVisible());
    EXPECT_NE(window.hvSong->DocumentText().indexOf(QString::fromStdString(Admin->Intro().substr(0, 200))),
              -1);
    EXPECT_EQ(Admin->AppStatus, asReady);
    EXPECT_FALSE(Admin->IsBusy());
    window.close();
}

TEST_F(MainFormTest, SearchByEnterListsHitsAndKeepsTheOpenSongSelected) {
    // Lyrics need some length before they are searched (shorter ones give way to others).
    std::vector<TAdminFixture::TSongSpec> songs = TAdminFixture::DefaultSongs();
    for (auto& song : songs)
        for (int i = 0; i < 5; ++i)
            song.Lyrics += "\r\nei gan gai sara din dhore";
    f.ShipSongs(songs);
    Open();
    EXPECT_EQ(ListTexts().size(), 3u);
    EXPECT_TRUE(Form().btnShowAll->isEnabled()); // fewer than all 5,018 songs are listed

    ClickListRow(1);
    ASSERT_EQ(Admin->SelSongID(), "n0002");
    const std::vector<int> before = {Form().LB->currentRow()};

    PressEnterInSearch("phuler");
    EXPECT_EQ(ListTexts(), std::vector<std::string>{"0003 Phuler mala"});
    EXPECT_EQ(Form().LB->currentRow(), -1);
    EXPECT_EQ(Admin->SelSongID(), "n0002"); // listing opens nothing

    PressEnterInSearch("ogo");
    EXPECT_EQ(ListTexts(), std::vector<std::string>{"0002 Ogo tumi kotha"});
    EXPECT_EQ(Form().LB->currentRow(), 0);

    // Blanks list every song: Enter searches even while the Search button is disabled.
    PressEnterInSearch("   ");
    EXPECT_FALSE(Form().btnSearch->isEnabled());
    EXPECT_EQ(ListTexts().size(), 3u);
    EXPECT_EQ(Form().LB->currentRow(), 1);
}

TEST_F(MainFormTest, AListClickShowsTheSongsHeadAndBodyButNotDuringAnUpdate) {
    Open();
    ClickListRow(2);
    EXPECT_EQ(Admin->SelSongID(), "n0003");
    EXPECT_EQ(Form().pnlSongNumber->text(), "3");
    EXPECT_TRUE(Form().pnlSongTop->isVisible());
    EXPECT_NE(window->hvSong->DocumentText().indexOf("Phuler mala"), -1);
    EXPECT_NE(window->hvHead->DocumentText().indexOf(QString::fromStdString(Admin->SongHeadHTML())), -1);

    Admin->SetAppStatus(asUpdating);
    EXPECT_FALSE(Form().LB->isEnabled());
    EXPECT_FALSE(Form().edSearch->isEnabled());
    ClickListRow(0);
    EXPECT_EQ(Admin->SelSongID(), "n0003");
    Admin->SetAppStatus(asReady);
    EXPECT_TRUE(Form().LB->isEnabled());
}

TEST_F(MainFormTest, LinksReachTheControllerUnlessBusyExceptTheStopLink) {
    Open();
    ClickListRow(0);
    bool handled = false;
    const int fontBefore = Admin->Setup->GetFontDelta();
    window->HVClick(*window->hvSong, "cmd:layout=font+1", handled);
    EXPECT_TRUE(handled);
    const int fontDelta = Admin->Setup->GetFontDelta();
    EXPECT_EQ(fontDelta, fontBefore + 1);

    Admin->Busy(true);
    handled = false;
    window->HVClick(*window->hvSong, "cmd:layout=font+1", handled);
    EXPECT_FALSE(handled);
    EXPECT_EQ(Admin->Setup->GetFontDelta(), fontDelta);
    Admin->SetAppStatus(asUpdating);
    window->HVClick(*window->hvSong, "cmd:stop_update", handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(Admin->AppStatus, asStopUpdate);
    Admin->Busy(false);
}

TEST_F(MainFormTest, NotificationReactions) {
    Open();
    window->OnUpdateUI(uiCaption, 0, 0, "Song - Veladrin Player|VDP - Song");
    EXPECT_EQ(window->windowTitle(), "Song - Veladrin Player");
    EXPECT_EQ(window->AppTitle, "VDP - Song");

    Admin->Busy(true);
    EXPECT_TRUE(f.Platform.BusyCursor);
    window->EnableButtons();
    EXPECT_FALSE(Form().btnHelp->isEnabled());
    Admin->Busy(false);
    EXPECT_FALSE(f.Platform.BusyCursor);
    EXPECT_TRUE(Form().btnHelp->isEnabled());

    window->OnUpdateUI(uiDownload, dlQueueLength, 2);
    EXPECT_TRUE(window->TimerDL.isActive());
    window->OnUpdateUI(uiDownload, dlStarted, 0);
    EXPECT_FALSE(window->TimerDL.isActive());
    window->OnUpdateUI(uiDownload, dlQueueLength, 0);
    EXPECT_FALSE(window->TimerDL.isActive());

    ClickListRow(0);
    window->OnUpdateUI(uiShowPage, 0, 0, "<h2>A message</h2>");
    EXPECT_FALSE(Form().pnlSongTop->isVisible());
    EXPECT_NE(window->hvSong->DocumentText().indexOf("<h2>A message</h2>"), -1);

    window->OnUpdateUI(uiProgress, 512 * 1024, 1024 * 1024, "One.mp3");
    EXPECT_TRUE(window->Progress->isVisible());
    EXPECT_EQ(window->Progress->value() * 2, window->Progress->maximum());
    window->OnUpdateUI(uiProgress, -1, -1, "");
    EXPECT_FALSE(window->Progress->isVisible());

    ASSERT_FALSE(UpgradeAfterClose);
    window->OnUpdateUI(uiUpgradeNow, 0, 0, "");
    QApplication::processEvents();
    EXPECT_TRUE(UpgradeAfterClose);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(Admin->Closing);
    UpgradeAfterClose = false; // no hand-over from the test program's folder
}

TEST_F(MainFormTest, AnUnchangedSongPageKeepsItsScrollPosition) {
    std::string lyrics;
    for (int i = 0; i < 200; ++i)
        lyrics += "Ogo tumi kotha line " + std::to_string(i) + "\r\n";
    f.ShipSongs({{"n0001", lyrics, "Long", {}}, {"n0002", "Short", "Short", {}}});
    Open();
    ClickListRow(0);
    QScrollBar* bar = window->hvSong->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 100);
    bar->setValue(100);
    const QString before = window->hvSong->DocumentText();
    Admin->UpdateUI(uiSongPage);
    EXPECT_EQ(before.toStdString(), window->hvSong->DocumentText().toStdString());
    EXPECT_EQ(bar->value(), 100);
    ClickListRow(1);
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(MainFormTest, ButtonRowAndDefaultPlaceFollowTheDesign) {
    Open(false);
    window->SpaceButtons();
    const Ui::MainForm& f = Form();
    const std::vector<int> lefts = {f.btnSearch->x(),   f.btnShowAll->x(),     f.btnHelp->x(),
                                    f.btnOpenSong->x(), f.btnAddPlaylist->x(), f.btnBack->x(),
                                    f.btnFwrd->x(),     f.btnPlStart->x(),     f.btnPlPrev->x(),
                                    f.btnPlNext->x(),   f.BtnPause->x(),       f.btnStop->x()};
    EXPECT_EQ(lefts, (std::vector<int>{305, 409, 517, 629, 731, 833, 889, 949, 1022, 1095, 1168, 1223}));
    EXPECT_EQ(TMainForm::DefaultBounds(QRect(0, 0, 1920, 1080)), QRect(96, 54, 1728, 918));
    EXPECT_EQ(TMainForm::DefaultBounds(QRect(100, 30, 1000, 800)), QRect(150, 70, 900, 680));
}

TEST_F(MainFormTest, PauseBlinksUntilResumed) {
    Open();
    PlayRecording("n0002");
    ASSERT_EQ(Admin->PlayStatus, plPlaying);
    EXPECT_TRUE(Form().btnStop->isEnabled());
    window->Timer1Timer();
    EXPECT_TRUE(Form().PosBar->isVisible());
    EXPECT_EQ(Form().PosBar->text(), "2");

    Admin->TogglePause();
    f.Platform.RunPosted();
    ASSERT_EQ(Admin->PlayStatus, plPaused);
    std::string captions;
    for (int step = 0; step < 12; ++step) { // 12 timer ticks of 150 ms
        window->Timer1Timer();
        captions += Form().BtnPause->text().isEmpty() ? "_" : "P";
        f.Platform.NowMs += 150;
    }
    // Hidden for 250 ms (2 ticks), shown for 600 ms (4 ticks).
    EXPECT_EQ(captions, "__PPPP__PPPP");
    Admin->TogglePause();
    f.Platform.RunPosted();
    EXPECT_EQ(Form().BtnPause->text(), "| |");
    EXPECT_EQ(window->PauseBlinkAt, 0);
}

TEST_F(MainFormTest, EscapeStopsThePlayer) {
    Open();
    auto pressEscape = [this] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(Form().LB, &press);
    };
    PlayRecording("n0001");
    ASSERT_TRUE(f.Audio->IsPlaying());
    pressEscape();
    EXPECT_FALSE(f.Audio->IsPlaying());
    EXPECT_EQ(Admin->PlayStatus, plStoppedByUser);
    window->Timer1Timer();
    EXPECT_FALSE(Form().PosBar->isVisible());
}

TEST_F(MainFormTest, ClosingWhilePlayingStopsAndKeepsTheShownSong) {
    Open();
    PlayRecording("n0001");
    ClickListRow(1);
    ASSERT_TRUE(f.Audio->IsPlaying());
    window->close();
    EXPECT_FALSE(f.Audio->IsPlaying());
    EXPECT_EQ(Admin->PlayStatus, plStoppedByUser);
    window.reset();
    TVdSetup setup;
    setup.Load(f.Paths.AppSupport + u"Veladrin Player/data/setup.db");
    EXPECT_EQ(setup.Val("ViewSong", ""), "n0002");
}

} // namespace
} // namespace vdp
