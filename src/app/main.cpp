// The program entry: the hand-over to a downloaded version first, then the window.

#include "audio/mpg123lib.h"
#include "controller/vdadmin.h"
#include "net/updater.h"
#include "ui/mainform.h"
#include "ui/qtplatform.h"
#include "util/exepath.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <memory>

namespace {

int TermPipe[2] = {-1, -1};

void OnTerminate(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(TermPipe[1], &byte, 1);
}

// SIGTERM and SIGINT close the window as the user would, so settings are saved.
void CloseOnTerminate(QWidget& window) {
    if (::pipe2(TermPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(TermPipe[0], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
        char byte = 0;
        while (::read(TermPipe[0], &byte, 1) > 0) {
        }
        window.close();
    });
    struct sigaction action {};
    action.sa_handler = OnTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

// With VDP_READY_FILE set, the file is written once the filled window has been painted, so
// scripts (the headless run, the start-up benchmark) know when the program is up.
void ReportReady(vdp::TMainForm& window) {
    const char* file = std::getenv("VDP_READY_FILE");
    if (!file || !*file) return;
    const std::string name = file;
    QObject::connect(&window, &vdp::TMainForm::Ready, &window, [&window, name] {
        window.repaint();
        QTimer::singleShot(0, &window, [name] { std::ofstream(name) << "ready\n"; });
    });
}

} // namespace

int main(int argc, char** argv) {
    vdp::SetProgramArgs(argc, argv);
    if (vdp::LaunchUpgrade()) return 0;

    QApplication::setApplicationName("Veladrin Player");
    QApplication app(argc, argv);
    // Qt sets the locale from the environment; the documents always write "." as decimal point.
    std::setlocale(LC_NUMERIC, "C");

    vdp::TQtPlatform platform;
    vdp::SetPlatform(&platform);
    int result = 0;
    {
        vdp::TMainForm window(vdp::DefaultPaths(), std::make_unique<vdp::TPortAudioMpg123Library>());
        platform.SetMainWindow(&window);
        CloseOnTerminate(window);
        ReportReady(window);
        window.show();
        result = app.exec();
    } // the window's destruction ends the controller and runs a requested hand-over
    vdp::SetPlatform(nullptr);
    return result;
}
