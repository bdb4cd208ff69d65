// The program entry.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel label("Veladrin Player");
    label.show();
    return app.exec();
}
