#pragma once
// vdp-tool update: the program's song-data update, run on a database file from the command line.

#include <string>

namespace vdp {

struct TUpdateResult {
    std::string Page; // the result page the program would show
    bool Failed;      // the page reports an error
};

// Runs the controller's "update=vd.xml" command on the song database `db` against the update
// server at `url`, then puts the updated database in place of `db`. Throws std::runtime_error
// when `db` is missing or the result cannot be written back.
TUpdateResult RunSongDataUpdate(const std::string& db, const std::string& url);

} // namespace vdp
