// vdp-pdf: the PDF writer behind `vdp-tool pdf`. Reads a song's page for paper (HTML) on standard
// input and lays it out into a PDF file with Qt, on the offscreen platform (no display needed).
// On failure it says why on standard error and exits 1; with wrong arguments, 2.
//
//   vdp-pdf TITLE OUT < page.html

#include "ui/songprint.h"

#include <QGuiApplication>
#include <QtGlobal>

#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: vdp-pdf TITLE OUT < page.html\n");
        return 2;
    }
    // What vdp-pdf writes on standard error is vdp-tool's message to its user: Qt's notes about
    // the environment (no runtime folder, say) are not for them.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    const std::string html((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    // Fonts and text shaping need a GUI application; the offscreen platform has no display.
    int qtArgc = 3;
    char name[] = "vdp-pdf", option[] = "-platform", platform[] = "offscreen";
    char* qtArgv[] = {name, option, platform, nullptr};
    QGuiApplication app(qtArgc, qtArgv);
    std::string error;
    if (!vdp::WriteSongPdf(html, QString::fromUtf8(argv[1]), QString::fromUtf8(argv[2]), error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
