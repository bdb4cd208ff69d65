#pragma once
// What a song page is built from besides the song: the layout the user arranged (kept by the
// settings document) and what the controller knows of each recording (queued, downloading,
// failed, playing).

#include <cstdint>
#include <string>
#include <vector>

namespace vdp {

class TVdMedia;

enum TLayoutStyle { lsHorizontal = 0, lsVertical = 1 };

enum TPlayStatus : int32_t {
    plNone = 0,
    plFinished = 2,
    plStarted = 3,
    plStopped = 4,
    plStoppedByUser = 5,
    plOpening = 6,
    plPlaying = 7,
    plPaused = 8,
};

enum TDownloadStatus : int32_t { dsNone = 0, dsQueued = 1, dsNext = 2, dsDownloading = 3, dsDownloaded = 4 };

// The user's page layout, as the settings hold it.
struct TPageLayout {
    TLayoutStyle Style = lsHorizontal;
    // The fields in order ("r", "n", "e", "o"); a "-" ends what is shown.
    std::string Layout;
    int FontDelta = 0;
    int LineH = 0;
    // A head too narrow for one row: the song's number, date, place and notes in a row of their
    // own, then the recordings this many to a row, their notes free to wrap. 0: one row, as
    // designed (the window shows the number beside it).
    int HeadColumns = 0;
    // The layout editor's lines at the foot of the body.
    std::vector<std::string> Editor;
};

// What the page shows of a recording beyond the database. These answers are those of a program
// with nothing queued and nothing playing; the controller overrides them.
class TRecordingMarks {
public:
    virtual ~TRecordingMarks() = default;
    virtual TDownloadStatus DownloadStatus(const TVdMedia& media) const;
    // The last download of this recording failed, and why (words for the user; may be empty).
    virtual bool DownloadFailed(const TVdMedia&) const { return false; }
    virtual std::string FailureReason(const TVdMedia&) const { return {}; }
    // The player's status when this recording is the one playing (or paused); plNone otherwise.
    virtual TPlayStatus PlayStatusOf(const TVdMedia&) const { return plNone; }
    // Why the recording could not be played the last time it was tried; empty otherwise.
    virtual std::string PlayFailure(const TVdMedia&) const { return {}; }
    // Where the recording's next start continues (it was playing at the last close), in ms; 0
    // when it starts at the beginning.
    virtual int32_t ResumeAt(const TVdMedia&) const { return 0; }
};

// "<font size=\"+1\">" for 1: the page's text size step.
std::string FontDeltaTag(int delta);

} // namespace vdp
