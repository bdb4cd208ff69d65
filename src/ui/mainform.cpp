// The main window's life: building it and its controller, showing it, the notifications from
// the controller, link clicks, keys and closing.

#include "ui/mainform.h"

#include "controller/resources.h"
#include "controller/vdadmin.h"
#include "net/updater.h"
#include "platform/platform.h"
#include "ui/graphicsmanager.h"
#include "ui/htmlview.h"
#include "platform/delay.h"
#include "util/strutil.h"

#include "ui_mainform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QProgressBar>
#include <QScreen>

namespace vdp {

namespace {

QPixmap ResPixmap(const char* name) {
    QPixmap pixmap;
    const std::string bytes = GetRes(name);
    pixmap.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), uint(bytes.size()));
    return pixmap;
}

void PaintWhite(QWidget* widget) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::Base, Qt::white);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

} // namespace

TMainForm::TMainForm(const TVdPaths& paths, std::unique_ptr<TAudioLibrary> audio, double designScale)
    : FUi(std::make_unique<Ui::MainForm>()) {
    FUi->setupUi(this);
    FScale = designScale > 0 ? designScale : logicalDpiY() / 120.0;
    PaintWhite(this);
    setWindowIcon(QIcon(ResPixmap("VDP_PNG")));
    FUi->Image1->setPixmap(ResPixmap("PLAYBAR_PNG"));
    FUi->Shadow->setPixmap(ResPixmap("SHADOW_PNG"));
    FUi->btnOpenSong->setIcon(QIcon(ResPixmap("OPENLYRICS24_PNG")));
    FUi->btnOpenSong->setIconSize(QSize(34, 24));
    FUi->btnAddPlaylist->setIcon(QIcon(ResPixmap("ADDFAV24_PNG")));
    FUi->btnAddPlaylist->setIconSize(QSize(32, 29));
    FUi->btnStop->setIcon(QIcon(ResPixmap("STOP_PNG")));
    FUi->btnStop->setIconSize(QSize(19, 19));
    QFont numberFont = FUi->pnlSongNumber->font();
    numberFont.setBold(true);
    numberFont.setPixelSize(40);
    FUi->pnlSongNumber->setFont(numberFont);
    // Disabled captions stay readable on the light play-bar picture.
    for (QWidget* overlay : OverlayControls()) {
        QPalette palette = overlay->palette();
        palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x8c, 0x8c, 0x8c));
        overlay->setPalette(palette);
    }
    FUi->edSearch->setPlaceholderText(FUi->edSearch->toolTip());
    QPalette posPalette = FUi->PosBar->palette();
    posPalette.setColor(QPalette::Window, Qt::white);
    posPalette.setColor(QPalette::WindowText, QColor(0x40, 0x40, 0x40));
    posPalette.setColor(QPalette::Light, QColor(0xc0, 0xc0, 0xc0));
    posPalette.setColor(QPalette::Dark, QColor(0xc0, 0xc0, 0xc0));
    FUi->PosBar->setPalette(posPalette);

    Progress = new QProgressBar(FUi->SearchBar);
    Progress->setVisible(false);
    Progress->setTextVisible(true);
    FUi->SearchBarLayout->addWidget(Progress);

    GraphicsManager = new TGraphicsManager(this);
    FAdmin = std::make_unique<TVdAdmin>(paths, std::move(audio));
    FAdmin->OnUpdateUI = [this](int32_t code, int64_t a, int64_t b, const std::string& text) {
        OnUpdateUI(code, a, b, text);
    };
    hvPlaylists = CreateHV(this, true);
    hvHead = CreateHV(FUi->pnlSongTop, false);
    hvSong = CreateHV(FUi->pnlSong, false);
    hvSong->SetSelectable(true);

    ScaleDesign();
    // The search box, the buttons and the position panel lie over the play bar.
    for (QWidget* overlay : OverlayControls())
        overlay->raise();
    ConnectControls();
    Timer1.setInterval(150);
    connect(&Timer1, &QTimer::timeout, this, &TMainForm::Timer1Timer);
    Timer1.start();
    TimerDL.setInterval(1000);
    connect(&TimerDL, &QTimer::timeout, this, &TMainForm::TimerDLTimer);
    qApp->installEventFilter(this);
}

