/*
 * Checks the round trip of documents between the in-memory tree and the disk, and above all what
 * is left when a load or save goes wrong. The usual path is to build a tree, save it under a name
 * in the test's own temporary folder, load it into a second object and compare the two as
 * tab-indented text. TCompressedXmlFile writes zlib data but loads plain text as well, so one
 * loader can read back both kinds of save. Failure cases are set up with damaged bytes, blocked
 * paths or TFullDisk, then the tree, the folder and the attachments are compared with their
 * earlier state.
 */
#include "support/fakeplatform.h"
#include "support/fulldisk.h"
#include "support/tempdir.h"
#include "util/files.h"
#include "util/geometry.h"
#include "util/strutil.h"
#include "xmlstore/streams.h"
#include "xmlstore/xmlbinary.h"
#include "xmlstore/xmlfile.h"
#include "xmlstore/zstreams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace vdp {
namespace {

namespace fs = std::filesystem;

// File names are UTF-16 in the document classes, while TTempDir and std::filesystem are used with
// byte strings here, so paths pass through this on their way to Load, Save and FileName.
std::u16string W(const std::string& s) {
    return Utf8ToUtf16(s);
}

// Appends and never clears, so a second call on the same root adds nodes with names already
// present. The values carry angle brackets, a CR LF pair and square brackets, so a round trip also
// proves they are escaped and restored. The length and letter vary with i: song 53 gets 203 times
// "b" before the second line.
void FillSongs(TXMLNode& root, int songs) {
    for (int i = 1; i <= songs; ++i) {
        TXMLNode* s = root.AddNewNode("n" + std::to_string(i));
        s->AddNewNode("t", "Song <" + std::to_string(i) + ">");
        s->AddNewNode("r", std::string(200 + i % 50, 'a' + i % 26) + "\r\nsecond line [x]");
    }
}

using test::TFullDisk; // writes beyond 1 KiB fail with EFBIG

// A failed ASSERT_TRUE leaves only this helper, not the calling test, which goes on with whatever
// file is there. StringToFile takes the contents first and the name second.
void WriteBytes(const std::string& path, const std::string& bytes) {
    ASSERT_TRUE(StringToFile(bytes, W(path)));
}

TEST(CompressedFile, SavesZlibLevelOneOfTheTabText) {
    test::TTempDir dir;
    TCompressedXmlFile doc("songs");
    FillSongs(doc, 50);
    doc.FileName = W(dir.File("vd.db"));
    doc.Save();
    std::string bytes = FileToString(doc.FileName);
    ASSERT_GE(bytes.size(), 2u);
    // A zlib stream starts with two header bytes: 0x78 means deflate with a 32 KiB window, and
    // 0x01 marks the fastest compression class. Changing the compression level would typically
    // alter the second byte.
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x78);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0x01);
    TMemoryStream compressed(bytes);
    EXPECT_EQ(InflateAll(compressed), doc.IndentedText2("\t"));

    TCompressedXmlFile back;
    back.Load(doc.FileName);
    EXPECT_EQ(back.Name(), "songs");
    EXPECT_EQ(back.IndentedText2("\t"), doc.IndentedText2("\t"));
    EXPECT_EQ(back.FileName, doc.FileName);
    EXPECT_FALSE(fs::exists(dir.File("vd.db.tmp")));
}

TEST(CompressedFile, PlainSaveThroughTheBaseReadsBack) {
    test::TTempDir dir;
    TCompressedXmlFile doc("cfg");
    FillSongs(doc, 3);
    doc.FileName = W(dir.File("setup.db"));
    // The qualified name switches off virtual dispatch, so the base class writes plain text
    // although the object is a compressed document. Load must then recognise the plain form by
    // itself.
    ASSERT_TRUE(doc.TXmlFile::Save());
    EXPECT_EQ(FileToString(doc.FileName).substr(0, 9), "<cfg V=2>");
    TCompressedXmlFile back;
    back.Load(doc.FileName);
    EXPECT_EQ(back.IndentedText2("\t"), doc.IndentedText2("\t"));

    // SaveClear writes a plain copy elsewhere and leaves FileName alone, so a later Save still
    // goes to setup.db.
    ASSERT_TRUE(doc.SaveClear(W(dir.File("copy.xml"))));
    EXPECT_EQ(doc.FileName, W(dir.File("setup.db")));
    EXPECT_EQ(FileToString(W(dir.File("copy.xml"))), doc.IndentedText2("\t"));
}

