/*
 * Reads, writes, copies and examines files whose names are mostly held as UTF-16 and turned into
 * UTF-8 for the system call. System errors come back as false, 0, -1, empty text or an empty
 * stamp, not as exceptions. Whole-file reading and writing go through two loops that cope with
 * short transfers and interrupted calls. The path helpers work on the text alone and do not touch
 * the disk.
 */
#include "util/files.h"

#include "util/strutil.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace vdp {

namespace {

std::string OsName(const std::u16string& name) {
    return Utf16ToUtf8(name);
}

bool IsSeparator(char16_t ch) {
    return ch == u'/' || ch == u'\\';
}

bool ReadAll(const std::string& path, std::string& bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    // The size serves just to reserve memory. Files under /proc report 0 yet have content, so the
    // loop reads until the end whatever was reported.
    if (::fstat(fd, &st) == 0 && st.st_size > 0) bytes.reserve(static_cast<size_t>(st.st_size));
    bool ok = true;
    char buf[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        bytes.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    // After an error the bytes read so far are still in the string; FileToStringEx does not pass
    // them on.
    return ok;
}

bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // One write may take fewer bytes than asked for; the next continues where it stopped.
        done += static_cast<size_t>(n);
    }
    return true;
}

// The bytes after a UTF-16LE byte-order mark, as UTF-8.
std::string Utf16LeToUtf8(const std::string& bytes) {
    std::u16string wide;
    wide.reserve(bytes.size() / 2);
    // Starts behind the two mark bytes, and an odd last byte is dropped: FF FE 41 00 42 gives "A".
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        const auto lo = static_cast<unsigned char>(bytes[i]);
        const auto hi = static_cast<unsigned char>(bytes[i + 1]);
        // The low byte comes first, so 95 09 becomes 0x0995.
        wide.push_back(static_cast<char16_t>(lo | (hi << 8)));
    }
    return Utf16ToUtf8(wide);
}

bool StatName(const std::u16string& name, struct stat& st) {
    return ::stat(OsName(name).c_str(), &st) == 0;
}

} // namespace

bool FileToStringEx(const std::u16string& fileName, std::string& text, bool zeroToSpace, bool detectUTF16) {
    text.clear();
    try {
        std::string bytes;
        if (!ReadAll(OsName(fileName), bytes)) return false;
        // Text found to be UTF-16 returns from here, so zeroToSpace has no effect on it.
        if (detectUTF16 && bytes.size() > 1 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
            static_cast<unsigned char>(bytes[1]) == 0xFE) {
            text = Utf16LeToUtf8(bytes);
            return true;
        }
        if (zeroToSpace) {
            for (char& ch : bytes)
                if (ch == '\0') ch = ' ';
        }
        text = std::move(bytes);
        return true;
    } catch (...) { // out of memory for a huge file: report it like any read error
        text.clear();
        return false;
    }
}

// Here an unreadable file looks the same as an empty one; the form returning bool tells them
// apart.
std::string FileToStringEx(const std::u16string& fileName, bool zeroToSpace, bool detectUTF16) {
    std::string text;
    FileToStringEx(fileName, text, zeroToSpace, detectUTF16);
    return text;
}

std::string FileToString(const std::u16string& fileName) {
    return FileToStringEx(fileName, false, false);
}

bool StringToFile(const std::string& text, const std::u16string& fileName) {
    try {
        // A name without a folder part lives in the current folder, which exists.
        const std::u16string dir = ExtractFilePath_W(fileName);
        if (!dir.empty() && !DirExists_W(dir)) {
            ForceDirectories_W(dir);
            // ForceDirectories_W reports nothing, so the folder itself is the proof that it
            // worked.
            if (!DirExists_W(dir)) return false;
        }
        if (FileExists_W(fileName)) {
            // The old file is unlinked rather than overwritten, so a program that has it open
            // keeps reading the old bytes.
            DeleteFile_W(fileName);
            if (FileExists_W(fileName)) return false;
        }
        const int fd = ::open(OsName(fileName).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) return false;
        const bool written = WriteAll(fd, text);
        // Some file systems report a failed write as late as close, so its result counts too.
        const bool closed = ::close(fd) == 0;
        return written && closed;
    } catch (...) {
        return false;
    }
}

