// The main window's life: building it and its controller, showing it, the notifications from
// the controller, link clicks, keys and closing.

#include "ui/mainform.h"

#include "controller/controller.h"
#include "controller/resources.h"
#include "net/updater.h"
#include "platform/delay.h"
#include "platform/platform.h"
#include "songs/vddata.h"
#include "ui/graphicsmanager.h"
#include "ui/htmlview.h"
#include "ui/mpris.h"
#include "ui/pictures.h"
#include "util/appversion.h"
#include "util/strutil.h"

#include "ui_mainform.h"

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QSplitter>
#include <QToolButton>
#include <QToolTip>
#include <QWheelEvent>

namespace vdp {

namespace {

void PaintWhite(QWidget* widget) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::Base, Qt::white);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

} // namespace

// The search box as the settings keep it: its text is saved at close and put back at start.
class TMainForm::TSearchBox : public TControl {
public:
    explicit TSearchBox(QLineEdit* edit) : FEdit(edit) {}
    TKind Kind() const override { return ckEdit; }
    std::string ControlName() const override { return "edSearch"; }
    std::string GetText() const override { return FEdit->text().toStdString(); }
    void SetText(const std::string& text) override { FEdit->setText(QString::fromStdString(text)); }

private:
    QLineEdit* FEdit;
};

// The widths of the song list, the song pane and the playlist pane, kept with the window's
// place as "list,song,playlists" in pixels.
class TMainForm::TPaneWidths : public TControl {
public:
    explicit TPaneWidths(QSplitter* splitter) : FSplitter(splitter) {}
    TKind Kind() const override { return ckEdit; }
    std::string ControlName() const override { return "main_panes"; }
    std::string GetText() const override {
        std::string text;
        for (int width : FSplitter->sizes())
            text += (text.empty() ? "" : ",") + std::to_string(width);
        return text;
    }
    void SetText(const std::string& text) override {
        QList<int> widths;
        for (const QString& part : QString::fromStdString(text).split(',')) {
            bool ok = false;
            const int width = part.trimmed().toInt(&ok);
            if (!ok || width < 0 || width > 100000) return; // not ours: the default stays
            widths.append(width);
        }
        if (widths.size() != FSplitter->count()) return;
        // The playlists pane was folded.
        FSplitter->widget(2)->setVisible(widths[2] > 0);
        FSplitter->setSizes(widths);
        FRestored = true;
    }
    // True once widths kept from an earlier run were put back.
    bool Restored() const { return FRestored; }

private:
    QSplitter* FSplitter;
    bool FRestored = false;
};

