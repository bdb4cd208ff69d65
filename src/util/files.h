#pragma once
// Whole-file reading and writing, and file-name helpers on wide (UTF-16) names.
// Names are converted to UTF-8 for the system. None of these raise: failure shows in the
// result (false, empty text, 0 or -1).

#include <cstdint>
#include <string>

namespace vdp {

// Reads the whole file into `text`. With `detectUTF16`, a file starting with FF FE is read as
// UTF-16LE and converted to UTF-8 (an odd last byte is dropped); otherwise the bytes come back
// unchanged, with zero bytes turned into blanks when `zeroToSpace` is set.
// False (and `text` empty) when the file is missing or cannot be read.
bool FileToStringEx(const std::u16string& fileName, std::string& text, bool zeroToSpace, bool detectUTF16);
// The same, answering the text (empty on failure).
std::string FileToStringEx(const std::u16string& fileName, bool zeroToSpace, bool detectUTF16);
// The file's bytes unchanged (empty on failure).
std::string FileToString(const std::u16string& fileName);

// Replaces the file by `text`, creating missing folders first. A failed write may leave
// a partial file behind.
bool StringToFile(const std::string& text, const std::u16string& fileName);

// Everything up to and including the last "/" or "\" before the last character; empty when
// there is none (so "/a/b/" gives "/a/").
std::u16string ExtractFilePath_W(const std::u16string& name);
// The last "." and what follows it (at most 1000 characters); empty when a "/", ":" or "\"
// comes first from the end.
std::u16string ExtractFileExt_W(const std::u16string& name);
// Appends "/" unless the name already ends in a separator; empty stays empty.
std::u16string DirSlash(const std::u16string& dir);
// Removes one trailing separator; a name of one character (a lone "/") stays.
std::u16string DirNoSlash(const std::u16string& dir);
// Every "\" becomes "/".
std::u16string FixPath(const std::u16string& name);

// True for an existing file that is not a folder.
bool FileExists_W(const std::u16string& name);
bool DirExists_W(const std::u16string& dir);
// Creates the folder and all missing parents; check with DirExists_W.
void ForceDirectories_W(const std::u16string& dir);
// Deletes the file; callers check FileExists_W afterwards.
bool DeleteFile_W(const std::u16string& name);
bool RenameFile_W(const std::u16string& oldName, const std::u16string& newName);
// Copies (replacing `dest`) and gives the copy the source's modification time; 1 on success, 0 otherwise.
int CopyFile_W(const std::u16string& source, const std::u16string& dest);
// Size in bytes; -1 when there is no such file.
int64_t GetFileSize_W(const std::u16string& name);

// What identifies a file's version on disk without reading it; a later difference means someone
// wrote it. Exists is false (and the rest 0) when it cannot be looked at.
struct TFileStamp {
    uint64_t Device = 0, Inode = 0, Size = 0;
    int64_t ModifiedNs = 0, ChangedNs = 0;
    bool Exists = false;
    bool operator==(const TFileStamp&) const = default;
};
TFileStamp StampOf(const std::string& file);

} // namespace vdp