TEST(CompressedFile, SaveThroughABaseReferenceWritesTheCompressedForm) {
    test::TTempDir dir;
    TCompressedXmlFile doc("cfg");
    FillSongs(doc, 3);
    doc.FileName = W(dir.File("setup.db"));
    // Save is virtual: code that holds only a TXmlFile reference must still get the compressed
    // form, the opposite of the qualified call in the test before.
    TXmlFile& base = doc;
    ASSERT_TRUE(base.Save());
    TMemoryStream bytes(FileToString(doc.FileName));
    EXPECT_EQ(InflateAll(bytes), doc.IndentedText2("\t"));
}

TEST(CompressedFile, DetectsTheFormFromTheFirstBytes) {
    test::TTempDir dir;
    // Damaged stands for EDocumentDamaged, raised when the bytes are not accepted as a document at
    // all. CutShort stands for EXmlReadError, raised when the text was taken as plain XML but
    // ended too early.
    enum TOutcome { Loads, Damaged, CutShort };
    struct Case {
        std::string bytes;
        TOutcome outcome;
    } cases[] = {
        {"<r><a>1</a></r>", Loads},
        {"\xEF\xBB\xBF<r><a>1</a></r>", Loads},       // a byte-order mark, as editors write it
        {" <r><a>1</a></r>", Loads},                  // white space first
        {"\r\n\r\n\t <r><a>1</a></r>", Loads},        // blank lines first
        {"\xEF\xBB\xBF\n\n<r><a>1</a></r>\n", Loads}, // both
        {"\xEF\xBB<r><a>1</a></r>", Damaged},         // half a mark is no text
        {"x<r><a>1</a></r>", Damaged},                // nor is a stray byte
        {"<r " + std::string(260, 'x') + "=1><a>1</a></r>", Damaged}, // first ">" beyond 256 bytes
        {"<r>", CutShort},                                            // 3 bytes: read as plain, and cut short
    };
    for (const auto& c : cases) {
        WriteBytes(dir.File("f.db"), c.bytes);
        TCompressedXmlFile doc;
        switch (c.outcome) {
        case Loads:
            EXPECT_NO_THROW(doc.Load(W(dir.File("f.db")))) << c.bytes;
            EXPECT_EQ(doc.Name(), "r") << c.bytes;
            EXPECT_EQ(doc.Val("a", ""), "1") << c.bytes;
            break;
        case Damaged:
            EXPECT_THROW(doc.Load(W(dir.File("f.db"))), EDocumentDamaged) << c.bytes;
            // A failed load must not leave half a tree behind.
            EXPECT_EQ(doc.Count(), 0);
            break;
        case CutShort:
            EXPECT_THROW(doc.Load(W(dir.File("f.db"))), EXmlReadError) << c.bytes;
            EXPECT_EQ(doc.Count(), 0);
            break;
        }
    }
}

