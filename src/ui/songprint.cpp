#include "ui/songprint.h"

#include "ui/htmlview.h"

#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>

namespace vdp {

void PrintSongPage(const std::string& html, QPagedPaintDevice& device) {
    QTextDocument document;
    // The screen's family with a sans-serif hint, so Bengali finds the same fallback font and is
    // shaped as on screen; a little larger, as paper is read from further away.
    QFont font(THtmlView::DefaultFontName, THtmlView::DefaultFontPoints + 1);
    font.setStyleHint(QFont::SansSerif);
    document.setDefaultFont(font);
    document.setHtml(QString::fromStdString(html));
    // Without a page size of its own the document is paginated for the device, with a 2 cm margin
    // and each page's number at its foot.
    document.print(&device);
}

bool WriteSongPdf(const std::string& html, const QString& title, const QString& fileName,
                  std::string& error) {
    // Written aside and renamed into place at the end, so a failed write leaves no half file and
    // an older one as it was.
    QSaveFile file(fileName);
    if (file.open(QIODevice::WriteOnly)) {
        QPdfWriter writer(&file);
        writer.setTitle(title);
        writer.setCreator("Veladrin Player");
        writer.setResolution(300);
        PrintSongPage(html, writer);
    }
    if (file.commit()) return true;
    error = "cannot write " + fileName.toStdString() + ": " + file.errorString().toStdString();
    return false;
}

} // namespace vdp
