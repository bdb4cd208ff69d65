/*
 * Counts how downloads end and turns the counts into one message when the queue runs empty; a
 * song-data update gets its message at once. Both go through Tell, which stays silent while the
 * window is active. A DownloadEnded that comes after the queue reports length 0 is counted towards
 * the next message.
 */
#include "controller/endnotices.h"

#include <utility>

namespace vdp {

namespace {

std::string Recordings(int n) {
    return std::to_string(n) + (n == 1 ? " recording" : " recordings");
}

} // namespace

TEndNotices::TEndNotices(std::function<bool()> windowActive, TSink sink)
    : FWindowActive(std::move(windowActive)), FSink(std::move(sink)) {}

void TEndNotices::DownloadEnded(const TVdMedia&, bool stored) {
    ++(stored ? FStored : FFailed);
}

// The queue is empty once the last download has ended (or when it is cleared).
void TEndNotices::DownloadQueueChanged(int length) {
    if (length > 0 || FStored + FFailed == 0) return;
    std::string body;
    if (FStored > 0) body = Recordings(FStored) + " downloaded";
    // With 3 stored and 1 failed the text is "3 recordings downloaded, 1 could not be downloaded".
    if (FFailed > 0)
        body += FStored > 0 ? ", " + std::to_string(FFailed) + " could not be downloaded"
                            : Recordings(FFailed) + " could not be downloaded";
    // Reset even if Tell then stays silent, so old results never join a later message.
    FStored = FFailed = 0;
    Tell("Downloads finished", body + ".");
}

void TEndNotices::SongDataUpdateEnded(int received, bool failed) {
    std::string body;
    if (received > 0)
        body = std::to_string(received) + (received == 1 ? " new or updated song" : " new or updated songs") +
               " received.";
    if (failed)
        body += (body.empty() ? "" : " ") +
                std::string("The update stopped on a problem; the song pane says which.");
    if (body.empty()) body = "You already have all the latest songs.";
    Tell("Song update finished", body);
}

void TEndNotices::Tell(const std::string& title, const std::string& body) {
    if (FWindowActive && FWindowActive()) return;
    if (FSink) FSink(title, body);
}

} // namespace vdp
