// The main window's panes and buttons: the song list, the song pane, the playlist pane, the
// enabled states, the button row and the window's position; the play bar's timer work.

#include "ui/mainform.h"

#include "controller/vdadmin.h"
#include "platform/platform.h"
#include "ui/graphicsmanager.h"
#include "ui/htmlview.h"
#include "platform/delay.h"
#include "util/strutil.h"

#include "ui_mainform.h"

#include <QGuiApplication>
#include <QScreen>

namespace vdp {

namespace {

constexpr int AllSongsCount = 5018;

QString ToQ(const std::u16string& text) {
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

TRect ToRect(const QRect& r) {
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

} // namespace

// ------------------------------------------------------------------ panes

void TMainForm::LoadList(bool showAll) {
    const std::string selected = Admin->SelSongID();
    Admin->Busy(true);
    const std::string query = showAll ? std::string() : FUi->edSearch->text().toStdString();
    TXMLNodeList songs = Admin->Data->Search(query);
    QStringList texts;
    texts.reserve(songs.Count());
    ListedSongs.clear();
    int selectedRow = -1;
    for (TXMLNode* node : songs.Items()) {
        auto* song = dynamic_cast<TVdSong*>(node);
        if (!song) continue;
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
    Admin->Busy(false);
}

void TMainForm::LoadSongPage(bool head, bool body, bool) {
    if (!Admin->SelSong) {
        LoadHelp(Admin->Intro());
        return;
    }
    if (body) {
        FUi->pnlSongNumber->setText(QString::number(Admin->SelSong->Number()));
        FUi->pnlSongTop->setVisible(true);
        HVLoadFromString(hvSong, Admin->SongBodyHTML());
    }
    if (head) LoadSongHead();
}

void TMainForm::LoadHelp(const std::string& text) {
    FUi->pnlSongTop->setVisible(false);
    HVLoadFromString(hvSong, text);
}

void TMainForm::LoadPlaylists() {
    HVLoadFromString(hvPlaylists, Admin->PlaylistHTMLA(), hvoKeepScroll);
    LoadSongHead();
}

void TMainForm::LoadSongHead() {
    HVLoadFromString(hvHead, Admin->SongHeadHTML());
}

void TMainForm::EnableButtons() {
    Ui::MainForm& f = *FUi;
    const bool busy = Admin->IsBusy();
    f.btnSearch->setEnabled(!busy && !f.edSearch->text().trimmed().isEmpty());
    f.btnAddPlaylist->setEnabled(!busy && Admin->PlayingMedia);
    f.btnOpenSong->setEnabled(Admin->CanOpenMediaSong());
    f.btnPlStart->setEnabled(Admin->CanNaviPlaylist(0));
    f.btnPlPrev->setEnabled(Admin->CanNaviPlaylist(-1));
    f.btnPlNext->setEnabled(Admin->CanNaviPlaylist(1));
    f.btnShowAll->setEnabled(!busy && f.LB->count() < AllSongsCount);
    f.btnBack->setEnabled(Admin->HistoryCanBack());
    f.btnFwrd->setEnabled(Admin->HistoryCanSucc());
    f.btnHelp->setEnabled(!busy);
    f.edSearch->setEnabled(Admin->AppStatus == asReady);
    const bool playing = Admin->IsPlaying(true);
    f.btnStop->setEnabled(playing);
    f.BtnPause->setEnabled(playing);
    CheckPause();
}

// ------------------------------------------------------------------ placement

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
    if (!Admin) return;
    if (Admin->IsPlaying(true)) RepositionBar();
    CheckPause();
    GraphicsManager->Tick(false);
}

void TMainForm::TimerDLTimer() {
    if (!Admin || !Admin->IsDownloadPending()) return;
    Delay(100);
    if (Admin && !Admin->Closing) Admin->DownloadNext();
}

void TMainForm::RepositionBar() {
    QLabel* bar = FUi->PosBar;
    if (!Admin->IsPlaying(true)) {
        bar->setVisible(false);
        return;
    }
    int x = 0, top = 0, bottom = 0;
    GraphicsManager->CalcPos(bar->width(), x, top, bottom);
    bar->move(x, bar->y());
    const TVdSong* song = Admin->PlayingMedia ? Admin->PlayingMedia->Song() : nullptr;
    bar->setText(song ? QString::number(song->Number()) : QString());
    if (!bar->isVisible()) {
        bar->setGeometry(x, top + 1, bar->width(), bottom - top);
        bar->setVisible(true);
    }
    bar->repaint();
}

void TMainForm::CheckPause() {
    QToolButton* pause = FUi->BtnPause;
    if (Admin->PlayStatus == plPaused) {
        const int64_t now = Platform().TickCount();
        if (now < PauseBlinkAt) return;
        const bool show = pause->text().isEmpty();
        pause->setText(show ? "| |" : "");
        PauseBlinkAt = now + (show ? 600 : 250);
    } else if (PauseBlinkAt > 0) {
        PauseBlinkAt = 0;
        pause->setText("| |");
    }
}

void TMainForm::PlayBarMouseMove(int x, int y) {
    const bool overTrack = Admin && (Admin->PlayStatus == plOpening || Admin->PlayStatus == plPlaying) &&
                           GraphicsManager->PosInRect(x, y, FUi->PosBar->width());
    const Qt::CursorShape shape = overTrack ? Qt::UpArrowCursor : Qt::ArrowCursor;
    if (FUi->PlayBar->cursor().shape() != shape) FUi->PlayBar->setCursor(shape);
}

void TMainForm::PlayBarMouseDown(int x, int y) {
    GraphicsManager->Click(x, y, FUi->PosBar->width());
}

} // namespace vdp
