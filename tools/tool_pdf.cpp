/*
 * Pipes a page's HTML to the separate vdp-pdf program and turns its exit status and error text
 * into a result and message.
 */
#include "tool_pdf.h"

#include "util/exepath.h"
#include "util/process.h"
#include "util/strutil.h"

#include <unistd.h>

namespace vdp {

namespace {

// Where vdp-pdf is for this vdp-tool; it may be missing (a build without the window).
std::string PdfWriterPath() {
    // Relies on ExeDir ending in a slash: "/opt/bin/" gives
    // "/opt/bin/../libexec/veladrin-player/vdp-pdf".
    return Utf16ToUtf8(ExeDir()) + "../libexec/veladrin-player/vdp-pdf";
}

} // namespace

bool WriteToolPdf(const std::string& html, const std::string& title, const std::string& fileName,
                  std::string& error) {
    const std::string writer = PdfWriterPath();
    if (access(writer.c_str(), X_OK) != 0) {
        error = "the PDF writer " + writer + " is not installed (a build without the window has none)";
        return false;
    }
    std::string errors;
    const int status = RunWithInput(writer, {title, fileName}, html, errors);
    if (status == 0) return true;
    errors = Trim(errors);
    // A negative status means no start; otherwise the program's own text wins, and status 3 with
    // blank text gives "the PDF writer failed (status 3)".
    if (status < 0)
        error = "the PDF writer " + writer + " could not be started";
    else
        error = errors.empty() ? "the PDF writer failed (status " + std::to_string(status) + ")" : errors;
    return false;
}

} // namespace vdp
