// vdp-screenshots DIR [light|dark]: starts the window in a fresh home and walks through the program as a
// user would, saving a picture of the screen at each stop: the intro page, a search typed into
// the box (words of a line in another order) with the song it found first open at the match, a song page with
// the layout editor open, a recording playing from a shuffled playlist, the add-to-playlist window, the
// Downloads window and the song-data update's result page. Meant to run on a virtual display
// (scripts/screenshots.sh), with the demo update server on 127.0.0.1:8080 and a silent sound device.

#include "audio/mpg123lib.h"
#include "controller/downloadqueue.h"
#include "controller/vdadmin.h"
#include "platform/delay.h"
#include "playlists/vdplaylists.h"
#include "songs/songfields.h"
#include "ui/mainform.h"
#include "ui/qtplatform.h"
#include "util/exepath.h"

#include "ui_mainform.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

namespace vdp {
namespace {

class TTour {
public:
    TTour(std::string dir, TMainForm& window)
        : FDir(std::move(dir)), FWindow(window), FAdmin(dynamic_cast<TVdAdmin&>(window.Admin())) {}

    int Run(bool dark) {
        // The theme is picked as a user picks it: View > Dark.
        if (dark) Trigger("&View", "&Dark");
        Delay(FAdmin.Platform(), 800);
        Shot("1-intro.png");

        // Three words from the middle of a song's lyrics, remembered in another order and typed
        // as a user types them.
        TVdSong* found = FAdmin.FindSong("n0012");
        if (!found) return Fail("no song 12");
        std::string line = SongFieldText(*found, SearchedField(stLyrics));
        for (int i = 0; i < 3 && line.find('\n') != std::string::npos; ++i)
            line = line.substr(line.find('\n') + 1);
        std::string phrase;
        std::istringstream words(line.substr(0, line.find('\r')));
        for (std::string word; std::count(phrase.begin(), phrase.end(), ' ') < 2 && words >> word;)
            phrase = phrase.empty() ? word : word + " " + phrase;
        QWidget* box = FWindow.Form().edSearch;
        box->setFocus();
        for (const QChar c : QString::fromStdString(phrase)) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(box, &press);
            Delay(FAdmin.Platform(), 60);
        }
        Delay(FAdmin.Platform(), 400);
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(box, &down);
        Delay(FAdmin.Platform(), 500);
        Shot("2-search-as-you-type.png");
        FWindow.Form().btnShowAll->click();

        TVdSong* song = FAdmin.FindSong("n0001");
        if (!song || song->MediaCount() == 0) return Fail("song 1 has no recordings");
        FAdmin.ViewSong(song);
        FAdmin.DoCmd(CommandHref("layout", "toggle"));
        Delay(FAdmin.Platform(), 500);
        Shot("3-song-layout-editor.png");
        FAdmin.DoCmd(CommandHref("layout", "toggle"));

        TVdMedia* media = song->GetMedia(0);
        FAdmin.DoCmd(CommandHref("Download", media->MyInstance()));
        if (!WaitFor([&] { return media->HasFile(); }, 30000))
            return Fail("the recording was not downloaded");
        TVdPlaylist* playlist = FAdmin.Setup().Playlists()->GetPlaylist(0);
        if (!playlist) return Fail("no playlist");
        const std::string token = playlist->MyInstance();
        FAdmin.DoCmd(CommandHref("pl", "random", token)); // the one recording on disk
        FAdmin.DoCmd(CommandHref("pl", "open", token));
        // Two more, each added to the open playlist in one step, and the playlist shuffled.
        for (const char* name : {"n0002", "n0003"}) {
            TVdSong* more = FAdmin.FindSong(name);
            TVdMedia* recording = more && more->MediaCount() > 0 ? more->GetMedia(0) : nullptr;
            if (!recording) continue;
            FAdmin.DoCmd(CommandHref("Download", recording->MyInstance()));
            if (!WaitFor([&] { return recording->HasFile(); }, 30000))
                return Fail("the recording was not downloaded");
            FAdmin.DoCmd(CommandHref("pl", "addopen", recording->MyInstance()));
        }
        FAdmin.DoCmd(CommandHref("pl", "shuffle"));
        FAdmin.DoCmd(CommandHref("pl", "playall", token));
        if (!WaitFor([this] { return FAdmin.Playback().PlayStatus() == plPlaying; }, 10000))
            return Fail("playback did not start");
        // The playlists pane shows the shuffle, also where a narrow screen folds it at first.
        for (QAction* menu : FWindow.findChild<QMenuBar*>("menuBar")->actions())
            if (menu->text() == "&View")
                for (QAction* entry : menu->menu()->actions())
                    if (entry->text() == "&Playlists pane" && !entry->isChecked()) entry->trigger();
        // The play bar takes thirty seconds to come into full colour.
        Delay(FAdmin.Platform(), 31000);
        Shot("4-playing-from-playlist.png");

