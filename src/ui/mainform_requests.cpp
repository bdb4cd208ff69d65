// What a start asks the window for: a song to show, a search to list; and coming to the front
// when a later start hands its request over.

#include "controller/commandline.h"
#include "controller/controller.h"
#include "songs/vddata.h"
#include "ui/mainform.h"

#include "ui_mainform.h"

#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>

namespace vdp {

void TMainForm::OpenRequest(const TCommandLine& request) {
    if (request.Action != TCommandLine::caRun || (request.Song == 0 && !request.HasSearch)) return;
    // An update or another user-level operation runs: the request waits for its end.
    if (!FShown || FAdmin->IsBusy() || FAdmin->AppStatus() != asReady) {
        QTimer::singleShot(250, this, [this, request] { OpenRequest(request); });
        return;
    }
    TVdSong* song = FAdmin->FindSong(request.SongName());
    if (song) FAdmin->ViewSong(song);
    // A number the database lacks is looked for as the search box would, which says so.
    const std::string search =
        request.HasSearch ? request.Search : (!song && request.Song > 0 ? std::to_string(request.Song) : "");
    if (!search.empty()) {
        SearchDelay.stop();
        {
            const QSignalBlocker quiet(FUi->edSearch);
            FUi->edSearch->setText(QString::fromStdString(search));
        }
        LoadList(false);
        EnableButtons();
    } else if (song) {
        // The list keeps what it holds; the song's row is marked when it is there.
        const auto row = std::find(ListedSongs.begin(), ListedSongs.end(), song->Name());
        if (row != ListedSongs.end()) {
            const QSignalBlocker quiet(FUi->LB);
            FUi->LB->setCurrentRow(int(row - ListedSongs.begin()));
        }
    }
}

void TMainForm::ComeToFront() {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

} // namespace vdp
