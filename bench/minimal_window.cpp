// The start-up baseline: the smallest Qt program that shows one window. With VDP_READY_FILE set
// it writes that file once the window has been painted, exactly as the program does.

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <cstdlib>
#include <fstream>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel window("Veladrin Player");
    window.resize(1438, 750);
    window.show();
    window.repaint();
    if (const char* file = std::getenv("VDP_READY_FILE"))
        QTimer::singleShot(0, &window, [file] { std::ofstream(file) << "ready\n"; });
    return app.exec();
}
