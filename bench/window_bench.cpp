// The window's work against plain Qt doing the same display work, in one run:
//   - loading the shipped song database (the part of start-up that is the program's own);
//   - showing a song page (the controller builds head and body, the window loads both panes)
//     against QTextBrowser::setHtml of the same body text into a bare browser.
// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include "audio/mpg123lib.h"
#include "controller/vdadmin.h"
#include "songs/vddata.h"
#include "ui/htmlview.h"
#include "ui/mainform.h"
#include "ui/qtplatform.h"
#include "util/exepath.h"
#include "util/strutil.h"

#include <QApplication>
#include <QTextBrowser>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace vdp {
namespace {

namespace fs = std::filesystem;

std::u16string ShippedDb() {
    return ExeDir() + u"../share/veladrin-player/vd.db";
}

void BM_LoadShippedDatabase(benchmark::State& state) {
    for (auto _ : state) {
        TVdData data;
        data.Load(ShippedDb());
        benchmark::DoNotOptimize(data.Songs()->Count());
    }
}
BENCHMARK(BM_LoadShippedDatabase)->Unit(benchmark::kMillisecond);

// One window for the page benchmarks, in a home folder of its own.
struct TWindowFixture {
    TWindowFixture() {
        home = fs::temp_directory_path() / ("vdp-window-bench-" + std::to_string(::getpid()));
        fs::create_directories(home);
        TVdPaths paths;
        paths.AppSupport = Utf8ToUtf16(home.string() + "/");
        paths.ShippedDb = ShippedDb();
        paths.ProgramDir = Utf8ToUtf16(home.string() + "/program/");
        window = std::make_unique<TMainForm>(
            std::make_unique<TVdAdmin>(platform, paths, std::make_unique<TPortAudioMpg123Library>(platform)));
        window->show();
    }
    ~TWindowFixture() {
        window->close();
        window.reset();
        fs::remove_all(home);
    }
    fs::path home;
    TQtPlatform platform;
    std::unique_ptr<TMainForm> window;
};

// Made on first use and dropped by main while the QApplication still exists.
std::unique_ptr<TWindowFixture> GWindow;

TWindowFixture& Window() {
    if (!GWindow) GWindow = std::make_unique<TWindowFixture>();
    return *GWindow;
}

void BM_ShowSongPage(benchmark::State& state) {
    Window();
    int number = 1;
    for (auto _ : state) {
        TController& admin = Window().window->Admin();
        admin.ViewSong(admin.Data().GetSong(number % SongCount));
        number += 97; // a different song each time, so no pane is left unchanged
    }
}
BENCHMARK(BM_ShowSongPage)->Unit(benchmark::kMillisecond);

void BM_BaselineSetHtml(benchmark::State& state) {
    Window();
    std::vector<QString> bodies;
    TController& admin = Window().window->Admin();
    for (int number = 1; number < SongCount; number += 97) {
        admin.ViewSong(admin.Data().GetSong(number));
        bodies.push_back(QString::fromStdString(admin.SongBodyHTML()));
    }
    QTextBrowser browser;
    browser.resize(Window().window->hvSong->size());
    browser.show();
    size_t i = 0;
    for (auto _ : state) {
        browser.setHtml(bodies[i++ % bodies.size()]);
        browser.document()->size(); // lay it out, as showing it does
    }
}
BENCHMARK(BM_BaselineSetHtml)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vdp

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    vdp::GWindow.reset();
    return 0;
}
