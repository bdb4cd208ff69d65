/*
 * Gets the song database into place for a start and words whatever went wrong for the user.
 * PrepareDatabase leads: it first clears away what can't be a database, deleting it or moving it
 * with SetAside, and then, if the place is free, has CopyWhole fill it from the shipped file.
 * Problems travel as texts, where empty means none, and no state is kept between calls.
 * FolderWriteProblem stands apart and only answers whether a folder can be written to.
 */
#include "controller/datafiles.h"

#include "util/dates.h"
#include "util/files.h"
#include "util/strutil.h"
#include "xmlstore/streams.h"
#include "xmlstore/xmlfile.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace vdp {

namespace {

namespace fs = std::filesystem;

// A database smaller than this is a failed copy or a damaged file.
constexpr int64_t MinDataFileSize = 1000000;

fs::path PathOf(const std::u16string& name) {
    return fs::path(Utf16ToUtf8(name));
}

// Something is there, and it is not a plain file.
bool IsNotAFile(const std::u16string& name) {
    std::error_code error;
    // Looks at a link itself, not at its target, so even a link that leads nowhere counts as
    // something in the way. A missing name gives false.
    const fs::file_status status = fs::symlink_status(PathOf(name), error);
    return !error && fs::exists(status) && !fs::is_regular_file(status);
}

// The file holds the first bytes of `shipped` and nothing else: our own copy, cut short.
bool IsStartOf(const std::u16string& name, const std::u16string& shipped) {
    const std::string part = FileToString(name);
    // An empty file holds nothing that could be lost, so it counts as a copy that never got going.
    if (part.empty()) return true;
    const std::string whole = FileToString(shipped);
    // Strictly shorter: with "ABCDEF" shipped, "ABC" is a cut copy, but "ABX" and a full "ABCDEF"
    // are not.
    return part.size() < whole.size() && whole.compare(0, part.size(), part) == 0;
}

} // namespace

std::string FolderWriteProblem(const std::u16string& dir) {
    if (!DirExists_W(dir)) return "it is not a folder";
    // Asked of the system, not tried: a test write would cost a file and two flushes at every start.
    if (::access(Utf16ToUtf8(dir).c_str(), W_OK) != 0) return std::strerror(errno);
    return {};
}

std::string SetAside(const std::u16string& fileName, const std::string& what, const std::string& instead) {
    // rename replaces an existing target, so the time in the name keeps files set aside earlier
    // from being overwritten.
    const std::u16string aside = fileName + u".damaged-" + Utf8ToUtf16(YYYYMMDDHHMMSS("-"));
    std::error_code error;
    fs::rename(PathOf(fileName), PathOf(aside), error);
    if (!error)
        return "The " + what + " could not be read and was set aside as\n" + Utf16ToUtf8(aside) +
               "\n\nVeladrin Player starts with " + instead + ".";
    // Both outcomes return a text, so a caller learns whether the name is free only by looking at
    // the disk again, as PrepareDatabase does.
    return "The " + what + " could not be read, and it could not be moved aside (" + error.message() +
           "), so it was left in place as it is:\n" + Utf16ToUtf8(fileName) +
           "\n\nVeladrin Player starts with " + instead + ".";
}

std::string CopyWhole(const std::u16string& source, const std::u16string& dest) {
    try {
        // The source is opened before the replacement of dest begins. Exceptions from either end
        // become the returned text.
        TwsFileStream in(source, TwsFileStream::fmOpenRead);
        ReplaceFile(dest, {}, [&in](TStream& out) {
            std::vector<char> buffer(256 * 1024);
            while (const int64_t n = in.Read(buffer.data(), int64_t(buffer.size())))
                out.Write(buffer.data(), n);
        });
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

std::string PrepareDatabase(const std::u16string& db, const std::u16string& shipped, bool& usable,
                            bool* copied) {
    if (copied) *copied = false;
    std::string told;
    const std::string instead = "the database it came with";
    if (IsNotAFile(db)) {
        // Both limits must be undercut, so a small shipped database doesn't condemn its own full
        // copy. With 600000 bytes shipped, a copy of 600000 is kept and one of 400000 is examined.
        told = SetAside(db, "song database (a folder or another non-file stands in its place)", instead);
    } else if (FileExists_W(db) && GetFileSize_W(db) < MinDataFileSize &&
               GetFileSize_W(db) < GetFileSize_W(shipped)) {
        // Deleting is right only for bytes the shipped file also holds; other content might be the
        // user's and is moved instead.
        if (IsStartOf(db, shipped))
            DeleteFile_W(db); // our own copy, cut short: it is made again below
        else
            told = SetAside(db, "song database (too short to be one)", instead);
    }
    usable = true;
    // A file still standing here is not copied over.
    if (FileExists_W(db)) return told;
    if (IsNotAFile(db)) {
        usable = false;
        return told;
    }
    const std::string problem = CopyWhole(shipped, db);
    if (problem.empty()) {
        if (copied) *copied = true;
        return told;
    }
    usable = false;
    return told + (told.empty() ? "" : "\n\n") + "The song database could not be copied to\n" +
           Utf16ToUtf8(db) + "\n(" + problem +
           ").\n\nVeladrin Player shows the songs it came with; new and corrected songs cannot be kept until "
           "there is room.";
}

} // namespace vdp
