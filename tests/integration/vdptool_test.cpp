// vdp-tool run as a process, as a user or a build step runs it. The tool and the shipped
// database sit in the build tree beside this test: bin/vdp-tool and share/veladrin-player/vd.db.

#include "audio/realaudio.h"
#include "controller/datalock.h"
#include "net/manifest.h"
#include "net/signature.h"
#include "programs.h"
#include "songs/canonicalbase.h"
#include "songs/vddata.h"
#include "support/tempdir.h"
#include "tools/respell.h"
#include "util/filelock.h"
#include "util/files.h"
#include "util/strutil.h"
#include "xmlstore/xmlfile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace vdp {
namespace {

using test::RunTool;

namespace fs = std::filesystem;

std::string ShippedDatabase() {
    return (test::ShareDir() / "vd.db").string();
}

// The file helpers and stores take their paths as UTF-16, while the tests build them as UTF-8
// strings, so paths pass through here first.
std::u16string W(const std::string& s) {
    return Utf8ToUtf16(s);
}

// Empty lines inside the text are kept, but a final newline adds no empty line after it: "a\nb\n"
// gives two lines, and an empty text gives none. The tests rely on this when they compare the
// number of lines with the number of songs.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        // A last line without a newline runs to the end of the text; start then lies past the end
        // and the loop stops.
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The row that search prints for a song. The name loses its leading letter but keeps its zeros, so
// the song named "n0012" gives a row that starts with "0012 ".
std::string Row(const TVdSong& song) {
    return song.Name().substr(1) + " " + song.Titles();
}

// Each kind of key is compared to the last character. "bhalobasa" and "valobasa" must meet in one
// roman key, since that is how a query finds a line spelled the other way. The consonant key of
// "ami, tumi." ends in a blank that is part of the key, so the output must not be trimmed before
// comparing.
TEST(VdpTool, KeyPrintsTheSearchKeys) {
    test::TTempDir dir;
    struct Case {
        const char* kind;
        const char* text;
        const char* key;
    } cases[] = {
        {"roman", "bhalobasa", "BALOBASA"},
        {"roman", "valobasa", "BALOBASA"},
        {"roman", "Bhalo-basa", "BALO BASA"},
        {"roman", "x o go", "X OGO"},
        {"roman", "\xC5\x9B\xC5\xABnya", "SUNYA"}, // accented letters keep their base letters
        {"english", "love,\r\n  and light", "love and light"},
        {"english", "Hello", "ello"},
        {"consonants", "ami, tumi.", "M TM "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.text);
        const test::TToolRun run = RunTool(dir, {"key", c.kind, c.text});
        EXPECT_EQ(run.Status, 0);
        EXPECT_EQ(run.Out, std::string(c.key) + "\n");
        EXPECT_EQ(run.Err, "");
    }
}

// The expected text comes from loading the same file in this process and indenting it. Both the
// plain file and its packed copy must give exactly that text through cat, so packing may not lose
// the nested elements, the attribute, the empty element or the text outside ASCII.
TEST(VdpTool, CatAndPackKeepTheDocument) {
    test::TTempDir dir;
    const std::string plain = dir.File("plain.xml");
    ASSERT_TRUE(StringToFile(
        "<cfg><a>1</a><b>\n<c>gr\xC3\xBC\xC3\x9F\x65 \xE0\xA6\x86</c><d k=\"v\"></d></b></cfg>", W(plain)));
    TCompressedXmlFile doc;
    doc.Load(W(plain));
    const std::string text = doc.IndentedText2("\t");
    // Makes sure the reference text really is indented, one element to a line; otherwise the
    // comparisons below could agree on an empty or unformatted text.
    ASSERT_NE(text.find("\n\t<a>1</a>\n"), std::string::npos) << text;

    test::TToolRun run = RunTool(dir, {"cat", plain});
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Out, text);
    EXPECT_EQ(run.Err, "");

    const std::string packed = dir.File("packed.db");
    run = RunTool(dir, {"pack", plain, packed});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "");
    // A plain copy of the input would begin with "<", so these two bytes show that pack changed
    // the form of the file. Reading it back with cat then shows that the content stayed the same.
    EXPECT_EQ(FileToString(W(packed)).substr(0, 2), "\x78\x01");
    run = RunTool(dir, {"cat", packed});
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Out, text);
}

// The shipped file must be exactly what the sample command writes now. A change to the sample
// songs, to the XML layout or to the packing shows up here as a difference, and the shipped
// database must then be built again with the same tool.
TEST(VdpTool, ShippedDatabaseIsTheSampleAndLargeEnough) {
    test::TTempDir dir;
    const std::string shipped = FileToString(W(ShippedDatabase()));
    EXPECT_GT(shipped.size(), 2'000'000u) << ShippedDatabase();
    EXPECT_EQ(shipped.substr(0, 2), "\x78\x01");

    const std::string fresh = dir.File("data/vd.db");
    const test::TToolRun run = RunTool(dir, {"sample", fresh});
    EXPECT_EQ(run.Status, 0) << run.Err;
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both values on a mismatch, and
    // these are binary texts of over two million bytes.
    EXPECT_TRUE(FileToString(W(fresh)) == shipped); // same bytes at every build
}

// The library picks a line of a song and respells it, and the tool must still list that song. Its
// place among the results is not checked here, only that its row is present.
TEST(VdpTool, SearchFindsAShippedSongByARespelledLine) {
    test::TTempDir dir;
    TVdData db;
    db.Load(W(ShippedDatabase()));
    int tried = 0;
    // Samples songs at indexes 2500, 2711, 2922 and so on until three of them had a line that
    // could be respelled. Songs without such a line are passed over and do not count as tried.
    for (int i = 2500; i < db.Songs()->Count() && tried < 3; i += 211) {
        const TVdSong* song = db.GetSong(i);
        ASSERT_NE(song, nullptr);
        const std::optional<test::TRespelled> respelled = test::RespellSomeLine(song->Val("r", ""));
        if (!respelled) continue;
        ++tried;
        SCOPED_TRACE(respelled->Line + " typed as " + respelled->Query);
        const test::TToolRun run = RunTool(dir, {"search", ShippedDatabase(), respelled->Query});
        EXPECT_EQ(run.Status, 0);
        const std::vector<std::string> rows = SplitLines(run.Out);
        EXPECT_NE(std::find(rows.begin(), rows.end(), Row(*song)), rows.end()) << run.Out;
    }
    // Without this the test would pass having searched for nothing, if no sampled song had a line
    // to respell.
    EXPECT_GT(tried, 0);
}

