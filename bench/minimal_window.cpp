// The start-up baseline: the smallest Qt program that shows one window. With VDP_READY_FILE set
// it writes that file once the window has been painted, exactly as the program does ("ready" and
// the CLOCK_MONOTONIC nanoseconds of the paint).

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <fstream>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel window("Veladrin Player");
    window.resize(1438, 750);
    window.show();
    window.repaint();
    const auto painted = std::chrono::steady_clock::now().time_since_epoch();
    if (const char* file = std::getenv("VDP_READY_FILE"))
        QTimer::singleShot(0, &window, [file, painted] {
            std::ofstream(file) << "ready " << std::chrono::nanoseconds(painted).count() << "\n";
        });
    return app.exec();
}