TMainForm::TMainForm(std::unique_ptr<TController> admin, double designScale)
    : FUi(std::make_unique<Ui::MainForm>()), FAdmin(std::move(admin)) {
    FUi->setupUi(this);
    // The search box, the buttons and the position panel lie on the play bar: its children, so
    // that they stay on it wherever the bar is (below the menu bar).
    for (QWidget* overlay : OverlayControls()) {
        const bool hidden = overlay->isHidden();
        overlay->setParent(FUi->PlayBar);
        if (!hidden) overlay->show();
    }
    FScale = designScale > 0 ? designScale : logicalDpiY() / 120.0;
    PaintWhite(this);
    // The icon theme has the installed icon (all its sizes); the build tree has only its own.
    setWindowIcon(QIcon::fromTheme(AppId, QIcon(ResPixmap("VDP_PNG"))));
    FUi->Image1->setPixmap(ResPixmap("PLAYBAR_PNG"));
    FUi->Shadow->setPixmap(ResPixmap("SHADOW_PNG"));
    QFont numberFont = FUi->pnlSongNumber->font();
    numberFont.setBold(true);
    numberFont.setPixelSize(40);
    FUi->pnlSongNumber->setFont(numberFont);
    FUi->edSearch->setPlaceholderText(FUi->edSearch->toolTip());
    FUi->edSearch->setClearButtonEnabled(true);
    QPalette posPalette = FUi->PosBar->palette();
    posPalette.setColor(QPalette::Window, Qt::white);
    posPalette.setColor(QPalette::WindowText, QColor(0x40, 0x40, 0x40));
    posPalette.setColor(QPalette::Light, QColor(0xc0, 0xc0, 0xc0));
    posPalette.setColor(QPalette::Dark, QColor(0xc0, 0xc0, 0xc0));
    FUi->PosBar->setPalette(posPalette);

    FFound = new QLabel(FUi->SearchBar);
    FFound->setObjectName("lblFound");
    FFound->setWordWrap(true);
    FFound->setContentsMargins(6, 3, 6, 3);
    FUi->SearchBarLayout->insertWidget(0, FFound);

    // The song list, the song pane and the playlist pane share the width by a splitter.
    FPanes = new QSplitter(Qt::Horizontal, this);
    FPanes->setObjectName("splPanes");
    FPanes->setChildrenCollapsible(false);
    FPanes->setHandleWidth(5);
    FUi->PaneLayout->addWidget(FPanes);
    FPanes->addWidget(FUi->SearchBar);
    FPanes->addWidget(FUi->pnlSong);
    FPanes->setStretchFactor(0, 0);
    FPanes->setStretchFactor(1, 1);
    FPaneWidths = std::make_unique<TPaneWidths>(FPanes);
    connect(FPanes, &QSplitter::splitterMoved, this, [this] {
        if (!FShown) return;
        CheckPageWidth();
        if (FAdmin->SelSong()) FitSongHead();
    });

    NoticeBar = new QFrame(this);
    NoticeBar->setObjectName("pnlNotice");
    NoticeBar->setAccessibleName("Notice");
    NoticeBar->setAutoFillBackground(true);
    NoticeBar->setBackgroundRole(QPalette::ToolTipBase);
    auto* noticeRow = new QHBoxLayout(NoticeBar);
    noticeRow->setContentsMargins(10, 4, 6, 4);
    NoticeText = new QLabel(NoticeBar);
    NoticeText->setObjectName("lblNotice");
    NoticeText->setForegroundRole(QPalette::ToolTipText);
    NoticeText->setWordWrap(true);
    NoticeText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    noticeRow->addWidget(NoticeText, 1);
    auto* dismiss = new QToolButton(NoticeBar);
    dismiss->setObjectName("btnDismissNotice");
    dismiss->setText("Dismiss");
    dismiss->setAccessibleName("Dismiss the notice");
    connect(dismiss, &QToolButton::clicked, NoticeBar, &QWidget::hide);
    noticeRow->addWidget(dismiss);
    NoticeBar->setVisible(false);
    FUi->FormLayout->insertWidget(FUi->FormLayout->indexOf(FUi->Shadow) + 1, NoticeBar);

    Progress = new QProgressBar(FUi->SearchBar);
    Progress->setVisible(false);
    Progress->setTextVisible(true);
    FUi->SearchBarLayout->addWidget(Progress);

    GraphicsManager = new TGraphicsManager(this);
    FSearchBox = std::make_unique<TSearchBox>(FUi->edSearch);
    FAdmin->SetView(this);
    GraphicsManager->Controller = FAdmin.get();
    hvPlaylists = CreateHV(this, true);
    hvHead = CreateHV(FUi->pnlSongTop, false);
    hvSong = CreateHV(FUi->pnlSong, false);
    hvSong->SetSelectable(true);
    SetTextSize(FAdmin->Setup().GetTextSize());

    ScaleDesign();
    FTimeLabel = new QLabel(FUi->PlayBar);
    FTimeLabel->setObjectName("lblTime");
    FTimeLabel->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    FTimeLabel->setToolTip("Elapsed / total time of the recording that plays");
    FTimeLabel->resize(FTimeLabel->fontMetrics().horizontalAdvance("00:00 / 00:00") + 8,
                       FUi->btnStop->height());
    // The position as a control of its own: dragged, moved with the arrow keys (5 s) and Page
    // Up/Down (30 s), read by a screen reader in seconds.
    FPosition = new QSlider(Qt::Horizontal, FUi->PlayBar);
    FPosition->setObjectName("sldPosition");
    FPosition->setRange(0, 0);
    FPosition->setSingleStep(5);
    FPosition->setPageStep(30);
    FPosition->setToolTip("Position in the recording that plays");
    connect(FPosition, &QSlider::valueChanged, this, [this](int seconds) {
        if (!FPosition->isSliderDown()) FAdmin->SeekTo(int64_t(seconds) * 1000);
    });
    connect(FPosition, &QSlider::sliderReleased, this,
            [this] { FAdmin->SeekTo(int64_t(FPosition->value()) * 1000); });
    // While the play bar is too narrow for them, the player's controls have a row of their own
    // at the window's foot (light, as the bar they come from).
    FPlayerRow = new QWidget(this);
    FPlayerRow->setObjectName("pnlPlayer");
    FPlayerRow->setAutoFillBackground(true);
    FPlayerRow->setFixedHeight(FUi->btnStop->height() + 8);
    FPlayerRow->setVisible(false);
    FUi->FormLayout->addWidget(FPlayerRow);
    FVolume = new QSlider(Qt::Horizontal, FUi->PlayBar);
    FVolume->setObjectName("sldVolume");
    FVolume->setRange(0, 100);
    FVolume->setSingleStep(5);
    FVolume->setPageStep(10);
    FVolume->setToolTip("Volume (Ctrl+Up / Ctrl+Down)");
    FVolume->setValue(FAdmin->Volume());
    connect(FVolume, &QSlider::valueChanged, this, [this](int value) {
        FAdmin->SetVolume(value);
        if (FMpris) FMpris->PlayerChanged();
    });
    FMpris = new TMpris(*this);
    // The search box, the buttons and the position panel lie over the play bar.
    for (QWidget* overlay : OverlayControls())
        overlay->raise();
    FOverflow = new QToolButton(FUi->PlayBar);
    FOverflow->setObjectName("btnMore");
    FOverflow->setText(QString::fromUtf8("\u00bb"));
    FOverflow->setToolTip("More commands");
    FOverflow->setAutoRaise(true);
    FOverflow->setPopupMode(QToolButton::InstantPopup);
    FOverflow->setMenu(new QMenu(FOverflow));
    FOverflow->setVisible(false);
    // Below this nothing overlaps: the list, the song pane and the playlist pane keep their
    // least widths, the player's controls have their own row, and the commands that do not fit
    // go into the "»" menu.
    setMinimumSize(std::max(720, Px(720)), 480);
    ConnectControls();
    NameControls();
    CreateMenus();
    ApplyTheme();
    Timer1.setInterval(150);
    connect(&Timer1, &QTimer::timeout, this, &TMainForm::Timer1Timer);
    Timer1.start();
    FAdmin->PaceDownloads();
    qApp->installEventFilter(this);
}