// An empty query is a valid argument and lists the whole database, unlike a missing one, which is
// a usage error.
TEST(VdpTool, SearchWithoutAQueryListsRowsInDatabaseOrder) {
    test::TTempDir dir;
    TVdData db;
    db.Load(W(ShippedDatabase()));

    test::TToolRun run = RunTool(dir, {"search", ShippedDatabase(), ""});
    EXPECT_EQ(run.Status, 0);
    const std::vector<std::string> rows = SplitLines(run.Out);
    // Has to stop the test on a mismatch, because the loop below indexes rows by song position and
    // would read past the end of a shorter list.
    ASSERT_EQ(static_cast<int>(rows.size()), db.Songs()->Count());
    // Every 501st row is enough to show that the order is the database's: one row inserted, lost
    // or moved near the start shifts the later ones.
    for (int i = 0; i < db.Songs()->Count(); i += 501)
        EXPECT_EQ(rows[i], Row(*db.GetSong(i)));
    EXPECT_EQ(rows.back().substr(0, 5), "5018 ");

    // A query that is a number picks the song by its number. Numbers count from one and GetSong
    // from zero, so "12" must give the song at index 11, and no other row.
    run = RunTool(dir, {"search", ShippedDatabase(), "12"});
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Out, Row(*db.GetSong(11)) + "\n");
}

// Words of a line out of order: the song is listed among the first, and --why says each row's
// kind of fit and the words it matched. A query of punctuation lists nothing.
TEST(VdpTool, SearchListsTheBestMatchFirstAndSaysWhy) {
    test::TTempDir dir;
    TVdData db;
    db.Load(W(ShippedDatabase()));
    const TVdSong* song = db.GetSong(1234);
    ASSERT_NE(song, nullptr);
    std::vector<std::string> words;
    // Takes the first line of the song's text. The lines end in "\r\n", so the cut is made at the
    // first '\r'; a text of one line has none, and substr then keeps all of it.
    std::istringstream line(song->Val("r", "").substr(0, song->Val("r", "").find('\r')));
    // Keeps the first four words and puts each new one in front, so a line "a b c d e" becomes d,
    // c, b, a. The fifth word is read but not kept, because the size is checked after the read.
    for (std::string word; line >> word && words.size() < 4;)
        words.insert(words.begin(), word); // backwards
    // A shorter line would make a weaker query, and words[0] below needs at least one word.
    ASSERT_EQ(words.size(), 4u);
    std::string query;
    for (const std::string& word : words)
        query += word + " ";
    query.pop_back();
    const test::TToolRun run = RunTool(dir, {"search", ShippedDatabase(), query, "--why"});
    EXPECT_EQ(run.Status, 0);
    const std::vector<std::string> rows = SplitLines(run.Out);
    // With --why a row is followed by an indented line giving its reason. The first song therefore
    // takes rows[0] and its reason rows[1], and both must exist before they are read.
    ASSERT_GE(rows.size(), 2u);
    EXPECT_TRUE(StartsWith(rows[1], "    all words; words in one line")) << rows[1];
    const auto at = std::find(rows.begin(), rows.end(), Row(*song));
    ASSERT_NE(at, rows.end()) << run.Out.substr(0, 2000);
    // The position counts lines of output, and each song takes two of them, so a position below 40
    // means that the song is among the first twenty.
    EXPECT_LT(at - rows.begin(), 40) << "among the songs holding the words in one line";
    // at[1] is the line after the song's own row, its reason. words[0] is the fourth word of the
    // original line, and the reason must name it with what it matched.
    EXPECT_NE(at[1].find(words[0] + "="), std::string::npos) << at[1];

    EXPECT_EQ(RunTool(dir, {"search", ShippedDatabase(), "?!"}).Out, "");
    // A number followed by a dot is still a song number. Such a lookup prints the row alone, with
    // no reason line, even though --why is given.
    EXPECT_EQ(RunTool(dir, {"search", ShippedDatabase(), "12.", "--why"}).Out, Row(*db.GetSong(11)) + "\n");
}

// A misuse of the command line ends with status 2, prints nothing to standard output and writes
// the usage to standard error. This differs from status 1, which is for a well-formed command that
// fails on its files.
TEST(VdpTool, WrongArgumentsPrintTheUsage) {
    test::TTempDir dir;
    // The cases cover missing and surplus arguments, an unknown command or kind, an empty output
    // name, an unsupported playlist extension, a blank title and an option without its value.
    // Several name input files that this test never makes; status 2 rather than 1 shows that the
    // arguments are judged before the files are looked for.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"cat"},
        {"cat", "a.db", "b.db"},
        {"search", "vd.db"},
        {"key", "klingon", "text"},
        {"pack", "in.db", ""},
        {"playlist"},
        {"playlist", "play", "data"},
        {"playlist", "list"},
        {"playlist", "list", "data", "more"},
        {"playlist", "export", "data", "Road", "road.txt"},
        {"playlist", "export", "data", "road.m3u8"},
        {"playlist", "import", "data", "road.m3u8", "Road", "more"},
        {"playlist", "import", "data", "road.m3u8", " "},
        {"playlist", "import", "data", "road.m3u8", "--media"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        const test::TToolRun run = RunTool(dir, args);
        EXPECT_EQ(run.Status, 2);
        EXPECT_EQ(run.Out, "");
        // The pattern begins with a newline, so the usage has to follow another line, the one that
        // says what was wrong.
        EXPECT_NE(run.Err.find("\nusage: vdp-tool "), std::string::npos) << run.Err;
    }
}

// Help that was asked for is a result, so it goes to standard output with status 0, while the
// usage after a mistake goes to standard error with status 2. A command whose arguments change
// needs its line changed here too.
TEST(VdpTool, HelpNamesEveryCommand) {
    test::TTempDir dir;
    const test::TToolRun run = RunTool(dir, {"--help"});
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Err, "");
    for (const char* command :
         {"cat FILE", "pack IN OUT", "search DB QUERY", "key roman|english|consonants TEXT", "sample OUT",
          "playlist list DATA_DIR", "playlist export DATA_DIR TITLE FILE",
          "playlist import DATA_DIR FILE [TITLE]"})
        EXPECT_NE(run.Out.find(command), std::string::npos) << command;
}

