// The main window on Qt's offscreen platform, over a controller in a temporary home with the
// scripted platform and the fake audio library.

#include "controller/downloadqueue.h"
#include "controller/vdadmin.h"
#include "integration/programs.h"
#include "net/updater.h"
#include "playlists/vdplaylists.h"
#include "settings/vdsetup.h"
#include "support/adminfixture.h"
#include "ui/downloadsdialog.h"
#include "ui/htmlview.h"
#include "ui/mainform.h"
#include "ui/viewdriver.h"
#include "util/files.h"
#include "util/strutil.h"

#include "ui_mainform.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QSplitter>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QWheelEvent>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vdp {
namespace {

using test::TAdminFixture;
using ::testing::ElementsAre;

// A window over its own controller; shown (and so filled) unless told otherwise.
struct MainFormTest : ::testing::Test {
    TAdminFixture f;
    std::unique_ptr<TMainForm> window;

    void Open(bool show = true) {
        window = std::make_unique<TMainForm>(f.NewController(), 1.0);
        if (show) window->show();
    }
    void TearDown() override {
        if (window) window->close();
        window.reset();
    }
    Ui::MainForm& Form() { return window->Form(); }
    // The real controller behind the window, with its parts.
    TVdAdmin& Admin() { return dynamic_cast<TVdAdmin&>(window->Admin()); }
    std::vector<std::string> ListTexts() {
        std::vector<std::string> texts;
        for (int i = 0; i < Form().LB->count(); ++i)
            texts.push_back(Form().LB->item(i)->text().toStdString());
        return texts;
    }
    // The fixture's songs with `lines` more lines of lyrics each (lyrics need some length before
    // they are searched: shorter ones give way to others), and song 2 with `last` at its end.
    void ShipLongerLyrics(int lines, const std::string& last = {}) {
        std::vector<TAdminFixture::TSongSpec> songs = TAdminFixture::DefaultSongs();
        for (auto& song : songs)
            for (int i = 0; i < lines; ++i)
                song.Lyrics += "\r\nei gan gai sara din dhore";
        if (!last.empty()) songs[1].Lyrics += "\r\n" + last;
        f.ShipSongs(songs);
    }
    // Types `text` over whatever the search box holds, then presses Enter.
    void PressEnterInSearch(const QString& text) {
        QLineEdit* edit = Form().edSearch;
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // A left click in the middle of the row.
    void ClickListRow(int row) {
        QListWidget* list = Form().LB;
        const QRect rect = list->visualItemRect(list->item(row));
        ASSERT_TRUE(list->viewport()->rect().contains(rect.center())) << "row " << row << " is not in view";
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    }
    TVdMedia* PlayRecording(const std::string& song) {
        TVdMedia* media = Admin().FindSong(song)->GetMedia(0);
        f.PlaceRecording(media);
        Admin().DoCmd("cmd:Play=" + media->MyInstance());
        f.Platform.RunPosted();
        return media;
    }
};

TEST(MainFormSample, StartsOnTheIntroWithEverySongListed) {
    TAdminFixture f;
    f.Paths.ShippedDb = Utf8ToUtf16((test::ShareDir() / "vd.db").string());
    TMainForm window(f.NewController(), 1.0);
    bool ready = false;
    QObject::connect(&window, &TMainForm::Ready, [&] { ready = true; });
    window.show();
    EXPECT_TRUE(ready);
    EXPECT_EQ(window.Form().LB->count(), SongCount);
    EXPECT_EQ(window.Form().LB->item(0)->text().left(5), "0001 ");
    EXPECT_FALSE(window.Form().btnShowAll->isEnabled());
    EXPECT_TRUE(window.Form().btnHelp->isEnabled());
    EXPECT_TRUE(window.Form().edSearch->isEnabled());
    EXPECT_FALSE(window.Form().pnlSongTop->isVisible());
    EXPECT_NE(
        window.hvSong->DocumentText().indexOf(QString::fromStdString(window.Admin().Intro().substr(0, 200))),
        -1);
    EXPECT_EQ(window.Admin().AppStatus(), asReady);
    EXPECT_FALSE(window.Admin().IsBusy());
    window.close();
}

TEST_F(MainFormTest, SearchByEnterListsHitsAndKeepsTheOpenSongSelected) {
    ShipLongerLyrics(5);
    Open();
    EXPECT_EQ(ListTexts().size(), 3u);
    EXPECT_TRUE(Form().btnShowAll->isEnabled()); // fewer than all 5,018 songs are listed

    ClickListRow(1);
    ASSERT_EQ(Admin().SelSongID(), "n0002");
    const std::vector<int> before = {Form().LB->currentRow()};

    PressEnterInSearch("gan gai");
    const std::vector<std::string> three = ListTexts();
    ASSERT_EQ(three.size(), 3u);
    const auto open = std::find(three.begin(), three.end(), "0002 Ogo tumi kotha");
    ASSERT_NE(open, three.end());
    EXPECT_EQ(Form().LB->currentRow(), int(open - three.begin())); // the open song stays selected
    EXPECT_EQ(Admin().SelSongID(), "n0002");                       // listing several opens nothing

    PressEnterInSearch("phuler");
    EXPECT_EQ(ListTexts(), std::vector<std::string>{"0003 Phuler mala"});
    EXPECT_EQ(Form().LB->currentRow(), 0);
    EXPECT_EQ(Admin().SelSongID(), "n0003"); // a single hit opens its song

    PressEnterInSearch("ogo");
    EXPECT_EQ(ListTexts(), std::vector<std::string>{"0002 Ogo tumi kotha"});
    EXPECT_EQ(Form().LB->currentRow(), 0);
    EXPECT_EQ(Admin().SelSongID(), "n0002");

    // Blanks list every song: Enter searches even while the Search button is disabled.
    PressEnterInSearch("   ");
    EXPECT_FALSE(Form().btnSearch->isEnabled());
    EXPECT_EQ(ListTexts().size(), 3u);
    EXPECT_EQ(Form().LB->currentRow(), 1);
}

// Waits (up to a few seconds) for the list to follow the search box.
bool WaitForRows(QListWidget* list, int rows) {
    for (int i = 0; i < 250 && list->count() != rows; ++i)
        QTest::qWait(20);
    return list->count() == rows;
}

TEST_F(MainFormTest, TheListFollowsTheBoxAsYouTypeAndSaysWhatItHolds) {
    ShipLongerLyrics(5);
    Open();
    auto* found = window->findChild<QLabel*>("lblFound");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->text(), "3 songs");

    QLineEdit* edit = Form().edSearch;
    QTest::keyClicks(edit, "phuler");
    EXPECT_EQ(ListTexts().size(), 3u) << "the list waits for a pause in the typing";
    ASSERT_TRUE(WaitForRows(Form().LB, 1));
    EXPECT_EQ(ListTexts(), std::vector<std::string>{"0003 Phuler mala"});
    EXPECT_EQ(found->text(), "1 song");
    EXPECT_EQ(Admin().SelSongID(), "n0003"); // the one song found is opened

    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, "xyz");
    ASSERT_TRUE(WaitForRows(Form().LB, 0));
    EXPECT_EQ(found->text(),
              QString::fromUtf8("No song matches 'xyz' \u2014 try fewer words or leave out the accents"));

    // "Show all" empties the box with the list.
    QTest::mouseClick(Form().btnShowAll, Qt::LeftButton);
    EXPECT_EQ(edit->text(), "");
    EXPECT_EQ(ListTexts().size(), 3u);
    EXPECT_EQ(found->text(), "3 songs");

    // Enter searches at once; a number names its song.
    PressEnterInSearch("2");
    EXPECT_EQ(ListTexts(), std::vector<std::string>{"0002 Ogo tumi kotha"});
    EXPECT_EQ(found->text(), "Song 2");
    QTest::qWait(300);
    EXPECT_EQ(ListTexts().size(), 1u) << "no second search after the typing's pause";
}