// FormDestroy: the controller goes first (saving the settings); a requested restart into the
// downloaded program follows in main, which asks UpgradeAfterClose.
TMainForm::~TMainForm() {
    qApp->removeEventFilter(this);
    Timer1.stop();
    GraphicsManager->Controller = nullptr;
    FAdmin.reset();
}

THtmlView* TMainForm::CreateHV(QWidget* parent, bool playlistPane) {
    auto* view = new THtmlView(parent);
    view->OnHotSpotClick = [this](THtmlView& sender, const std::string& link, bool& handled) {
        HVClick(sender, link, handled);
    };
    view->SetMarginWidth(20);
    if (playlistPane) {
        view->setMinimumWidth(160);
        FPanes->addWidget(view);
        FPanes->setStretchFactor(2, 0);
    } else if (parent == FUi->pnlSongTop) {
        FUi->SongTopLayout->addWidget(view, 1);
    } else {
        FUi->SongLayout->addWidget(view, 1);
    }
    return view;
}

std::vector<QWidget*> TMainForm::OverlayControls() const {
    const Ui::MainForm& f = *FUi;
    return {f.edSearch, f.btnSearch,  f.btnShowAll, f.btnHelp,   f.btnOpenSong, f.btnAddPlaylist, f.btnBack,
            f.btnFwrd,  f.btnPlStart, f.btnPlPrev,  f.btnPlNext, f.BtnPause,    f.btnStop,        f.PosBar};
}

// Design sizes are for 120 pixels per inch.
void TMainForm::ScaleDesign() {
    if (qFuzzyCompare(FScale, 1.0)) return;
    auto scaled = [this](int v) { return int(v * FScale + 0.5); };
    resize(scaled(width()), scaled(height()));
    for (QWidget* fixed : {static_cast<QWidget*>(FUi->PlayBar), static_cast<QWidget*>(FUi->Shadow),
                           static_cast<QWidget*>(FUi->pnlSongTop)})
        fixed->setFixedHeight(scaled(fixed->maximumHeight()));
    FUi->pnlSongNumber->setFixedWidth(scaled(FUi->pnlSongNumber->maximumWidth()));
    for (QWidget* child : OverlayControls()) {
        const QRect r = child->geometry();
        child->setGeometry(scaled(r.x()), scaled(r.y()), scaled(r.width()), scaled(r.height()));
    }
    QFont numberFont = FUi->pnlSongNumber->font();
    numberFont.setPixelSize(scaled(40));
    FUi->pnlSongNumber->setFont(numberFont);
}