TEST(VdpTool, ReleaseWritesTheProgramWithItsSignedManifest) {
    test::TTempDir dir;
    const std::string key = dir.File("release.pem"), program = dir.File("vdp");
    test::WriteAll(program, "the program");
    // The keygen command leaves the signing key in the file and prints the matching public key.
    // That output is what VerifySignature is given further down.
    const test::TToolRun keygen = RunTool(dir, {"keygen", key});
    ASSERT_EQ(keygen.Status, 0) << keygen.Err;
    const test::TToolRun release = RunTool(dir, {"release", dir.File("data"), program, "2.0.1.7", key});
    ASSERT_EQ(release.Status, 0) << release.Err;

    const fs::path released = dir.Path() / "data" / "releases" / "linux" / "VeladrinPlayer_2_0_1_7";
    EXPECT_EQ(test::ReadAll(released), "the program");
    const std::string manifest = test::ReadAll(released.string() + ".manifest");
    // Compared whole, since the signature covers these exact bytes and an added blank or a changed
    // order of lines would alter what is signed. The size of 11 is the length of "the program".
    EXPECT_EQ(manifest, "vdp-release 1\nversion=2.0.1.7\nfile=VeladrinPlayer_2_0_1_7\nsize=11\nsha256=" +
                            Sha256Hex("the program") + "\n");
    EXPECT_TRUE(VerifySignature(manifest, test::ReadAll(released.string() + ".manifest.sig"), keygen.Out));
    EXPECT_NE(test::ReadAll(dir.Path() / "data" / "releases" / "version.xml")
                  .find("<mac_update>linux/VeladrinPlayer_2_0_1_7</mac_update>"),
              std::string::npos);

    // Versions a manifest cannot carry are refused before anything is written.
    for (const char* version : {"2..1", "2.0.", "v2", ""}) {
        // Uses a folder of its own, because "data" already holds the first release and would hide
        // whether a refused version had written something.
        const test::TToolRun refused = RunTool(dir, {"release", dir.File("other"), program, version, key});
        EXPECT_NE(refused.Status, 0) << version;
        EXPECT_FALSE(fs::exists(dir.Path() / "other" / "releases")) << version;
    }
}

// Files that are absent, damaged or in the way end the tool with status 1, an empty standard
// output and one message that names the file. The setup makes one file for each kind of trouble,
// and the table pairs each command with the part of the message that must appear.
TEST(VdpTool, MissingOrDamagedFilesFail) {
    test::TTempDir dir;
    const std::string good = dir.File("good.xml"), packed = dir.File("good.db");
    ASSERT_TRUE(StringToFile("<cfg><a>" + std::string(5000, 'x') + "</a></cfg>", W(good)));
    ASSERT_EQ(RunTool(dir, {"pack", good, packed}).Status, 0);
    const std::string bytes = FileToString(W(packed));
    // Half of a packed file still starts with the right bytes, so the damage can only be noticed
    // while unpacking or parsing, not from the beginning of the file.
    ASSERT_TRUE(StringToFile(bytes.substr(0, bytes.size() / 2), W(dir.File("cut.db"))));
    ASSERT_TRUE(StringToFile("<cfg><a>1</a>", W(dir.File("unclosed.xml"))));
    // A plain file in the place of a folder makes every path below it impossible to create. Unlike
    // a folder without write permission, this also fails for the root user, so the cases hold
    // wherever the tests are run.
    ASSERT_TRUE(StringToFile("not a folder", W(dir.File("blocker"))));
    const std::string missing = dir.File("missing.db");

    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"cat", missing}, "missing.db: no such file"},
        {{"search", missing, "ami"}, "missing.db: no such file"},
        {{"pack", missing, dir.File("out.db")}, "missing.db: no such file"},
        {{"cat", dir.File("cut.db")}, "cut.db: damaged"},
        {{"search", dir.File("cut.db"), ""}, "cut.db: damaged"},
        {{"cat", dir.File("unclosed.xml")}, "unclosed.xml: damaged"},
        {{"pack", good, dir.File("blocker/out.db")}, "out.db: cannot write"},
        {{"sample", dir.File("blocker/vd.db")}, "vd.db: cannot write"},
        {{"playlist", "list", dir.File("nodata")}, "nodata: no such folder"},
        {{"playlist", "import", dir.File("nodata"), good}, "nodata: no such folder"},
        {{"playlist", "list", good}, "good.xml: is not a folder"},
        {{"playlist", "export", dir.Dir(), "Road", dir.File("out.m3u8")}, "vd.db: no such file"},
        {{"playlist", "import", dir.Dir(), good}, "vd.db: no such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const test::TToolRun run = RunTool(dir, c.args);
        EXPECT_EQ(run.Status, 1);
        EXPECT_EQ(run.Out, "");
        // rfind with position 0 can match only at the very start, so this asks whether the text
        // begins with the tool's name, without scanning the rest.
        EXPECT_EQ(run.Err.rfind("vdp-tool: ", 0), 0u) << run.Err;
        EXPECT_NE(run.Err.find(c.message), std::string::npos) << run.Err;
    }
    // The pack command with the missing input named this output. It must fail before creating it,
    // or an empty file would be left behind and could be taken for a database.
    EXPECT_FALSE(FileExists_W(W(dir.File("out.db"))));
}