TEST_F(MainFormTest, ASongOpenedFromASearchShowsWhereItMatched) {
    ShipLongerLyrics(80, "shesh kothati bolo");
    Open();
    window->resize(1200, 700);
    PressEnterInSearch("shesh kotha");
    ASSERT_EQ(ListTexts(), std::vector<std::string>{"0002 Ogo tumi kotha"});
    EXPECT_EQ(Admin().SelSongID(), "n0002"); // the one song found is open
    ClickListRow(0);
    // The phrase, with the word still being typed whole; the same word elsewhere too.
    const QString mark =
        "<a name=\"vdp-match\"></a><span style=\"background-color:#ffe27a;\">shesh kothati</span>";
    EXPECT_TRUE(window->hvSong->DocumentText().contains(mark))
        << window->hvSong->DocumentText().toStdString();
    EXPECT_TRUE(window->hvSong->DocumentText().contains(
        "Ogo tumi <span style=\"background-color:#ffe27a;\">kotha</span>"));
    // The phrase lies at the end of a long text: the page opens there, not at the first word.
    EXPECT_GT(window->hvSong->verticalScrollBar()->value(), 0);

    // Another search marks its own matches; "Show all" takes the marks away.
    PressEnterInSearch("sara din");
    EXPECT_FALSE(window->hvSong->DocumentText().contains(mark));
    EXPECT_TRUE(window->hvSong->DocumentText().contains("#ffe27a;\">sara din"));
    QTest::mouseClick(Form().btnShowAll, Qt::LeftButton);
    EXPECT_FALSE(window->hvSong->DocumentText().contains("#ffe27a"));
    EXPECT_EQ(Admin().SelSongID(), "n0002");
}

// Words remembered out of order: the song holding them in one line comes first, above one that
// holds them apart, and its page marks each word where it stands.
TEST_F(MainFormTest, WordsTypedOutOfOrderListTheirSongFirstAndAreMarked) {
    std::vector<TAdminFixture::TSongSpec> songs = TAdminFixture::DefaultSongs();
    songs[2].Lyrics = "Praner katha bolo\r\nbhalobasa nei\r\namar gaan";
    songs.push_back({"n0004", "Ei praner bhalobasa amar\r\ngeye jai", "This heart's love of mine", {}});
    f.ShipSongs(songs);
    Open();
    window->resize(1200, 700);
    QLineEdit* edit = Form().edSearch;
    edit->setFocus();
    QTest::keyClicks(edit, "bhalobasa amar praner");
    ASSERT_TRUE(WaitForRows(Form().LB, 3));
    const std::vector<std::string> listed = ListTexts();
    EXPECT_EQ(listed[0].substr(0, 4), "0001") << "the words in one line, in the order of the lyrics";
    EXPECT_EQ(listed[1].substr(0, 4), "0004");
    EXPECT_EQ(listed[2].substr(0, 4), "0003") << "the words apart come last";
    EXPECT_EQ(window->findChild<QLabel*>("lblFound")->text(), "3 songs, best match first");

    QTest::keyClick(edit, Qt::Key_Down); // into the list, on its first row
    ASSERT_EQ(Admin().SelSongID(), "n0001");
    const QString page = window->hvSong->DocumentText();
    for (const char* word : {"Amar", "praner", "bhalobasa"})
        EXPECT_TRUE(page.contains(QString("#ffe27a;\">%1</span>").arg(word))) << word << "\n"
                                                                              << page.toStdString();

    // A slip of the fingers and Bengali script find their songs too.
    PressEnterInSearch("bhalobsa");
    EXPECT_EQ(ListTexts().size(), 3u);
    // Typed as a Bengali keyboard sends it: key events that carry the letters.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    for (const QChar letter : QString::fromUtf8("\u0986\u09AE\u09BF"))
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(letter), Qt::NoModifier);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(window->findChild<QLabel*>("lblFound")->text(),
              QString::fromUtf8(
                  "No song matches '\u0986\u09AE\u09BF' \u2014 try fewer words or leave out the accents"))
        << "no Bengali lyrics here: nothing, not every song";
}

// A first start on a laptop-sized window (the offscreen screen is 800 x 600) gives the song's
// texts at least half the width: the list a quarter at most, the playlists pane folded; F9
// unfolds it. Dragged widths and the fold are kept for the next start.
TEST_F(MainFormTest, PaneWidthsFollowTheSplitterAndAreKept) {
    Open();
    QSplitter* panes = window->Panes();
    ASSERT_EQ(panes->count(), 3);
    ASSERT_LT(window->width(), 1400);
    const QList<int> first = panes->sizes();
    EXPECT_GE(first[1], window->width() / 2);
    EXPECT_LE(first[0], window->width() / 4);
    EXPECT_EQ(first[2], 0);
    EXPECT_FALSE(window->hvPlaylists->isVisible());

    window->resize(1400, 800);
    QApplication::processEvents();
    QTest::keyClick(Form().LB, Qt::Key_F9);
    EXPECT_TRUE(window->hvPlaylists->isVisible());
    const QList<int> before = panes->sizes();
    EXPECT_GE(before[0], 160);
    EXPECT_GE(before[2], 160);
    EXPECT_GT(before[1], before[0] + before[2]) << "the song pane has the most";

    // Dragging the handle between the list and the song pane widens the list.
    QSplitterHandle* handle = panes->handle(1);
    const QPoint grip = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, grip);
    QTest::mouseMove(handle, grip + QPoint(80, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, grip + QPoint(80, 0));
    const QList<int> dragged = panes->sizes();
    EXPECT_EQ(dragged[0], before[0] + 80);
    EXPECT_EQ(dragged[2], before[2]);

    // The next start puts them back where they were left; folded, the pane stays folded.
    for (const bool folded : {false, true}) {
        window->close();
        window.reset();
        Open();
        window->resize(1400, 800);
        QApplication::processEvents();
        EXPECT_EQ(window->Panes()->sizes()[0], dragged[0]);
        EXPECT_EQ(window->hvPlaylists->isVisible(), !folded);
        if (!folded) QTest::keyClick(Form().LB, Qt::Key_F9);
    }
}

