// The main window's menu bar: every command the buttons and the pages' links offer, with the
// keys a desktop user tries first. Menus that depend on what is shown (the song's recordings,
// the playlists) are built each time they open.

#include "ui/mainform.h"

#include "audio/mp3length.h"
#include "controller/controller.h"
#include "platform/platform.h"
#include "playlists/playlistfile.h"
#include "playlists/vdplaylists.h"
#include "settings/vdsetup.h"
#include "songs/vddata.h"
#include "ui/downloadsdialog.h"
#include "ui/htmlview.h"
#include "ui/songprint.h"
#include "util/appversion.h"
#include "util/strutil.h"
#include "xmlstore/streams.h"
#include "xmlstore/xmlfile.h"

#include "ui_mainform.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QSlider>
#include <QStandardPaths>
#include <QToolButton>

namespace vdp {

namespace {

QString ToQ(const std::u16string& text) {
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

// `text` as a file's name: without the characters file names may not hold, at most 80 long.
QString FileNamePart(QString text) {
    text.remove(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|\\x00-\\x1f]")));
    return text.simplified().left(80).trimmed();
}

const std::string PlaylistFileFilter =
    "M3U8 playlists (*.m3u8);;M3U playlists (*.m3u);;XSPF playlists (*.xspf)";

} // namespace

QAction* TMainForm::AddCommand(QMenu* menu, const QString& text, const QKeySequence& keys,
                               const std::function<void()>& run) {
    QAction* action = menu->addAction(text);
    if (!keys.isEmpty()) action->setShortcut(keys);
    connect(action, &QAction::triggered, this, [this, run] {
        // As links are while busy, commands are ignored then (the stop of an update aside).
        if (!FAdmin->IsBusy()) run();
    });
    return action;
}

// Keys the window handles itself, where a focused field may want them first (Esc, the arrows):
// the menu shows them beside the command, but they act only while the menu has the
// focus, so the item's name stays the command's words alone.
void TMainForm::ShowKeys(QAction* action, const QKeySequence& keys) {
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WidgetShortcut);
}

void TMainForm::CreateMenus() {
    FMenuBar = new QMenuBar(this);
    FMenuBar->setObjectName("menuBar");
    FUi->FormLayout->setMenuBar(FMenuBar);
    TController* admin = FAdmin.get();

    QMenu* song = FMenuBar->addMenu("&Song");
    AddCommand(song, "&Search", QKeySequence(Qt::CTRL | Qt::Key_F), [this] {
        FUi->edSearch->setFocus(Qt::ShortcutFocusReason);
        FUi->edSearch->selectAll();
    });
    AddCommand(song, "Show &all songs", {}, [this] { FUi->btnShowAll->click(); });
    song->addSeparator();
    FBackAction = AddCommand(song, "&Back", QKeySequence(Qt::ALT | Qt::Key_Left), [admin] {
        if (admin->HistoryCanBack()) admin->HistoryGoBack();
    });
    FForwardAction = AddCommand(song, "&Forward", QKeySequence(Qt::ALT | Qt::Key_Right), [admin] {
        if (admin->HistoryCanSucc()) admin->HistoryGoSucc();
    });
    FOpenPlayingAction = AddCommand(song, "&Open playing song", QKeySequence(Qt::CTRL | Qt::Key_O),
                                    [admin] { admin->ViewPlayingSong(); });
    FRecordingsMenu = song->addMenu("&Recordings");
    connect(FRecordingsMenu, &QMenu::aboutToShow, this, &TMainForm::FillRecordingsMenu);
    AddCommand(song, "Do&wnloads...", QKeySequence(Qt::CTRL | Qt::Key_J), [this] { ShowDownloads(); });
    AddCommand(song, "Page &layout", {}, [admin] { admin->DoCmd(CommandHref("layout", "toggle")); });
    song->addSeparator();
    AddCommand(song, "&Copy", QKeySequence::Copy, [this] {
        if (QLineEdit* box = FUi->edSearch; box->hasFocus()) {
            box->copy();
            return;
        }
        hvSong->copy();
    });
    FPrintActions[0] = AddCommand(song, "&Print...", QKeySequence::Print, [this] { PrintSong(false); });
    FPrintActions[1] = AddCommand(song, "Save as P&DF...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
                                  [this] { SaveSongAsPdf(); });
    FPrintActions[2] = AddCommand(song, "Print Pre&view...", {}, [this] { PrintSong(true); });
    // The song pane's own menu offers them too, below the view's Copy and Select All.
    hvSong->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(hvSong, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        std::unique_ptr<QMenu> menu(hvSong->createStandardContextMenu(at));
        menu->addSeparator();
        for (QAction* print : FPrintActions)
            menu->addAction(print);
        menu->exec(hvSong->viewport()->mapToGlobal(at));
    });
    song->addSeparator();
    AddCommand(song, "&Quit", QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { close(); });