// What a screen reader says of each control: a name in words (its action, for a button) and, from
// the tooltip, a description.
void TMainForm::NameControls() {
    Ui::MainForm& f = *FUi;
    const std::pair<QWidget*, const char*> names[] = {
        {f.edSearch, "Search songs"},
        {f.LB, "Songs"},
        {f.LB->verticalScrollBar(), "Scroll the songs"},
        {f.LB->horizontalScrollBar(), "Scroll the songs sideways"},
        {f.btnSearch, "Search"},
        {f.btnShowAll, "Show all songs"},
        {f.btnHelp, "About VDP"},
        {f.btnOpenSong, "Open the playing song"},
        {f.btnAddPlaylist, "Add the playing recording to a playlist"},
        {f.btnBack, "Back"},
        {f.btnFwrd, "Forward"},
        {f.btnPlStart, "First in playlist"},
        {f.btnPlPrev, "Previous in playlist"},
        {f.btnPlNext, "Next in playlist"},
        {f.BtnPause, "Pause"},
        {f.btnStop, "Stop"},
        {f.PosBar, "Playing song"},
        {FTimeLabel, "Time"},
        {FPosition, "Position"},
        {FVolume, "Volume"},
        {FOverflow, "More commands"},
        {Progress, "Transfer progress"},
        {hvHead, "Song details and recordings"},
        {hvSong, "Song page"},
        {hvPlaylists, "Playlists"},
        {FPanes, "Panes"},
    };
    for (const auto& [control, name] : names)
        control->setAccessibleName(name);
    f.edSearch->setAccessibleDescription(f.edSearch->toolTip());
    // The box's own clear button.
    for (QToolButton* clear : f.edSearch->findChildren<QToolButton*>())
        clear->setAccessibleName("Clear the search");
    FVolume->setAccessibleDescription("Ctrl+Up and Ctrl+Down change it too");
    FPosition->setAccessibleDescription(
        "Seconds from the start; the arrow keys move 5 s, Page Up and Down 30 s");
    // The splitter's handles move the panes' widths.
    for (int i = 1; i < FPanes->count(); ++i)
        FPanes->handle(i)->setAccessibleName(i == 1 ? "Width of the song list"
                                                    : "Width of the playlists pane");
}

void TMainForm::ConnectControls() {
    Ui::MainForm& f = *FUi;
    connect(f.btnSearch, &QToolButton::clicked, this, [this] {
        SearchDelay.stop();
        LoadList(false);
    });
    // "Show all" empties the box too, so that what it holds matches the list.
    connect(f.btnShowAll, &QToolButton::clicked, this, [this] {
        SearchDelay.stop();
        {
            const QSignalBlocker quiet(FUi->edSearch);
            FUi->edSearch->clear();
        }
        LoadList(true);
        EnableButtons();
    });
    // The list follows the box as the user types, a moment after the last key.
    SearchDelay.setSingleShot(true);
    SearchDelay.setInterval(150);
    connect(&SearchDelay, &QTimer::timeout, this, [this] {
        if (FAdmin->AppStatus() == asReady && !FAdmin->IsBusy()) LoadList(false);
    });
    connect(f.edSearch, &QLineEdit::textChanged, this, [this] { EnableButtons(); });
    // Only the user's edits: text put there by the program (the saved search) waits for Enter.
    connect(f.edSearch, &QLineEdit::textEdited, this, [this] {
        if (FAdmin->AppStatus() == asReady) SearchDelay.start();
    });
    // Enter clicks the Search button, even while it is disabled: blanks then list every song.
    connect(f.edSearch, &QLineEdit::returnPressed, this, [this] {
        SearchDelay.stop();
        LoadList(false);
    });
    connect(f.LB, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { ShowListRow(FUi->LB->row(item)); });
    // The keyboard moving the selection shows that song as a click does; a mouse press that moves
    // it waits for its click.
    connect(f.LB, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!FListPressed) ShowListRow(row);
    });
    TController* admin = FAdmin.get();
    connect(f.btnHelp, &QToolButton::clicked, this, [admin] { admin->ShowHelp(); });
    connect(f.btnOpenSong, &QToolButton::clicked, this, [admin] { admin->ViewPlayingSong(); });
    connect(f.btnAddPlaylist, &QToolButton::clicked, this, [admin] { admin->AddToPlaylist(nullptr); });
    connect(f.btnBack, &QToolButton::clicked, this, [admin] { admin->HistoryGoBack(); });
    connect(f.btnFwrd, &QToolButton::clicked, this, [admin] { admin->HistoryGoSucc(); });
    for (QToolButton* button : {f.btnPlStart, f.btnPlPrev, f.btnPlNext})
        connect(button, &QToolButton::clicked, this,
                [admin, button] { admin->PlaylistNext(button->property("tag").toInt()); });
    connect(f.BtnPause, &QToolButton::clicked, this, [admin] { admin->PlayPause(false); });
    connect(f.btnStop, &QToolButton::clicked, this, [admin] { admin->Stop(true); });
    f.PlayBar->installEventFilter(this);
}

void TMainForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (FShown) return;
    FShown = true;
    FormShow();
}

void TMainForm::FormShow() {
    GraphicsManager->Init(FUi->PlayBar, FUi->Image1);
    SpaceButtons();
    FAdmin->Busy(true);
    DefaultFormPos();
    FAdmin->Setup().ControlsLoad({this, FSearchBox.get(), FPaneWidths.get()});
    LoadPlaylists();
    LoadList(true);
    if (!FPaneWidths->Restored()) DefaultPaneWidths();
    FPlaylistsPaneAction->setChecked(hvPlaylists->isVisibleTo(this));
    CheckPageWidth();
    FAdmin->SessionRestore();
    // The last search is back in the box: the list shows what it finds, so box and list agree
    // (the song on screen stays the one restored).
    if (!FUi->edSearch->text().trimmed().isEmpty()) LoadList(false, false);
    FAdmin->Busy(false);
    FUi->PlayBar->repaint();
    FAdmin->SetAppStatus(asReady);
    emit Ready();
    FAdmin->PrepareSearchInSteps();
}

void TMainForm::closeEvent(QCloseEvent* event) {
    if (FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

bool TMainForm::FormCloseQuery() {
    return !FAdmin || FAdmin->IsClosing() || FAdmin->CloseQuery();
}

// ------------------------------------------------------------------ links and notifications

void TMainForm::HVClick(THtmlView& sender, const std::string& link, bool& handled) {
    handled = true;
    // Ctrl and Shift as they were held at the click itself.
    const TKeyModifiers keys{.Ctrl = bool(sender.ClickModifiers() & Qt::ControlModifier),
                             .Shift = bool(sender.ClickModifiers() & Qt::ShiftModifier)};
    // The panes that show song data offer only their own commands.
    TLinkPage page = lpProgram;
    if (&sender == hvHead)
        page = lpSongHead;
    else if (&sender == hvPlaylists)
        page = lpPlaylists;
    else if (&sender == hvSong && FSongInPane)
        page = lpSongBody;
    FAdmin->DoCmd(link, page, keys);
}

void TMainForm::ShowListRow(int row) {
    if (FAdmin->AppStatus() == asUpdating) return;
    if (row < 0 || row >= FUi->LB->count() || size_t(row) >= ListedSongs.size()) return;
    FAdmin->ViewSong(FAdmin->FindSong(ListedSongs[size_t(row)]));
}

void TMainForm::UpgradeNow() {
    FUpgradeAfterClose = true;
    // Closing from inside the link's own handler would pull the window away under it.
    QTimer::singleShot(0, this, &QWidget::close);
}

void TMainForm::AppStatusChanged(TAppStatus status) {
    const bool ready = status == asReady;
    FUi->LB->setEnabled(ready);
    hvPlaylists->setEnabled(ready);
    hvHead->setEnabled(ready);
    EnableButtons();
}

void TMainForm::SongsChanged() {
    RefreshDownloads();
    LoadPlaylists();
    LoadList(true);
    if (FShown) FAdmin->PrepareSearchInSteps();
}

void TMainForm::ShowPage(const std::string& html) {
    LoadHelp(html);
}

void TMainForm::CaptionChanged(const std::string& caption, const std::string& appTitle) {
    setWindowTitle(QString::fromStdString(caption));
    AppTitle = appTitle;
}

void TMainForm::BusyChanged(bool busy) {
    FAdmin->Platform().SetBusyCursor(busy);
    EnableButtons();
}

void TMainForm::PlaylistsChanged() {
    RefreshDownloads();
    LoadPlaylists();
    LoadSongPage(true, false);
    EnableButtons();
    // Shuffle and the loop are the desktop's too.
    if (FMpris) FMpris->PlayerChanged();
}

void TMainForm::SongPageChanged() {
    LoadSongPage(true, true);
    EnableButtons();
}

void TMainForm::SetVolume(int percent) {
    FVolume->setValue(percent);
}

void TMainForm::ShowNotice(const QString& text) {
    NoticeText->setText(text);
    NoticeBar->setVisible(true);
    // An alert for the screen readers that listen for one; the others find it in the strip.
    QAccessibleEvent alert(NoticeText, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

void TMainForm::Notice(const std::string& text) {
    ShowNotice(QString::fromStdString(text));
}

void TMainForm::PlayFailed(const TVdMedia& media, const std::string& reason) {
    const TVdSong* song = media.Song();
    const QString what = song ? QString("Song %1, recording #%2").arg(song->Number()).arg(media.MyIndex() + 1)
                              : QString("The recording");
    ShowNotice(what + " could not be played: " + QString::fromStdString(reason) + ".");
}

void TMainForm::PlayStatusChanged(TPlayStatus status) {
    if (status == plPlaying) NoticeBar->setVisible(false);
    ShowPosition();
    if (FMpris) FMpris->PlayerChanged();
    LoadPlaylists();
    LoadSongPage(true, false);
    EnableButtons();
    RepositionBar();
    FAdmin->Platform().ProcessMessages();
    GraphicsManager->Tick(true);
}

void TMainForm::ButtonsChanged() {
    EnableButtons();
    if (FMpris) FMpris->PlayerChanged();
}

void TMainForm::DownloadQueueChanged(int) {
    RefreshDownloads();
}

void TMainForm::DownloadQueued(const TVdMedia&) {
    LoadSongPage(true, false);
}

void TMainForm::DownloadStarted(const TVdMedia&) {
    RefreshDownloads();
    LoadSongPage(true, false);
}

void TMainForm::DownloadEnded(const TVdMedia&, bool) {
    RefreshDownloads();
    LoadSongPage(true, false);
}

void TMainForm::TransferEnded(const std::string&) {
    Progress->setVisible(false);
}

void TMainForm::TransferProgress(int64_t done, int64_t total, const std::string& what) {
    // Kilobytes keep large files inside the bar's int range.
    Progress->setRange(0, total > 0 ? int(total / 1024) : 0);
    Progress->setValue(int(done / 1024));
    Progress->setFormat(QString::fromStdString(what) + (total > 0 ? "  %p%" : ""));
    Progress->setToolTip(QString::fromStdString(what));
    Progress->setVisible(true);
}

// ------------------------------------------------------------------ keys and the mouse

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FUi->LB->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) FListPressed = true;
        if (event->type() == QEvent::MouseButtonRelease) FListPressed = false;
        // A title cut off at the list's edge shows whole as a tooltip.
        if (event->type() == QEvent::ToolTip) {
            const auto* help = static_cast<QHelpEvent*>(event);
            const QListWidgetItem* item = FUi->LB->itemAt(help->pos());
            const QRect rect = item ? FUi->LB->visualItemRect(item) : QRect();
            if (item && FUi->LB->fontMetrics().horizontalAdvance(item->text()) >
                            FUi->LB->viewport()->width() - rect.x() - 4)
                QToolTip::showText(help->globalPos(), item->text(), FUi->LB->viewport(), rect);
            else
                QToolTip::hideText();
            return true;
        }
        return false;
    }
    if (watched == FUi->PlayBar) {
        if (event->type() == QEvent::MouseMove) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            PlayBarMouseMove(mouse->position().toPoint().x(), mouse->position().toPoint().y());
        } else if (event->type() == QEvent::MouseButtonPress) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            PlayBarMouseDown(mouse->position().toPoint().x(), mouse->position().toPoint().y());
        }
        return false;
    }
    // Ctrl+wheel over a page makes its text larger or smaller, as the keys do, and is kept.
    if (event->type() == QEvent::Wheel &&
        static_cast<QWheelEvent*>(event)->modifiers() & Qt::ControlModifier) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (auto* view = widget ? qobject_cast<THtmlView*>(widget->parentWidget()) : nullptr;
            view && view->window() == this) {
            // A wheel's notch is 120; a touchpad's small moves add up to one.
            FWheelZoom += static_cast<QWheelEvent*>(event)->angleDelta().y();
            const int steps = FWheelZoom / 120;
            FWheelZoom -= steps * 120;
            if (steps != 0) SetTextSize(FAdmin->Setup().GetTextSize() + steps);
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == this) {
            auto* key = static_cast<QKeyEvent*>(event);
            return PlayerKey(key, widget) || FormShortCut(key, widget);
        }
    }
    return false;
}

void TMainForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!FShown) return;
    FitToolbar();
    CheckPageWidth();
    if (FAdmin->SelSong()) FitSongHead();
}

// Texts side by side need about 220 pixels each; a narrower song pane shows them one below
// another rather than a few letters a line.
void TMainForm::CheckPageWidth() {
    const int columns = int(FAdmin->Setup().PageColumns());
    const bool narrow = columns > 1 && hvSong->width() < int(columns * 220 * FScale);
    if (FAdmin->SetNarrowPage(narrow) && FAdmin->SelSong()) LoadSongPage(false, true);
}

void TMainForm::mouseMoveEvent(QMouseEvent* event) {
    PlayBarMouseMove(event->position().toPoint().x() - FUi->PlayBar->x(),
                     event->position().toPoint().y() - FUi->PlayBar->y());
    QWidget::mouseMoveEvent(event);
}

// Space outside text fields pauses and resumes (or starts the chosen recording); Ctrl+Left and
// Ctrl+Right move the recording 10 s.
bool TMainForm::PlayerKey(QKeyEvent* event, const QWidget* target) {
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    if (event->key() == Qt::Key_Space && !ctrl) {
        if (qobject_cast<const QLineEdit*>(target) || qobject_cast<const QAbstractSpinBox*>(target))
            return false;
        if (!FAdmin->PlayPause(false)) return false;
        EnableButtons();
        return true;
    }
    if (ctrl && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        FVolume->setValue(FVolume->value() + (event->key() == Qt::Key_Up ? 10 : -10));
        return true;
    }
    if (ctrl && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) && FAdmin->IsPlaying(true)) {
        FAdmin->SeekBy(event->key() == Qt::Key_Right ? 10000 : -10000);
        return true;
    }
    return false;
}

