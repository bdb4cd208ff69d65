// The window's colours and command pictures: light, dark, or as the desktop has them (the View
// menu, kept in the settings). The play bar is a light picture whatever the theme, so its
// controls keep light colours and dark pictures on it; the panes and their pages follow the
// theme.

#include "ui/mainform.h"

#include "controller/controller.h"
#include "settings/vdsetup.h"
#include "ui/htmlview.h"
#include "ui/pictures.h"

#include "ui_mainform.h"

#include <QActionGroup>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSlider>
#include <QStyle>
#include <QToolButton>

namespace vdp {

namespace {

bool IsDark(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

QPalette DarkPalette() {
    QPalette p;
    // The pages' dark ground, text and links; the window's frame a little lighter.
    THtmlView::SetPageColours(p, true);
    const QColor window(0x2b, 0x2d, 0x30), text = p.color(QPalette::Text), off(0x80, 0x80, 0x80);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, window);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, off);
    p.setColor(QPalette::Button, QColor(0x35, 0x38, 0x3b));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Light, QColor(0x4a, 0x4d, 0x50));
    p.setColor(QPalette::Midlight, QColor(0x3e, 0x41, 0x44));
    p.setColor(QPalette::Mid, QColor(0x26, 0x28, 0x2b));
    p.setColor(QPalette::Dark, QColor(0x18, 0x19, 0x1b));
    p.setColor(QPalette::Shadow, Qt::black);
    p.setColor(QPalette::Highlight, QColor(0x3d, 0x7a, 0xd6));
    p.setColor(QPalette::HighlightedText, Qt::white);
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, off);
    return p;
}

// The desktop's palette, as the application had it before the program set one.
const QPalette& DesktopPalette() {
    static const QPalette desktop = QApplication::palette();
    return desktop;
}

struct TThemeChoice {
    const char* Caption;
    const char* Value; // as the settings keep it
};

const TThemeChoice ThemeChoices[] = {{"&Light", "light"}, {"&Dark", "dark"}, {"Follow the des&ktop", ""}};

} // namespace

bool TMainForm::DarkTheme() const {
    const std::string theme = FAdmin->Setup().GetTheme();
    return theme == "dark" || (theme.empty() && IsDark(DesktopPalette()));
}

