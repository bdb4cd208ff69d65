// The program entry: the hand-over to a downloaded version first, then the window.

#include "audio/mpg123lib.h"
#include "controller/vdadmin.h"
#include "net/updater.h"
#include "ui/mainform.h"
#include "ui/qtplatform.h"
#include "util/exepath.h"

#include <QApplication>

#include <clocale>
#include <memory>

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
        window.show();
        result = app.exec();
    } // the window's destruction ends the controller and runs a requested hand-over
    vdp::SetPlatform(nullptr);
    return result;
}