    QMenu* playback = FMenuBar->addMenu("&Playback");
    QAction* playPause = AddCommand(playback, "&Play / Pause", {}, [this, admin] {
        admin->PlayPause(false);
        EnableButtons();
    });
    // Space itself stays the window's (a menu may want it); the keyboard's media key is shown.
    playPause->setShortcut(Qt::Key_MediaTogglePlayPause);
    FStopAction = AddCommand(playback, "&Stop", {}, [admin] { admin->Stop(true); });
    ShowKeys(FStopAction, Qt::Key_Escape);
    playback->addSeparator();
    FPlaylistActions[0] = AddCommand(playback, "&First in playlist", {}, [admin] { admin->PlaylistNext(0); });
    FPlaylistActions[1] =
        AddCommand(playback, "P&revious in playlist", {}, [admin] { admin->PlaylistNext(-1); });
    FPlaylistActions[2] = AddCommand(playback, "&Next in playlist", {}, [admin] { admin->PlaylistNext(1); });
    playback->addSeparator();
    // The playlist pane's switches; their marks are read as the menu opens.
    const std::pair<const char*, std::string> switches[] = {
        {"S&huffle", CommandHref("pl", "shuffle")},
        {"Repeat &one song", CommandHref("pl", "repeat1")},
        {"&Loop the playlist", CommandHref("pl", "loop")}};
    std::vector<QAction*> marks;
    for (const auto& [text, link] : switches) {
        QAction* action = AddCommand(playback, text, {}, [admin, link] { admin->DoCmd(link); });
        action->setCheckable(true);
        marks.push_back(action);
    }
    connect(playback, &QMenu::aboutToShow, this, [admin, marks] {
        const TVdSetup& setup = admin->Setup();
        marks[0]->setChecked(setup.GetShufflePlaylist());
        marks[1]->setChecked(setup.GetRepeatOne());
        marks[2]->setChecked(setup.GetLoopPlaylist());
    });
    playback->addSeparator();
    FSeekActions[0] = AddCommand(playback, "&Back 10 seconds", {}, [admin] { admin->SeekBy(-10000); });
    ShowKeys(FSeekActions[0], Qt::CTRL | Qt::Key_Left);
    FSeekActions[1] = AddCommand(playback, "For&ward 10 seconds", {}, [admin] { admin->SeekBy(10000); });
    ShowKeys(FSeekActions[1], Qt::CTRL | Qt::Key_Right);
    ShowKeys(AddCommand(playback, "Volume &up", {}, [this] { SetVolume(FVolume->value() + 10); }),
             Qt::CTRL | Qt::Key_Up);
    ShowKeys(AddCommand(playback, "Volume &down", {}, [this] { SetVolume(FVolume->value() - 10); }),
             Qt::CTRL | Qt::Key_Down);

    FPlaylistsMenu = FMenuBar->addMenu("P&laylists");
    connect(FPlaylistsMenu, &QMenu::aboutToShow, this, &TMainForm::FillPlaylistsMenu);
    // The menu is built as it opens; its Ctrl+N works before that too: the window holds it.
    FNewPlaylistAction = AddCommand(FPlaylistsMenu, "&New playlist...", QKeySequence(Qt::CTRL | Qt::Key_N),
                                    [admin] { admin->DoCmd(CommandHref("pl", "create")); });
    FNewPlaylistAction->setParent(this);
    addAction(FNewPlaylistAction);
    FAddToOpenAction =
        AddCommand(FPlaylistsMenu, "Add the playing recording to the &open playlist",
                   QKeySequence(Qt::CTRL | Qt::Key_D), [admin] { admin->AddToOpenPlaylist(nullptr); });
    FAddToOpenAction->setParent(this);
    addAction(FAddToOpenAction);

    AddViewMenu();