TEST(VdpTool, PageShowsHeadAndBodyWithSettingsAndDownloads) {
    test::TTempDir dir;
    // A one-song database with one recording, and settings with the vertical style.
    TVdData db("vd");
    TXMLNode* song = db.Songs()->AddNewNode("n0042");
    song->AddNewNode("r", "Ami\r\ntumi");
    song->AddNewNode("d", "1921");
    // The path names nested nodes, so this one call gives the song its recording. Without a
    // recording the head of the page would have neither a Download nor a Play link to look for.
    song->FOCN("mm > mf > u", "http://h/a/Tune.mp3");
    db.FileName = W(dir.File("vd.db"));
    db.Save();
    TCompressedXmlFile setup("VdpSetup");
    setup.AddNewNode("style", "v");
    setup.FileName = W(dir.File("setup.db"));
    setup.Save();
    // Placed where the program looks for this recording: song 42 belongs to the folder of songs 1
    // to 100, and "Tune.mp3" from the URL becomes the number and the lower-case name,
    // "0042_tune.mp3". Only the presence of the file matters here, so its content is no real MP3.
    ASSERT_TRUE(StringToFile("mp3", W(dir.Dir() + "media/0001-0100/0042_tune.mp3")));

    test::TToolRun head = RunTool(dir, {"page", dir.File("vd.db"), "42", "head"});
    ASSERT_EQ(head.Status, 0) << head.Err;
    EXPECT_NE(head.Out.find("<td><font size=2>1921<br>"), std::string::npos);
    EXPECT_NE(head.Out.find(">Download</a>"), std::string::npos); // no media folder given
    // The same song is asked for as "0042", so both ways of writing the number have to work. With
    // the media folder given, the file above is found and the link offers to play it instead of
    // downloading it.
    head = RunTool(dir, {"page", dir.File("vd.db"), "0042", "head", "--media", dir.Dir() + "media"});
    EXPECT_NE(head.Out.find(">Play</a>"), std::string::npos) << head.Out;

    // The settings are given only to the body page. Their style "v" must keep the side-by-side
    // table out of the page, while the lines of the song are still there.
    test::TToolRun body =
        RunTool(dir, {"page", dir.File("vd.db"), "42", "body", "--setup", dir.File("setup.db")});
    ASSERT_EQ(body.Status, 0) << body.Err;
    EXPECT_EQ(body.Out.find("<table cellspacing=0 cellpadding=20>"), std::string::npos); // vertical
    EXPECT_NE(body.Out.find("Ami<br>"), std::string::npos);

    // The three refusals differ in kind: a song number that is not in the database is a failure,
    // status 1, while an unknown page part and an option without its folder are wrong arguments,
    // status 2.
    EXPECT_EQ(RunTool(dir, {"page", dir.File("vd.db"), "7", "head"}).Status, 1);
    EXPECT_EQ(RunTool(dir, {"page", dir.File("vd.db"), "42", "side"}).Status, 2);
    EXPECT_EQ(RunTool(dir, {"page", dir.File("vd.db"), "42", "head", "--media"}).Status, 2);
}

// The text of a PDF file as pdftotext (poppler-utils) reads it, blanks run together.
std::string PdfText(const test::TTempDir& dir, const std::string& pdf) {
    // The converter writes its text to a file in the temporary folder, and its error output goes
    // to another, which becomes the failure message below.
    const pid_t pid = test::Spawn("/usr/bin/pdftotext", {pdf, dir.File("pdf.txt")}, dir.File("pdftotext.out"),
                                  dir.File("pdftotext.err"));
    int status = 0;
    if (pid > 0) waitpid(pid, &status, 0);
    EXPECT_EQ(test::ExitCode(status), 0) << test::ReadAll(dir.File("pdftotext.err"));
    std::string text;
    for (char c : test::ReadAll(dir.File("pdf.txt"))) {
        // The cast is needed because the text is UTF-8: bytes above 127 are negative where char is
        // signed, and isspace is undefined for such values.
        const bool blank = std::isspace(static_cast<unsigned char>(c)) != 0;
        // Blanks at the start are dropped and each later run becomes one space, so "\n a\n\n b\n"
        // gives "a b ". A line that the PDF breaks across its width can then still be found as one
        // phrase.
        if (!blank)
            text += c;
        else if (!text.empty() && text.back() != ' ')
            text += ' ';
    }
    return text;
}

// The Bengali letters of a text, vowel signs and other marks left out: a PDF's text gives the
// glyphs in their visual order (a vowel sign before its consonant), and a conjunct's ligature
// has no text at all, so only the letters of words without a conjunct can be compared.
std::u16string BengaliLetters(const std::u16string& text) {
    // Only code points in two ranges are kept, so blanks, digits and Latin text fall away along
    // with the marks. The word আমি gives আম: its two letters stay and the vowel sign between them
    // and the next word goes. The result is one unbroken run of letters, without word limits.
    std::u16string letters;
    for (char16_t c : text)
        if ((c >= 0x0985 && c <= 0x09B9) || (c >= 0x09DC && c <= 0x09E1)) letters += c;
    return letters;
}

// Latin letters without their accents, whether written precomposed (as a PDF's text gives them)
// or with combining marks (as the database may store them).
std::string Unaccented(const std::string& text) {
    std::u16string plain;
    for (char16_t c : W(text)) {
        // Drops the combining marks, so an "s" followed by U+0301 is left as a plain "s".
        if (c >= 0x0300 && c <= 0x036F) continue;
        // Only characters outside ASCII are looked up. A result of 0 means that there is no base
        // letter, and the character is then kept as it is, so Bengali text and punctuation are not
        // lost.
        const char base = c >= 0x80 ? CanonicalBase(c) : 0;
        plain += base ? char16_t(base) : c;
    }
    return Utf16ToUtf8(plain);
}

// Cuts at whichever line break character comes first. A field without one is returned whole, and a
// field that begins with one gives an empty text.
std::string FirstLine(const std::string& field) {
    return field.substr(0, field.find_first_of("\r\n"));
}

