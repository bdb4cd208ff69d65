#pragma once
// The sample song database shipped with the program: 5,018 songs of invented text, made
// the same, byte for byte, at every run and on every machine.

#include "songs/vddata.h"

namespace vdp {

// The sample database holds every song of the collection.
constexpr int SampleSongCount = SongCount;

// Replaces the content of `db` by the sample songs: root "vd", songs n0001 ... n5018 below
// "songs", in order. The songs are as the update server would send them, not yet repaired.
// A larger `songCount` goes on numbering (n5019 ... n50180) for measuring growth.
void BuildSampleDatabase(TVdData& db, int songCount = SampleSongCount);

} // namespace vdp
