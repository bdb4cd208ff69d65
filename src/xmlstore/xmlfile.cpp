#include "xmlstore/xmlfile.h"

#include "util/files.h"
#include "util/geometry.h"
#include "util/strutil.h"
#include "xmlstore/streams.h"
#include "xmlstore/textout.h"
#include "xmlstore/xmlbinary.h"
#include "xmlstore/zstreams.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <new>
#include <random>
#include <thread>

namespace vdp {

namespace {

constexpr size_t SavePieceSize = 256 * 1024;
constexpr int RenameRetryMs = 20;

std::string SysError(const char* what, const std::u16string& name) {
    return std::string(what) + " " + Utf16ToUtf8(name) + ": " + std::strerror(errno);
}

// Temporary files of a save are "<target>" + TempMark + "<pid>-<counter>-<random><ending>":
// unique, so that two writers never share one, and known, so that those left behind by a
// writer that died can be found again.
constexpr std::string_view TempMark = ".vdtmp-";
constexpr int CreateAttempts = 100;

std::string NewTempName(const std::string& target, const std::string& ending) {
    static std::atomic<uint64_t> counter{0};
    static const uint32_t salt = std::random_device{}();
    thread_local std::mt19937 random(
        salt ^ static_cast<uint32_t>(std::hash<std::thread::id>{}(std::this_thread::get_id())));
    char tail[64];
    std::snprintf(tail, sizeof tail, "%ld-%llu-%08x", static_cast<long>(::getpid()),
                  static_cast<unsigned long long>(++counter), static_cast<unsigned>(random()));
    return target + std::string(TempMark) + tail + ending;
}

bool SameFile(int fd, const std::string& name) {
    struct stat a {
    }, b{};
    return ::fstat(fd, &a) == 0 && ::stat(name.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

int LockExclusive(int fd, int how) {
    int rc;
    do {
        rc = ::flock(fd, how);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

// Creates a new temporary file beside `target`, locked for as long as it stays open; its
// name goes to `temp`. The writer holds the lock until its rename: an unlocked file of ours
// belongs to nobody.
int CreateTemp(const std::string& target, const std::string& ending, int mode, std::string& temp) {
    for (int attempt = 0; attempt < CreateAttempts; ++attempt) {
        temp = NewTempName(target, ending);
        int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) throw EFileStreamError(SysError("cannot create", Utf8ToUtf16(temp)));
        // A cleaner may have taken the file for stale before we locked it and removed it.
        if (LockExclusive(fd, LOCK_EX) == 0 && SameFile(fd, temp)) return fd;
        ::close(fd);
    }
    throw EFileStreamError("cannot create a temporary file beside " + target);
}

// Removes temporary files of ours for `target` that no writer holds any more (their writer
// died or was killed). Best effort: a save never fails because of them.
void RemoveStaleTemps(const std::string& target) {
    const size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    const std::string prefix =
        (slash == std::string::npos ? target : target.substr(slash + 1)) + std::string(TempMark);
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    while (const dirent* entry = ::readdir(d)) {
        if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) != 0) continue;
        const std::string path = (slash == std::string::npos ? "" : dir) + entry->d_name;
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        if (LockExclusive(fd, LOCK_EX | LOCK_NB) == 0 && SameFile(fd, path)) ::unlink(path.c_str());
        ::close(fd);
    }
    ::closedir(d);
}

// Makes a rename durable. Best effort: the new file is already in place when this runs.
void SyncFolderOf(const std::u16string& fileName) {
    std::u16string dir = ExtractFilePath_W(fileName);
    std::string path = dir.empty() ? "." : Utf16ToUtf8(dir);
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// A plain document starts with "<" and has the ">" of its first tag among its first bytes,
// with no control byte in between; anything else is taken for compressed data. A byte-order
// mark and white space before the "<" are allowed: hand-edited files have them. (A zlib stream
// starts with 0x78, so neither can be mistaken for one.)
bool LooksPlain(const unsigned char* head, size_t n) {
    size_t i = 0;
    if (n >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) i = 3;
    while (i < n && (head[i] == ' ' || head[i] == '\t' || head[i] == '\r' || head[i] == '\n'))
        ++i;
    if (i >= n || head[i] != '<') return false;
    const size_t open = i;
    for (++i; i < n; ++i) {
        if (head[i] == '>' && i >= open + 2) return true;
        if (head[i] < 32) return false;
    }
    return false;
}

// What a file that is neither our text nor a zlib stream (which starts with 0x78) is, when its
// first bytes tell: text in another encoding, or no text at all. Null when they do not tell.
const char* TextOfAnotherKind(const unsigned char* head, size_t n) {
    if (n >= 4 && head[0] == 0xFF && head[1] == 0xFE && head[2] == 0 && head[3] == 0) return "UTF-32 text";
    if (n >= 4 && head[0] == 0 && head[1] == 0 && head[2] == 0xFE && head[3] == 0xFF) return "UTF-32 text";
    if (n >= 2 && ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF)))
        return "UTF-16 text";
    if (n >= 2 && ((head[0] == '<' && head[1] == 0) || (head[0] == 0 && head[1] == '<')))
        return "UTF-16 text without a byte-order mark";
    if (n >= 6 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF && head[3] == 0xEF &&
        head[4] == 0xBB && head[5] == 0xBF)
        return "text with two byte-order marks";
    if (n >= 1 && head[0] == 0) return "no text: it begins with a zero byte";
    return nullptr;
}

// Enough bytes to see past a byte-order mark and some blank lines to the first tag.
constexpr int64_t HeadSize = 256;

template <typename TVisit> void ForEachAttachment(TXMLNode& node, TVisit visit) {
    if (TXMLBinaryInfo* b = node.Binary()) visit(*b);
    for (TXMLNode* child : node.Items())
        ForEachAttachment(*child, visit);
}

// Points attachments that read from `from` at `to` (same offsets: `to` holds the same bytes).
void Rebind(TXMLNode& root, TStream* from, TStream* to) {
    ForEachAttachment(root, [&](TXMLBinaryInfo& b) {
        if (b.Mode == bmSource && b.Source == from) b.Source = to;
    });
}

// Copies the bytes of attachments still reading from `old` into streams of their own, so that
// `old` can be closed.
void DetachFrom(TXMLNode& root, TStream* old) {
    if (!old) return;
    ForEachAttachment(root, [&](TXMLBinaryInfo& b) {
        if (b.Mode != bmSource || b.Source != old) return;
        auto copy = std::make_unique<TMemoryStream>();
        b.SaveToStream(nullptr, copy.get(), false);
        std::u16string ext = b.Ext;
        int32_t info = b.Info;
        b.Clear();
        b.Mode = bmStream;
        b.OwnStream = std::move(copy);
        b.Ext = ext;
        b.Info = info;
    });
}

std::u16string BackupName(const std::u16string& fileName) {
    std::u16string ext = ExtractFileExt_W(fileName);
    return fileName.substr(0, fileName.size() - ext.size()) + u".~bak";
}

// Keeps the current content of `fileName` under `backup` (a second link, else a copy).
void MakeBackup(const std::u16string& fileName, const std::u16string& backup) {
    if (!FileExists_W(fileName)) return;
    DeleteFile_W(backup);
    if (::link(Utf16ToUtf8(fileName).c_str(), Utf16ToUtf8(backup).c_str()) == 0) return;
    if (CopyFile_W(fileName, backup) != 1)
        throw EFileStreamError("cannot keep a backup of " + Utf16ToUtf8(fileName));
}

} // namespace

namespace {

// The file a path names once its symbolic links are followed (at most 40 of them); the path
// itself when it is no link.
std::string LinkTarget(const std::string& name) {
    namespace fs = std::filesystem;
    fs::path path(name);
    std::error_code ec;
    for (int links = 0; links < 40 && fs::is_symlink(path, ec); ++links) {
        const fs::path to = fs::read_symlink(path, ec);
        if (ec) break;
        path = to.is_absolute() ? to : path.parent_path() / to;
    }
    return path.string();
}

} // namespace

void ReplaceFile(const std::u16string& linkName, const std::u16string& tempEnding,
                 const std::function<void(TStream&)>& fill, const std::function<void()>& beforeRename,
                 int mode) {
    // A symbolic link stays: the file it points to is the one replaced.
    const std::u16string fileName = Utf8ToUtf16(LinkTarget(Utf16ToUtf8(linkName)));
    std::u16string dir = ExtractFilePath_W(fileName);
    if (!dir.empty() && !DirExists_W(dir)) ForceDirectories_W(dir);
    const std::string target = Utf16ToUtf8(fileName);
    RemoveStaleTemps(target);
    std::string temp;
    const int fd =
        CreateTemp(target, tempEnding.empty() ? std::string(".tmp") : Utf16ToUtf8(tempEnding), mode, temp);
    // The stream keeps the temporary file locked until it has taken the target's place.
    TwsFileStream out(fd, Utf8ToUtf16(temp));
    try {
        fill(out);
        out.Sync();
        if (beforeRename) beforeRename();
        if (std::rename(temp.c_str(), target.c_str()) != 0) {
            // Another program may hold the old file for a moment (a backup, an indexer): one
            // more try after a short pause.
            std::this_thread::sleep_for(std::chrono::milliseconds(RenameRetryMs));
            if (std::rename(temp.c_str(), target.c_str()) != 0)
                throw EFileStreamError(SysError("cannot replace", fileName));
        }
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
    SyncFolderOf(fileName);
}

// ---------------------------------------------------------------- loading

std::unique_ptr<TStream> TXMLNode::OpenFileStream(const std::u16string& fileName) {
    return std::make_unique<TwsFileStream>(fileName, TwsFileStream::fmOpenRead);
}

std::unique_ptr<TStream> TCompressedXmlFile::OpenFileStream(const std::u16string& fileName) {
    std::unique_ptr<TStream> file = TXmlFile::OpenFileStream(fileName);
    const int64_t size = file->Size();
    if (size <= 3) return file;
    unsigned char head[HeadSize];
    int64_t n = file->Read(head, std::min<int64_t>(HeadSize, size));
    file->SetPosition(0);
    if (LooksPlain(head, static_cast<size_t>(n))) return file;
    if (const char* kind = TextOfAnotherKind(head, static_cast<size_t>(n)))
        throw EDocumentDamaged(std::string("the file is ") + kind +
                               ", not a document of this program (UTF-8 text or "
                               "compressed data)");
    return std::make_unique<TInflateStream>(std::move(file));
}

void TXMLNode::LoadFromFileW(const std::u16string& fileName) {
    ClearData(false);
    CloseFile();
    SetReadErrorText({});
    if (!FileExists_W(fileName)) return;
    const bool track = TrackModified();
    SetTrackModified(false);
    try {
        std::unique_ptr<TStream> stream = OpenFileStream(fileName);
        stream->AttachmentCount = 0;
        Read(*stream);
        // Part of a document is never taken for the whole: it would be saved over the file.
        if (ReadError()) throw EXmlReadError(ReadErrorText());
        auto* inflating = dynamic_cast<TInflateStream*>(stream.get());
        if (inflating) inflating->ReadToEnd();
        if (stream->AttachmentCount > 0) {
            if (inflating) {
                // Attachments need a stream they can seek in: inflate the file once more, whole.
                TwsFileStream file(fileName, TwsFileStream::fmOpenRead);
                auto whole = std::make_unique<TMemoryStream>(InflateAll(file));
                Rebind(*this, stream.get(), whole.get());
                stream = std::move(whole);
            }
            SetDataSource(std::move(stream));
        }
    } catch (const std::bad_alloc&) {
        ClearData(false);
        SetTrackModified(track);
        SetReadErrorText("Out of memory reading " + Utf16ToUtf8(fileName));
        throw EXmlReadError(ReadErrorText());
    } catch (...) {
        ClearData(false);
        SetTrackModified(track);
        throw;
    }
    SetTrackModified(track);
}

void TXmlFile::Load(const std::u16string& fileName) {
    FileName = fileName;
    FAside.clear();
    FStampName.clear();
    LoadFromFileW(fileName);
    FStamp = StampOf(Utf16ToUtf8(fileName));
    FStampName = fileName;
}

void TXmlFile::TakeAsLoadedFrom(const std::u16string& fileName) {
    FileName = fileName;
    FAside.clear();
    FStamp = StampOf(Utf16ToUtf8(fileName));
    FStampName = fileName;
}

// ---------------------------------------------------------------- saving

namespace {

// Replaces `fileName` with the plain text of `node`; throws EFileStreamError when it fails.
void WritePlain(const TXMLNode& node, const std::u16string& fileName) {
    ReplaceFile(fileName, {}, [&](TStream& out) {
        TTextOut text(
            [&out](std::string_view piece) { out.Write(piece.data(), static_cast<int64_t>(piece.size())); },
            SavePieceSize);
        node.RenderText(text, "\t");
    });
}

} // namespace

bool TXMLNode::SaveToFile2(const std::u16string& fileName) const {
    if (fileName.empty()) return false;
    try {
        WritePlain(*this, fileName);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TXmlFile::SaveChecked(const std::function<void(const std::u16string&)>& write) {
    if (FileName.empty()) return false;
    if (!FAside.empty() && FStampName == FileName) {
        write(FAside);
        return true;
    }
    // Only a stamp of this very file tells (FileName may have been set to another since).
    if (KeepOthersChanges && FStampName == FileName && StampOf(Utf16ToUtf8(FileName)) != FStamp) {
        // Another program wrote the file: both versions are kept, ours beside it.
        char when[32];
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        std::strftime(when, sizeof when, "%Y%m%d-%H%M%S", &local);
        const std::u16string aside = FileName + Utf8ToUtf16(std::string(".mine-") + when);
        write(aside);
        FAside = aside;
        const std::string name = Utf16ToUtf8(FileName);
        throw EFileChangedOnDisk(name.substr(name.rfind('/') + 1) +
                                     " was changed by another program since it was read; it is left as that "
                                     "program wrote it, and this program's version is kept in " +
                                     Utf16ToUtf8(aside),
                                 aside);
    }
    write(FileName);
    FStamp = StampOf(Utf16ToUtf8(FileName));
    FStampName = FileName;
    FAside.clear();
    return true;
}

bool TXmlFile::Save() {
    return SaveChecked([this](const std::u16string& fileName) { WritePlain(*this, fileName); });
}

bool TXmlFile::SaveAs(const std::u16string& fileName, bool keepName) {
    if (keepName) FileName = fileName;
    if (fileName.empty()) return false;
    WritePlain(*this, fileName);
    if (keepName) {
        FStamp = StampOf(Utf16ToUtf8(fileName));
        FStampName = fileName;
        FAside.clear();
    }
    return true;
}

bool TCompressedXmlFile::Save() {
    return SaveChecked([this](const std::u16string& fileName) {
        ReplaceFile(fileName, {}, [&](TStream& out) {
            TDeflateWriter zip(out);
            TTextOut text([&zip](std::string_view piece) { zip.Add(std::string(piece)); }, SavePieceSize);
            RenderText(text, "\t");
            zip.Finish();
        });
    });
}

bool TXMLNode::SaveToFile(const std::u16string& fileName, int indent, bool keepBackup, int verify,
                          int* againCount) {
    // Attachments are re-pointed at the new file only once it is in place, so a failed save
    // changes nothing about them.
    std::vector<TAttachmentCopy> copies;
    try {
        ReplaceFile(
            fileName, {},
            [&](TStream& out) {
                out.AttachmentCount = 0;
                copies.clear();
                WriteCopies(out, indent, copies);
            },
            [&] {
                if (keepBackup) MakeBackup(fileName, BackupName(fileName));
            });
    } catch (const std::exception&) {
        return false;
    }
    std::unique_ptr<TStream> source;
    if (!copies.empty()) {
        try {
            source = std::make_unique<TwsFileStream>(fileName, TwsFileStream::fmOpenRead);
        } catch (const std::exception&) {
            return false; // the attachments still read from where they were
        }
        for (const TAttachmentCopy& c : copies)
            c.Binary->SetPositionInSource(source.get(), c.Start, c.Size);
    }
    DetachFrom(*this, DataSource());
    SetDataSource(std::move(source));
    if (verify != 0) {
        TMemoryStream again;
        Write(again, indent);
        Rebind(*this, &again, DataSource());
        int diff = 1;
        try {
            TwsFileStream file(fileName, TwsFileStream::fmOpenRead);
            diff = CompareStreams(again, file);
        } catch (const std::exception&) {
        }
        if (diff != 0) {
            if (againCount) ++*againCount;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return SaveToFile(fileName, indent, keepBackup, 0);
        }
    }
    return true;
}

int TXMLNode::CompareStreams(TStream& a, TStream& b) {
    if (a.Size() != b.Size()) return 1;
    a.SetPosition(0);
    b.SetPosition(0);
    char pa[1024], pb[1024];
    for (;;) {
        int64_t na = a.Read(pa, sizeof(pa));
        int64_t nb = b.Read(pb, sizeof(pb));
        if (na != nb) return 2;
        if (na <= 0) return 0;
        if (std::memcmp(pa, pb, static_cast<size_t>(na)) != 0) return -1;
    }
}

// ---------------------------------------------------------------- window positions

bool TXMLNode::FormPosSave(const TFormPlacement* form, bool save) {
    if (!form) return false;
    FOCN("mx", "")->SetBValue(form->Maximized);
    const std::string prefix = form->Maximized ? "mx_" : "";
    FOCN(prefix + "lx", "")->SetIValue(form->Bounds.Left);
    FOCN(prefix + "ty", "")->SetIValue(form->Bounds.Top);
    FOCN(prefix + "wx", "")->SetIValue(form->Bounds.Width);
    FOCN(prefix + "hy", "")->SetIValue(form->Bounds.Height);
    if (save) {
        for (TXMLNode* node = this; node; node = node->Parent()) {
            if (auto* file = dynamic_cast<TXmlFile*>(node)) {
                try {
                    file->TXmlFile::Save();
                } catch (const std::exception&) {
                    return false;
                }
                break;
            }
        }
    }
    return true;
}

bool TXMLNode::FormPosLoad(TFormPlacement* form, bool keepInView) {
    if (!form) return false;
    bool found = false;
    if (FindNode("lx")) {
        form->Bounds = {IVal("lx", 0), IVal("ty", 0), IVal("wx", 0), IVal("hy", 0)};
        found = true;
    }
    if (FindNode("mx")) {
        form->Maximized = BVal("mx", false);
        found = true;
    }
    if (keepInView && KeepFormInView(form->Bounds, form->Monitors)) found = true;
    return found;
}

} // namespace vdp
