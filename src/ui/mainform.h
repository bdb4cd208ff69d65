#pragma once
// The main window: the play bar with the command buttons and the search box across the top, the
// song list on the left, the song pane in the middle and the playlist pane on the right. It keeps
// no data of its own: it asks the controller what to show and reloads when notified.

#include "controller/view.h"
#include "settings/vdsetup.h"
#include "songs/ranking.h"

#include <QIcon>
#include <QPalette>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QFrame;
class QLabel;
class QSlider;
class QAction;
class QKeySequence;
class QListWidget;
class QMenu;
class QMenuBar;
class QToolButton;
class QSplitter;
class QProgressBar;

namespace Ui {
class MainForm;
}

namespace vdp {

class TDownloadsDialog;
class TMpris;

class TAudioLibrary;
class TGraphicsManager;
class THtmlView;
class TController;
struct TVdPaths;
struct TCommandLine;

class TMainForm : public QWidget, public TControl, public TVdView {
    Q_OBJECT
public:
    // Builds the window over `admin`, the controller it drives and keeps for its lifetime
    // (FormCreate). `designScale` converts the design sizes (made at 120 pixels per inch) to
    // pixels; 0 takes it from the screen.
    explicit TMainForm(std::unique_ptr<TController> admin, double designScale = 0);
    ~TMainForm() override;

    // --- the panes
    // `openLone`: a search that finds one song alone opens it.
    void LoadList(bool showAll, bool openLone = true);
    void LoadSongPage(bool head, bool body);
    void LoadHelp(const std::string& text);
    void LoadPlaylists();
    void LoadSongHead();
    void EnableButtons();

    // --- placement
    void SpaceButtons();
    // Places the commands and the player's controls on the play bar, the player's in a row of
    // their own below the panes when the bar is too narrow; commands that still do not fit are
    // hidden and offered by the "»" button, the least used first.
    void FitToolbar();
    // The player's controls in their order: the playlist steps, pause, stop, the time, the
    // position and the volume.
    std::vector<QWidget*> PlayerControls() const;
    // Shows the song's texts one below another while the song pane is too narrow for columns.
    void CheckPageWidth();
    // Arranges the song head for its width and sets its height to what it holds, within limits.
    void FitSongHead();
    // The head's width beside the song number's panel.
    int HeadWidthBeside() const;
    // The head was last fitted for this song at this width.
    bool SameHeadFit(int beside) const;
    // Another song at the same width takes the columns chosen for as many recordings; true when
    // that changed them.
    bool TakeKnownHeadColumns(int beside);
    // The recordings that take a cell of their own in the head.
    static int HeadCells(TVdSong& song);
    // The head's width and song when its arrangement was last chosen.
    int FHeadFitWidth = 0;
    std::string FHeadFitSong;
    // The arrangement chosen by (recordings, width), tried first for the next song.
    std::map<std::pair<int, int>, int> FHeadChoices;
    void DefaultFormPos();
    // A twentieth of the work area free on each side, one more twentieth at the bottom.
    static QRect DefaultBounds(const QRect& workArea);

    // --- play bar and timers
    void Timer1Timer();
    void RepositionBar();
    void CheckPause();
    void PlayBarMouseMove(int x, int y);
    void PlayBarMouseDown(int x, int y);

    // --- links
    void HVClick(THtmlView& sender, const std::string& link, bool& handled);

    // --- TVdView: the controller's notifications
    void UpgradeNow() override;
    void AppStatusChanged(TAppStatus status) override;
    void SongsChanged() override;
    void ShowPage(const std::string& html) override;
    void CaptionChanged(const std::string& caption, const std::string& appTitle) override;
    void BusyChanged(bool busy) override;
    void PlaylistsChanged() override;
    void SongPageChanged() override;
    void PlayStatusChanged(TPlayStatus status) override;
    void ButtonsChanged() override;
    void DownloadQueueChanged(int length) override;
    void DownloadQueued(const TVdMedia& media) override;
    void DownloadStarted(const TVdMedia& media) override;
    void DownloadEnded(const TVdMedia& media, bool stored) override;
    void TransferProgress(int64_t done, int64_t total, const std::string& what) override;
    void TransferEnded(const std::string& what) override;
    void PlayFailed(const TVdMedia& media, const std::string& reason) override;
    void Notice(const std::string& text) override;

    // --- TControl: the window's saved position
    TKind Kind() const override { return ckForm; }
    std::string ControlName() const override { return "main_form"; }
    TFormPlacement GetPlacement() const override;
    void SetPlacement(const TFormPlacement& placement) override;