// "/a/b.txt" gives "/a/". A name without a separator, or a lone "/", gives an empty string, which
// StringToFile takes as having no folder to create.
std::u16string ExtractFilePath_W(const std::u16string& name) {
    // The last character is skipped on purpose: "/a/b/" names folder b, whose parent is "/a/".
    for (size_t i = name.size() < 2 ? 0 : name.size() - 1; i-- > 0;) {
        if (IsSeparator(name[i])) return name.substr(0, i + 1);
    }
    return {};
}

std::u16string ExtractFileExt_W(const std::u16string& name) {
    for (size_t i = name.size(); i-- > 0;) {
        const char16_t ch = name[i];
        // The dot belongs to the result, and at most 1000 characters follow it.
        if (ch == u'.') return name.substr(i, 1001);
        // A dot in a folder's name is no extension: "/a.b/c" gives an empty string.
        if (ch == u'/' || ch == u':' || ch == u'\\') break;
    }
    return {};
}

std::u16string DirSlash(const std::u16string& dir) {
    // An empty name stays empty; a slash added to it would turn the current folder into the root.
    if (dir.empty() || IsSeparator(dir.back())) return dir;
    return dir + u'/';
}

std::u16string DirNoSlash(const std::u16string& dir) {
    // A lone "/" is kept, as it is the root. One separator is removed, so "/a//" becomes "/a/".
    if (dir.size() >= 2 && IsSeparator(dir.back())) return dir.substr(0, dir.size() - 1);
    return dir;
}

std::u16string FixPath(const std::u16string& name) {
    std::u16string out = name;
    for (char16_t& ch : out)
        if (ch == u'\\') ch = u'/';
    return out;
}

bool FileExists_W(const std::u16string& name) {
    struct stat st {};
    // stat follows symbolic links, so a link to nothing counts as missing; whatever exists and is
    // not a folder counts as a file.
    return StatName(name, st) && !S_ISDIR(st.st_mode);
}

bool DirExists_W(const std::u16string& dir) {
    struct stat st {};
    return StatName(dir, st) && S_ISDIR(st.st_mode);
}

void ForceDirectories_W(const std::u16string& dir) {
    const std::u16string name = DirNoSlash(dir);
    if (name.empty()) return;
    try {
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(OsName(name)), ec);
    } catch (...) { // only allocation can throw here; the caller checks DirExists_W anyway
    }
}

bool DeleteFile_W(const std::u16string& name) {
    return ::unlink(OsName(name).c_str()) == 0;
}

bool RenameFile_W(const std::u16string& oldName, const std::u16string& newName) {
    // A file already at the new name is replaced in one step; a move to another file system fails.
    return std::rename(OsName(oldName).c_str(), OsName(newName).c_str()) == 0;
}

int CopyFile_W(const std::u16string& source, const std::u16string& dest) {
    try {
        const std::string from = OsName(source);
        const std::string to = OsName(dest);
        struct stat st {};
        if (::stat(from.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return 0;
        std::error_code ec;
        std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
        if (ec) return 0;
        // The copy keeps the source's modification time, taken before copying, while its access
        // time is left alone. If setting the time fails the result is 0 although the copy is
        // there.
        const struct timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
        return ::utimensat(AT_FDCWD, to.c_str(), times, 0) == 0 ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int64_t GetFileSize_W(const std::u16string& name) {
    struct stat st {};
    // -1 sets a missing file or a folder apart from an empty file, whose size is 0.
    if (!StatName(name, st) || S_ISDIR(st.st_mode)) return -1;
    return static_cast<int64_t>(st.st_size);
}

TFileStamp StampOf(const std::string& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return {};
    // Whole nanoseconds since 1970 fit into 64 signed bits until the year 2262.
    const auto ns = [](const timespec& t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; };
    // Size and modification time can match after a change, since CopyFile_W carries the time over;
    // the inode and the change time can still differ.
    return {uint64_t(info.st_dev), uint64_t(info.st_ino), uint64_t(info.st_size),
            ns(info.st_mtim),      ns(info.st_ctim),      true};
}

} // namespace vdp