// Ctrl++, Ctrl+- and Ctrl+0, and Ctrl+wheel over a page, set the pages' text size; the next
// start keeps it, and the layout editor's size stays relative to it.
TEST_F(MainFormTest, TheTextSizeFollowsTheKeysAndTheWheelAndIsKept) {
    Open();
    QApplication::processEvents();
    ClickListRow(0);
    const auto sizes = [this] {
        std::set<int> points;
        for (THtmlView* view : {window->hvSong, window->hvHead, window->hvPlaylists})
            points.insert(view->DefaultFontSize());
        return points;
    };
    EXPECT_EQ(sizes(), std::set<int>{10});
    QTest::keyClick(Form().LB, Qt::Key_Plus, Qt::ControlModifier);
    QTest::keyClick(Form().LB, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(sizes(), std::set<int>{12});
    QTest::keyClick(Form().LB, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(sizes(), std::set<int>{11});
    EXPECT_TRUE(window->hvSong->DocumentText().contains("<font size=\"+1\">")) << "the layout's step stays";

    QWidget* page = window->hvSong->viewport();
    const QPointF at = page->rect().center();
    QWheelEvent up(at, page->mapToGlobal(at), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::ControlModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(page, &up);
    EXPECT_EQ(sizes(), std::set<int>{13});
    EXPECT_EQ(Admin().Setup().GetTextSize(), 13);

    window->close();
    window.reset();
    Open();
    EXPECT_EQ(sizes(), std::set<int>{13});
    QApplication::processEvents();
    QTest::keyClick(Form().LB, Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(sizes(), std::set<int>{10});
}

// A screen reader finds each page as a document of plain words whose links it can press: the
// head's Download does what a click does, and the links follow the page as it changes.
TEST_F(MainFormTest, APagesLinksCanBePressedThroughItsAccessibleDocument) {
    Open();
    QApplication::processEvents();
    ClickListRow(1);
    QAccessibleInterface* head = QAccessible::queryAccessibleInterface(window->hvHead);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->role(), QAccessible::Document);
    EXPECT_EQ(head->text(QAccessible::Name), "Song details and recordings");
    QAccessibleTextInterface* text = head->textInterface();
    ASSERT_NE(text, nullptr);
    const QString words = text->text(0, text->characterCount());
    EXPECT_TRUE(words.contains("Download")) << words.toStdString();
    EXPECT_FALSE(words.contains(QChar::ObjectReplacementCharacter));
    ASSERT_EQ(head->childCount(), 1);
    QAccessibleInterface* link = head->child(0);
    EXPECT_EQ(link->role(), QAccessible::Link);
    EXPECT_EQ(link->text(QAccessible::Name), "Download");
    EXPECT_EQ(link->parent(), head);
    EXPECT_TRUE(window->hvHead->viewport()->rect().contains(
        window->hvHead->viewport()->mapFromGlobal(link->rect().center())));
    ASSERT_NE(link->actionInterface(), nullptr);
    link->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QApplication::processEvents();
    EXPECT_EQ(Admin().Downloads().Status(*Admin().FindSong("n0002")->GetMedia(0)), dsNext);
    // The page now says it is queued and offers no link.
    EXPECT_TRUE(head->textInterface()->text(0, -1).contains("Queued"));
    EXPECT_EQ(head->childCount(), 0);
}

// The modifier keys held at a click reach the command: Ctrl+click on Download opens the
// recording in the browser instead of queueing it.
TEST_F(MainFormTest, CtrlClickOnDownloadOpensTheRecordingInTheBrowser) {
    Open();
    QApplication::processEvents();
    ClickListRow(1);
    TVdMedia* media = Admin().FindSong("n0002")->GetMedia(0);
    const QString link = QString::fromStdString("cmd:Download=" + media->MyInstance());
    ASSERT_TRUE(test::ClickLink(*window->hvHead, link, Qt::ControlModifier));
    EXPECT_EQ(f.Platform.OpenedURLs, std::vector<std::string>{media->URL()});
    EXPECT_FALSE(Admin().Downloads().IsPending());
    ASSERT_TRUE(test::ClickLink(*window->hvHead, link));
    EXPECT_EQ(Admin().Downloads().Status(*media), dsNext);
}

TEST_F(MainFormTest, TheMenusOfferTheCommandsWithTheirKeys) {
    Open();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    auto* bar = window->findChild<QMenuBar*>("menuBar");
    ASSERT_NE(bar, nullptr);
    QStringList titles;
    for (QAction* menu : bar->actions())
        titles << menu->text();
    EXPECT_EQ(titles, QStringList({"&Song", "&Playback", "P&laylists", "&View", "&Help"}));

    // The playlists menu lists each playlist with the pane's commands, and its switches.
    QMenu* playlists = bar->actions()[2]->menu();
    emit playlists->aboutToShow();
    QStringList entries;
    for (QAction* entry : playlists->actions())
        if (!entry->isSeparator()) entries << entry->text();
    EXPECT_EQ(entries, QStringList({"&New playlist...", "&Add the playing recording...",
                                    "Add the playing recording to the &open playlist", "Favorites",
                                    "&Import...", "&Loop the playlist", "Auto-&view playlist songs"}));
    QAction* loop = nullptr;
    for (QAction* entry : playlists->actions())
        if (entry->text() == "&Loop the playlist") loop = entry;
    ASSERT_NE(loop, nullptr);
    const bool looped = Admin().Setup().GetLoopPlaylist();
    loop->trigger();
    EXPECT_NE(Admin().Setup().GetLoopPlaylist(), looped);

    // Ctrl+N makes a playlist whether or not the menu was opened before.
    window->close();
    window.reset();
    Open();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    f.Platform.InputAnswers = {{true, "Evening"}};
    QTest::keyClick(Form().LB, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(Admin().Setup().Playlists()->Count(), 2);
    bar = window->findChild<QMenuBar*>("menuBar");
    playlists = bar->actions()[2]->menu();

    // The first playlist is kept as in the pane (no rename, no delete); an empty playlist's
    // Play all is offered disabled, as it would only stop what plays.
    emit playlists->aboutToShow();
    std::vector<QStringList> commands;
    std::vector<bool> playAll;
    for (QAction* entry : playlists->actions())
        if (QMenu* sub = entry->menu()) {
            commands.emplace_back();
            for (QAction* command : sub->actions()) {
                commands.back() << command->text();
                if (command->text() == "&Play all") playAll.push_back(command->isEnabled());
            }
        }
    EXPECT_EQ(commands, (std::vector<QStringList>{{"&Open", "&Play all", "Add a &random song", "E&xport..."},
                                                  {"&Open", "&Play all", "Add a &random song", "E&xport...",
                                                   "Re&name...", "&Delete..."}}));
    EXPECT_EQ(playAll, (std::vector<bool>{false, false}));

    // F1 shows the intro page; Ctrl+Q closes the window.
    ClickListRow(1);
    ASSERT_EQ(Admin().SelSongID(), "n0002");
    QTest::keyClick(Form().LB, Qt::Key_F1);
    EXPECT_EQ(Admin().SelSongID(), "");
    QTest::keyClick(Form().LB, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(window->isVisible());
}

// Fav on the song page opens the chooser, which marks where the recording is already; Ctrl+D adds
// the playing recording to the open playlist at once and the notice says so. The pane's Shuffle and
// Repeat one song links and the Playback menu switch the same settings.
TEST_F(MainFormTest, FavShuffleAndRepeatFromThePagesTheMenuAndTheKeys) {
    Open();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    TVdMedia* media = PlayRecording("n0002");
    ClickListRow(1);
    TVdPlaylists& playlists = *Admin().Setup().Playlists();
    TVdPlaylist* favorites = playlists.GetPlaylist(0);
    f.Platform.OnAddToPlaylist = [favorites](TAddToPlaylistWindow& chooser) {
        chooser.HVClick(favorites->MyInstance());
    };
    ASSERT_TRUE(
        test::ClickLink(*window->hvHead, QString::fromStdString("cmd:pl=add@" + media->MyInstance())));
    ASSERT_EQ(f.Platform.AddToPlaylistPages.size(), 1u);
    EXPECT_TRUE(favorites->ContainsMedia(media));
    f.Platform.OnAddToPlaylist = nullptr;
    ASSERT_TRUE(
        test::ClickLink(*window->hvHead, QString::fromStdString("cmd:pl=add@" + media->MyInstance())));
    ASSERT_EQ(f.Platform.AddToPlaylistPages.size(), 2u);
    EXPECT_NE(f.Platform.AddToPlaylistPages[1].find("Favorites</b></font> &ndash; \n Already here"),
              std::string::npos);

    auto* notice = window->findChild<QLabel*>("lblNotice");
    ASSERT_NE(notice, nullptr);
    TVdPlaylist* road = playlists.CreatePlaylist(u"Road");
    playlists.OpenPL(road);
    QTest::keyClick(Form().LB, Qt::Key_D, Qt::ControlModifier);
    EXPECT_TRUE(road->ContainsMedia(media));
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), "Song 2, recording #1 was added to \u201CRoad\u201D.");

    // The pane's switches, clicked.
    for (const char* link : {"cmd:pl=shuffle", "cmd:pl=repeat1"})
        ASSERT_TRUE(test::ClickLink(*window->hvPlaylists, link)) << link;
    EXPECT_TRUE(Admin().Setup().GetShufflePlaylist());
    EXPECT_TRUE(Admin().Setup().GetRepeatOne());
    EXPECT_TRUE(window->hvPlaylists->toPlainText().contains("Shuffle: YES"));
    // The Playback menu shows them checked, and turns them off again.
    QMenu* playback = window->findChild<QMenuBar*>("menuBar")->actions()[1]->menu();
    emit playback->aboutToShow();
    std::map<QString, QAction*> items;
    for (QAction* item : playback->actions())
        items[item->text()] = item;
    for (const char* text : {"S&huffle", "Repeat &one song", "&Loop the playlist"})
        ASSERT_TRUE(items.count(text)) << text;
    EXPECT_TRUE(items["S&huffle"]->isChecked());
    EXPECT_TRUE(items["Repeat &one song"]->isChecked());
    EXPECT_FALSE(items["&Loop the playlist"]->isChecked());
    items["S&huffle"]->trigger();
    items["&Loop the playlist"]->trigger();
    EXPECT_FALSE(Admin().Setup().GetShufflePlaylist());
    EXPECT_TRUE(Admin().Setup().GetLoopPlaylist());
    EXPECT_TRUE(window->hvPlaylists->toPlainText().contains("Shuffle: NO"));
}

// Playlists > a playlist > Export writes a file other players read (M3U8 when the name has no
// extension); Playlists > Import makes it a new playlist again, opened; a file that is no playlist
// is refused with the reason and changes nothing.
TEST_F(MainFormTest, APlaylistExportedFromTheMenuComesBackByImport) {
    Open();
    TVdMedia* media = Admin().FindSong("n0002")->GetMedia(0);
    f.PlaceRecording(media);
    TVdPlaylists& playlists = *Admin().Setup().Playlists();
    playlists.GetPlaylist(0)->AddSong(media);
    QMenu* menu = window->findChild<QMenuBar*>("menuBar")->actions()[2]->menu();
    const auto command = [menu](const QString& sub, const QString& text) -> QAction* {
        emit menu->aboutToShow();
        for (QAction* entry : menu->actions()) {
            if (sub.isEmpty() && entry->text() == text) return entry;
            if (entry->menu() && entry->text() == sub)
                for (QAction* inner : entry->menu()->actions())
                    if (inner->text() == text) return inner;
        }
        return nullptr;
    };
    const std::string file = f.Home.File("Evening");
    f.Platform.SaveFileAnswers = {file};
    QAction* exportCommand = command("Favorites", "E&xport...");
    ASSERT_NE(exportCommand, nullptr);
    exportCommand->trigger();
    const std::string text = FileToString(Utf8ToUtf16(file + ".m3u8"));
    EXPECT_TRUE(text.starts_with("#EXTM3U\n#EXTINF:")) << text;
    EXPECT_NE(text.find("\n" + Utf16ToUtf8(media->FileNameW(false)) + "\n"), std::string::npos) << text;

    f.Platform.OpenFileAnswers = {file + ".m3u8"};
    command({}, "&Import...")->trigger();
    ASSERT_EQ(playlists.Count(), 2);
    EXPECT_EQ(playlists.GetPlaylist(1)->Titles(), "Evening");
    EXPECT_TRUE(playlists.GetPlaylist(1)->ContainsMedia(media));
    EXPECT_EQ(playlists.GetOpenPlaylist(), playlists.GetPlaylist(1));
    EXPECT_EQ(window->findChild<QLabel*>("lblNotice")->text(),
              "Playlist \u201CEvening\u201D: 1 of 1 entries imported.");

    const std::string page = f.Home.File("page.m3u");
    StringToFile("<html><body>not a playlist</body></html>\n", Utf8ToUtf16(page));
    f.Platform.OpenFileAnswers = {page};
    command({}, "&Import...")->trigger();
    EXPECT_EQ(playlists.Count(), 2);
    ASSERT_FALSE(f.Platform.Messages.empty());
    EXPECT_TRUE(f.Platform.Messages.back().starts_with("The playlist could not be imported.\n\n" + page))
        << f.Platform.Messages.back();
}

// Song > Downloads (Ctrl+J): the queue with Cancel, the downloaded recordings with their sizes and
// total and Delete (the key too), the failures with their reason and Retry; the window follows
// the queue while it stays open, and the player goes on.
TEST_F(MainFormTest, TheDownloadsWindowCancelsDeletesAndRetries) {
    std::vector<TAdminFixture::TSongSpec> songs = TAdminFixture::DefaultSongs();
    songs[2].Urls = {"http://127.0.0.1:8080/audio/0003/Three.mp3"};
    f.ShipSongs(songs);
    Open();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    TVdSong* one = Admin().FindSong("n0001");
    TVdMedia* playing = PlayRecording("n0002");
    TVdMedia* kept = one->GetMedia(0);
    f.PlaceRecording(kept);
    TVdMedia* queued = one->GetMedia(1);
    TVdMedia* failed = Admin().FindSong("n0003")->GetMedia(0);
    Admin().Downloads().MarkFailed(failed, "the server answered 404 Not Found");
    auto* playlists = Admin().Setup().Playlists();
    playlists->GetPlaylist(0)->AddSong(kept);

    QTest::keyClick(Form().LB, Qt::Key_J, Qt::ControlModifier);
    auto* dialog = window->findChild<TDownloadsDialog*>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isVisible());
    QTreeWidget* tree = dialog->Tree();
    const auto section = [tree](int i) { return tree->topLevelItem(i); };
    const auto rows = [&](int i) {
        QStringList texts;
        for (int r = 0; r < section(i)->childCount(); ++r)
            texts << section(i)->child(r)->text(0) + " | " + section(i)->child(r)->text(3);
        return texts;
    };
    const QString size = QString::fromStdString(SizeText(GetFileSize_W(kept->FileNameW(false))));
    EXPECT_EQ(rows(TDownloadsDialog::dsFetching), QStringList());
    EXPECT_EQ(rows(TDownloadsDialog::dsDownloaded),
              QStringList({"1 \u00B7 Amar praner bhalobasa | " + size, "2 \u00B7 Ogo tumi kotha | " + size}));
    EXPECT_EQ(rows(TDownloadsDialog::dsFailed),
              QStringList({"3 \u00B7 Phuler mala | the server answered 404 Not Found"}));
    EXPECT_TRUE(section(TDownloadsDialog::dsDownloaded)->text(0).startsWith("Downloaded (2, "));

    // The queue shows at once; Cancel takes the recording off.
    Admin().DoCmd("cmd:Download=" + queued->MyInstance());
    ASSERT_EQ(rows(TDownloadsDialog::dsFetching), QStringList({"1 \u00B7 Amar praner bhalobasa | Next"}));
    auto* cancel = dialog->findChild<QPushButton*>("btnCancelDownload");
    auto* remove = dialog->findChild<QPushButton*>("btnDeleteRecording");
    auto* retry = dialog->findChild<QPushButton*>("btnRetryDownload");
    EXPECT_FALSE(cancel->isEnabled());
    const auto click = [tree](QTreeWidgetItem* item) {
        tree->scrollToItem(item);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                          tree->visualItemRect(item).center());
    };
    click(section(TDownloadsDialog::dsFetching)->child(0));
    ASSERT_TRUE(cancel->isEnabled());
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_FALSE(Admin().Downloads().IsPending());
    EXPECT_EQ(rows(TDownloadsDialog::dsFetching), QStringList());

    // Retry queues the failed one again.
    click(section(TDownloadsDialog::dsFailed)->child(0));
    QTest::mouseClick(retry, Qt::LeftButton);
    EXPECT_EQ(Admin().Downloads().IndexOf(failed), 0);
    EXPECT_EQ(rows(TDownloadsDialog::dsFailed), QStringList());
    EXPECT_EQ(rows(TDownloadsDialog::dsFetching).size(), 1);
    Admin().CancelDownload(failed);

    // Delete, asked first: a "no" keeps the file; the Delete key and a "yes" delete it, and the
    // playlist's entry stays, waiting for the next download.
    click(section(TDownloadsDialog::dsDownloaded)->child(0));
    f.Platform.ConfirmAnswers = {false};
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_TRUE(kept->HasFile());
    f.Platform.ConfirmAnswers = {true};
    QTest::keyClick(tree, Qt::Key_Delete);
    EXPECT_FALSE(kept->HasFile());
    EXPECT_EQ(playlists->GetPlaylist(0)->EntryCount(), 1);
    EXPECT_EQ(rows(TDownloadsDialog::dsDownloaded), QStringList({"2 \u00B7 Ogo tumi kotha | " + size}));
    // The player went on all along.
    EXPECT_TRUE(Admin().Playback().MediaIsPlaying(playing, false));
    // Deleting the recording that plays stops it first.
    click(section(TDownloadsDialog::dsDownloaded)->child(0));
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_FALSE(playing->HasFile());
    EXPECT_FALSE(Admin().Playback().IsPlaying(true));
    EXPECT_TRUE(section(TDownloadsDialog::dsDownloaded)->text(0).startsWith("Downloaded (0, "));
}

// View > Dark turns the panes and their pages dark and is kept; Follow the desktop goes back to
// the desktop's (here light) colours. The play bar's controls keep dark captions on its picture.
TEST_F(MainFormTest, TheViewMenuTurnsThePagesDarkAndKeepsTheChoice) {
    Open();
    ClickListRow(1);
    auto* bar = window->findChild<QMenuBar*>("menuBar");
    ASSERT_NE(bar, nullptr);
    auto choose = [bar](const QString& caption) {
        for (QAction* menu : bar->actions())
            if (menu->text() == "&View")
                for (QAction* entry : menu->menu()->actions())
                    if (entry->text() == caption) entry->trigger();
    };
    auto lightness = [](QWidget* widget, QPalette::ColorRole role) {
        return widget->palette().color(role).lightnessF();
    };
    ASSERT_GT(lightness(window->hvSong, QPalette::Base), 0.9);

    choose("&Dark");
    EXPECT_EQ(Admin().Setup().GetTheme(), "dark");
    EXPECT_TRUE(THtmlView::DarkPagesOf(window.get()));
    EXPECT_TRUE(window->hvSong->Dark());
    for (QWidget* view : {static_cast<QWidget*>(window->hvSong), static_cast<QWidget*>(window->hvHead),
                          static_cast<QWidget*>(window->hvPlaylists)}) {
        EXPECT_LT(lightness(view, QPalette::Base), 0.2);
        EXPECT_GT(lightness(view, QPalette::Text), 0.8);
    }
    EXPECT_LT(lightness(Form().LB, QPalette::Base), 0.2);
    EXPECT_LT(Form().btnSearch->palette().color(QPalette::Active, QPalette::ButtonText).lightnessF(), 0.3);
    // A view made now in the window (as the add-to-playlist window's, a dialog over it) starts dark.
    auto* later = new THtmlView(window.get());
    EXPECT_LT(lightness(later, QPalette::Base), 0.2);
    delete later;
    // The page is shown again with the dark set, and what it was loaded with is kept as written.
    EXPECT_TRUE(window->hvSong->DocumentText().contains("line-height"));

    choose("Follow the des&ktop");
    EXPECT_EQ(Admin().Setup().GetTheme(), "");
    EXPECT_FALSE(THtmlView::DarkPagesOf(window.get()));
    EXPECT_FALSE(window->hvSong->Dark());
    EXPECT_GT(lightness(window->hvSong, QPalette::Base), 0.9);
}

// Save as PDF... (Ctrl+Shift+S) writes the shown song's page for paper where the user says;
// on the intro page there is nothing to print.
TEST_F(MainFormTest, SaveAsPdfWritesTheShownSongOrSaysWhyNot) {
    Open();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    auto* bar = window->findChild<QMenuBar*>("menuBar");
    ASSERT_NE(bar, nullptr);
    QAction* saveAsPdf = nullptr;
    for (QAction* entry : bar->actions()[0]->menu()->actions())
        if (entry->text() == "Save as P&DF...") saveAsPdf = entry;
    ASSERT_NE(saveAsPdf, nullptr);
    EXPECT_FALSE(saveAsPdf->isEnabled()); // the intro page

    ClickListRow(1);
    ASSERT_EQ(Admin().SelSongID(), "n0002");
    EXPECT_TRUE(saveAsPdf->isEnabled());
    test::TTempDir dir;
    f.Platform.SaveFileAnswers = {dir.File("song two")};
    QTest::keyClick(Form().LB, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(f.Platform.SaveFileSuggestions.size(), 1u);
    // In the documents folder, named by the number and the first line.
    EXPECT_THAT(f.Platform.SaveFileSuggestions[0], testing::EndsWith("/2 Ogo tumi kotha.pdf"));
    EXPECT_EQ(test::ReadAll(dir.File("song two.pdf")).substr(0, 5), "%PDF-"); // ".pdf" added
    EXPECT_TRUE(f.Platform.Messages.empty());

    f.Platform.SaveFileAnswers = {dir.File("no/such/folder/x.pdf")};
    saveAsPdf->trigger();
    ASSERT_EQ(f.Platform.Messages.size(), 1u);
    EXPECT_THAT(f.Platform.Messages[0], testing::StartsWith("The PDF could not be saved."));
    saveAsPdf->trigger(); // cancelled: nothing written, nothing said
    EXPECT_EQ(f.Platform.Messages.size(), 1u);

    // The preview shows the song's pages before they print.
    QAction* preview = nullptr;
    for (QAction* entry : bar->actions()[0]->menu()->actions())
        if (entry->text() == "Print Pre&view...") preview = entry;
    ASSERT_NE(preview, nullptr);
    QString shown;
    test::TWhenModal close([&](QWidget* dialog) {
        shown = dialog->windowTitle();
        dialog->close();
    });
    preview->trigger();
    EXPECT_TRUE(close.Acted());
    EXPECT_EQ(shown, "Print preview");
}

// Every menu's items have letters of their own to reach them by (Alt and the letter).
TEST_F(MainFormTest, EachMenusMnemonicsAreUnique) {
    Open();
    Admin().Setup().Playlists()->CreatePlaylist(u"Road");
    ClickListRow(0);
    std::function<void(QMenu*)> check = [&](QMenu* menu) {
        emit menu->aboutToShow();
        std::map<QChar, QString> taken;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator()) continue;
            const QString text = QString(action->text()).replace("&&", "");
            const qsizetype at = text.indexOf('&');
            if (at >= 0 && at + 1 < text.size()) {
                const QChar letter = text[at + 1].toLower();
                EXPECT_FALSE(taken.count(letter))
                    << menu->title().toStdString() << ": " << action->text().toStdString() << " and "
                    << taken[letter].toStdString();
                taken[letter] = action->text();
            }
            if (action->menu()) check(action->menu());
        }
    };
    for (QAction* menu : window->findChild<QMenuBar*>("menuBar")->actions())
        check(menu->menu());
}

