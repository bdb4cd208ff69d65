#pragma once
// vdp-tool's PDF of a song page. Qt lays the page out, and the tool itself loads no Qt library:
// a small program of its own, vdp-pdf, installed beside the tool's data
// (libexec/veladrin-player/ next to bin/), writes the file.

#include <string>

namespace vdp {

// Writes `html` (a song's page for paper) to `fileName` through vdp-pdf; false with `error` on
// failure.
bool WriteToolPdf(const std::string& html, const std::string& title, const std::string& fileName,
                  std::string& error);

} // namespace vdp