TEST(VdpTool, PdfHoldsTheSongsFirstLineInBothScripts) {
    test::TTempDir dir;
    const std::string pdf = dir.File("song.pdf");
    const test::TToolRun run = RunTool(dir, {"pdf", ShippedDatabase(), "12", pdf});
    // The test is skipped only for this one failure, recognised by its status and both parts of
    // its message. Any other failure of the command goes on to the assertion below and is
    // reported.
    if (run.Status == 1 && run.Err.find("PDF writer") != std::string::npos &&
        run.Err.find("is not installed") != std::string::npos)
        GTEST_SKIP() << "this build has no PDF writer (built without the window)";
    ASSERT_EQ(run.Status, 0) << run.Err;
    TVdData db;
    db.Load(W(ShippedDatabase()));
    // Looks the song up by its name, which carries the number, as the command was given a number
    // and not an index. The cast gives null for a missing node as well as for one of another type,
    // so the one check below covers both.
    const auto* song = dynamic_cast<const TVdSong*>(db.Songs()->ChildByName("n0012"));
    ASSERT_NE(song, nullptr);
    const std::string roman = FirstLine(song->Val("r", "")), bengali = FirstLine(song->Val("n", ""));
    ASSERT_FALSE(roman.empty());
    ASSERT_FALSE(bengali.empty());

    const std::string text = PdfText(dir, pdf), plain = Unaccented(text);
    // Both sides go through Unaccented, since the PDF and the database may write the same accented
    // letter with different code points. The heading shows the number without its leading zeros,
    // "12." and not "0012.".
    EXPECT_NE(plain.find(Unaccented("12. " + song->Titles())), std::string::npos) << text; // the heading
    EXPECT_NE(plain.find(Unaccented(roman)), std::string::npos) << roman << "\n" << text;
    // Each conjunct-free word of the Bengali line, in the line's order.
    const std::u16string shown = BengaliLetters(W(text));
    // Each search starts from the place of the preceding match, so a word that appears only
    // earlier in the PDF does not count. This is how the order of the words is checked.
    size_t at = 0;
    int words = 0;
    std::istringstream words_of_line(bengali);
    for (std::string word; words_of_line >> word;) {
        const std::u16string w = W(word);
        // U+09CD joins consonants into a conjunct, whose letters the PDF text may lack. Words
        // without a single Bengali letter, such as a dash, are passed over too: they would be
        // empty here, and an empty text is found everywhere.
        if (w.find(u'\u09CD') != std::u16string::npos || BengaliLetters(w).empty()) continue;
        ++words;
        at = shown.find(BengaliLetters(w), at);
        ASSERT_NE(at, std::u16string::npos) << "\"" << word << "\" of \"" << bengali << "\" not in\n" << text;
    }
    // At least two words must have been compared; a line made up of conjunct words would otherwise
    // pass with nothing checked.
    EXPECT_GE(words, 2) << bengali;

    // An unknown song number and an output folder that does not exist are failures with status 1.
    // The --media option belongs to other commands, so giving it here is a wrong argument and ends
    // with status 2.
    EXPECT_EQ(RunTool(dir, {"pdf", ShippedDatabase(), "99999", pdf}).Status, 1);
    EXPECT_EQ(RunTool(dir, {"pdf", ShippedDatabase(), "12", pdf, "--media", "x"}).Status, 2);
    const test::TToolRun unwritable =
        RunTool(dir, {"pdf", ShippedDatabase(), "12", dir.File("no/such/dir/x.pdf")});
    EXPECT_EQ(unwritable.Status, 1);
    EXPECT_NE(unwritable.Err.find("cannot write"), std::string::npos) << unwritable.Err;
}

// A plain song document of its own for each writer, large enough that packs overlap.
std::string WriteSongsDocument(const std::string& file, int writer) {
    // The writer's number changes the count of songs, their titles and the length of their text,
    // so a mixture of two documents equals neither. Writer 0 makes 1500 songs with 150 letters
    // each, writer 7 makes 1787 songs with 157. The returned text is what a whole copy must give
    // when it is read back.
    TCompressedXmlFile doc("songs");
    for (int i = 0; i < 1500 + writer * 41; ++i) {
        TXMLNode* s = doc.AddNewNode("n" + std::to_string(i));
        s->AddNewNode("t", "writer " + std::to_string(writer) + " song " + std::to_string(i));
        s->AddNewNode("r", std::string(150 + writer, static_cast<char>('a' + (i + writer) % 26)));
    }
    EXPECT_TRUE(doc.SaveAs(W(file), false));
    return doc.IndentedText2("\t");
}

// Several processes pack different documents into the same output. Which of them writes last is
// left open, but the file must then be one writer's document from beginning to end, and each
// process must report success.
TEST(VdpTool, PacksRunningAtOnceOnOneOutputLeaveOneWholeDocument) {
    test::TTempDir dir;
    const std::string out = dir.File("out.db");
    struct Case {
        // More writers get fewer rounds to keep the running time in bounds: 60, 40 and 24
        // processes for the three cases.
        int writers, rounds;
    };
    for (const Case& c : {Case{2, 30}, Case{4, 10}, Case{8, 3}}) {
        SCOPED_TRACE(std::to_string(c.writers) + " at once");
        std::vector<std::string> texts;
        for (int w = 0; w < c.writers; ++w)
            texts.push_back(WriteSongsDocument(dir.File("in" + std::to_string(w) + ".xml"), w));
        for (int round = 0; round < c.rounds; ++round) {
            // The processes are all started before the first is waited for; waiting inside the
            // starting loop would run them one after another and nothing would overlap. Each has
            // its own output and error files, so their messages do not mix.
            std::vector<pid_t> pids;
            for (int w = 0; w < c.writers; ++w)
                pids.push_back(
                    test::Spawn("vdp-tool", {"pack", dir.File("in" + std::to_string(w) + ".xml"), out},
                                dir.File("out" + std::to_string(w)), dir.File("err" + std::to_string(w))));
            for (int w = 0; w < c.writers; ++w) {
                int status = 0;
                waitpid(pids[w], &status, 0);
                EXPECT_EQ(test::ExitCode(status), 0) << test::ReadAll(dir.File("err" + std::to_string(w)));
            }
            TCompressedXmlFile back;
            // A damaged file can show itself in two ways, by an exception or by the error kept in
            // the document, so both are checked before the text is compared.
            ASSERT_NO_THROW(back.Load(W(out))) << "round " << round;
            ASSERT_FALSE(back.ReadError()) << "round " << round << ": " << back.ReadErrorText();
            EXPECT_NE(std::find(texts.begin(), texts.end(), back.IndentedText2("\t")), texts.end())
                << "round " << round << ": not one writer's document";
        }
    }
    // The output is written under a temporary name first. None of those names may remain once the
    // processes have ended, or they would pile up in a user's folder.
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        EXPECT_EQ(entry.path().filename().string().find(".vdtmp-"), std::string::npos) << entry.path();
}

