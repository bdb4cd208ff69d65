// The main window's panes and buttons: the song list, the song pane, the playlist pane, the
// enabled states, the button row and the window's position; the play bar's timer work.

#include "ui/mainform.h"

#include "controller/vdadmin.h"
#include "platform/delay.h"
#include "platform/platform.h"
#include "songs/search.h"
#include "ui/graphicsmanager.h"
#include "ui/htmlview.h"
#include "util/numbers.h"
#include "util/strutil.h"

#include "ui_mainform.h"

#include <algorithm>
#include <cmath>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QTextDocument>
#include <QToolButton>

namespace vdp {

namespace {

QString ToQ(const std::u16string& text) {
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

TRect ToRect(const QRect& r) {
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

} // namespace

// ------------------------------------------------------------------ panes

void TMainForm::LoadList(bool showAll) {
    const std::string selected = FAdmin->SelSongID();
    FAdmin->Busy(true);
    const std::string query = showAll ? std::string() : FUi->edSearch->text().toStdString();
    // Best fitting first; an empty box lists every song in order, a number its song.
    const TRanking ranking = FAdmin->Data().SearchRanked(query);
    QStringList texts;
    texts.reserve(qsizetype(ranking.Songs.size()));
    ListedSongs.clear();
    int selectedRow = -1;
    for (const TRankedSong& ranked : ranking.Songs) {
        const TVdSong* song = ranked.Song;
        if (!selected.empty() && song->Name == selected) selectedRow = int(ListedSongs.size());
        texts.append(QString::fromStdString(song->Name.substr(1, 4)) + " " + ToQ(song->TitleW()));
        ListedSongs.push_back(song->Name);
    }
    // One bulk insert: the list lays itself out once.
    QListWidget* list = FUi->LB;
    list->setUpdatesEnabled(false);
    list->clear();
    list->addItems(texts);
    list->setUpdatesEnabled(true);
    // Selecting shows which song is open without opening it again.
    if (selectedRow >= 0) {
        const QSignalBlocker quiet(list);
        list->setCurrentRow(selectedRow);
    }
    ShowFound(query, showAll ? TRanking::roAll : ranking.Order, int(ListedSongs.size()));
    FAdmin->Busy(false);
    // The song page marks where this search matched, or no longer marks the last one's.
    const bool highlightChanged = FAdmin->SetSearchHighlight(showAll ? std::string() : query);
    // A search that finds one song alone opens it.
    if (!showAll && ListedSongs.size() == 1 && ListedSongs.front() != selected) {
        const QSignalBlocker quiet(list);
        list->setCurrentRow(0);
        FAdmin->ViewSong(FAdmin->FindSong(ListedSongs.front()));
        return;
    }
    if (highlightChanged && FAdmin->SelSong()) LoadSongPage(false, true);
}

void TMainForm::ShowFound(const std::string& query, TRanking::TOrder order, int count) {
    const QString text = QString::fromStdString(query).trimmed();
    QString line;
    if (count == 0) {
        line = QString("No song matches '%1' \u2014 try fewer words or leave out the accents").arg(text);
    } else if (order == TRanking::roNumber) {
        // A number (as "12", "#12" or "No. 12") finds its song alone.
        line = "Song " + QString::number(FAdmin->FindSong(ListedSongs.front())->Number());
    } else {
        line = QString::fromStdString(GroupThousands(count)) + (count == 1 ? " song" : " songs");
        if (order == TRanking::roRanked && count > 1) line += ", best match first";
    }
    FFound->setText(line);
}

void TMainForm::LoadSongPage(bool head, bool body) {
    if (!FAdmin->SelSong()) {
        LoadHelp(FAdmin->Intro());
        return;
    }
    if (body) {
        FSongInPane = true;
        FUi->pnlSongNumber->setText(QString::number(FAdmin->SelSong()->Number()));
        FUi->pnlSongTop->setVisible(true);
        HVLoadFromString(hvSong, FAdmin->SongBodyHTML());
        // A song shown with a search's matches marked opens at the first of them (once: later
        // refreshes of the same page keep the reader's place).
        const std::string shown = FAdmin->SelSongID() + "\n" + FAdmin->SearchHighlight();
        if (shown != FMatchShown) {
            FMatchShown = shown;
            if (!FAdmin->SearchHighlight().empty() && hvSong->DocumentText().contains("vdp-match"))
                hvSong->scrollToAnchor("vdp-match");
        }
    }
    if (head) LoadSongHead();
}

void TMainForm::LoadHelp(const std::string& text) {
    FSongInPane = false;
    FUi->pnlSongTop->setVisible(false);
    HVLoadFromString(hvSong, text);
}

void TMainForm::LoadPlaylists() {
    HVLoadFromString(hvPlaylists, FAdmin->PlaylistHTMLA(), hvoKeepScroll);
    LoadSongHead();
}

void TMainForm::LoadSongHead() {
    HVLoadFromString(hvHead, FAdmin->SongHeadHTML());
    FitSongHead();
}

// The song's head grows with what it holds (a long note, many recordings) up to about three
// times its designed height, and scrolls beyond that.
void TMainForm::FitSongHead() {
    QTextDocument* document = hvHead->document();
    document->setTextWidth(hvHead->viewport()->width());
    const int margins = FUi->SongTopLayout->contentsMargins().top() +
                        FUi->SongTopLayout->contentsMargins().bottom() + 2 * hvHead->frameWidth();
    // Cells never break inside, so a head narrower than its table scrolls sideways: room for that bar.
    const bool sideways = document->idealWidth() > hvHead->viewport()->width();
    const int wanted = int(std::ceil(document->size().height())) + margins +
                       (sideways ? hvHead->horizontalScrollBar()->sizeHint().height() : 0);
    const int least = int(88 * FScale + 0.5);
    FUi->pnlSongTop->setFixedHeight(std::clamp(wanted, least, 3 * least));
}

void TMainForm::EnableButtons() {
    Ui::MainForm& f = *FUi;
    const bool busy = FAdmin->IsBusy();
    f.btnSearch->setEnabled(!busy && !f.edSearch->text().trimmed().isEmpty());
    f.btnAddPlaylist->setEnabled(!busy && FAdmin->Playback().PlayingMedia());
    f.btnOpenSong->setEnabled(FAdmin->CanOpenMediaSong());
    f.btnPlStart->setEnabled(FAdmin->CanNaviPlaylist(0));
    f.btnPlPrev->setEnabled(FAdmin->CanNaviPlaylist(-1));
    f.btnPlNext->setEnabled(FAdmin->CanNaviPlaylist(1));
    f.btnShowAll->setEnabled(!busy && f.LB->count() < SongCount);
    f.btnBack->setEnabled(FAdmin->HistoryCanBack());
    f.btnFwrd->setEnabled(FAdmin->HistoryCanSucc());
    f.btnHelp->setEnabled(!busy);
    f.edSearch->setEnabled(FAdmin->AppStatus() == asReady);
    const bool playing = FAdmin->IsPlaying(true);
    f.btnStop->setEnabled(playing);
    f.BtnPause->setEnabled(playing);
    CheckPause();
    EnableMenus();
}

// ------------------------------------------------------------------ placement

void TMainForm::DefaultPaneWidths() {
    const int design = int(300 * FScale + 0.5);
    QListWidget* list = FUi->LB;
    const QFontMetrics metrics(list->font());
    int widest = 0;
    for (int i = 0; i < list->count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(list->item(i)->text()));
    const int total = std::max(FPanes->width(), width());
    // A small window gives the song pane the most: the list takes at most 2/7, the playlists 1/5.
    const int fit = widest + list->verticalScrollBar()->sizeHint().width() + 12;
    const int listWidth = std::max(160, std::min(std::max(fit, design), total * 2 / 7));
    const int playlistsWidth = std::max(160, std::min(design, total / 5));
    FPanes->setSizes({listWidth, std::max(100, total - listWidth - playlistsWidth), playlistsWidth});
}

void TMainForm::SpaceButtons() {
    const Ui::MainForm& f = *FUi;
    const std::pair<QWidget*, int> row[] = {
        {f.btnSearch, 8},      {f.btnShowAll, 4}, {f.btnHelp, 8},  {f.btnOpenSong, 8},
        {f.btnAddPlaylist, 8}, {f.btnBack, 8},    {f.btnFwrd, 4},  {f.btnPlStart, 8},
        {f.btnPlPrev, 4},      {f.btnPlNext, 4},  {f.BtnPause, 4}, {f.btnStop, 4},
    };
    int x = f.edSearch->x() + f.edSearch->width();
    for (const auto& [button, gap] : row) {
        button->move(x + gap, button->y());
        x = button->x() + button->width();
    }
    FTimeLabel->setGeometry(x + 8, f.btnStop->y(),
                            FTimeLabel->fontMetrics().horizontalAdvance("00:00 / 00:00") + 8,
                            f.btnStop->height());
    FVolume->setGeometry(FTimeLabel->x() + FTimeLabel->width() + 4, f.btnStop->y(), 90, f.btnStop->height());
    FitToolbar();
}

// The play bar's controls that would pass its right edge go into the "»" menu at the edge.
void TMainForm::FitToolbar() {
    const Ui::MainForm& f = *FUi;
    QWidget* const row[] = {f.btnSearch, f.btnShowAll, f.btnHelp,    f.btnOpenSong, f.btnAddPlaylist,
                            f.btnBack,   f.btnFwrd,    f.btnPlStart, f.btnPlPrev,   f.btnPlNext,
                            f.BtnPause,  f.btnStop,    FTimeLabel,   FVolume};
    const int edge = f.PlayBar->width() - 4;
    const int room = edge - FOverflow->sizeHint().width() - 4;
    // Fits whole, or up to the first control that does not (with room for the "»" button).
    const bool all = row[std::size(row) - 1]->x() + row[std::size(row) - 1]->width() <= edge;
    QMenu* menu = FOverflow->menu();
    menu->clear();
    bool cut = false;
    for (QWidget* control : row) {
        cut = cut || (!all && control->x() + control->width() > room);
        control->setVisible(!cut);
        if (!cut) continue;
        if (auto* button = qobject_cast<QToolButton*>(control)) {
            QString text = button->text().isEmpty() ? button->toolTip()
                                                    : button->toolTip() + " (" + button->text() + ")";
            QAction* action = menu->addAction(button->icon(), text.replace('&', "&&"));
            action->setEnabled(button->isEnabled());
            action->setData(QVariant::fromValue<QObject*>(button));
            connect(action, &QAction::triggered, button, &QToolButton::click);
        } else if (control == FVolume) {
            menu->addAction("Volume up", [this] { SetVolume(FVolume->value() + 10); });
            menu->addAction("Volume down", [this] { SetVolume(FVolume->value() - 10); });
        }
    }
    FOverflow->setVisible(cut);
    FOverflow->move(edge - FOverflow->sizeHint().width(), f.btnStop->y());
    FOverflow->resize(FOverflow->sizeHint().width(), f.btnStop->height());
    FOverflow->raise();
}

QRect TMainForm::DefaultBounds(const QRect& workArea) {
    const int dx = workArea.width() / 20, dy = workArea.height() / 20;
    return {workArea.left() + dx, workArea.top() + dy, workArea.width() - 2 * dx, workArea.height() - 3 * dy};
}

void TMainForm::DefaultFormPos() {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(DefaultBounds(screen->availableGeometry()));
}

TFormPlacement TMainForm::GetPlacement() const {
    TFormPlacement placement;
    const QRect r = isMaximized() ? normalGeometry() : geometry();
    placement.Bounds = {r.x(), r.y(), r.width(), r.height()};
    placement.Maximized = isMaximized();
    for (const QScreen* screen : QGuiApplication::screens())
        placement.Monitors.push_back(ToRect(screen->availableGeometry()));
    return placement;
}

void TMainForm::SetPlacement(const TFormPlacement& placement) {
    const TFormBounds& b = placement.Bounds;
    if (b.Width > 0 && b.Height > 0) setGeometry(b.Left, b.Top, b.Width, b.Height);
    if (placement.Maximized) setWindowState(windowState() | Qt::WindowMaximized);
}

// ------------------------------------------------------------------ timers and the play bar

void TMainForm::Timer1Timer() {
    if (FAdmin->IsPlaying(true)) RepositionBar();
    const QString time = QString::fromStdString(FAdmin->Playback().TimeText());
    if (FTimeLabel->text() != time) FTimeLabel->setText(time);
    CheckPause();
    GraphicsManager->Tick(false);
}

void TMainForm::TimerDLTimer() {
    if (!FAdmin->Downloads().IsPending()) return;
    Delay(100);
    if (!FAdmin->IsClosing()) FAdmin->Downloads().DownloadNext();
}

void TMainForm::RepositionBar() {
    QLabel* bar = FUi->PosBar;
    if (!FAdmin->IsPlaying(true)) {
        bar->setVisible(false);
        return;
    }
    int x = 0, top = 0, bottom = 0;
    GraphicsManager->CalcPos(bar->width(), x, top, bottom);
    bar->move(x, bar->y());
    const TVdMedia* playing = FAdmin->Playback().PlayingMedia();
    const TVdSong* song = playing ? playing->Song() : nullptr;
    bar->setText(song ? QString::number(song->Number()) : QString());
    if (!bar->isVisible()) {
        bar->setGeometry(x, top + 1, bar->width(), bottom - top);
        bar->setVisible(true);
    }
    bar->repaint();
}

void TMainForm::CheckPause() {
    QToolButton* pause = FUi->BtnPause;
    if (FAdmin->Playback().PlayStatus() == plPaused) {
        const int64_t now = Platform().TickCount();
        if (now < PauseBlinkAt) return;
        // While paused the button offers to go on: a blinking "play" sign.
        const bool show = pause->text().isEmpty();
        pause->setText(show ? QString::fromUtf8("\u25B6") : QString());
        ShowPauseCaption();
        PauseBlinkAt = now + (show ? 600 : 250);
    } else if (PauseBlinkAt > 0) {
        PauseBlinkAt = 0;
        pause->setText("| |");
        ShowPauseCaption();
    }
}

void TMainForm::PlayBarMouseMove(int x, int y) {
    const TPlayStatus status = FAdmin->Playback().PlayStatus();
    const bool overTrack = (status == plOpening || status == plPlaying) &&
                           GraphicsManager->PosInRect(x, y, FUi->PosBar->width());
    const Qt::CursorShape shape = overTrack ? Qt::UpArrowCursor : Qt::ArrowCursor;
    if (FUi->PlayBar->cursor().shape() != shape) FUi->PlayBar->setCursor(shape);
}

void TMainForm::PlayBarMouseDown(int x, int y) {
    GraphicsManager->Click(x, y, FUi->PosBar->width());
}

} // namespace vdp
