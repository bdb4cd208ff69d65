/*
 * Reduces the kept notes to their kinds, in order and with repeats.
 */
#include "support/recordingview.h"

namespace vdp::test {

std::vector<TNoteKind> TRecordingView::Codes() const {
    std::vector<TNoteKind> codes;
    for (const TNote& note : Notes)
        codes.push_back(note.Code);
    return codes;
}

} // namespace vdp::test