    QMenu* help = FMenuBar->addMenu("&Help");
    AddCommand(help, "&Intro page", QKeySequence::HelpContents, [admin] { admin->ShowHelp(); });
    AddCommand(help, "Fetch the latest &songs", {},
               [admin] { admin->DoCmd(CommandHref("update", "vd.xml")); });
    AddCommand(help, "Check for a &newer version", {},
               [admin] { admin->DoCmd(CommandHref("update", "check_latest")); });
    help->addSeparator();
    AddCommand(help, "&About Veladrin Player", {}, [this] {
        QMessageBox::about(this, "About Veladrin Player",
                           QString("<b>Veladrin Player</b> %1<p>The Veladrin songs: lyrics, translations and "
                                   "recordings.</p>")
                               .arg(QString::fromStdString(AppVersion())));
    });
}

// The shown song laid out for paper: its number and title as a heading, its texts in the user's
// layout (the side-by-side one even while the pane is narrow), page numbers at the foot.
std::string TMainForm::SongPrintHTML() const {
    TVdSong* song = FAdmin->SelSong();
    return song ? song->HTMLPrint(FAdmin->Setup().PageLayout()) : std::string();
}

// The printer's dialog, or the pages as they will print with the printer's settings at hand.
void TMainForm::PrintSong(bool preview) {
    const std::string html = SongPrintHTML();
    if (html.empty()) return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QString::number(FAdmin->SelSong()->Number()));
    if (preview) {
        QPrintPreviewDialog dialog(&printer, this);
        dialog.setWindowTitle("Print preview");
        connect(&dialog, &QPrintPreviewDialog::paintRequested, this,
                [&html](QPrinter* target) { PrintSongPage(html, *target); });
        dialog.exec();
        return;
    }
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle("Print song");
    if (dialog.exec() == QDialog::Accepted) PrintSongPage(html, printer);
}

void TMainForm::SaveSongAsPdf() {
    TVdSong* song = FAdmin->SelSong();
    if (!song) return;
    const std::string html = SongPrintHTML();
    // "12 Ogo jaanala agun-dukkha.pdf" in the documents folder: the number and the first line,
    // without the characters file names may not hold.
    const QString name = FileNamePart(QString::number(song->Number()) + " " + ToQ(song->TitleW()));
    std::string fileName = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                               .filePath(name + ".pdf")
                               .toStdString();
    if (!FAdmin->Platform().AskSaveFile("Save song as PDF", "PDF files (*.pdf)", fileName)) return;
    if (!QString::fromStdString(fileName).endsWith(".pdf", Qt::CaseInsensitive)) fileName += ".pdf";
    std::string error;
    if (!WriteSongPdf(html, QString("%1. %2").arg(song->Number()).arg(QString::fromStdString(song->Titles())),
                      QString::fromStdString(fileName), error))
        FAdmin->Platform().ShowMessage("The PDF could not be saved.\n\n" + error);
}

void TMainForm::ShowDownloads() {
    if (!FDownloadsDialog) {
        FDownloadsDialog = new TDownloadsDialog(*FAdmin, this);
        connect(FDownloadsDialog, &TDownloadsDialog::ShowSong, this, [this](TVdMedia* media) {
            if (!FAdmin->IsBusy() && media->Song()) FAdmin->ViewSong(media->Song());
        });
    } else {
        FDownloadsDialog->Refresh();
    }
    FDownloadsDialog->show();
    FDownloadsDialog->raise();
    FDownloadsDialog->activateWindow();
}