// Esc in the search box empties it and lists every song; with the box empty it stops the player.
TEST_F(MainFormTest, EscapeInTheSearchBoxEmptiesIt) {
    Open();
    PressEnterInSearch("2");
    ASSERT_EQ(ListTexts().size(), 1u);
    QTest::keyClick(Form().edSearch, Qt::Key_Escape);
    EXPECT_EQ(Form().edSearch->text(), "");
    EXPECT_EQ(ListTexts().size(), 3u);
    PlayRecording("n0002");
    QTest::keyClick(Form().edSearch, Qt::Key_Escape);
    EXPECT_FALSE(Admin().Playback().IsPlaying(true));
}

// From the least window up, while a recording plays, the player's controls (its buttons, the
// time, the position and the volume) are all in sight, side by side and inside the window: on
// the bar when there is room, else in a row of their own. The other commands are on the bar or
// offered by the "»" menu, which never holds a player's control.
TEST_F(MainFormTest, AtAnySizeThePlayerStaysWholeAndEveryCommandIsOnTheBarOrInItsMenu) {
    Open();
    auto* more = window->findChild<QToolButton*>("btnMore");
    auto* row = window->findChild<QWidget*>("pnlPlayer");
    ASSERT_NE(more, nullptr);
    ASSERT_NE(row, nullptr);
    const Ui::MainForm& ui = Form();
    const std::vector<QToolButton*> commands = {ui.btnSearch,      ui.btnShowAll, ui.btnHelp, ui.btnOpenSong,
                                                ui.btnAddPlaylist, ui.btnBack,    ui.btnFwrd};
    const std::vector<QWidget*> player = {ui.btnPlStart,
                                          ui.btnPlPrev,
                                          ui.btnPlNext,
                                          ui.BtnPause,
                                          ui.btnStop,
                                          window->findChild<QLabel*>("lblTime"),
                                          window->findChild<QSlider*>("sldPosition"),
                                          window->findChild<QSlider*>("sldVolume")};
    PlayRecording("n0002");
    f.Audio->AdvanceSeconds(31);
    for (const QSize size : {QSize(100, 100), QSize(800, 600), QSize(1024, 700), QSize(1280, 800),
                             QSize(1366, 768), QSize(1728, 918)}) {
        SCOPED_TRACE(QString("%1 x %2").arg(size.width()).arg(size.height()).toStdString());
        window->resize(size);
        QApplication::processEvents();
        window->Timer1Timer();
        EXPECT_GE(window->width(), window->minimumWidth());
        const int edge = ui.PlayBar->width();
        int onBar = 0;
        for (QToolButton* button : commands) {
            if (button->isVisible()) {
                ++onBar;
                EXPECT_LE(button->x() + button->width(), edge) << button->objectName().toStdString();
                continue;
            }
            bool offered = false;
            for (QAction* action : more->menu()->actions())
                offered = offered || action->text().startsWith(button->toolTip());
            EXPECT_TRUE(offered) << button->objectName().toStdString() << " is neither shown nor offered";
        }
        EXPECT_EQ(more->isVisible(), onBar < int(commands.size()));
        if (more->isVisible()) {
            EXPECT_LE(more->x() + more->width(), edge);
        }
        int left = -1;
        for (QWidget* control : player) {
            ASSERT_NE(control, nullptr);
            const std::string name = control->objectName().toStdString();
            EXPECT_TRUE(control->isVisible()) << name;
            const QRect rect(control->mapTo(window.get(), QPoint(0, 0)), control->size());
            EXPECT_TRUE(window->rect().contains(rect)) << name;
            EXPECT_GE(rect.left(), left) << name << " overlaps the control before it";
            left = rect.right();
            for (QAction* action : more->menu()->actions())
                EXPECT_FALSE(action->text().startsWith(control->toolTip())) << name;
        }
        EXPECT_EQ(player[5]->property("text").toString(), "0:31 / 3:00");
        EXPECT_EQ(player[6]->property("value").toInt(), 31);
        EXPECT_GE(player[6]->width(), 100);
        // Below about 1,620 pixels (the design sizes) the player has a row of its own.
        EXPECT_EQ(row->isVisible(), size.width() < 1700);
        for (int i = 0; i < window->Panes()->count(); ++i)
            if (window->Panes()->widget(i)->isVisible()) {
                EXPECT_GE(window->Panes()->sizes()[i], 100);
            }
    }
    // A command from the menu does what its button does.
    window->resize(720, 480);
    QApplication::processEvents();
    ASSERT_TRUE(more->isVisible());
    ClickListRow(0);
    ClickListRow(1);
    for (QAction* action : more->menu()->actions())
        if (action->text().startsWith(ui.btnHelp->toolTip())) action->trigger();
    EXPECT_FALSE(Admin().SelSong()) << "the intro page shows";
}