// FormDestroy: the controller goes first (saving the settings), then a requested restart into
// the downloaded program.
TMainForm::~TMainForm() {
    qApp->removeEventFilter(this);
    Timer1.stop();
    TimerDL.stop();
    FAdmin.reset();
    if (UpgradeAfterClose) LaunchUpgrade();
}

THtmlView* TMainForm::CreateHV(QWidget* parent, bool playlistPane) {
    auto* view = new THtmlView(parent);
    view->OnHotSpotClick = [this](THtmlView& sender, const std::string& link, bool& handled) {
        HVClick(sender, link, handled);
    };
    view->SetMarginWidth(20);
    if (playlistPane) {
        view->setFixedWidth(300);
        FUi->PaneLayout->addWidget(view);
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
    for (QWidget* fixed : {static_cast<QWidget*>(FUi->SearchBar), static_cast<QWidget*>(FUi->pnlSongNumber),
                           static_cast<QWidget*>(hvPlaylists)})
        fixed->setFixedWidth(scaled(fixed->maximumWidth()));
    for (QWidget* child : OverlayControls()) {
        const QRect r = child->geometry();
        child->setGeometry(scaled(r.x()), scaled(r.y()), scaled(r.width()), scaled(r.height()));
    }
    QFont numberFont = FUi->pnlSongNumber->font();
    numberFont.setPixelSize(scaled(40));
    FUi->pnlSongNumber->setFont(numberFont);
}

void TMainForm::ConnectControls() {
    Ui::MainForm& f = *FUi;
    connect(f.btnSearch, &QToolButton::clicked, this, [this] { LoadList(false); });
    connect(f.btnShowAll, &QToolButton::clicked, this, [this] { LoadList(true); });
    connect(f.edSearch, &QLineEdit::textChanged, this, [this] { EnableButtons(); });
    // Enter clicks the Search button, even while it is disabled: blanks then list every song.
    connect(f.edSearch, &QLineEdit::returnPressed, this, [this] { LoadList(false); });
    connect(f.LB, &QListWidget::itemClicked, this, [this] {
        if (Admin->AppStatus == asUpdating) return;
        const int index = FUi->LB->currentRow();
        if (index < 0 || index >= FUi->LB->count() || size_t(index) >= ListedSongs.size()) return;
        Admin->ViewSong(Admin->FindSong(ListedSongs[size_t(index)]));
    });
    connect(f.btnHelp, &QToolButton::clicked, this, [] { Admin->ShowHelp(); });
    connect(f.btnOpenSong, &QToolButton::clicked, this, [] { Admin->ViewPlayingSong(); });
    connect(f.btnAddPlaylist, &QToolButton::clicked, this, [] { Admin->AddToPlaylist(nullptr); });
    connect(f.btnBack, &QToolButton::clicked, this, [] { Admin->HistoryGoBack(); });
    connect(f.btnFwrd, &QToolButton::clicked, this, [] { Admin->HistoryGoSucc(); });
    for (QToolButton* button : {f.btnPlStart, f.btnPlPrev, f.btnPlNext})
        connect(button, &QToolButton::clicked, this,
                [button] { Admin->PlaylistNext(button->property("tag").toInt()); });
    connect(f.BtnPause, &QToolButton::clicked, this, [] { Admin->TogglePause(); });
    connect(f.btnStop, &QToolButton::clicked, this, [] { Admin->Stop(true); });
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
    Admin->Busy(true);
    DefaultFormPos();
    Admin->Setup->ControlsLoad({this, nullptr});
    LoadPlaylists();
    LoadList(true);
    Admin->SessionRestore();
    Admin->Busy(false);
    FUi->PlayBar->repaint();
    Admin->SetAppStatus(asReady);
    emit Ready();
}

void TMainForm::closeEvent(QCloseEvent* event) {
    FormCloseQuery();
    event->accept();
}

void TMainForm::FormCloseQuery() {
    if (Admin && !Admin->Closing) Admin->CloseQuery();
}

// ------------------------------------------------------------------ links and notifications

void TMainForm::HVClick(THtmlView&, const std::string& link, bool& handled) {
    if (Admin->IsBusy() && link != "cmd:stop_update") return;
    handled = true;
    std::string prefix;
    if (CtrlPressed()) prefix += "CTRL+";
    if (ShiftPressed()) prefix += "SHIFT+";
    Admin->DoCmd(prefix + link);
}

void TMainForm::OnUpdateUI(int32_t code, int64_t a, int64_t b, const std::string& text) {
    switch (code) {
    case uiUpgradeNow:
        UpgradeAfterClose = true;
        // Closing from inside the link's own handler would pull the window away under it.
        QTimer::singleShot(0, this, &QWidget::close);
        break;
    case uiAppStatus: {
        const bool ready = a == asReady;
        FUi->LB->setEnabled(ready);
        hvPlaylists->setEnabled(ready);
        hvHead->setEnabled(ready);
        EnableButtons();
        break;
    }
    case uiSongsChanged:
        LoadPlaylists();
        LoadList(true);
        break;
    case uiShowPage:
        LoadHelp(text);
        break;
    case uiCaption: {
        const size_t bar = text.find('|');
        setWindowTitle(QString::fromStdString(text.substr(0, bar)));
        AppTitle = bar == std::string::npos ? std::string() : text.substr(bar + 1, 1000);
        break;
    }
    case uiBusy:
        Platform().SetBusyCursor(a > 0);
        EnableButtons();
        break;
    case uiPlaylists:
        LoadPlaylists();
        LoadSongPage(true, false, false);
        EnableButtons();
        break;
    case uiSongPage:
        LoadSongPage(true, true, false);
        EnableButtons();
        break;
    case uiPlayStatus:
        LoadPlaylists();
        LoadSongPage(true, false, false);
        EnableButtons();
        RepositionBar();
        Platform().ProcessMessages();
        GraphicsManager->Tick(true);
        break;
    case uiButtons:
        EnableButtons();
        break;
    case uiDownload:
        if (a == dlQueueLength) {
            if (b > 0)
                TimerDL.start();
            else
                TimerDL.stop();
        } else if (a == dlStarted) {
            TimerDL.stop();
            LoadSongPage(true, false, false);
        } else if (a == dlDone || a == dlFailed || a == dlQueued) {
            LoadSongPage(true, false, false);
        }
        break;
    case uiProgress:
        ShowProgress(a, b, text);
        break;
    default:
        break;
    }
}

void TMainForm::ShowProgress(int64_t done, int64_t total, const std::string& what) {
    if (done < 0) {
        Progress->setVisible(false);
        return;
    }
    // Kilobytes keep large files inside the bar's int range.
    Progress->setRange(0, total > 0 ? int(total / 1024) : 0);
    Progress->setValue(int(done / 1024));
    Progress->setFormat(QString::fromStdString(what) + (total > 0 ? "  %p%" : ""));
    Progress->setToolTip(QString::fromStdString(what));
    Progress->setVisible(true);
}

// ------------------------------------------------------------------ keys and the mouse

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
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
    if (event->type() == QEvent::KeyPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == this) return FormShortCut(static_cast<QKeyEvent*>(event));
    }
    return false;
}

void TMainForm::mouseMoveEvent(QMouseEvent* event) {
    // The play bar lies at the window's top-left, so window points need no shift.
    PlayBarMouseMove(event->position().toPoint().x() - FUi->PlayBar->x(),
                     event->position().toPoint().y() - FUi->PlayBar->y());
    QWidget::mouseMoveEvent(event);
}

bool TMainForm::FormShortCut(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) return Admin->OnEsc();
    if (event->key() == Qt::Key_C && CtrlPressed()) {
        const std::string selected = hvSong->SelText();
        if (!selected.empty()) Platform().SetClipboardText(selected);
    }
    return false;
}

} // namespace vdp
