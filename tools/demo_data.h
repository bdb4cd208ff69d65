#pragma once
// The demo data folder of vdp-server: the shipped songs plus newer revisions, and a recording.

#include <string>

namespace vdp {

// How many newer revisions the demo master database holds above the shipped songs.
constexpr int DemoNewerSongs = 100;
// Of them, songs with numbers the shipped database does not have yet.
constexpr int DemoNewSongs = 10;

// Writes DIR/master.db and DIR/audio/tone.mp3 (made with sox and lame); throws
// std::runtime_error with the reason when something cannot be made.
void WriteDemoData(const std::string& dir);

} // namespace vdp