// The running program holds its data folder: a tool asked to write a document there says so and
// writes nothing; and a program started while a tool writes there does not take the folder.
TEST(VdpTool, AToolAndTheRunningProgramNeverWriteOverEachOther) {
    test::TTempDir dir;
    const std::string in = dir.File("in.xml");
    WriteSongsDocument(in, 1);
    const std::string data = dir.File("data/");
    fs::create_directories(data);
    // This is no valid database, just a mark that is easily recognised. If a refused tool touched
    // the file, even to replace it with a good document, the comparison below would fail.
    ASSERT_TRUE(StringToFile("the program's own", W(data + "vd.db")));
    {
        // The lock is taken by the test's own process, standing in for the running program, and
        // the tools meet it from other processes. It is released at the end of this block, which
        // the second half of the test depends on.
        TDataLock program(Utf8ToUtf16(data));
        ASSERT_TRUE(program.Held());
        for (const std::vector<std::string>& args : {std::vector<std::string>{"pack", in, data + "vd.db"},
                                                     {"sample", data + "vd.db"},
                                                     {"update", data + "vd.db", "http://127.0.0.1:9/"}}) {
            const test::TToolRun run = RunTool(dir, args);
            EXPECT_EQ(run.Status, 1) << args[0];
            // The message has to be about the folder. For the update command this also shows that
            // the refusal does not come from the address it was given.
            EXPECT_NE(run.Err.find("vd.db: its folder is in use by a running Veladrin Player"),
                      std::string::npos)
                << args[0] << ": " << run.Err;
            EXPECT_EQ(FileToString(W(data + "vd.db")), "the program's own") << args[0];
        }
        // Elsewhere tools write as ever.
        EXPECT_EQ(RunTool(dir, {"pack", in, dir.File("elsewhere.db")}).Status, 0);
    }
    // A tool that writes in the folder (its shared hold of the folder's lock) keeps a program out.
    TFileLock tool(FolderLockFile(data + "vd.db"), TFileLock::lwTry, true);
    ASSERT_TRUE(tool.Held());
    // The lock object is a temporary, so even if it were granted it would be gone at the end of
    // the statement and could not disturb the next check.
    EXPECT_FALSE(TDataLock(Utf8ToUtf16(data)).Held());
    // The question is answered with yes for a tool's shared hold as well, not only for a program's
    // own lock.
    EXPECT_TRUE(DataFolderInUse(Utf8ToUtf16(data)));
}