void TMainForm::AddViewMenu() {
    QMenu* view = FMenuBar->addMenu("&View");
    auto* group = new QActionGroup(view);
    for (const TThemeChoice& choice : ThemeChoices) {
        QAction* action = view->addAction(choice.Caption);
        action->setCheckable(true);
        action->setChecked(FAdmin->Setup().GetTheme() == choice.Value);
        group->addAction(action);
        const std::string value = choice.Value;
        connect(action, &QAction::triggered, this, [this, value] {
            FAdmin->Setup().SetTheme(value);
            ApplyTheme();
        });
    }
    view->addSeparator();
    QAction* larger =
        view->addAction("Lar&ger text", [this] { SetTextSize(FAdmin->Setup().GetTextSize() + 1); });
    larger->setShortcuts({QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    QAction* smaller =
        view->addAction("&Smaller text", [this] { SetTextSize(FAdmin->Setup().GetTextSize() - 1); });
    smaller->setShortcut(QKeySequence::ZoomOut);
    QAction* normal =
        view->addAction("&Normal text size", [this] { SetTextSize(TVdSetup::DefaultTextSize); });
    normal->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    view->addSeparator();
    FPlaylistsPaneAction = view->addAction("&Playlists pane");
    FPlaylistsPaneAction->setCheckable(true);
    FPlaylistsPaneAction->setShortcut(QKeySequence(Qt::Key_F9));
    connect(FPlaylistsPaneAction, &QAction::triggered, this,
            [this](bool shown) { ShowPlaylistsPane(shown); });
}

void TMainForm::ApplyTheme() {
    const bool dark = DarkTheme();
    const QPalette& desktop = DesktopPalette();
    // A palette set by the program stays until it sets another: the desktop's is put back only
    // after one of ours, so a program that never set one goes on following the desktop's changes.
    FApplyingTheme = true;
    if (dark != IsDark(desktop))
        QApplication::setPalette(dark ? DarkPalette() : QApplication::style()->standardPalette());
    else if (FOwnPalette)
        QApplication::setPalette(desktop);
    FOwnPalette = dark != IsDark(desktop);
    FApplyingTheme = false;

    // The window's own background (the panes' gaps, the list) follows; the pages follow in their views.
    QPalette palette = this->palette();
    THtmlView::SetPageColours(palette, dark);
    setPalette(palette);
    ShowPagesDark(dark);

    // On the play bar's light picture: dark captions, a plainly lighter grey when disabled.
    QPalette bar = QApplication::style()->standardPalette();
    for (const QPalette::ColorRole role : {QPalette::ButtonText, QPalette::WindowText, QPalette::Text})
        bar.setColor(QPalette::Disabled, role, QColor(0xa8, 0xa8, 0xa8));
    bar.setColor(QPalette::Base, Qt::white);
    FBarPalette = bar;
    for (QWidget* control : OverlayControls())
        if (control != FUi->PosBar) control->setPalette(bar);
    for (QWidget* control : PlayerControls())
        control->setPalette(bar);
    FOverflow->setPalette(bar);
    // The player's own row is a strip of the bar: light too, a little darker than the page.
    QPalette row = bar;
    row.setColor(QPalette::Window, QColor(0xee, 0xee, 0xec));
    FPlayerRow->setPalette(row);
    SetCommandIcons();
}

// The desktop's icon theme where the desktop is light (its icons are drawn for a light ground, as
// the play bar is); the program's own dark pictures otherwise.
void TMainForm::SetCommandIcons() {
    const bool fromTheme = !IsDark(DesktopPalette());
    Ui::MainForm& f = *FUi;
    const struct {
        QToolButton* Button;
        const char* Theme;
        const char* Own;
        bool WithText;
    } commands[] = {
        {f.btnSearch, "edit-find", "TB_SEARCH_PNG", true},
        {f.btnShowAll, "view-list-text", "TB_LIST_PNG", true},
        {f.btnHelp, "help-about", "TB_ABOUT_PNG", true},
        {f.btnBack, "go-previous", "TB_BACK_PNG", false},
        {f.btnFwrd, "go-next", "TB_FORWARD_PNG", false},
        {f.btnPlStart, "media-skip-backward", "TB_FIRST_PNG", false},
        {f.btnPlPrev, "media-seek-backward", "TB_PREVIOUS_PNG", false},
        {f.btnPlNext, "media-seek-forward", "TB_NEXT_PNG", false},
    };
    for (const auto& command : commands) {
        command.Button->setIcon(CommandIcon(command.Theme, command.Own, fromTheme));
        command.Button->setIconSize(QSize(20, 20));
        command.Button->setToolButtonStyle(command.WithText ? Qt::ToolButtonTextBesideIcon
                                                            : Qt::ToolButtonIconOnly);
        if (command.WithText)
            command.Button->resize(std::max(command.Button->width(), command.Button->sizeHint().width()),
                                   command.Button->height());
    }
    FPauseIcon = CommandIcon("media-playback-pause", "TB_PAUSE_PNG", fromTheme);
    FResumeIcon = CommandIcon("media-playback-start", "TB_PLAY_PNG", fromTheme);
    f.BtnPause->setIconSize(QSize(20, 20));
    f.BtnPause->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ShowPauseCaption();
    f.btnOpenSong->setIcon(CommandIcon("", "OPENLYRICS24_PNG", false));
    f.btnOpenSong->setIconSize(QSize(34, 24));
    f.btnAddPlaylist->setIcon(CommandIcon("", "ADDFAV24_PNG", false));
    f.btnAddPlaylist->setIconSize(QSize(32, 29));
    f.btnStop->setIcon(CommandIcon("media-playback-stop", "STOP_PNG", fromTheme));
    f.btnStop->setIconSize(QSize(19, 19));
}

// The pause button's picture follows its caption: "| |" pauses, the play sign resumes, and an
// empty caption is the blink's dark half.
void TMainForm::ShowPauseCaption() {
    QToolButton* pause = FUi->BtnPause;
    const QString caption = pause->text();
    pause->setIcon(caption.isEmpty() ? QIcon() : caption == "| |" ? FPauseIcon : FResumeIcon);
    pause->setAccessibleName(caption == "| |" ? "Pause" : "Resume");
}

void TMainForm::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The desktop changed its colours while the window follows them.
    if (event->type() == QEvent::ApplicationPaletteChange && !FApplyingTheme &&
        FAdmin->Setup().GetTheme().empty() &&
        THtmlView::DarkPagesOf(this) != IsDark(QApplication::palette())) {
        ShowPagesDark(IsDark(QApplication::palette()));
    }
}

void TMainForm::SetTextSize(int points) {
    if (points != FAdmin->Setup().GetTextSize()) FAdmin->Setup().SetTextSize(points);
    const int size = FAdmin->Setup().GetTextSize();
    for (THtmlView* view : findChildren<THtmlView*>())
        view->SetDefaultFontSize(size);
    if (!FShown) return;
    CheckPageWidth();
    if (FAdmin->SelSong()) {
        // The head's arrangement is chosen again for the new size.
        FHeadFitWidth = 0;
        FHeadChoices.clear();
        FitSongHead();
    }
}

void TMainForm::ShowPagesDark(bool dark) {
    setProperty(THtmlView::DarkPagesProperty, dark);
    for (THtmlView* view : findChildren<THtmlView*>())
        view->SetDark(dark);
}

} // namespace vdp
