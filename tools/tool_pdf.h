#pragma once
// vdp-tool's PDF of a song page, written through Qt's offscreen platform: no display needed.

#include <string>

namespace vdp {

// False when this vdp-tool was built without Qt.
bool ToolCanWritePdf();

// Writes `html` (a song's page for paper) to `fileName`; false with `error` on failure.
bool WriteToolPdf(const std::string& html, const std::string& title, const std::string& fileName,
                  std::string& error);

} // namespace vdp