// Two tools on one output take turns: the second waits for the lock and then does its work, where
// a lock held by the running program makes it give up at once. The test holds the lock itself, so
// the moment of release is known.
TEST(VdpTool, AToolWaitsWhileAnotherHoldsTheLockOfItsOutput) {
    test::TTempDir dir;
    const std::string in = dir.File("in.xml");
    const std::string text = WriteSongsDocument(in, 1);
    struct Case {
        std::vector<std::string> args;
        std::string output, lockFile;
    };
    // A command that writes one file locks "<output>.lock" beside it, while demo, which fills a
    // folder, locks ".lock" inside that folder. The names must match the tool's own, or the tool
    // would not wait at all.
    const Case cases[] = {
        {{"pack", in, dir.File("out.db")}, dir.File("out.db"), dir.File("out.db.lock")},
        {{"sample", dir.File("sub/sample.db")}, dir.File("sub/sample.db"), dir.File("sub/sample.db.lock")},
        {{"demo", dir.File("demo")}, dir.File("demo/master.db"), dir.File("demo/.lock")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        // The tool would make the folder itself, but the lock file has to be in place before the
        // tool is started.
        fs::create_directories(fs::path(c.lockFile).parent_path());
        // Held through a pointer so that it can be released in the middle of the loop body, while
        // the tool is still running.
        auto held = std::make_unique<TFileLock>(c.lockFile, TFileLock::lwTry);
        ASSERT_TRUE(held->Held());
        const pid_t pid = test::Spawn("vdp-tool", c.args, dir.File("tool.out"), dir.File("tool.err"));
        // While the lock is held the tool neither ends nor writes, however long it is given.
        int status = 0;
        // Watches for about half a second, 50 times 10 ms. With WNOHANG, waitpid returns 0 as long
        // as the process is still running and its id once it has ended, so a tool that ignores the
        // lock is noticed here.
        for (int i = 0; i < 50; ++i) {
            ASSERT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the tool ran past the lock";
            usleep(10000);
        }
        EXPECT_FALSE(fs::exists(c.output));
        held.reset();
        // This wait blocks until the tool ends, which it can do only now that the lock is free.
        waitpid(pid, &status, 0);
        EXPECT_EQ(test::ExitCode(status), 0) << test::ReadAll(dir.File("tool.err"));
        EXPECT_TRUE(fs::exists(c.output));
    }
    TCompressedXmlFile back;
    back.Load(W(dir.File("out.db")));
    EXPECT_EQ(back.IndentedText2("\t"), text);
}

// ------------------------------------------------------------------ playlists

// The program's folders in a temporary home: "Veladrin Player/data/" with the shipped songs, and
// the first recordings of the first songs downloaded into "Veladrin Player/media/" (short tones).
class PlaylistTool : public ::testing::Test {
protected:
    // Gives each test a data folder of its own and three songs whose first recording counts as
    // downloaded. Skipping or failing here keeps the test body from running, so the tests may rely
    // on three entries in Downloaded and on Elsewhere being set.
    void SetUp() override {
        if (!test::HaveToneTools()) GTEST_SKIP() << "sox and lame are needed (scripts/setup.sh)";
        // The three seconds come back as the "3" in the #EXTINF lines that the export test
        // expects.
        Tone = test::ToneMp3(3.0);
        ASSERT_FALSE(Tone.empty());
        fs::create_directories(Data);
        // Works on a copy, since the tests write settings and locks beside the database and must
        // leave the shipped folder alone.
        fs::copy_file(ShippedDatabase(), Data + "vd.db");
        Db.Load(W(Data + "vd.db"));
        Db.SetMediaDir(W(Home.Dir() + "Veladrin Player/media/"));
        // Only songs with at least two recordings are taken. The first recording of each gets a
        // file, and the second one of the first such song is kept as the example without a file.
        // Elsewhere is therefore set whenever Downloaded is not empty.
        for (int i = 0; i < Db.Songs()->Count() && Downloaded.size() < 3; ++i)
            if (TVdSong* song = Db.GetSong(i); song->ChildByName("mm") && song->MediaCount() > 1) {
                Downloaded.push_back(song->GetMedia(0));
                if (!Elsewhere) Elsewhere = song->GetMedia(1); // stays on the server
            }
        ASSERT_EQ(Downloaded.size(), 3u);
        // One tone serves for each recording. What matters is that the files stand at the paths
        // the library works out from the media folder, so these are asked for and not written out
        // by hand.
        for (TVdMedia* media : Downloaded) {
            fs::create_directories(fs::path(Path(media)).parent_path());
            fs::copy_file(Tone, Path(media));
        }
    }

    static std::string Path(const TVdMedia* media) { return Utf16ToUtf8(media->FileNameW(false)); }
    static std::string FileName(const TVdMedia* media) { return fs::path(Path(media)).filename().string(); }
    // "#EXTINF:<seconds>,<number> · <first line>[ · <singer>]" as the program names the recording.
    static std::string ExtInf(const TVdMedia* media, const std::string& seconds) {
        const TVdSong* song = media->Song();
        return "#EXTINF:" + seconds + "," + std::to_string(song->Number()) + " \xC2\xB7 " + song->Titles() +
               (media->HasSinger() ? " \xC2\xB7 " + media->Singers() : "");
    }
    test::TToolRun Tool(const std::vector<std::string>& args) { return RunTool(Home, args); }
    std::string SetupBytes() { return FileToString(W(Data + "setup.db")); }

    test::TTempDir Home;
    // Built from Home in its initialiser. Members are initialised in the order of their
    // declaration, so Home has to stay above it.
    const std::string Data = Home.Dir() + "Veladrin Player/data/";
    std::string Tone;
    TVdData Db;
    // These pointers, and Elsewhere below, come from Db and are not freed by the fixture; they are
    // of use only while Db keeps its songs.
    std::vector<TVdMedia*> Downloaded;
    TVdMedia* Elsewhere = nullptr;
};

TEST_F(PlaylistTool, ImportsListsAndExportsAPlaylistOfTheDataFolder) {
    // Entries as other programs and machines write them: the file's path, the recording's URL,
    // the file in another machine's media folder, a file URI; and a file that is not a recording.
    std::string uri = "file://" + Path(Downloaded[2]);
    // A URI may not contain blanks, and the folder "Veladrin Player" brings at least one into each
    // path. The import has to turn "%20" back into a blank to find the file.
    for (size_t at; (at = uri.find(' ')) != std::string::npos;)
        uri.replace(at, 1, "%20");
    const std::string list = Home.File("mine.m3u8");
    test::WriteAll(list, "#EXTM3U\n#EXTINF:1,anything\n" + Path(Downloaded[0]) + "\n" + Elsewhere->URL() +
                             "\n/home/someone/Veladrin Player/media/0001-0100/" + FileName(Downloaded[1]) +
                             "\n" + uri + "\n/etc/passwd\n");
    test::TToolRun run = Tool({"playlist", "import", Data, list, "Road trip"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    // An entry that is not in the collection is named and left out, but does not make the import
    // fail: four of the five are added and the status is 0.
    EXPECT_EQ(run.Out, "not in the collection: /etc/passwd\nadded 4 of 5 entries to \"Road trip\"\n");
    EXPECT_EQ(run.Err, "");

    run = Tool({"playlist", "list", Data});
    EXPECT_EQ(run.Status, 0) << run.Err;
    // The columns are position, title and number of entries, separated by tabs. Favorites is
    // listed first with no entries although nothing here created it, so the imported playlist gets
    // position 2.
    EXPECT_EQ(run.Out, "1\tFavorites\t0\n2\tRoad trip\t4\n");

    // Taken after the import and compared after both exports, to show that exporting reads the
    // settings without saving them again.
    const std::string setup = SetupBytes();
    const std::string m3u8 = Home.File("out/road.m3u8");
    fs::create_directories(Home.File("out"));
    run = Tool({"playlist", "export", Data, "Road trip", m3u8});
    EXPECT_EQ(run.Status, 0) << run.Err;
    // A downloaded recording is written as its path with its length in seconds; one that is not
    // downloaded is written as its URL with -1 for an unknown length. The entry that came from
    // another machine's folder now has the path on this machine, and the order is that of the
    // import.
    EXPECT_EQ(test::ReadAll(m3u8), "#EXTM3U\n" + ExtInf(Downloaded[0], "3") + "\n" + Path(Downloaded[0]) +
                                       "\n" + ExtInf(Elsewhere, "-1") + "\n" + Elsewhere->URL() + "\n" +
                                       ExtInf(Downloaded[1], "3") + "\n" + Path(Downloaded[1]) + "\n" +
                                       ExtInf(Downloaded[2], "3") + "\n" + Path(Downloaded[2]) + "\n");

    // An XSPF export reads back as the same entries; exports leave the settings alone.
    run = Tool({"playlist", "export", Data, "Road trip", Home.File("out/road.xspf")});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(SetupBytes(), setup);
    // No title is given, and the file is called road, so "Road trip" can only have come from
    // inside the XSPF file.
    run = Tool({"playlist", "import", Data, Home.File("out/road.xspf")});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "added 4 of 4 entries to \"Road trip\"\n");
    TCompressedXmlFile saved;
    saved.Load(W(Data + "setup.db"));
    const TXMLNode* playlists = saved.FindNode("playlists");
    ASSERT_NE(playlists, nullptr);
    // Importing under a title that already exists adds a second playlist and does not extend the
    // first: Favorites and twice "Road trip" make three.
    ASSERT_EQ(playlists->Count(), 3);
    EXPECT_EQ(playlists->Get(1)->FindNode("songs")->IndentedText2(""),
              playlists->Get(2)->FindNode("songs")->IndentedText2(""));
    // An entry is stored under its song's name with the local path as its value.
    EXPECT_EQ(playlists->Get(1)->Val("songs > " + Downloaded[0]->Song()->Name(), ""), Path(Downloaded[0]));

    for (const auto& entry : fs::directory_iterator(Home.File("out")))
        EXPECT_EQ(entry.path().filename().string().find(".vdtmp-"), std::string::npos) << entry.path();
}

// mpg123 reads the exported M3U8 and M3U (their #EXTINF lines and absolute paths) and decodes
// every recording of them, in order.
TEST_F(PlaylistTool, AnExportedPlaylistPlaysInMpg123) {
    if (!fs::exists("/usr/bin/mpg123")) GTEST_SKIP() << "mpg123 is needed (scripts/setup.sh)";
    std::string entries;
    for (const TVdMedia* media : Downloaded)
        entries += Path(media) + "\n";
    // A bare list of paths without the #EXTM3U line is accepted too, and with no title given the
    // playlist is called "mine" after the file.
    test::WriteAll(Home.File("mine.m3u"), entries);
    ASSERT_EQ(Tool({"playlist", "import", Data, Home.File("mine.m3u")}).Status, 0);
    for (const char* name : {"road.m3u8", "road.m3u"}) {
        SCOPED_TRACE(name);
        const std::string file = Home.File(name);
        const test::TToolRun run = Tool({"playlist", "export", Data, "mine", file});
        ASSERT_EQ(run.Status, 0) << run.Err;
        // With -t mpg123 decodes without playing, so the test needs no sound device. It reports
        // its progress on standard error, which is why that file is read below.
        const pid_t pid = test::Spawn("/usr/bin/mpg123", {"-t", "--list", file}, Home.File("mpg123.out"),
                                      Home.File("mpg123.err"));
        int status = 0;
        ASSERT_GT(pid, 0);
        waitpid(pid, &status, 0);
        const std::string said = test::ReadAll(Home.File("mpg123.err"));
        EXPECT_EQ(test::ExitCode(status), 0) << said;
        // Searches forward from the last hit: the start of the first recording, its end, the start
        // of the second and so on. A recording that is left out, broken off or played out of turn
        // breaks this chain.
        size_t at = 0;
        for (size_t i = 0; i < Downloaded.size(); ++i) {
            const std::string playing =
                "Playing MPEG stream " + std::to_string(i + 1) + " of 3: " + FileName(Downloaded[i]);
            const std::string decoded = "Decoding of " + FileName(Downloaded[i]) + " finished.";
            at = said.find(playing, at);
            ASSERT_NE(at, std::string::npos) << playing << "\n" << said;
            at = said.find(decoded, at);
            ASSERT_NE(at, std::string::npos) << decoded << "\n" << said;
        }
        EXPECT_EQ(said.find("error"), std::string::npos) << said;
    }
}

// A bad file, or one with nothing of the collection, makes no playlist: status 1, and setup.db is
// as it was, byte for byte (or still missing).
TEST_F(PlaylistTool, AnImportThatFindsNothingLeavesTheSettingsAsTheyWere) {
    // Err is a part of the message, while Out must match exactly. In the first case the strangers
    // are still listed although the import fails. The UTF-16 case gives its length of 6 because
    // its bytes contain zeros, at which a plain C string would end. The last case has no bytes, as
    // its file is never written.
    const struct {
        const char* File;
        std::string Bytes;
        const char* Err;
        const char* Out;
    } cases[] = {
        {"strangers.m3u8", "#EXTM3U\n/etc/passwd\nhttp://example.com/not-one-of-ours.ogg\n",
         "strangers.m3u8: none of its entries is a recording of the collection; no playlist was made",
         "not in the collection: /etc/passwd\nnot in the collection: "
         "http://example.com/not-one-of-ours.ogg\n"},
        {"empty.m3u8", "#EXTM3U\n", "empty.m3u8: holds no entries", ""},
        {"wide.m3u", std::string("\xFF\xFE#\0E\0", 6),
         "wide.m3u: is UTF-16 text; only UTF-8 playlists are read", ""},
        {"page.m3u", "<html><body>/etc/passwd</body></html>\n", "page.m3u: not a playlist", ""},
        {"page.xspf", "<html><body>/etc/passwd</body></html>\n", "page.xspf: not a playlist (not XSPF", ""},
        {"missing.m3u", "", "missing.m3u: cannot be read: no such file", ""},
    };
    // The round without settings has to come first, because nothing removes setup.db once the
    // second round has written it.
    for (const bool withSetup : {false, true}) {
        if (withSetup)
            test::WriteAll(Data + "setup.db", "<VdpSetup><playlists><playlist><title>Mine</title>"
                                              "</playlist></playlists></VdpSetup>");
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.File) + (withSetup ? " with setup.db" : " without setup.db"));
            const std::string file = Home.File(c.File);
            if (std::string(c.File) != "missing.m3u") test::WriteAll(file, c.Bytes);
            const std::string before = withSetup ? SetupBytes() : "";
            const test::TToolRun run = Tool({"playlist", "import", Data, file, "New"});
            EXPECT_EQ(run.Status, 1);
            EXPECT_EQ(run.Err.rfind("vdp-tool: ", 0), 0u) << run.Err;
            EXPECT_NE(run.Err.find(c.Err), std::string::npos) << run.Err;
            EXPECT_EQ(run.Out, c.Out);
            // A failed import must not create the settings file either, so its presence has to be
            // just what the round began with.
            EXPECT_EQ(fs::exists(Data + "setup.db"), withSetup);
            if (withSetup) {
                EXPECT_EQ(SetupBytes(), before);
            }
        }
    }
}

