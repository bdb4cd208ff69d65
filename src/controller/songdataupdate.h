#pragma once
// The song-data update: new and corrected songs from the update server, page by page by revision
// number, each page merged into the database (and saved) as it arrives.

#include <functional>

namespace vdp {

class TServer;
class TVdData;
class TVdView;

class TSongDataUpdate {
public:
    TSongDataUpdate(TVdData& data, TVdView& view, const TServer& server);

    // True when the run must end before the next page (the user stopped it, the window closes).
    std::function<bool()> Stopped;
    // Called before each page is merged: merged songs replace their recordings, so nothing may
    // point at a recording any more.
    std::function<void()> BeforeMerge;

    // Fetches and merges pages until the server has no more, showing progress and then the
    // result as pages; tells the window when songs changed.
    void Run();

private:
    TVdData& FData;
    TVdView& FView;
    const TServer& FServer;
};

} // namespace vdp