TEST_F(MainFormTest, ANarrowSongPaneShowsTheTextsOneBelowAnother) {
    Open();
    QApplication::processEvents();
    QTest::keyClick(Form().LB, Qt::Key_F9); // the playlists pane takes its share too
    ASSERT_TRUE(window->hvPlaylists->isVisible());
    Admin().Setup().SetLayoutH("re-on");
    window->resize(1600, 900);
    QApplication::processEvents();
    ClickListRow(0);
    const QString sideBySide = "<table cellspacing=0 cellpadding=20>";
    EXPECT_TRUE(window->hvSong->DocumentText().contains(sideBySide));

    window->resize(720, 480);
    QApplication::processEvents();
    EXPECT_FALSE(window->hvSong->DocumentText().contains(sideBySide));
    const int lyrics = window->hvSong->DocumentText().indexOf("Amar praner");
    const int translation = window->hvSong->DocumentText().indexOf("My heart");
    EXPECT_GT(lyrics, 0);
    EXPECT_GT(translation, lyrics) << "the texts keep their order";
    EXPECT_EQ(Admin().Setup().GetStyle(), lsHorizontal) << "the user's choice stays";

    window->resize(1600, 900);
    QApplication::processEvents();
    EXPECT_TRUE(window->hvSong->DocumentText().contains(sideBySide));
}