// A playlist written to a file other players read: M3U8 (the default), M3U or XSPF, chosen by the
// name's extension, in the music folder unless the user goes elsewhere.
void TMainForm::ExportPlaylistFile(const std::string& token) {
    auto* playlist = dynamic_cast<TVdPlaylist*>(TXMLNode::Instance2TXMLNode(token));
    if (!playlist) return;
    QString name = FileNamePart(ToQ(playlist->GetTitleW()));
    if (name.isEmpty()) name = "Playlist";
    std::string fileName = QDir(QStandardPaths::writableLocation(QStandardPaths::MusicLocation))
                               .filePath(name + ".m3u8")
                               .toStdString();
    if (!FAdmin->Platform().AskSaveFile("Export playlist", PlaylistFileFilter, fileName)) return;
    TPlaylistFormat format = PlaylistFormatOf(fileName);
    if (format == pfNone) {
        fileName += ".m3u8";
        format = pfM3U8;
    }
    TMp3Lengths lengths;
    const std::string text =
        ExportPlaylist(*playlist, FAdmin->Data().Songs(), format, [&lengths](const TVdMedia& media) {
            return media.HasFile() ? lengths.LengthMs(Utf16ToUtf8(media.FileNameW(false))) : int64_t(-1);
        });
    try {
        ReplaceFile(Utf8ToUtf16(fileName), u"", [&text](TStream& out) { out.WriteString(text); });
    } catch (const std::exception& e) {
        FAdmin->Platform().ShowMessage("The playlist could not be exported to\n" + fileName + "\n\n" +
                                       e.what());
        return;
    }
    ShowNotice(QString("Playlist \u201C%1\u201D exported to %2.")
                   .arg(ToQ(playlist->GetTitleW()), QString::fromStdString(fileName)));
}

// A playlist file (M3U8, M3U or XSPF) made into a new playlist of the recordings it names, opened in
// the pane; the entries that name none of the collection's recordings are listed.
void TMainForm::ImportPlaylistFile() {
    std::string fileName = QStandardPaths::writableLocation(QStandardPaths::MusicLocation).toStdString();
    if (!FAdmin->Platform().AskOpenFile("Import playlist",
                                        PlaylistFileFilter + std::string(";;All files (*)"), fileName))
        return;
    TVdPlaylists& playlists = *FAdmin->Setup().Playlists();
    const TPlaylistRead read = ReadPlaylistFile(fileName, FAdmin->Data().Songs());
    if (!read.Error.empty()) {
        FAdmin->Platform().ShowMessage("The playlist could not be imported.\n\n" + read.Error);
        return;
    }
    std::string unmatched;
    for (size_t i = 0; i < read.Unmatched.size() && i < 10; ++i)
        unmatched += "\n" + read.Unmatched[i];
    if (read.Unmatched.size() > 10)
        unmatched += "\n... and " + std::to_string(read.Unmatched.size() - 10) + " more";
    TVdPlaylist* playlist = AddImportedPlaylist(playlists, Utf8ToUtf16(read.Title), read);
    if (!playlist) {
        FAdmin->Platform().ShowMessage("Nothing was imported: no entry of\n" + fileName +
                                       "\nis a recording of the collection." + unmatched);
        return;
    }
    FAdmin->DoCmd(CommandHref("pl", "open", playlist->MyInstance()));
    const std::string added = "Playlist \u201C" + read.Title +
                              "\u201D: " + std::to_string(playlist->EntryCount()) + " of " +
                              std::to_string(read.Entries) + " entries imported.";
    if (unmatched.empty())
        ShowNotice(QString::fromStdString(added));
    else
        FAdmin->Platform().ShowMessage(added + "\n\nThese are not recordings of the collection:" + unmatched);
}

// The Downloads window follows the queue, the files and the failures while it is open.
void TMainForm::RefreshDownloads() {
    if (FDownloadsDialog && FDownloadsDialog->isVisible()) FDownloadsDialog->Refresh();
}

// The shown song's recordings, each with what its links on the page offer.
void TMainForm::FillRecordingsMenu() {
    FRecordingsMenu->clear();
    TVdSong* song = FAdmin->SelSong();
    const int count = song ? song->MediaCount() : 0;
    if (count == 0) {
        FRecordingsMenu->addAction("No recordings")->setEnabled(false);
        return;
    }
    for (int i = 0; i < count; ++i) {
        TVdMedia* media = song->GetMedia(i);
        if (!media) continue;
        const std::string token = media->MyInstance();
        QMenu* sub = FRecordingsMenu->addMenu(QString("#%1").arg(i + 1));
        if (media->HasFile())
            AddCommand(sub, "&Play", {}, [this, token] { FAdmin->DoCmd(CommandHref("Play", token)); });
        else
            AddCommand(sub, "&Download", {},
                       [this, token] { FAdmin->DoCmd(CommandHref("Download", token)); });
        AddCommand(sub, "Add to the &open playlist", {},
                   [this, token] { FAdmin->DoCmd(CommandHref("pl", "addopen", token)); });
        AddCommand(sub, "Add to a p&laylist...", {},
                   [this, token] { FAdmin->DoCmd(CommandHref("pl", "add", token)); });
    }
}

