/*
 * Exercises the file helpers on plain name strings and on real files in a temporary folder that
 * FilesTest creates for each test. The helpers take UTF-16 names, which Name builds from relative
 * paths, while WriteBytes and ReadBytes reach the same files by their UTF-8 names through standard
 * streams. This way a helper's result is compared with independent reads and writes. Failures are
 * expected as return values: false, 0 or -1, depending on the helper.
 */
#include "util/files.h"

#include "support/tempdir.h"
#include "util/strutil.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace vdp {
namespace {

namespace fs = std::filesystem;

std::u16string W(const std::string& utf8) {
    return Utf8ToUtf16(utf8);
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    // The temporary stream is closed at the end of the statement, so the bytes are in the file
    // before a helper opens it.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(FileNames, PathPartsAndSlashes) {
    // A separator in last position does not count for the path part, so "/a/b/" gives "/a/" and
    // "/" gives nothing. An extension starts at the last dot, provided no slash, backslash or
    // colon follows it, and keeps at most 1000 characters after the dot. DirNoSlash removes one
    // separator and leaves a lone "/" alone.
    const struct {
        std::u16string Got;
        std::u16string Want;
    } cases[] = {
        {ExtractFilePath_W(u"/a/b/"), u"/a/"},
        {ExtractFilePath_W(u"/a/b"), u"/a/"},
        {ExtractFilePath_W(u"a\\b"), u"a\\"},
        {ExtractFilePath_W(u"//"), u"/"},
        {ExtractFilePath_W(u"b"), u""},
        {ExtractFilePath_W(u"/"), u""},
        {ExtractFileExt_W(u"/x.y/z"), u""},
        {ExtractFileExt_W(u"/d/song.mp3"), u".mp3"},
        {ExtractFileExt_W(u"a.tar.gz"), u".gz"},
        {ExtractFileExt_W(u"x.y\\z"), u""},
        {ExtractFileExt_W(u"x.y:z"), u""},
        {ExtractFileExt_W(u"a."), u"."},
        {ExtractFileExt_W(u"a." + std::u16string(1200, u'e')), u"." + std::u16string(1000, u'e')},
        {DirSlash(u""), u""},
        {DirSlash(u"/a"), u"/a/"},
        {DirSlash(u"a\\"), u"a\\"},
        {DirNoSlash(u"/"), u"/"},
        {DirNoSlash(u"/a/"), u"/a"},
        {DirNoSlash(u"/a//"), u"/a/"},
        {DirNoSlash(u"a\\"), u"a"},
        {FixPath(u"C:\\a\\b/c"), u"C:/a/b/c"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf16ToUtf8(c.Got), Utf16ToUtf8(c.Want));
}

class FilesTest : public ::testing::Test {
protected:
    test::TTempDir Temp;
    std::u16string Name(const std::string& relative) const { return W(Temp.File(relative)); }
};

TEST_F(FilesTest, FileToStringExWithAUtf16ByteOrderMark) {
    // BOM, "a", "b", U+0995, then an odd trailing byte that is dropped.
    const std::string bytes("\xFF\xFE"
                            "a\0b\0\x95\x09"
                            "A",
                            9);
    WriteBytes(Temp.File("wide.txt"), bytes);
    std::string spaced = bytes;
    // Offsets 3 and 5 are the high bytes of "a" and "b", the only zeros among the nine bytes.
    spaced[3] = spaced[5] = ' ';
    // Detection takes precedence over zero replacement: if zeros became spaces first, the pair for
    // "a" would decode as U+2061. Without detection the bytes, mark included, come back as they
    // are or with just the zeros replaced.
    const struct {
        bool ZeroToSpace;
        bool DetectUTF16;
        std::string Want;
    } cases[] = {
        {false, true, "ab\xE0\xA6\x95"},
        {true, true, "ab\xE0\xA6\x95"},
        {false, false, bytes},
        {true, false, spaced},
    };
    for (const auto& c : cases) {
        // Filled beforehand to show that the call replaces the text and does not append to it.
        std::string text = "stale";
        EXPECT_TRUE(FileToStringEx(Name("wide.txt"), text, c.ZeroToSpace, c.DetectUTF16));
        EXPECT_EQ(text, c.Want) << "zeroToSpace=" << c.ZeroToSpace << " detect=" << c.DetectUTF16;
        EXPECT_EQ(FileToStringEx(Name("wide.txt"), c.ZeroToSpace, c.DetectUTF16), c.Want);
    }
    EXPECT_EQ(FileToString(Name("wide.txt")), bytes);
}

TEST_F(FilesTest, FileToStringExShortAndMissingFiles) {
    // A lone 0xFF is too short to be a mark and stays. A mark with nothing after it gives an empty
    // text, and a big-endian mark is not recognised, so those bytes come back unchanged.
    const struct {
        const char* File;
        std::string Bytes;
        std::string Want;
    } cases[] = {
        {"empty", "", ""},
        {"one", "\xFF", "\xFF"},
        {"bom-only", "\xFF\xFE", ""},
        {"big-endian", std::string("\xFE\xFF\0a", 4), std::string("\xFE\xFF\0a", 4)},
    };
    for (const auto& c : cases) {
        WriteBytes(Temp.File(c.File), c.Bytes);
        std::string text = "stale";
        EXPECT_TRUE(FileToStringEx(Name(c.File), text, false, true)) << c.File;
        EXPECT_EQ(text, c.Want) << c.File;
    }
    // A missing file, a folder and an empty name all fail, and the output is emptied so no old
    // text survives a failed read.
    for (const std::u16string& missing : {Name("missing"), W(Temp.Dir()), std::u16string()}) {
        std::string text = "stale";
        EXPECT_FALSE(FileToStringEx(missing, text, true, true)) << Utf16ToUtf8(missing);
        EXPECT_TRUE(text.empty());
    }
}

TEST_F(FilesTest, StringToFileCreatesMissingFoldersAndReplaces) {
    const std::u16string name = Name("a/b/c/data.bin");
    const std::string bytes("x\0y", 3);
    // Longer than the second text, so a write that failed to truncate would leave a visible tail.
    ASSERT_TRUE(StringToFile("a much longer old content", name));
    ASSERT_TRUE(StringToFile(bytes, name));
    EXPECT_EQ(ReadBytes(Temp.File("a/b/c/data.bin")), bytes);

    // Empty content still leaves a file behind, with size 0.
    ASSERT_TRUE(StringToFile("", name));
    EXPECT_TRUE(FileExists_W(name));
    EXPECT_EQ(GetFileSize_W(name), 0);
}

TEST_F(FilesTest, StringToFileFailsWhenTheFolderCannotExist) {
    // A regular file takes the name that the next call needs as a folder, so the folder cannot be
    // created.
    WriteBytes(Temp.File("plain"), "x");
    EXPECT_FALSE(StringToFile("y", Name("plain/inner.txt")));
    EXPECT_FALSE(StringToFile("y", W(Temp.Dir()))); // a folder's name, not a file's
    EXPECT_EQ(ReadBytes(Temp.File("plain")), "x");
}

TEST_F(FilesTest, NonAsciiNamesReachTheSystemAsUtf8) {
    // Used for both the folder and the file, so the conversion is checked in each part of the
    // path, including the part StringToFile has to create.
    const std::string utf8 = "\xE0\xA6\x97\xE0\xA6\xBE\xE0\xA6\xA8 caf\xC3\xA9";
    ASSERT_TRUE(StringToFile("song", Name(utf8 + "/" + utf8 + ".txt")));
    EXPECT_EQ(ReadBytes(Temp.File(utf8 + "/" + utf8 + ".txt")), "song");
    EXPECT_TRUE(DirExists_W(Name(utf8)));
}

TEST_F(FilesTest, ExistenceAndSize) {
    WriteBytes(Temp.File("five"), "12345");
    EXPECT_TRUE(FileExists_W(Name("five")));
    EXPECT_FALSE(DirExists_W(Name("five")));
    EXPECT_EQ(GetFileSize_W(Name("five")), 5);

    EXPECT_FALSE(FileExists_W(W(Temp.Dir())));
    EXPECT_TRUE(DirExists_W(W(Temp.Dir())));
    // Folders and missing names answer -1, which keeps 0 free for a file that exists but is empty.
    EXPECT_EQ(GetFileSize_W(W(Temp.Dir())), -1);

    EXPECT_FALSE(FileExists_W(Name("none")));
    EXPECT_FALSE(DirExists_W(Name("none")));
    EXPECT_EQ(GetFileSize_W(Name("none")), -1);
}

TEST_F(FilesTest, ForceDeleteAndRename) {
    // The trailing slash is accepted, and all three levels are created in one call.
    ForceDirectories_W(Name("x/y/z/"));
    EXPECT_TRUE(DirExists_W(Name("x/y/z")));

    WriteBytes(Temp.File("old"), "v");
    EXPECT_TRUE(RenameFile_W(Name("old"), Name("x/new")));
    EXPECT_FALSE(FileExists_W(Name("old")));
    EXPECT_EQ(ReadBytes(Temp.File("x/new")), "v");
    // The first rename moved "old" away, so there is no source left.
    EXPECT_FALSE(RenameFile_W(Name("old"), Name("x/other")));

    DeleteFile_W(Name("x/new"));
    EXPECT_FALSE(FileExists_W(Name("x/new")));
}

TEST_F(FilesTest, CopyFileKeepsTheModificationTime) {
    WriteBytes(Temp.File("src.mp3"), "audio");
    // The first entry is the access time, left as it is by UTIME_OMIT; the second is the
    // modification time. Its nanoseconds are not zero, so a copy that kept whole seconds only
    // would fail.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {981158400, 123456789}}; // 2001-02-03
    ASSERT_EQ(utimensat(AT_FDCWD, Temp.File("src.mp3").c_str(), times, 0), 0);
    // The target exists, is longer and has a current time, so the copy has to truncate it and
    // replace its time as well.
    WriteBytes(Temp.File("dest.mp3"), "an older, longer copy");

    ASSERT_EQ(CopyFile_W(Name("src.mp3"), Name("dest.mp3")), 1);
    EXPECT_EQ(ReadBytes(Temp.File("dest.mp3")), "audio");
    struct stat st {};
    ASSERT_EQ(stat(Temp.File("dest.mp3").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, times[1].tv_sec);
    EXPECT_EQ(st.st_mtim.tv_nsec, times[1].tv_nsec);
}

TEST_F(FilesTest, CopyFileFailuresAnswerZero) {
    WriteBytes(Temp.File("src"), "x");
    EXPECT_EQ(CopyFile_W(Name("missing"), Name("dest")), 0);
    EXPECT_FALSE(fs::exists(Temp.File("dest")));
    // Unlike StringToFile, CopyFile_W does not create missing folders.
    EXPECT_EQ(CopyFile_W(Name("src"), Name("no/such/folder/dest")), 0);
    EXPECT_EQ(CopyFile_W(W(Temp.Dir()), Name("dest")), 0);
    // Copying a file onto itself must be refused before the target is truncated, or the contents
    // checked next would be lost.
    EXPECT_EQ(CopyFile_W(Name("src"), Name("src")), 0);
    EXPECT_EQ(ReadBytes(Temp.File("src")), "x");
}

} // namespace
} // namespace vdp
