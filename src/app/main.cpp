// The program entry: the command line, the hand-over to a downloaded version, the hand-over to a
// program already running on the same data, then the window.

#include "audio/mpg123lib.h"
#include "controller/commandline.h"
#include "controller/datalock.h"
#include "controller/vdadmin.h"
#include "net/updater.h"
#include "ui/mainform.h"
#include "ui/notifier.h"
#include "ui/qtplatform.h"
#include "ui/singleinstance.h"
#include "util/appversion.h"
#include "util/exepath.h"
#include "util/files.h"
#include "util/strutil.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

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
// scripts (the headless run, the start-up benchmark) know when the program is up: "ready" and
// the CLOCK_MONOTONIC nanoseconds of that paint, which the benchmark takes as the time it took.
void ReportReady(vdp::TMainForm& window) {
    const char* file = std::getenv("VDP_READY_FILE");
    if (!file || !*file) return;
    const std::string name = file;
    QObject::connect(&window, &vdp::TMainForm::Ready, &window, [&window, name] {
        window.repaint();
        const auto painted = std::chrono::steady_clock::now().time_since_epoch();
        QTimer::singleShot(0, &window, [name, painted] {
            std::ofstream(name) << "ready " << std::chrono::nanoseconds(painted).count() << "\n";
        });
    });
}

// Help, version and mistakes are answered before anything else, without a display. -1: go on.
int AnswerCommandLine(const vdp::TCommandLine& line) {
    switch (line.Action) {
    case vdp::TCommandLine::caHelp:
        std::fputs(vdp::UsageText().c_str(), stdout);
        return 0;
    case vdp::TCommandLine::caVersion:
        std::fputs(vdp::VersionText().c_str(), stdout);
        return 0;
    case vdp::TCommandLine::caError:
        std::fputs(vdp::CommandLineErrorText(line).c_str(), stderr);
        return 2;
    default:
        return -1;
    }
}

QStringList ToQ(const std::vector<std::string>& args) {
    QStringList list;
    for (const std::string& arg : args)
        list << QString::fromStdString(arg);
    return list;
}

// True when the program already running on this data folder took the request. Otherwise this
// start claims the folder (`claim`) and opens the window. Starts at the same moment: the one that
// claims the folder opens the window, every other hands its request to it once it listens.
bool HandedOver(vdp::TSingleInstance& instance, const std::u16string& dataFolder, const QStringList& args,
                std::unique_ptr<vdp::TDataLock>& claim) {
    if (instance.HandOver(args)) return true;
    std::error_code ignored; // a folder that cannot be made is the window's to tell
    std::filesystem::create_directories(vdp::Utf16ToUtf8(dataFolder), ignored);
    for (int wait = 0; wait < 40; ++wait) {
        claim = std::make_unique<vdp::TDataLock>(dataFolder);
        if (claim->Held()) claim->HandToNextLock(); // the window's controller takes it
        if (!claim->HeldByAnother()) return false;
        // Held by another start, still opening its window (or by a tool writing there).
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        if (instance.HandOver(args, 1000)) return true;
    }
    return false; // a holder that never listens: this window opens without the folder
}

} // namespace

int main(int argc, char** argv) {
    vdp::SetProgramArgs(argc, argv);
    const vdp::TCommandLine request =
        vdp::ParseCommandLine(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
    if (const int answered = AnswerCommandLine(request); answered >= 0) return answered;
    if (vdp::LaunchUpgrade()) return 0;

    // The songs are read while the window system starts: the user's, or on a first start the
    // shipped ones that are about to be copied in.
    const vdp::TVdPaths paths = vdp::DefaultPaths();
    const std::u16string songs = vdp::DataFileOf(paths);
    auto preload = std::make_unique<vdp::TSongsPreload>(vdp::FileExists_W(songs) ? songs : paths.ShippedDb);

    QApplication::setApplicationName("Veladrin Player");
    QApplication::setDesktopFileName(vdp::AppId);
    QApplication app(argc, argv);
    // Qt sets the locale from the environment; the documents always write "." as decimal point.
    std::setlocale(LC_NUMERIC, "C");

    const std::u16string dataFolder = vdp::DataFolderOf(paths);
    vdp::TSingleInstance instance(dataFolder);
    std::unique_ptr<vdp::TDataLock> claim;
    if (HandedOver(instance, dataFolder, ToQ(vdp::RequestArgs(request)), claim)) return 0;

    vdp::TQtPlatform platform;
    int result = 0;
    bool upgrade = false;
    {
        vdp::TMainForm window(std::make_unique<vdp::TVdAdmin>(
            platform, paths, std::make_unique<vdp::TPortAudioMpg123Library>(platform), nullptr,
            std::move(preload)));
        platform.SetMainWindow(&window);
        CloseOnTerminate(window);
        ReportReady(window);
        // Only the program that holds the data folder takes later starts' requests.
        if (window.Admin().HasDataLock())
            instance.Listen([&window](const QStringList& args) {
                std::vector<std::string> list;
                for (const QString& arg : args)
                    list.push_back(arg.toStdString());
                window.ComeToFront();
                window.OpenRequest(vdp::ParseCommandLine(list));
            });
        vdp::TDesktopNotifier notifier(window);
        QObject::connect(
            &window, &vdp::TMainForm::Ready, &window, [&window, request] { window.OpenRequest(request); },
            Qt::SingleShotConnection);
        window.show();
        result = app.exec();
        upgrade = window.UpgradeAfterClose();
    } // the window's destruction ends the controller (and saves the settings)
    // The user asked to restart into the downloaded program.
    if (upgrade) vdp::LaunchUpgrade();
    return result;
}
