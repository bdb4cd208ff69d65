#pragma once
// The numbers the controller and the window share: application and playback status,
// notification codes and their download sub-codes, download states.

#include <cstdint>

namespace vdp {

enum TAppStatus : int32_t { asStarting = 0, asReady = 1, asUpdating = 2, asStopUpdate = 3, asClosing = 4 };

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

// Notifications from the controller to the window: OnUpdateUI(code, a, b, text).
enum TUICode : int32_t {
    uiUpgradeNow = 37,
    uiAppStatus = 39,
    uiSongsChanged = 40,
    uiShowPage = 41,
    uiCaption = 43,
    uiBusy = 44,
    uiPlaylists = 45,
    uiSongPage = 46,
    uiPlayStatus = 47,
    uiButtons = 48,
    uiDownload = 49,
    // Transfer progress for the window's progress bar: a = bytes done, b = total (-1 unknown),
    // text = what is being fetched. a = -1 when the transfer has ended.
    uiProgress = 60,
};

// Sub-codes of uiDownload (in a).
enum TDownloadNotice : int32_t { dlQueueLength = 1, dlStarted = 2, dlDone = 3, dlFailed = 4, dlQueued = 5 };

enum TDownloadStatus : int32_t { dsNone = 0, dsQueued = 1, dsNext = 2, dsDownloading = 3, dsDownloaded = 4 };

} // namespace vdp