        // The window is modal: the picture is taken from inside it, then it is closed.
        QTimer::singleShot(1000, [this] {
            Shot("5-add-to-playlist.png");
            if (QWidget* dialog = QApplication::activeModalWidget()) dialog->close();
        });
        FAdmin.AddToPlaylist(nullptr);
        FAdmin.Stop(true);
        FAdmin.DoCmd(CommandHref("pl", "shuffle"));

        // The Downloads window, with a download that fails (the demo server has no such file).
        if (TVdMedia* missing = FindRecording("/images/")) {
            FAdmin.DoCmd(CommandHref("Download", missing->MyInstance()));
            WaitFor([&] { return FAdmin.Downloads().HasFailed(missing); }, 30000);
        }
        if (!Trigger("&Song", "Do&wnloads...")) return Fail("no Downloads command");
        Delay(FAdmin.Platform(), 500);
        Shot("6-downloads.png");
        if (QWidget* downloads = FWindow.findChild<QDialog*>("fmDownloads")) downloads->close();

        FAdmin.DoCmd(CommandHref("update", "vd.xml"));
        if (!WaitFor([this] { return FAdmin.AppStatus() == asReady; }, 60000))
            return Fail("the update did not end");
        Delay(FAdmin.Platform(), 500);
        Shot("7-update-result.png");
        return FFailed ? 1 : 0;
    }

private:
    // A menu command, chosen as a user chooses it.
    bool Trigger(const QString& menuTitle, const QString& command) {
        for (QAction* menu : FWindow.findChild<QMenuBar*>("menuBar")->actions())
            if (menu->text() == menuTitle)
                for (QAction* entry : menu->menu()->actions())
                    if (entry->text() == command) {
                        entry->trigger();
                        return true;
                    }
        return false;
    }

    // The first recording whose address holds `part`.
    TVdMedia* FindRecording(const std::string& part) {
        for (int i = 0; TVdSong* song = FAdmin.Data().GetSong(i); ++i)
            for (int m = 0; m < song->MediaCount(); ++m)
                if (TVdMedia* media = song->GetMedia(m);
                    media && media->URL().find(part) != std::string::npos)
                    return media;
        return nullptr;
    }

    void Shot(const std::string& name) {
        QApplication::processEvents();
        const std::string path = FDir + "/" + name;
        const bool saved = QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString(path));
        std::printf("%s %s\n", saved ? "saved" : "could not save", path.c_str());
        FFailed = FFailed || !saved;
    }

    bool WaitFor(const std::function<bool()>& done, int64_t ms) {
        for (int64_t waited = 0; waited < ms; waited += 100) {
            if (done()) return true;
            Delay(FAdmin.Platform(), 100);
        }
        return done();
    }

    int Fail(const std::string& why) {
        std::fprintf(stderr, "vdp-screenshots: %s\n", why.c_str());
        Shot("failed.png");
        return 1;
    }

    std::string FDir;
    TMainForm& FWindow;
    TVdAdmin& FAdmin;
    bool FFailed = false;
};

} // namespace
} // namespace vdp

int main(int argc, char** argv) {
    const std::string theme = argc == 3 ? argv[2] : "light";
    if (argc < 2 || argc > 3 || (theme != "light" && theme != "dark")) {
        std::fprintf(stderr, "usage: vdp-screenshots DIR [light|dark]\n");
        return 2;
    }
    vdp::SetProgramArgs(argc, argv);
    QApplication::setApplicationName("Veladrin Player");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    vdp::TQtPlatform platform;
    int result = 1;
    {
        vdp::TMainForm window(std::make_unique<vdp::TVdAdmin>(
            platform, vdp::DefaultPaths(), std::make_unique<vdp::TPortAudioMpg123Library>(platform)));
        platform.SetMainWindow(&window);
        vdp::TTour tour(argv[1], window);
        QObject::connect(&window, &vdp::TMainForm::Ready, &window, [&] {
            QTimer::singleShot(0, &window, [&] {
                result = tour.Run(theme == "dark");
                window.close();
            });
        });
        window.show();
        app.exec();
    }
    return result;
}