// The song head never scrolls sideways and cuts nothing: at the least window and at a laptop's
// width every link of a song with four recordings (one failed with a long reason, one on disk)
// lies inside the head's visible area, and a note wraps across the head's width.
TEST_F(MainFormTest, TheSongHeadReflowsSoNoLinkIsCutAtAnyWidth) {
    std::vector<TAdminFixture::TSongSpec> songs = TAdminFixture::DefaultSongs();
    for (int i = 0; i < 2; ++i)
        songs[0].Urls.push_back("http://127.0.0.1:8080/audio/0001/More" + std::to_string(i) + ".mp3");
    f.ShipSongs(songs);
    Open();
    QApplication::processEvents();
    TVdSong* song = Admin().FindSong("n0001");
    song->AddNewNode("i", "Sung at the river festival each autumn, first printed in the village songbook");
    f.PlaceRecording(song->GetMedia(1));
    Admin().Downloads().MarkFailed(
        song->GetMedia(2), "no connection to the server (the network is down or the address is wrong)");
    using test::LinkRects;
    for (const QSize size : {QSize(720, 480), QSize(1280, 800), QSize(1920, 1000)}) {
        SCOPED_TRACE(QString("%1 x %2").arg(size.width()).arg(size.height()).toStdString());
        window->resize(size);
        QApplication::processEvents();
        ClickListRow(0);
        QApplication::processEvents();
        const auto links = LinkRects(*window->hvHead);
        std::set<QString> downloads;
        for (const auto& [href, rect] : links) {
            if (href.startsWith("cmd:Download=")) downloads.insert(href);
            EXPECT_TRUE(window->hvHead->viewport()->rect().contains(rect))
                << href.toStdString() << " lies outside the head's visible area";
        }
        EXPECT_EQ(downloads.size(), 3u) << "two Download links and a Try again";
        EXPECT_EQ(window->hvHead->horizontalScrollBar()->maximum(), 0);
        EXPECT_EQ(window->hvHead->verticalScrollBar()->maximum(), 0);
        EXPECT_TRUE(window->hvHead->DocumentText().contains("the network is down"));
    }
    // A song with one recording at the same narrow width stands in one row again, beside its number.
    window->resize(720, 480);
    QApplication::processEvents();
    ClickListRow(0);
    ASSERT_GT(Admin().HeadColumns(), 0);
    ClickListRow(1);
    EXPECT_EQ(Admin().HeadColumns(), 0);
    EXPECT_TRUE(Form().pnlSongNumber->isVisible());
}

TEST_F(MainFormTest, TheSongHeadGrowsWithItsNoteUpToALimit) {
    Open();
    window->resize(1200, 800);
    QApplication::processEvents();
    ClickListRow(0);
    EXPECT_EQ(Form().pnlSongTop->height(), 88);

    std::string note = "First printed in a small songbook of the village";
    Admin().FindSong("n0002")->AddNewNode("i", note + ". " + note + ". " + note + ". " + note);
    ClickListRow(1);
    const int grown = Form().pnlSongTop->height();
    EXPECT_GT(grown, 88);
    EXPECT_LE(grown, 3 * 88);
    EXPECT_EQ(window->hvHead->verticalScrollBar()->maximum(), 0) << "the whole note shows";

    for (int i = 0; i < 6; ++i)
        note += ". " + note;
    Admin().FindSong("n0003")->AddNewNode("i", note);
    ClickListRow(2);
    EXPECT_EQ(Form().pnlSongTop->height(), 3 * 88) << "a long one scrolls";
}