bool TMainForm::FormShortCut(QKeyEvent* event, QWidget* target) {
    const int key = event->key();
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    QLineEdit* box = FUi->edSearch;
    QListWidget* list = FUi->LB;
    if (mods == Qt::ControlModifier && (key == Qt::Key_F || key == Qt::Key_L)) {
        if (!box->isEnabled()) return false;
        box->setFocus(Qt::ShortcutFocusReason);
        box->selectAll();
        return true;
    }
    if (mods == Qt::AltModifier && (key == Qt::Key_Left || key == Qt::Key_Right)) {
        if (FAdmin->IsBusy()) return true;
        if (key == Qt::Key_Left && FAdmin->HistoryCanBack()) FAdmin->HistoryGoBack();
        if (key == Qt::Key_Right && FAdmin->HistoryCanSucc()) FAdmin->HistoryGoSucc();
        return true;
    }
    // Down from the search box goes on into the list, to its selected row or the first.
    if (target == box && mods == Qt::NoModifier && key == Qt::Key_Down && list->count() > 0 &&
        list->isEnabled()) {
        if (SearchDelay.isActive()) {
            SearchDelay.stop();
            LoadList(false);
        }
        list->setFocus(Qt::OtherFocusReason);
        if (list->currentRow() < 0) list->setCurrentRow(0);
        return true;
    }
    // Enter in the list opens the selected row's song (again, when another is shown now).
    if (target == list && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        ShowListRow(list->currentRow());
        return true;
    }
    // Esc in a search box that holds text empties it, and the list shows every song again.
    if (key == Qt::Key_Escape && target == box && mods == Qt::NoModifier && !box->text().isEmpty()) {
        SearchDelay.stop();
        {
            const QSignalBlocker quiet(box);
            box->clear();
        }
        LoadList(true);
        EnableButtons();
        return true;
    }
    if (key == Qt::Key_Escape) return FAdmin->OnEsc();
    if (event->key() == Qt::Key_C && (event->modifiers() & Qt::ControlModifier)) {
        const std::string selected = hvSong->SelText();
        if (!selected.empty()) FAdmin->Platform().SetClipboardText(selected);
    }
    return false;
}

} // namespace vdp