    // The controls, for the program's own use and for tests.
    Ui::MainForm& Form() const { return *FUi; }
    // The splitter between the song list, the song pane and the playlist pane.
    QSplitter* Panes() const { return FPanes; }
    // The controller the window owns.
    TController& Admin() const { return *FAdmin; }
    // The user asked to restart into the downloaded program: main runs the hand-over once the
    // window (and with it the controller) is gone.
    bool UpgradeAfterClose() const { return FUpgradeAfterClose; }
    // A start's request (its own command line, or one handed over by a later start): shows the
    // song, lists the search's songs (mainform_requests.cpp).
    void OpenRequest(const TCommandLine& request);
    // Brings the window to the front, out of the task bar if it was minimised.
    void ComeToFront();
    // Sets the volume slider (and so the player's volume), 0 to 100.
    void SetVolume(int percent);
    // The player as offered on the session bus (inactive without one).
    TMpris& Mpris() { return *FMpris; }
    THtmlView* hvSong = nullptr;
    THtmlView* hvHead = nullptr;
    THtmlView* hvPlaylists = nullptr;
    TGraphicsManager* GraphicsManager = nullptr;
    QTimer Timer1;
    // Runs the search a moment after the last keystroke in the search box.
    QTimer SearchDelay;
    int64_t PauseBlinkAt = 0;
    // The songs of the list's rows, by name (never pointers: an update may replace songs).
    std::vector<std::string> ListedSongs;
    // The song pane shows a song's texts (not a page of the program's own).
    bool FSongInPane = false;
    // The application title from the last caption notice.
    std::string AppTitle;
    // Shows transfer progress while a download or an update runs.
    QProgressBar* Progress = nullptr;
    // A strip below the play bar that tells what went wrong without waiting for an answer; its
    // "Dismiss" button (or the next recording that plays) hides it.
    void ShowNotice(const QString& text);
    QFrame* NoticeBar = nullptr;
    QLabel* NoticeText = nullptr;

signals:
    // The window has been shown and filled (the end of FormShow).
    void Ready();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FormShow();
    // False when the user chose to keep the window open.
    bool FormCloseQuery();
    void ScaleDesign();
    std::vector<QWidget*> OverlayControls() const;
    void ConnectControls();
    void NameControls();
    THtmlView* CreateHV(QWidget* parent, bool playlistPane);
    bool FormShortCut(QKeyEvent* event, QWidget* target);
    // The line above the list: how many songs the list holds, or that none matched.
    void ShowFound(const std::string& query, TRanking::TOrder order, int count);
    bool PlayerKey(QKeyEvent* event, const QWidget* target);
    // Shows the song of the list's row (a click, or the keyboard moving the selection).
    void ShowListRow(int row);

    // The menu bar (mainform_menus.cpp).
    void CreateMenus();
    void AddViewMenu();
    bool DarkTheme() const;
    void ApplyTheme();
    void ShowPagesDark(bool dark);
    // The pages' text size in points, kept in the settings (View menu, Ctrl++, Ctrl+-, Ctrl+0,
    // Ctrl+wheel over a page).
    void SetTextSize(int points);
    int FWheelZoom = 0;
    void SetCommandIcons();
    void ShowPauseCaption();
    void EnableMenus();
    void FillRecordingsMenu();
    void FillPlaylistsMenu();
    std::string SongPrintHTML() const;
    void PrintSong(bool preview);
    void SaveSongAsPdf();
    void ShowDownloads();
    void ExportPlaylistFile(const std::string& token);
    void ImportPlaylistFile();
    void RefreshDownloads();
    QAction* AddCommand(QMenu* menu, const QString& text, const QKeySequence& keys,
                        const std::function<void()>& run);
    void ShowKeys(QAction* action, const QKeySequence& keys);
    QMenuBar* FMenuBar = nullptr;
    QToolButton* FOverflow = nullptr;
    QMenu* FRecordingsMenu = nullptr;
    QMenu* FPlaylistsMenu = nullptr;
    QAction* FBackAction = nullptr;
    QAction* FForwardAction = nullptr;
    QAction* FOpenPlayingAction = nullptr;
    QAction* FNewPlaylistAction = nullptr;
    QAction* FAddToOpenAction = nullptr;
    // The Downloads window, made when first asked for.
    TDownloadsDialog* FDownloadsDialog = nullptr;
    bool FUpgradeAfterClose = false;
    QAction* FStopAction = nullptr;
    QAction* FPlaylistActions[3] = {};
    QAction* FSeekActions[2] = {};
    QAction* FPrintActions[3] = {}; // Print..., Save as PDF..., Print Preview...
    QIcon FPauseIcon, FResumeIcon;
    bool FApplyingTheme = false;
    // The application's palette is one the program set (not the desktop's).
    bool FOwnPalette = false;

    class TSearchBox;
    class TPaneWidths;
    // Widths for a first start: the list as wide as its titles (within a third of the window),
    // the playlist pane as designed, the song pane the rest.
    void DefaultPaneWidths();
    // Unfolds or folds the playlists pane (View menu, F9); the song pane gives or takes its width.
    void ShowPlaylistsPane(bool shown);
    QAction* FPlaylistsPaneAction = nullptr;
    std::unique_ptr<Ui::MainForm> FUi;
    std::unique_ptr<TSearchBox> FSearchBox;
    QSplitter* FPanes = nullptr;
    std::unique_ptr<TPaneWidths> FPaneWidths;
    // Elapsed and total time of the recording that plays, beside the player's buttons.
    QLabel* FTimeLabel = nullptr;
    // The player's loudness, 0 to 100; Ctrl+Up and Ctrl+Down move it too.
    QSlider* FVolume = nullptr;
    // Where the recording plays, in seconds.
    QSlider* FPosition = nullptr;
    // Follows the recording that plays: its length as the range, where it is as the value.
    void ShowPosition();
    // Lays the player's controls out on `parent` from `x` (its left gap included) up to `right`.
    void PlacePlayerControls(QWidget* parent, int x, int y, int right);
    int PlayerControlsLeastWidth() const;
    // A design size (120 pixels per inch) in this screen's pixels.
    int Px(int design) const { return int(design * FScale + 0.5); }
    QWidget* FPlayerRow = nullptr;
    // The colours of controls on the play bar's light picture.
    QPalette FBarPalette;
    // Says what the list holds ("37 songs", "Song 12", no match).
    QLabel* FFound = nullptr;
    // The song and search whose first match the song pane was last taken to.
    std::string FMatchShown;
    TMpris* FMpris = nullptr;
    std::unique_ptr<TController> FAdmin;
    // A mouse button is down on the song list: its click, not the selection change, shows the song.
    bool FListPressed = false;
    double FScale = 1;
    bool FShown = false;
};

} // namespace vdp
