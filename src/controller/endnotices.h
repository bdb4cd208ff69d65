#pragma once
// Tells the desktop when long work ends while the user looks elsewhere: a queue of downloads that
// has run dry, a song-data update that is over. It hears the controller as a listener
// (TVdAdmin::SetListener); what it has to say goes to a sink (the desktop's notifications), and
// only while the window is not the active one.

#include "controller/view.h"

#include <functional>
#include <string>

namespace vdp {

class TEndNotices : public TSilentView {
public:
    using TSink = std::function<void(const std::string& title, const std::string& body)>;

    // `windowActive` is asked when something ends.
    TEndNotices(std::function<bool()> windowActive, TSink sink);

    void DownloadEnded(const TVdMedia& media, bool stored) override;
    void DownloadQueueChanged(int length) override;
    void SongDataUpdateEnded(int received, bool failed) override;

private:
    void Tell(const std::string& title, const std::string& body);

    std::function<bool()> FWindowActive;
    TSink FSink;
    // Downloads that ended since the queue was last empty.
    int FStored = 0;
    int FFailed = 0;
};

} // namespace vdp
