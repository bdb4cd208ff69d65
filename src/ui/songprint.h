#pragma once
// A song page on paper: laid out by Qt's text engine on the page size of a printer or a PDF
// file, with the page number at the foot of each page. Needs a QGuiApplication (a window or the
// offscreen platform), not a window.

#include <QString>

#include <string>

class QPagedPaintDevice;

namespace vdp {

// Lays `html` (TVdSong::HTMLPrint) out on `device`'s pages and paints it there.
void PrintSongPage(const std::string& html, QPagedPaintDevice& device);

// Writes `html` as a PDF file titled `title`. On failure returns false with `error` saying why.
bool WriteSongPdf(const std::string& html, const QString& title, const QString& fileName, std::string& error);

} // namespace vdp
