#include "tool_pdf.h"

#include "ui/songprint.h"

#include <QGuiApplication>

#include <memory>

namespace vdp {

bool ToolCanWritePdf() {
    return true;
}

bool WriteToolPdf(const std::string& html, const std::string& title, const std::string& fileName,
                  std::string& error) {
    // Fonts and text shaping need a GUI application; the offscreen platform has no display.
    std::unique_ptr<QGuiApplication> app;
    if (!QGuiApplication::instance()) {
        static int argc = 3;
        static char name[] = "vdp-tool", option[] = "-platform", platform[] = "offscreen";
        static char* argv[] = {name, option, platform, nullptr};
        app = std::make_unique<QGuiApplication>(argc, argv);
    }
    return WriteSongPdf(html, QString::fromStdString(title), QString::fromStdString(fileName), error);
}

} // namespace vdp
