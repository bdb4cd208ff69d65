#pragma once
// The checks on the data folder and the two documents at start: nothing the user had is ever
// deleted; what cannot be used is set aside (kept) and the user is told in plain words.

#include <string>

namespace vdp {

// Empty when `dir` is a folder this program may write in, else why not.
std::string FolderWriteProblem(const std::u16string& dir);

// Moves `fileName` aside (renamed beside itself, never deleted) and answers what to tell the
// user: where it now is, or that it could not be moved and was left in place. `what` names it
// for the user ("song database"), `instead` what the program starts with.
std::string SetAside(const std::u16string& fileName, const std::string& what, const std::string& instead);

// Makes `db` ready to load, copying `shipped` in when needed:
// - a folder or another non-file in its place, or a file too short to be a database (under
//   1,000,000 bytes and shorter than the shipped one), is set aside; a short file that is only
//   the start of the shipped database is our own copy cut short by an earlier start, and is
//   simply copied again;
// - the copy goes through a temporary file, so it is never left half-written under its name.
// Answers what to tell the user (empty when all went well); `usable` is false when `db` could
// not be made (the shipped database is then to be used as it is); `copied`, when given, is set
// to whether `db` is now a fresh copy of `shipped`.
std::string PrepareDatabase(const std::u16string& db, const std::u16string& shipped, bool& usable,
                            bool* copied = nullptr);

// Copies `source` to `dest` through a temporary file beside `dest`; empty when done, else why not.
std::string CopyWhole(const std::u16string& source, const std::u16string& dest);

} // namespace vdp
