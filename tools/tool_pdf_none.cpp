/*
 * Refuses PDF output with a fixed message, for a vdp-tool built without Qt.
 */
#include "tool_pdf.h"

namespace vdp {

bool ToolCanWritePdf() {
    return false;
}

bool WriteToolPdf(const std::string&, const std::string&, const std::string&, std::string& error) {
    error = "this vdp-tool was built without Qt, which lays out PDF pages";
    return false;
}

} // namespace vdp