// Text in another encoding, or a file that is no text at all, is named as such in the error.
TEST(CompressedFile, TextInAnotherEncodingIsNamedInTheError) {
    test::TTempDir dir;
    const std::string plain = "<r><a>1</a></r>";
    std::string utf16le = "\xFF\xFE", utf16be = "\xFE\xFF", bare;
    // Widens each character by a zero byte, after it for little-endian and before it for
    // big-endian: "<" becomes 3C 00 or 00 3C. This gives valid UTF-16 only because the text is
    // pure ASCII.
    for (char c : plain) {
        utf16le += {c, '\0'};
        utf16be += {'\0', c};
        bare += {c, '\0'};
    }
    // The UTF-32 mark FF FE 00 00 begins with the UTF-16 mark FF FE, so the longer one has to be
    // recognised first. Strings with zero bytes at the front are built with an explicit length,
    // since a plain literal would end at the first zero.
    const struct {
        std::string bytes;
        const char* named;
    } cases[] = {
        {utf16le, "UTF-16 text"},
        {utf16be, "UTF-16 text"},
        {bare, "UTF-16 text without a byte-order mark"},
        {std::string("\xFF\xFE\0\0", 4) + "<\0\0\0", "UTF-32 text"},
        {"\xEF\xBB\xBF\xEF\xBB\xBF" + plain, "text with two byte-order marks"},
        {std::string("\0\0\0", 3) + plain, "no text: it begins with a zero byte"},
    };
    for (const auto& c : cases) {
        WriteBytes(dir.File("f.db"), c.bytes);
        TCompressedXmlFile doc;
        try {
            doc.Load(W(dir.File("f.db")));
            // Reached only when Load did not throw. It is not fatal, so the remaining encodings
            // are still tried.
            ADD_FAILURE() << c.named << ": loaded";
        } catch (const EDocumentDamaged& e) {
            EXPECT_NE(std::string(e.what()).find(std::string("the file is ") + c.named + ", not a document"),
                      std::string::npos)
                << e.what();
        }
    }
}

TEST(CompressedFile, DamagedDataRaisesAndLeavesTheTreeEmpty) {
    test::TTempDir dir;
    TCompressedXmlFile doc("songs");
    // The flip below touches 64 bytes from the middle on, so the compressed file must have at
    // least 128 bytes; 400 songs keep it well clear of that.
    FillSongs(doc, 400);
    doc.FileName = W(dir.File("vd.db"));
    doc.Save();
    std::string bytes = FileToString(doc.FileName);

    std::string flipped = bytes;
    // XOR with a nonzero value changes each of the 64 bytes for certain, whatever it was before.
    for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 64; ++i)
        flipped[i] = static_cast<char>(flipped[i] ^ 0x5A);
    // Three kinds of damage: altered data in the middle, half the file gone, and only the last two
    // bytes gone. The last is the subtle one: a zlib stream ends in a four-byte checksum, so the
    // data is complete and only the checksum is cut.
    for (const std::string& damaged :
         {flipped, bytes.substr(0, bytes.size() / 2), bytes.substr(0, bytes.size() - 2)}) {
        WriteBytes(dir.File("bad.db"), damaged);
        TCompressedXmlFile back("x");
        // Gives the tree something to lose: a count of zero afterwards proves that the failed load
        // cleared the old content too.
        back.AddNewNode("stale");
        EXPECT_THROW(back.Load(W(dir.File("bad.db"))), EDocumentDamaged);
        EXPECT_EQ(back.Count(), 0);
        // The reading state has to end on the exception path as well, or later edits to the tree
        // would be treated as part of a read.
        EXPECT_FALSE(back.GetReading());
    }
}

TEST(XmlFile, MissingFileLoadsEmptyAndSaveCreatesIt) {
    test::TTempDir dir;
    TCompressedXmlFile doc("setup");
    doc.AddNewNode("old");
    const std::u16string name = W(dir.File("sub/dir/setup.db"));
    // A missing file is no error: the tree is emptied, the name is kept, and the Save below
    // creates both the file and the folders sub/dir.
    doc.Load(name);
    EXPECT_EQ(doc.Count(), 0);
    EXPECT_EQ(doc.FileName, name);
    doc.AddNewNode("k", "v");
    doc.Save();
    TCompressedXmlFile back;
    back.Load(name);
    EXPECT_EQ(back.Val("k", ""), "v");
}

