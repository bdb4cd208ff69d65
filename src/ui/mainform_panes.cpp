// The main window's panes and buttons: the song list, the song pane, the playlist pane, the
// enabled states, the button row and the window's position; the play bar's timer work.

#include "ui/mainform.h"

#include "controller/controller.h"
#include "platform/delay.h"
#include "platform/platform.h"
#include "songs/search.h"
#include "songs/vddata.h"
#include "ui/graphicsmanager.h"
#include "ui/htmlview.h"
#include "util/numbers.h"
#include "util/strutil.h"

#include "ui_mainform.h"

#include <algorithm>
#include <cmath>
#include <vector>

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

void TMainForm::LoadList(bool showAll, bool openLone) {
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
        if (!selected.empty() && song->Name() == selected) selectedRow = int(ListedSongs.size());
        texts.append(QString::fromStdString(song->Name().substr(1, 4)) + " " + ToQ(song->TitleW()));
        ListedSongs.push_back(song->Name());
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
    if (openLone && !showAll && ListedSongs.size() == 1 && ListedSongs.front() != selected) {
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
        hvSong->setAccessibleName("Song page");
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
    hvSong->setAccessibleName("Page");
    FUi->pnlSongTop->setVisible(false);
    HVLoadFromString(hvSong, text);
}

void TMainForm::LoadPlaylists() {
    HVLoadFromString(hvPlaylists, FAdmin->PlaylistHTMLA(), hvoKeepScroll);
    LoadSongHead();
}

void TMainForm::LoadSongHead() {
    // Taken before the head is made: it is then made and laid out once in the usual case.
    TakeKnownHeadColumns(HeadWidthBeside());
    HVLoadFromString(hvHead, FAdmin->SongHeadHTML());
    FitSongHead();
}

bool TMainForm::SameHeadFit(int beside) const {
    const TVdSong* song = FAdmin->SelSong();
    return song && beside == FHeadFitWidth && song->Name() == FHeadFitSong;
}

bool TMainForm::TakeKnownHeadColumns(int beside) {
    TVdSong* song = FAdmin->SelSong();
    if (!song || SameHeadFit(beside)) return false;
    const auto known = FHeadChoices.find({HeadCells(*song), beside});
    return known != FHeadChoices.end() && FAdmin->SetHeadColumns(known->second);
}

int TMainForm::HeadWidthBeside() const {
    const QLabel* number = FUi->pnlSongNumber;
    return hvHead->viewport()->width() - (number->isVisibleTo(this) ? 0 : number->maximumWidth());
}

int TMainForm::HeadCells(TVdSong& song) {
    int cells = 0;
    for (int i = 0; i < song.MediaCount(); ++i)
        cells += song.GetMedia(i) && !song.GetMedia(i)->IsExtra() ? 1 : 0;
    return cells;
}

// The song's head never scrolls sideways: its recordings stand in one row beside the date while
// they fit, else in rows under the date and the song's number (its panel then gives the head its
// width). It grows with what it holds (a long note, many recordings) up to about three times its
// designed height, and scrolls beyond that.
void TMainForm::FitSongHead() {
    QTextDocument* document = hvHead->document();
    QLabel* number = FUi->pnlSongNumber;
    // The head's width beside the number's panel, and without it.
    const int beside = HeadWidthBeside();
    const auto fits = [&](int columns) {
        const int width = columns > 0 ? beside + number->maximumWidth() : beside;
        // Each new width lays the whole head out again: only when it changes.
        if (document->textWidth() != width) document->setTextWidth(width);
        return document->idealWidth() <= width;
    };
    const int margins = FUi->SongTopLayout->contentsMargins().top() +
                        FUi->SongTopLayout->contentsMargins().bottom() + 2 * hvHead->frameWidth();
    const int least = int(88 * FScale + 0.5);
    // No arrangement is lower than the head's least height: one that fits within it is taken.
    const auto low = [&] { return document->size().height() + margins <= least; };
    TVdSong* song = FAdmin->SelSong();
    const int cells = song ? HeadCells(*song) : 0;
    const bool sameSong = SameHeadFit(beside);
    if (TakeKnownHeadColumns(beside)) HVLoadFromString(hvHead, FAdmin->SongHeadHTML());
    const bool settled =
        fits(FAdmin->HeadColumns()) && (low() || sameSong || FHeadChoices.count({cells, beside}) > 0);
    if (song && !settled) {
        // Of the arrangements that fit the width (one row, or n recordings a row), the lowest:
        // a row too crowded squeezes the date's cell into a tall column.
        int best = -1;
        double lowest = 0;
        for (int columns = 0;; columns = columns == 0 ? std::max(1, cells) : columns - 1) {
            if (FAdmin->SetHeadColumns(columns)) HVLoadFromString(hvHead, FAdmin->SongHeadHTML());
            if (fits(columns) && (best < 0 || document->size().height() < lowest)) {
                best = columns;
                lowest = document->size().height();
                if (low()) break;
            }
            if (columns == 1) break;
        }
        if (FAdmin->SetHeadColumns(best < 0 ? 1 : best)) HVLoadFromString(hvHead, FAdmin->SongHeadHTML());
        FHeadChoices[{cells, beside}] = FAdmin->HeadColumns();
    }
    if (song) {
        FHeadFitWidth = beside;
        FHeadFitSong = song->Name();
    }
    number->setVisible(FAdmin->HeadColumns() == 0);
    fits(FAdmin->HeadColumns());
    const int wanted = int(std::ceil(document->size().height())) + margins;
    FUi->pnlSongTop->setFixedHeight(std::clamp(wanted, least, 3 * least));
}

void TMainForm::EnableButtons() {
    Ui::MainForm& f = *FUi;
    const bool busy = FAdmin->IsBusy();
    f.btnSearch->setEnabled(!busy && !f.edSearch->text().trimmed().isEmpty());
    f.btnAddPlaylist->setEnabled(FAdmin->CanPlaylistMediaSong());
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

namespace {

// The widest row of `list` in pixels, or at least `enough` when one is that wide. Measuring a
// row shapes its text: the rows are measured longest first, and the measuring stops at a row
// that is wide enough or once no row left can be wider than the widest so far (its characters
// at the font's widest advance), so a list of 5,018 songs costs a few rows.
int WidestRow(const QListWidget& list, int enough) {
    const QFontMetrics metrics(list.font());
    std::vector<QString> rows;
    rows.reserve(size_t(list.count()));
    for (int i = 0; i < list.count(); ++i)
        rows.push_back(list.item(i)->text());
    std::sort(rows.begin(), rows.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    const int advance = std::max(1, metrics.maxWidth());
    int widest = 0;
    for (const QString& row : rows) {
        if (widest >= enough || qsizetype(widest) >= row.size() * advance) break;
        widest = std::max(widest, metrics.horizontalAdvance(row));
    }
    return widest;
}

} // namespace

void TMainForm::DefaultPaneWidths() {
    const int design = int(300 * FScale + 0.5);
    QListWidget* list = FUi->LB;
    const int total = std::max(FPanes->width(), width());
    // The song's texts have at least half the width. Below 1,400 pixels the playlists pane starts
    // folded (View menu, F9) and the list takes at most a quarter; above, the list at most 2/7
    // and the playlists 1/5.
    const bool narrow = total < 1400;
    const int playlistsWidth = narrow ? 0 : std::max(160, std::min(design, total / 5));
    const int most = std::min(narrow ? total / 4 : total * 2 / 7, total / 2 - playlistsWidth);
    const int around = list->verticalScrollBar()->sizeHint().width() + 12;
    const int fit = WidestRow(*list, most - around) + around;
    const int listWidth = std::max(160, std::min(std::max(fit, design), most));
    hvPlaylists->setVisible(!narrow);
    FPanes->setSizes({listWidth, std::max(100, total - listWidth - playlistsWidth), playlistsWidth});
}

void TMainForm::ShowPlaylistsPane(bool shown) {
    if (hvPlaylists->isVisibleTo(this) == shown) return;
    QList<int> widths = FPanes->sizes();
    const int pane = std::max(160, std::min(int(300 * FScale + 0.5), width() / 5));
    hvPlaylists->setVisible(shown);
    // The pane's width comes from the song pane and goes back to it.
    if (widths.size() == 3) {
        widths[1] = std::max(100, widths[1] + (shown ? -pane : widths[2]));
        widths[2] = shown ? pane : 0;
        FPanes->setSizes(widths);
    }
    FPlaylistsPaneAction->setChecked(shown);
    CheckPageWidth();
    if (FAdmin->SelSong()) FitSongHead();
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
    if (FShown) FitToolbar();
}

namespace {

// The player's controls beyond its buttons, in pixels before scaling.
constexpr int TimeGap = 8, VolumeWidth = 90, LeastPositionWidth = 120, MostPositionWidth = 420;

} // namespace

std::vector<QWidget*> TMainForm::PlayerControls() const {
    const Ui::MainForm& f = *FUi;
    return {f.btnPlStart, f.btnPlPrev, f.btnPlNext, f.BtnPause, f.btnStop, FTimeLabel, FPosition, FVolume};
}

int TMainForm::PlayerControlsLeastWidth() const {
    const Ui::MainForm& f = *FUi;
    int width = 8 + 4 * 4;
    for (QWidget* button : {f.btnPlStart, f.btnPlPrev, f.btnPlNext, f.BtnPause, f.btnStop})
        width += button->width();
    return width + 3 * Px(TimeGap) + FTimeLabel->width() + Px(LeastPositionWidth) + Px(VolumeWidth);
}

void TMainForm::PlacePlayerControls(QWidget* parent, int x, int y, int right) {
    const Ui::MainForm& f = *FUi;
    const int height = f.btnStop->height();
    // The position takes what is left, within limits; on a row too short even for its least
    // width it shrinks further rather than push the volume past the edge.
    const int room = right - x - (PlayerControlsLeastWidth() - Px(LeastPositionWidth));
    const int position = std::max(Px(40), std::min(room, Px(MostPositionWidth)));
    const std::pair<QWidget*, int> row[] = {
        {f.btnPlStart, 8}, {f.btnPlPrev, 4},          {f.btnPlNext, 4},         {f.BtnPause, 4},
        {f.btnStop, 4},    {FTimeLabel, Px(TimeGap)}, {FPosition, Px(TimeGap)}, {FVolume, Px(TimeGap)},
    };
    for (const auto& [control, gap] : row) {
        if (control->parentWidget() != parent) control->setParent(parent);
        const int width = control == FPosition ? position
                          : control == FVolume ? Px(VolumeWidth)
                                               : control->width();
        control->setGeometry(x + gap, y, width, height);
        control->setPalette(FBarPalette);
        control->show();
        x += gap + width;
    }
}

// The commands after the search box, and the order in which they give way on a narrow bar: the
// least used first; Back and Forward last (the Song menu and Alt+arrows have them too).
void TMainForm::FitToolbar() {
    Ui::MainForm& f = *FUi;
    const std::pair<QWidget*, int> commands[] = {
        {f.btnSearch, 8},      {f.btnShowAll, 4}, {f.btnHelp, 8}, {f.btnOpenSong, 8},
        {f.btnAddPlaylist, 8}, {f.btnBack, 8},    {f.btnFwrd, 4},
    };
    QWidget* const giveWay[] = {f.btnHelp,        f.btnShowAll, f.btnSearch, f.btnOpenSong,
                                f.btnAddPlaylist, f.btnFwrd,    f.btnBack};
    const int edge = f.PlayBar->width() - 4;
    const int start = f.edSearch->x() + f.edSearch->width();
    std::vector<QWidget*> hidden;
    const auto end = [&] {
        int x = start;
        for (const auto& [command, gap] : commands)
            if (std::find(hidden.begin(), hidden.end(), command) == hidden.end()) x += gap + command->width();
        return x;
    };
    // The player's controls stay whole: beside the commands when all fit, else in their own row.
    const bool oneRow = end() + PlayerControlsLeastWidth() <= edge;
    const int more = FOverflow->sizeHint().width() + 4;
    for (QWidget* command : giveWay)
        if (!oneRow && end() > (hidden.empty() ? edge : edge - more)) hidden.push_back(command);

    QMenu* menu = FOverflow->menu();
    menu->clear();
    int x = start;
    for (const auto& [command, gap] : commands) {
        auto* button = qobject_cast<QToolButton*>(command);
        const bool shown = std::find(hidden.begin(), hidden.end(), command) == hidden.end();
        button->setVisible(shown);
        if (shown) {
            button->move(x + gap, button->y());
            x = button->x() + button->width();
            continue;
        }
        QString text =
            button->text().isEmpty() ? button->toolTip() : button->toolTip() + " (" + button->text() + ")";
        QAction* action = menu->addAction(button->icon(), text.replace('&', "&&"));
        action->setEnabled(button->isEnabled());
        action->setData(QVariant::fromValue<QObject*>(button));
        connect(action, &QAction::triggered, button, &QToolButton::click);
    }
    FOverflow->setVisible(!hidden.empty());
    FOverflow->move(edge - FOverflow->sizeHint().width(), f.btnSearch->y());
    FOverflow->resize(FOverflow->sizeHint().width(), f.btnSearch->height());
    FOverflow->raise();

    FPlayerRow->setVisible(!oneRow);
    if (oneRow)
        PlacePlayerControls(f.PlayBar, x, f.btnSearch->y(), edge);
    else
        PlacePlayerControls(FPlayerRow, 0, (FPlayerRow->height() - f.btnStop->height()) / 2, width() - 8);
    // Tab goes through the controls in the order they are seen.
    std::vector<QWidget*> chain = {f.edSearch};
    for (const auto& [command, gap] : commands)
        if (command->isVisibleTo(this)) chain.push_back(command);
    if (FOverflow->isVisibleTo(this)) chain.push_back(FOverflow);
    if (oneRow)
        for (QWidget* control : PlayerControls())
            chain.push_back(control);
    for (QWidget* control : {static_cast<QWidget*>(f.LB), static_cast<QWidget*>(hvHead),
                             static_cast<QWidget*>(hvSong), static_cast<QWidget*>(hvPlaylists)})
        chain.push_back(control);
    if (!oneRow)
        for (QWidget* control : PlayerControls())
            chain.push_back(control);
    for (size_t i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);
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
    ShowPosition();
    CheckPause();
    GraphicsManager->Tick(false);
}

void TMainForm::ShowPosition() {
    TController& admin = *FAdmin;
    const QString time = QString::fromStdString(admin.PlayTimeText());
    if (FTimeLabel->text() != time) {
        FTimeLabel->setText(time);
        FTimeLabel->setAccessibleName(time.isEmpty() ? QString("Time") : "Time " + time);
    }
    const bool loaded = admin.PlayStatus() == plPlaying || admin.PlayStatus() == plPaused;
    FPosition->setEnabled(loaded);
    if (FPosition->isSliderDown()) return;
    const QSignalBlocker quiet(FPosition);
    FPosition->setRange(0, loaded ? std::max(0, admin.SongLen() / 1000) : 0);
    FPosition->setValue(loaded ? std::max(0, admin.PlayPos() - 1) / 1000 : 0);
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
    const TVdMedia* playing = FAdmin->PlayingMedia();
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
    if (FAdmin->PlayStatus() == plPaused) {
        const int64_t now = FAdmin->Platform().TickCount();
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
    const TPlayStatus status = FAdmin->PlayStatus();
    const bool overTrack = (status == plOpening || status == plPlaying) &&
                           GraphicsManager->PosInRect(x, y, FUi->PosBar->width());
    const Qt::CursorShape shape = overTrack ? Qt::UpArrowCursor : Qt::ArrowCursor;
    if (FUi->PlayBar->cursor().shape() != shape) FUi->PlayBar->setCursor(shape);
}

void TMainForm::PlayBarMouseDown(int x, int y) {
    GraphicsManager->Click(x, y, FUi->PosBar->width());
}

} // namespace vdp