// The playlists, each with what the playlist pane's links offer, and the pane's switches.
void TMainForm::FillPlaylistsMenu() {
    FPlaylistsMenu->clear();
    TController* admin = FAdmin.get();
    FPlaylistsMenu->addAction(FNewPlaylistAction);
    QAction* addPlaying = AddCommand(FPlaylistsMenu, "&Add the playing recording...", {},
                                     [admin] { admin->AddToPlaylist(nullptr); });
    addPlaying->setEnabled(FUi->btnAddPlaylist->isEnabled());
    FPlaylistsMenu->addAction(FAddToOpenAction);
    FPlaylistsMenu->addSeparator();
    TVdPlaylists* playlists = admin->Setup().Playlists();
    for (int i = 0; playlists && i < playlists->Count(); ++i) {
        TVdPlaylist* playlist = playlists->GetPlaylist(i);
        if (!playlist) continue;
        const std::string token = playlist->MyInstance();
        QMenu* sub = FPlaylistsMenu->addMenu(ToQ(playlist->GetTitleW()).replace('&', "&&"));
        AddCommand(sub, "&Open", {}, [admin, token] { admin->DoCmd(CommandHref("pl", "open", token)); });
        // Play all of an empty playlist would only stop what plays.
        AddCommand(sub, "&Play all", {}, [admin, token] {
            admin->DoCmd(CommandHref("pl", "playall", token));
        })->setEnabled(playlist->ChildByName("songs") && playlist->ChildByName("songs")->Count() > 0);
        AddCommand(sub, "Add a &random song", {},
                   [admin, token] { admin->DoCmd(CommandHref("pl", "random", token)); });
        AddCommand(sub, "E&xport...", {}, [this, token] { ExportPlaylistFile(token); });
        // As in the pane, the first playlist is always kept: no rename or delete.
        if (i == 0) continue;
        AddCommand(sub, "Re&name...", {},
                   [admin, token] { admin->DoCmd(CommandHref("pl", "rename", token)); });
        AddCommand(sub, "&Delete...", {},
                   [admin, token] { admin->DoCmd(CommandHref("pl", "delete", token)); });
    }
    AddCommand(FPlaylistsMenu, "&Import...", {}, [this] { ImportPlaylistFile(); });
    FPlaylistsMenu->addSeparator();
    QAction* loop = AddCommand(FPlaylistsMenu, "&Loop the playlist", {},
                               [admin] { admin->DoCmd(CommandHref("pl", "loop")); });
    loop->setCheckable(true);
    loop->setChecked(admin->Setup().GetLoopPlaylist());
    QAction* focus = AddCommand(FPlaylistsMenu, "Auto-&view playlist songs", {},
                                [admin] { admin->DoCmd(CommandHref("pl", "focus")); });
    focus->setCheckable(true);
    focus->setChecked(admin->Setup().GetFocusPlaylist());
}

// The menu's commands are enabled as the buttons that do the same are.
void TMainForm::EnableMenus() {
    if (!FMenuBar) return;
    const Ui::MainForm& f = *FUi;
    FBackAction->setEnabled(f.btnBack->isEnabled());
    FForwardAction->setEnabled(f.btnFwrd->isEnabled());
    FOpenPlayingAction->setEnabled(f.btnOpenSong->isEnabled());
    FAddToOpenAction->setEnabled(f.btnAddPlaylist->isEnabled());
    FStopAction->setEnabled(f.btnStop->isEnabled());
    FPlaylistActions[0]->setEnabled(f.btnPlStart->isEnabled());
    FPlaylistActions[1]->setEnabled(f.btnPlPrev->isEnabled());
    FPlaylistActions[2]->setEnabled(f.btnPlNext->isEnabled());
    const bool playing = FAdmin->IsPlaying(true);
    FSeekActions[0]->setEnabled(playing);
    FSeekActions[1]->setEnabled(playing);
    for (QAction* action : FPrintActions)
        action->setEnabled(FAdmin->SelSong() != nullptr);
    // The "»" menu's commands follow their buttons.
    for (QAction* action : FOverflow->menu()->actions())
        if (auto* button = qobject_cast<QToolButton*>(action->data().value<QObject*>()))
            action->setEnabled(button->isEnabled());
}

} // namespace vdp