// A document reached through a symbolic link (a settings folder kept elsewhere) is saved in the
// file the link points to; the link stays, a relative one as well as one through a second link.
TEST(XmlFile, ASaveThroughASymbolicLinkReplacesTheFileItPointsTo) {
    test::TTempDir dir;
    fs::create_directories(dir.File("kept"));
    WriteBytes(dir.File("kept/setup.db"), "<s><k>old</k></s>");
    // The relative target counts from the folder of the link, not from the working directory of
    // the test.
    fs::create_symlink("kept/setup.db", dir.File("link.db"));
    fs::create_symlink(dir.File("link.db"), dir.File("second.db"));
    for (const char* name : {"link.db", "second.db"}) {
        TCompressedXmlFile doc("s");
        doc.Load(W(dir.File(name)));
        // The rounds build on each other. The first reads "old" and stores "link.db"; the second,
        // going through two links, must find that value in the same target file. Swapping the
        // names would break the expectation.
        ASSERT_EQ(doc.Val("k", ""), std::string(name) == "link.db" ? "old" : "link.db") << name;
        doc.FindNode("k", true)->SetValue(name);
        doc.Save();
        EXPECT_TRUE(fs::is_symlink(dir.File(name))) << name;
        TCompressedXmlFile back;
        back.Load(W(dir.File("kept/setup.db")));
        EXPECT_EQ(back.Val("k", ""), name);
    }
    // The link text itself must be unchanged, still relative, not rewritten to a resolved path.
    EXPECT_EQ(fs::read_symlink(dir.File("link.db")), fs::path("kept/setup.db"));
}