// While the program runs with the data folder, an import is refused and writes nothing; the
// playlists can still be listed and exported elsewhere, not into the folder.
TEST_F(PlaylistTool, ImportIsRefusedWhileTheProgramRunsWithTheFolder) {
    // One import is made before the lock is taken, so that there are settings to protect and a
    // playlist to list and export.
    test::WriteAll(Home.File("mine.m3u"), Path(Downloaded[0]) + "\n");
    ASSERT_EQ(Tool({"playlist", "import", Data, Home.File("mine.m3u")}).Status, 0);
    const std::string setup = SetupBytes();
    {
        TDataLock program(W(Data));
        ASSERT_TRUE(program.Held());
        test::TToolRun run = Tool({"playlist", "import", Data, Home.File("mine.m3u"), "Again"});
        EXPECT_EQ(run.Status, 1);
        EXPECT_NE(run.Err.find("setup.db: its folder is in use by a running Veladrin Player"),
                  std::string::npos)
            << run.Err;
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(SetupBytes(), setup);

        run = Tool({"playlist", "list", Data});
        EXPECT_EQ(run.Status, 0) << run.Err;
        // Listing works under the lock, and its output also shows that the refused import left no
        // playlist called "Again" behind.
        EXPECT_EQ(run.Out, "1\tFavorites\t0\n2\tmine\t1\n");
        EXPECT_EQ(Tool({"playlist", "export", Data, "mine", Home.File("mine.xspf")}).Status, 0);
        // An export does not touch the settings, yet it is refused here: the lock covers the whole
        // folder, so it is the place of the output that decides.
        run = Tool({"playlist", "export", Data, "mine", Data + "mine.xspf"});
        EXPECT_EQ(run.Status, 1);
        EXPECT_NE(run.Err.find("mine.xspf: its folder is in use by a running Veladrin Player"),
                  std::string::npos)
            << run.Err;
        EXPECT_FALSE(fs::exists(Data + "mine.xspf"));
    }
    // The same command succeeds once the lock is gone, so the refusal above was due to the running
    // program and not to the list or the title.
    EXPECT_EQ(Tool({"playlist", "import", Data, Home.File("mine.m3u"), "Again"}).Status, 0);
    EXPECT_NE(SetupBytes(), setup);
}

} // namespace
} // namespace vdp