TEST_F(MainFormTest, KeysMoveBetweenTheBoxTheListAndTheHistory) {
    ShipLongerLyrics(5);
    Open();
    QLineEdit* edit = Form().edSearch;
    QListWidget* list = Form().LB;
    ClickListRow(0);
    ClickListRow(2);
    ASSERT_EQ(Admin().SelSongID(), "n0003");

    // Ctrl+F and Ctrl+L take the box, its text selected, to type over.
    PressEnterInSearch("phuler");
    for (Qt::Key key : {Qt::Key_F, Qt::Key_L}) {
        list->setFocus();
        QTest::keyClick(list, key, Qt::ControlModifier);
        EXPECT_EQ(window->focusWidget(), edit);
        EXPECT_EQ(edit->selectedText(), "phuler");
    }

    // Down goes on into the list: its first row, and so that song.
    PressEnterInSearch("ogo");
    ASSERT_EQ(ListTexts(), std::vector<std::string>{"0002 Ogo tumi kotha"});
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(window->focusWidget(), list);
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(Admin().SelSongID(), "n0002");

    // Alt+Left and Alt+Right go through what was viewed; the list's selection stays.
    QTest::keyClick(list, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(Admin().SelSongID(), "n0003");
    QTest::keyClick(list, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(Admin().SelSongID(), "n0001");
    QTest::keyClick(edit, Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(Admin().SelSongID(), "n0003");
    EXPECT_EQ(list->currentRow(), 0);

    // Enter in the list opens its selected song again.
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(Admin().SelSongID(), "n0002");
}

TEST_F(MainFormTest, AListClickShowsTheSongsHeadAndBodyButNotDuringAnUpdate) {
    Open();
    ClickListRow(2);
    EXPECT_EQ(Admin().SelSongID(), "n0003");
    EXPECT_EQ(Form().pnlSongNumber->text(), "3");
    EXPECT_TRUE(Form().pnlSongTop->isVisible());
    EXPECT_NE(window->hvSong->DocumentText().indexOf("Phuler mala"), -1);
    EXPECT_NE(window->hvHead->DocumentText().indexOf(QString::fromStdString(Admin().SongHeadHTML())), -1);

    Admin().SetAppStatus(asUpdating);
    EXPECT_FALSE(Form().LB->isEnabled());
    EXPECT_FALSE(Form().edSearch->isEnabled());
    ClickListRow(0);
    EXPECT_EQ(Admin().SelSongID(), "n0003");
    Admin().SetAppStatus(asReady);
    EXPECT_TRUE(Form().LB->isEnabled());
}

TEST_F(MainFormTest, LinksReachTheControllerUnlessBusyExceptTheStopLink) {
    Open();
    ClickListRow(0);
    ASSERT_TRUE(test::ClickLink(*window->hvSong, "cmd:layout=toggle"));
    ASSERT_TRUE(Admin().Setup().GetShowLayout());
    const int fontBefore = Admin().Setup().GetFontDelta();
    ASSERT_TRUE(test::ClickLink(*window->hvSong, "cmd:layout=font-1"));
    const int fontDelta = Admin().Setup().GetFontDelta();
    EXPECT_EQ(fontDelta, fontBefore - 1);

    Admin().Busy(true);
    ASSERT_TRUE(test::ClickLink(*window->hvSong, "cmd:layout=font+1"));
    EXPECT_EQ(Admin().Setup().GetFontDelta(), fontDelta);
    Admin().SetAppStatus(asUpdating);
    bool handled = false;
    window->HVClick(*window->hvSong, "cmd:stop_update", handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(Admin().AppStatus(), asStopUpdate);
    Admin().Busy(false);
}

TEST_F(MainFormTest, TheKeyboardMovesThroughTheListAndShowsEachSong) {
    std::vector<TAdminFixture::TSongSpec> songs;
    for (int i = 1; i <= 60; ++i) {
        const std::string number = (i < 10 ? "000" : "00") + std::to_string(i);
        songs.push_back({"n" + number, "Gan number " + std::to_string(i), "Song " + std::to_string(i), {}});
    }
    f.ShipSongs(songs);
    Open();
    QListWidget* list = Form().LB;
    ClickListRow(0);
    ASSERT_EQ(Admin().SelSongID(), "n0001");
    f.Notes.clear();

    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_EQ(Admin().SelSongID(), "n0002");
    EXPECT_EQ(Form().pnlSongNumber->text(), "2");
    EXPECT_NE(window->hvSong->DocumentText().indexOf("Gan number 2"), -1);

    QTest::keyClick(list, Qt::Key_PageDown);
    EXPECT_GT(list->currentRow(), 2);
    EXPECT_EQ(Admin().SelSongID(), "n00" + std::string(list->currentRow() + 1 < 10 ? "0" : "") +
                                       std::to_string(list->currentRow() + 1));
    QTest::keyClick(list, Qt::Key_End);
    EXPECT_EQ(Admin().SelSongID(), "n0060");
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(Admin().SelSongID(), "n0059");
    EXPECT_EQ(Admin().History().Back().front(), "n0059");

    // A mouse click moves the selection too, and still shows its song once.
    f.Platform.BusyCursorChanges = 0;
    ClickListRow(list->currentRow() - 1);
    EXPECT_EQ(Admin().SelSongID(), "n0058");
    EXPECT_EQ(f.Platform.BusyCursorChanges, 2);
}

// The next start puts back the search text and the song on screen, and the list shows what the
// search finds (box and list agree; Show all is offered), without opening its song over the one
// restored.
TEST_F(MainFormTest, ASecondStartOnTheSameHomeKeepsTheSearchTextAndTheSong) {
    Open();
    ClickListRow(2);
    PressEnterInSearch("2");
    ASSERT_EQ(ListTexts(), std::vector<std::string>{"0002 Ogo tumi kotha"});
    ClickListRow(0);
    Admin().ViewSong(Admin().FindSong("n0003"));
    window->close();
    window.reset();

    Open();
    EXPECT_EQ(Form().edSearch->text().toStdString(), "2");
    EXPECT_EQ(Admin().SelSongID(), "n0003");
    EXPECT_EQ(Form().pnlSongNumber->text(), "3");
    EXPECT_TRUE(Form().btnSearch->isEnabled());
    EXPECT_EQ(ListTexts(), std::vector<std::string>{"0002 Ogo tumi kotha"});
    EXPECT_TRUE(Form().btnShowAll->isEnabled());
}

TEST_F(MainFormTest, NotificationReactions) {
    Open();
    window->CaptionChanged("Song - Veladrin Player", "VDP - Song");
    EXPECT_EQ(window->windowTitle(), "Song - Veladrin Player");
    EXPECT_EQ(window->AppTitle, "VDP - Song");

    Admin().Busy(true);
    EXPECT_TRUE(f.Platform.BusyCursor);
    window->EnableButtons();
    EXPECT_FALSE(Form().btnHelp->isEnabled());
    Admin().Busy(false);
    EXPECT_FALSE(f.Platform.BusyCursor);
    EXPECT_TRUE(Form().btnHelp->isEnabled());

    ClickListRow(0);
    window->ShowPage("<h2>A message</h2>");
    EXPECT_FALSE(Form().pnlSongTop->isVisible());
    EXPECT_NE(window->hvSong->DocumentText().indexOf("<h2>A message</h2>"), -1);

    window->TransferProgress(512 * 1024, 1024 * 1024, "One.mp3");
    EXPECT_TRUE(window->Progress->isVisible());
    EXPECT_EQ(window->Progress->value() * 2, window->Progress->maximum());
    window->TransferEnded("One.mp3");
    EXPECT_FALSE(window->Progress->isVisible());

    ASSERT_FALSE(window->UpgradeAfterClose());
    window->UpgradeNow();
    QApplication::processEvents();
    EXPECT_TRUE(window->UpgradeAfterClose());
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(Admin().IsClosing());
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
    window->SongPageChanged();
    EXPECT_EQ(before.toStdString(), window->hvSong->DocumentText().toStdString());
    EXPECT_EQ(bar->value(), 100);
    ClickListRow(1);
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(MainFormTest, ButtonRowAndDefaultPlaceFollowTheDesign) {
    Open(false);
    window->SpaceButtons();
    const Ui::MainForm& f = Form();
    // The buttons stand in the designed order, left to right, none over another (that they fit
    // the window at every size is the sizes test's).
    const std::vector<const QWidget*> row = {f.btnSearch,      f.btnShowAll, f.btnHelp,  f.btnOpenSong,
                                             f.btnAddPlaylist, f.btnBack,    f.btnFwrd,  f.btnPlStart,
                                             f.btnPlPrev,      f.btnPlNext,  f.BtnPause, f.btnStop};
    for (size_t i = 1; i < row.size(); ++i)
        EXPECT_LE(row[i - 1]->x() + row[i - 1]->width(), row[i]->x())
            << row[i - 1]->objectName().toStdString() << " reaches over "
            << row[i]->objectName().toStdString();
    EXPECT_GE(row.front()->x(), 0);
    EXPECT_EQ(TMainForm::DefaultBounds(QRect(0, 0, 1920, 1080)), QRect(96, 54, 1728, 918));
    EXPECT_EQ(TMainForm::DefaultBounds(QRect(100, 30, 1000, 800)), QRect(150, 70, 900, 680));
}

TEST_F(MainFormTest, PauseBlinksUntilResumed) {
    Open();
    PlayRecording("n0002");
    ASSERT_EQ(Admin().Playback().PlayStatus(), plPlaying);
    EXPECT_TRUE(Form().btnStop->isEnabled());
    window->Timer1Timer();
    EXPECT_TRUE(Form().PosBar->isVisible());
    EXPECT_EQ(Form().PosBar->text(), "2");

    Admin().TogglePause();
    f.Platform.RunPosted();
    ASSERT_EQ(Admin().Playback().PlayStatus(), plPaused);
    std::string captions;
    for (int step = 0; step < 12; ++step) { // 12 timer ticks of 150 ms
        window->Timer1Timer();
        captions += Form().BtnPause->text().isEmpty() ? "_" : "P";
        f.Platform.NowMs += 150;
    }
    // Hidden for 250 ms (2 ticks), shown for 600 ms (4 ticks); shown, it offers to play on.
    EXPECT_EQ(captions, "__PPPP__PPPP");
    EXPECT_EQ(Form().BtnPause->text(), QString::fromUtf8("\u25B6"));
    Admin().TogglePause();
    f.Platform.RunPosted();
    EXPECT_EQ(Form().BtnPause->text(), "| |");
    EXPECT_EQ(window->PauseBlinkAt, 0);
}

// The time beside the buttons, Space to pause and resume outside the search box, Ctrl+arrows to
// move 10 s.
TEST_F(MainFormTest, PlayerKeysAndTheTimeBesideTheButtons) {
    Open();
    auto* time = window->findChild<QLabel*>("lblTime");
    ASSERT_NE(time, nullptr);
    window->Timer1Timer();
    EXPECT_EQ(time->text(), "");
    PlayRecording("n0002");
    f.Audio->AdvanceSeconds(75.5);
    window->Timer1Timer();
    EXPECT_EQ(time->text(), "1:15 / 3:00");
    EXPECT_GT(time->x(), Form().btnStop->x());

    QTest::keyClick(Form().LB, Qt::Key_Space);
    EXPECT_EQ(Admin().Playback().PlayStatus(), plPaused);
    QTest::keyClick(Form().LB, Qt::Key_Space);
    EXPECT_EQ(Admin().Playback().PlayStatus(), plPlaying);
    Form().edSearch->setFocus();
    Form().edSearch->clear();
    QTest::keyClick(Form().edSearch, Qt::Key_Space);
    EXPECT_EQ(Admin().Playback().PlayStatus(), plPlaying);
    EXPECT_EQ(Form().edSearch->text(), " ");

    f.Audio->ClearCalls();
    QTest::keyClick(Form().LB, Qt::Key_Right, Qt::ControlModifier);
    QTest::keyClick(Form().LB, Qt::Key_Left, Qt::ControlModifier);
    std::vector<std::string> seeks;
    for (const std::string& call : f.Audio->CallTexts())
        if (call.starts_with("Seek")) seeks.push_back(call);
    // 75.5 s + 10 s, then 10 s back from where the first seek went.
    EXPECT_THAT(seeks, ElementsAre("Seek(" + std::to_string(85500LL * 44100 / 1000) + ")",
                                   "Seek(" + std::to_string(75500LL * 44100 / 1000) + ")"));

    // The position control follows, and the keys move it: 5 s a step, 30 s a page.
    auto* position = window->findChild<QSlider*>("sldPosition");
    ASSERT_NE(position, nullptr);
    window->Timer1Timer();
    EXPECT_EQ(position->maximum(), 180);
    EXPECT_EQ(position->value(), 75);
    f.Audio->ClearCalls();
    QTest::keyClick(position, Qt::Key_Right);
    QTest::keyClick(position, Qt::Key_PageUp);
    seeks.clear();
    for (const std::string& call : f.Audio->CallTexts())
        if (call.starts_with("Seek")) seeks.push_back(call);
    EXPECT_THAT(seeks, ElementsAre("Seek(" + std::to_string(80LL * 44100) + ")",
                                   "Seek(" + std::to_string(110LL * 44100) + ")"));
}

// Without a sound device nothing shows as playing: the recording's line and a notice that waits
// for nobody say why, and every later attempt (Space included) tries again and says it again.
TEST_F(MainFormTest, WithoutASoundDeviceNothingShowsAsPlayingAndEachAttemptSaysWhy) {
    Open();
    f.Audio->NoDevice = true;
    f.Audio->ErrorText = "Invalid device";
    auto* notice = window->findChild<QLabel*>("lblNotice");
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->isVisible());
    PlayRecording("n0002");
    ClickListRow(1);
    const Ui::MainForm& form = Form();
    const auto expectStopped = [&](int attempt) {
        SCOPED_TRACE(attempt);
        EXPECT_FALSE(Admin().Playback().IsPlaying(true));
        EXPECT_FALSE(form.BtnPause->isEnabled());
        EXPECT_FALSE(form.btnStop->isEnabled());
        window->Timer1Timer();
        EXPECT_FALSE(form.PosBar->isVisible());
        EXPECT_TRUE(notice->isVisible());
        EXPECT_EQ(notice->text(),
                  "Song 2, recording #1 could not be played: No sound device could be opened: "
                  "Invalid device.");
        EXPECT_TRUE(window->hvHead->DocumentText().contains("No sound device could be opened"));
        EXPECT_EQ(f.Audio->CountOf("StartOutput"), attempt);
    };
    expectStopped(1);
    QTest::mouseClick(window->findChild<QToolButton*>("btnDismissNotice"), Qt::LeftButton);
    EXPECT_FALSE(notice->isVisible());
    QTest::keyClick(form.LB, Qt::Key_Space);
    expectStopped(2);
    EXPECT_TRUE(f.Platform.Messages.empty()) << "no box that waits for OK";

    // With a device again the same key plays it, and the notice goes.
    f.Audio->NoDevice = false;
    QTest::keyClick(form.LB, Qt::Key_Space);
    EXPECT_EQ(Admin().Playback().PlayStatus(), plPlaying);
    EXPECT_FALSE(notice->isVisible());
}

// The volume slider beside the time, Ctrl+Up and Ctrl+Down; the setting is kept for the next start.
TEST_F(MainFormTest, TheVolumeFollowsTheSliderAndTheKeysAndIsKept) {
    Open();
    auto* volume = window->findChild<QSlider*>("sldVolume");
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->value(), 100);
    EXPECT_EQ(f.Audio->Gain, 1.0f);
    QTest::keyClick(Form().LB, Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(Form().LB, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(volume->value(), 80);
    EXPECT_FLOAT_EQ(f.Audio->Gain, 0.64f);
    volume->setValue(50);
    EXPECT_FLOAT_EQ(f.Audio->Gain, 0.25f);
    QTest::keyClick(Form().LB, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(Admin().Playback().Volume(), 60);
    window->close();
    window.reset();
    f.Audio->Gain = 1.0f;
    Open();
    EXPECT_EQ(window->findChild<QSlider*>("sldVolume")->value(), 60);
    EXPECT_FLOAT_EQ(f.Audio->Gain, 0.36f);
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
    EXPECT_EQ(Admin().Playback().PlayStatus(), plStoppedByUser);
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
    EXPECT_EQ(Admin().Playback().PlayStatus(), plStoppedByUser);
    window.reset();
    TVdSetup setup;
    setup.Load(f.Paths.AppSupport + u"Veladrin Player/data/setup.db");
    EXPECT_EQ(setup.Val("ViewSong", ""), "n0002");
}

} // namespace
} // namespace vdp