// The running program's documents: a file another program wrote since it was read is left as
// that program wrote it, and the tree goes beside it, told once; without the guard the last
// writer wins as ever.
TEST(XmlFile, AFileChangedByAnotherProgramIsNotWrittenOver) {
    test::TTempDir dir;
    const std::string name = dir.File("setup.db");
    WriteBytes(name, "<s><k>read</k></s>");
    TCompressedXmlFile doc;
    doc.Load(W(name));
    // The guard is off unless set, as the unguarded document at the end of this test shows.
    doc.KeepOthersChanges = true;
    doc.FindNode("k")->SetValue("ours");
    ASSERT_TRUE(doc.Save()); // nobody else wrote: saved in place
    WriteBytes(name, "<s><k>theirs, longer</k></s>");
    doc.FindNode("k")->SetValue("ours again");
    std::u16string aside;
    // The exception here is a notice rather than a lost save: by the time it is thrown the tree is
    // already stored under AsideName, which the load below confirms.
    try {
        doc.Save();
        ADD_FAILURE() << "saved over the other program's file";
    } catch (const EFileChangedOnDisk& e) {
        aside = e.AsideName;
        EXPECT_NE(std::string(e.what()).find("setup.db was changed by another program"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find(Utf16ToUtf8(aside)), std::string::npos) << "says where";
    }
    EXPECT_EQ(FileToString(W(name)), "<s><k>theirs, longer</k></s>");
    ASSERT_TRUE(StartsWith(Utf16ToUtf8(aside), name + ".mine-"));
    TCompressedXmlFile back;
    back.Load(aside);
    EXPECT_EQ(back.Val("k", ""), "ours again");
    // Later saves go beside it quietly.
    doc.FindNode("k")->SetValue("ours, later");
    // Only the first conflict throws. From then on Save returns true and updates the same side
    // file, still leaving the other program's file alone.
    EXPECT_TRUE(doc.Save());
    back.Load(aside);
    EXPECT_EQ(back.Val("k", ""), "ours, later");
    EXPECT_EQ(FileToString(W(name)), "<s><k>theirs, longer</k></s>");

    // This tree holds "theirs, longer" from its load, so finding that value again after the save
    // shows that "someone else" was overwritten.
    TCompressedXmlFile tool; // unguarded: the last writer wins
    tool.Load(W(name));
    WriteBytes(name, "<s><k>someone else</k></s>");
    EXPECT_TRUE(tool.Save());
    back.Load(W(name));
    EXPECT_EQ(back.Val("k", ""), "theirs, longer");
}

TEST(XmlFile, StreamedSaveKeepsABackupAndNoTemporaryFile) {
    test::TTempDir dir;
    const std::u16string name = W(dir.File("doc.xml"));
    WriteBytes(dir.File("doc.xml"), "previous");
    TXMLNode doc("d");
    doc.AddNewNode("a", "1");
    // An indent of 2 puts each node on its own line with CR LF; the 0 used further down writes
    // everything on one line with no final line break. The backup replaces the extension, so
    // doc.xml is kept as doc.~bak.
    ASSERT_TRUE(doc.SaveToFile(name, 2, true, 0));
    EXPECT_EQ(FileToString(W(dir.File("doc.~bak"))), "previous");
    EXPECT_EQ(FileToString(name), "<d V=2>\r\n  <a>1</a>\r\n</d>\r\n");
    EXPECT_FALSE(fs::exists(dir.File("doc.xml.new")));

    int again = 0;
    ASSERT_TRUE(doc.SaveToFile(name, 0, false, 1, &again)); // verified
    EXPECT_EQ(FileToString(name), "<d V=2><a>1</a></d>");
    EXPECT_EQ(again, 0) << "what was written reads back as the tree";
}

TEST(XmlFile, AttachmentsSurviveStreamedSavesAndCompressedLoads) {
    test::TTempDir dir;
    // Ten bytes including a zero, a byte that is not valid UTF-8 and a false closing tag. The
    // reader must take exactly BINARY_SIZE bytes instead of searching for the end tag.
    const std::string blob("\x00\x01<\xFF</pic>", 10);
    TMemoryStream source("<r><pic BINARY_SIZE=\"10\" BINARY_TYPE=\"bin\" BINARY_INFO=\"-4\">" + blob +
                         "</pic></r>");
    TXMLNode doc("r");
    doc.Read(source);
    ASSERT_TRUE(doc.GetNode(0)->HasBinary());
    const std::u16string name = W(dir.File("att.xml"));
    ASSERT_TRUE(doc.SaveToFile(name, 0, false, 1));
    ASSERT_NE(doc.DataSource(), nullptr); // the attachment now reads from the saved file
    EXPECT_EQ(doc.GetNode(0)->Binary()->Source, doc.DataSource());

    // Saved again from the file it now points into.
    ASSERT_TRUE(doc.SaveToFile(name, 0, false, 0));
    std::string text = FileToString(name);
    EXPECT_NE(text.find(blob), std::string::npos);

    // The same text compressed: the attachment must still be readable after the load.
    WriteBytes(dir.File("att.db"), DeflateAll(text));
    TCompressedXmlFile back;
    back.Load(W(dir.File("att.db")));
    TXMLNode* pic = back.GetNode(0);
    ASSERT_TRUE(pic->HasBinary());
    EXPECT_EQ(pic->Binary()->Info, -4);
    TMemoryStream bytes;
    // Reading the content, not just the size and info, proves that the attachment's source is
    // still usable once Load has returned.
    pic->Binary()->SaveToStream(nullptr, &bytes, false);
    EXPECT_EQ(bytes.Data(), blob);
}

TEST(XmlFile, FailedSaveKeepsTheOldFile) {
    test::TTempDir dir;
    TCompressedXmlFile doc("songs");
    FillSongs(doc, 20);
    doc.FileName = W(dir.File("vd.db"));
    doc.Save();
    const std::string old = FileToString(doc.FileName);
    FillSongs(doc, 3000); // now far larger than the limit below

    // Each flag starts at the value that would fail its check, so a save that was skipped cannot
    // pass. The flags are judged after the block, when the disk limit is gone.
    bool compressedFailed = false, plainOk = true, streamedOk = true;
    {
        TFullDisk full;
        try {
            doc.Save();
        } catch (const EFileStreamError&) {
            compressedFailed = true;
        }
        // SaveToFile2 and SaveToFile report failure by returning false, whereas Save above throws.
        plainOk = doc.SaveToFile2(doc.FileName);
        streamedOk = doc.SaveToFile(doc.FileName, 0, false, 0);
    }

    EXPECT_TRUE(compressedFailed);
    EXPECT_FALSE(plainOk);
    EXPECT_FALSE(streamedOk);
    // Compared inside EXPECT_TRUE so that a failure does not print the compressed bytes.
    EXPECT_TRUE(FileToString(doc.FileName) == old) << "the previous file changed";
    // One entry means just vd.db: none of the three failed saves left a temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

// The one save contract: every document class raises EFileStreamError when its file cannot be
// written, leaves whatever was there, never asks the platform for anything, and returns false
// only when it has no file name.
struct TSaveKind {
    const char* name;
    std::function<bool(TCompressedXmlFile&)> save;
};

// "plain" calls the base version directly, while "through the base" dispatches virtually and so
// ends in the compressed save. A new way of saving added here is covered by both tests below.
const TSaveKind SaveKinds[] = {
    {"plain", [](TCompressedXmlFile& d) { return d.TXmlFile::Save(); }},
    {"compressed", [](TCompressedXmlFile& d) { return d.Save(); }},
    {"through the base", [](TCompressedXmlFile& d) { return static_cast<TXmlFile&>(d).Save(); }},
    {"plain copy", [](TCompressedXmlFile& d) { return d.SaveClear(d.FileName); }},
};

TEST(XmlFile, EverySaveReportsAFailureTheSameWay) {
    struct Obstacle {
        const char* what;
        std::function<void(const test::TTempDir&)> prepare; // leaves "doc/setup.db" unwritable
        bool fullDisk;
    } obstacles[] = {
        {"a plain file where the folder should be",
         [](const test::TTempDir& dir) { WriteBytes(dir.File("doc"), "not a folder"); }, false},
        {"a folder where the file should be",
         [](const test::TTempDir& dir) {
             // The file inside shows up in the snapshot, so a save that cleared the folder to make
             // room would be noticed.
             fs::create_directories(dir.File("doc/setup.db"));
             WriteBytes(dir.File("doc/setup.db/inside"), "kept");
         },
         false},
        {"a full disk",
         [](const test::TTempDir& dir) {
             fs::create_directories(dir.File("doc"));
             WriteBytes(dir.File("doc/setup.db"), "previous");
         },
         true},
    };
    for (const Obstacle& o : obstacles) {
        // Each pairing of obstacle and save gets a fresh folder, twelve in all, so no run sees the
        // remains of another.
        for (const TSaveKind& kind : SaveKinds) {
            test::TTempDir dir;
            o.prepare(dir);
            // Records paths with file contents, and folders with an empty string. Sorting is
            // needed because directory iteration has no fixed order. Since it compares the whole
            // folder, it catches leftover temporary files as well as changed ones.
            const auto snapshot = [&] {
                std::vector<std::pair<std::string, std::string>> files;
                for (const auto& e : fs::recursive_directory_iterator(dir.Path()))
                    files.emplace_back(e.path().string(),
                                       e.is_regular_file() ? FileToString(W(e.path().string())) : "");
                std::sort(files.begin(), files.end());
                return files;
            };
            const auto was = snapshot();
            test::TFakePlatform platform;
            TCompressedXmlFile doc("songs");
            FillSongs(doc, 3000); // far larger than the full disk's limit
            doc.FileName = W(dir.File("doc/setup.db"));
            {
                // The limit can only be switched on for some obstacles, hence the optional. It
                // ends with this block, before the folder is read again.
                std::optional<TFullDisk> full;
                if (o.fullDisk) full.emplace();
                EXPECT_THROW(kind.save(doc), EFileStreamError) << kind.name << ", " << o.what;
            }
            EXPECT_EQ(snapshot(), was) << kind.name << ", " << o.what << ": the disk must be as it was";
            EXPECT_EQ(doc.FileName, W(dir.File("doc/setup.db"))) << kind.name;
            EXPECT_EQ(platform.Messages, std::vector<std::string>{}) << kind.name << ", " << o.what;
            EXPECT_EQ(platform.ProcessMessagesCalls, 0) << kind.name << ", " << o.what;
        }
    }
}

TEST(XmlFile, EverySaveWithoutAFileNameWritesNothingAndSaysSo) {
    test::TTempDir dir;
    for (const TSaveKind& kind : SaveKinds) {
        TCompressedXmlFile doc("songs");
        FillSongs(doc, 2);
        // Starts as true, so the false checked below can only come from the save itself.
        bool written = true;
        EXPECT_NO_THROW(written = kind.save(doc)) << kind.name;
        EXPECT_FALSE(written) << kind.name;
        doc.FileName = W(dir.File("setup.db"));
        EXPECT_TRUE(kind.save(doc)) << kind.name;
        TCompressedXmlFile back;
        back.Load(doc.FileName);
        EXPECT_EQ(back.IndentedText2("\t"), doc.IndentedText2("\t")) << kind.name;
    }
}

TEST(XmlFile, AFailedStreamedSaveLeavesAttachmentsAsTheyWere) {
    test::TTempDir dir;
    TXMLNode doc("d");
    TXMLBinaryInfo* b = doc.AddNewNode("pic")->CreateBinary();
    b->Mode = bmStream;
    // 4000 bytes lie well past the 1 KiB limit, so the first save is sure to fail.
    b->OwnStream = std::make_unique<TMemoryStream>(std::string(4000, 'z'));
    const std::u16string name = W(dir.File("doc.xml"));

    bool ok = true;
    {
        TFullDisk full;
        ok = doc.SaveToFile(name, 0, false, 0);
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(b->GetBinaryMode(), bmStream); // still its own bytes, nothing points at a lost stream
    EXPECT_EQ(b->GetSize(), 4000);

    // Only a successful save moves the attachment over: its mode changes from bmStream to bmSource
    // and it reads from the saved file, which the 4000 bytes read back below confirm.
    ASSERT_TRUE(doc.SaveToFile(name, 0, false, 1));
    EXPECT_EQ(b->GetBinaryMode(), bmSource);
    EXPECT_EQ(b->Source, doc.DataSource());
    TMemoryStream bytes;
    b->SaveToStream(nullptr, &bytes, false);
    EXPECT_EQ(bytes.Data(), std::string(4000, 'z'));
}

TEST(XmlFile, CompareStreams) {
    // Stream a takes part in all three comparisons, so the result must not depend on where an
    // earlier call left its position. The sign follows the first difference, and the longer stream
    // is greater when the shorter is its beginning.
    TMemoryStream a("abc"), b("abc"), c("abd"), d("ab");
    EXPECT_EQ(TXMLNode::CompareStreams(a, b), 0);
    EXPECT_EQ(TXMLNode::CompareStreams(a, c), -1);
    EXPECT_EQ(TXMLNode::CompareStreams(a, d), 1);
}

TEST(XmlFile, WindowPositions) {
    test::TTempDir dir;
    TXmlFile doc("setup");
    doc.FileName = W(dir.File("setup.db"));
    TXMLNode* form = doc.AddNewNode("main");
    TFormPlacement normal{{10, 20, 800, 600}, false, {}};
    ASSERT_TRUE(form->FormPosSave(&normal, false));
    // Saving a maximized window must not overwrite the normal bounds: lx stays 10 from the first
    // save, while the maximized width goes to mx_wx.
    TFormPlacement maxed{{0, 0, 1920, 1080}, true, {}};
    ASSERT_TRUE(form->FormPosSave(&maxed, true));
    EXPECT_EQ(form->Val("mx", ""), "1");
    EXPECT_EQ(form->Val("lx", ""), "10");
    EXPECT_EQ(form->Val("mx_wx", ""), "1920");
    TXmlFile back;
    back.Load(doc.FileName); // saved through the nearest document
    EXPECT_EQ(back.Val("main > hy", ""), "600");

    TFormPlacement loaded;
    // The stored window ends at 10 + 800 = 810 across and 20 + 600 = 620 down, inside 1024 by 768,
    // so loading has no reason to move or shrink it.
    loaded.Monitors = {{0, 0, 1024, 768}};
    EXPECT_TRUE(back.GetNode(0)->FormPosLoad(&loaded, true));
    EXPECT_TRUE(loaded.Maximized);
    EXPECT_EQ(loaded.Bounds, (TFormBounds{10, 20, 800, 600})); // already in view
    EXPECT_FALSE(doc.FormPosLoad(&loaded, false));             // nothing stored on the root
    EXPECT_FALSE(doc.FormPosSave(nullptr, false));

    // A save that cannot be written is reported; the placement stays in the tree.
    WriteBytes(dir.File("blocker"), "not a folder");
    doc.FileName = W(dir.File("blocker/setup.db"));
    TFormPlacement moved{{30, 40, 640, 480}, false, {}};
    // Here the failed write comes back as false instead of an exception, and the new position is
    // already in the tree for a later save.
    EXPECT_FALSE(form->FormPosSave(&moved, true));
    EXPECT_EQ(form->Val("lx", ""), "30");
}

} // namespace
} // namespace vdp
