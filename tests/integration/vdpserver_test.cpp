// vdp-server run as a process on a free loopback port, with the build's demo data or a small data
// folder written here, and the song-data update run against it by vdp-tool and by a controller.

#include "net/fetch.h"
#include "net/loopback.h"
#include "programs.h"
#include "serverdata.h"
#include "songs/vddata.h"
#include "support/adminfixture.h"
#include "support/tempdir.h"
#include "util/strutil.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace vdp {
namespace {

using test::BinDir;
using test::ExitCode;
using test::RawGet;
using test::ReadAll;
using test::RunTool;
using test::ShareDir;
using test::Spawn;
using test::THttpAnswer;
using test::TServerProcess;
using test::TToolRun;
using test::WriteAll;

namespace fs = std::filesystem;

// Runs vdp-server as a separate process on a loopback port and checks what its clients get:
// vdp-tool, a controller driven in this process, and plain GET requests. The usual path is to put
// a data folder in place, start a TServerProcess on it with a limit of songs to a page, and send
// requests that name the highest revision already held. An update is judged by the client's
// output, by the database file it leaves and by the op=update lines counted in the server's log.
// master.db has to exist before Start is called, because a start without it fails.
int CountOf(const std::string& text, const std::string& what) {
    int count = 0;
    // The search goes on one character after the last hit, so overlapping hits count too: "aa" in
    // "aaa" gives 2. Text without a hit gives 0.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// ------------------------------------------------------------------ vdp-tool update, demo data

TEST(VdpServer, ToolUpdateBringsTheShippedDatabaseToTheDemoMaster) {
    const fs::path demo = ShareDir() / "demo";
    ASSERT_TRUE(fs::exists(demo / "master.db"));
    test::TTempDir dir;
    const fs::path db = dir.Path() / "vd.db";
    // The update rewrites the file it is given, so it works on a copy; other tests read the
    // shipped database itself.
    fs::copy_file(ShareDir() / "vd.db", db);
    TVdData master;
    master.Load(Utf8ToUtf16((demo / "master.db").string()));
    TVdData shipped;
    shipped.Load(Utf8ToUtf16(db.string()));
    // Taken before the update runs: this revision is the base both of the expected list and of the
    // first request looked for in the log.
    const int32_t shippedRN = shipped.GetRN();
    // With no newer revision in the master, the update would bring nothing and the comparisons
    // below would prove nothing.
    ASSERT_GT(master.GetRN(), shippedRN);

    TServerProcess server;
    ASSERT_TRUE(server.Start(demo, 40));
    const TToolRun run = RunTool(dir, {"update", db.string(), server.Url()});

    EXPECT_EQ(run.Status, 0) << run.Err;
    // The expected answer is worked out here from the master, without the server. The list has one
    // line for each song, so its line breaks give the number that the message names.
    const std::string list = master.GetUpdateList(shippedRN, true);
    EXPECT_EQ(run.Out, "<h2>Update complete</h2>Done: received " + std::to_string(CountOf(list, "\n")) +
                           " new or updated translations:<br>" + test::LinkedSongs(list) +
                           "<p><h3><a href=\"cmd:reload_song\">Back to the program</a></h3>\n");
    EXPECT_NE(list.find("5019\n"), std::string::npos); // a song the shipped database lacked
    // Several pages, each asked from the highest revision held.
    EXPECT_GE(CountOf(server.Log(), "op=update"), 3);
    // The log puts the request's rn and the answer's status side by side, which shows that the
    // first page was asked from the copy's own revision and was answered.
    EXPECT_NE(server.Log().find("rn=" + std::to_string(shippedRN) + " 200"), std::string::npos);

    TVdData updated;
    // Loaded afresh from disk, so the checks below are about what the tool saved and not about
    // anything held in memory.
    updated.Load(Utf8ToUtf16(db.string()));
    EXPECT_EQ(updated.GetRN(), master.GetRN());
    EXPECT_EQ(updated.GetUpdateList(shippedRN, true), list);
    EXPECT_EQ(updated.Songs()->Count(), master.Songs()->Count());
}

TEST(VdpServer, DemoDataHoldsAnMp3Tone) {
    const std::string tone = ReadAll(ShareDir() / "demo" / "audio" / "tone.mp3");
    // Fatal on purpose: the first two bytes are read by index below.
    ASSERT_GT(tone.size(), 1000u);
    // An MPEG audio frame sync, or an ID3 tag before it.
    EXPECT_TRUE(tone.rfind("ID3", 0) == 0 || (static_cast<unsigned char>(tone[0]) == 0xFF &&
                                              (static_cast<unsigned char>(tone[1]) & 0xE0) == 0xE0));
}

TEST(VdpServer, ToolUpdateFailsWithTheErrorPageWhenNoServerAnswers) {
    test::TTempDir dir;
    const fs::path db = dir.Path() / "vd.db";
    fs::copy_file(ShareDir() / "vd.db", db);
    // The bytes are kept so that a failed update can be shown to have left the file untouched,
    // which comparing revisions alone would not show.
    const std::string before = ReadAll(db);
    // A port that was just found free and then gets no listener, so the tool's request has nobody
    // to answer it.
    const int port = test::FreeLoopbackPort();

    const TToolRun run = RunTool(dir, {"update", db.string(), "http://127.0.0.1:" + std::to_string(port)});

    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Out.find("Error: There was a problem getting the latest versions."), std::string::npos);
    EXPECT_EQ(ReadAll(db), before);
}

// A damaged database is refused before anything is asked or written: the file stays as it was
// and the message names it.
TEST(VdpServer, ToolUpdateRefusesADamagedDatabase) {
    const fs::path demo = ShareDir() / "demo";
    TServerProcess server;
    // The server runs although the tool should not reach it: its log is the proof that no request
    // was made.
    ASSERT_TRUE(server.Start(demo, 40));
    const std::string whole = ReadAll(ShareDir() / "vd.db");
    // Makes sure that 1500000 bytes is a real cut, and that taking 10 from the size gives a length
    // close to the end.
    ASSERT_GT(whole.size(), 1500000u);
    test::TTempDir dir;
    const fs::path db = dir.Path() / "vd.db";
    // Two kinds of damage: a file cut at 1500000 bytes, and one that lacks just its last 10 bytes
    // and so reads well almost to the end.
    for (const size_t size : {size_t(1500000), whole.size() - 10}) {
        {
            // The inner block ends the stream's life, which flushes and closes the file before it
            // is read back and handed to the tool. trunc makes the second pass start from an empty
            // file.
            std::ofstream out(db, std::ios::binary | std::ios::trunc);
            out.write(whole.data(), std::streamsize(size));
        }
        const std::string before = ReadAll(db);
        const TToolRun run = RunTool(dir, {"update", db.string(), server.Url()});
        EXPECT_NE(run.Status, 0) << size;
        EXPECT_NE(run.Err.find(db.string() + ": the song database is damaged"), std::string::npos) << run.Err;
        EXPECT_EQ(ReadAll(db), before) << size;
        // The log runs on over both passes, so a request made in the first would still show in the
        // second.
        EXPECT_EQ(CountOf(server.Log(), "op=update"), 0) << size;
    }
}

// ------------------------------------------------------------------ a small data folder

// master.db: a correction of shipped song n0001 and four new songs, revisions 1 to 5; a release
// file with its signature and its signed manifest; a stand-in recording.
void WriteSmallData(const fs::path& data) {
    TVdData db("vd");
    for (int rn = 1; rn <= 5; ++rn) {
        // Revision 1 becomes n0001, a song that the shipped database has; revision 2 becomes 40 +
        // 2, n0042, and so on up to n0045.
        const std::string name = rn == 1 ? "n0001" : "n00" + std::to_string(40 + rn);
        TXMLNode* song = db.Songs()->AddNewNode(name);
        song->AddNewNode("r", "Lyrics of revision " + std::to_string(rn));
        song->AddNewNode("e", "Translation " + std::to_string(rn));
        TXMLNode* mm = song->AddNewNode("mm");
        // Two recordings for each song, in a folder named after its number: n0042 gives
        // .../audio/0042/a.mp3 and b.mp3. A page of two songs therefore holds four mf elements, a
        // number that a test below counts.
        for (const char* file : {"a.mp3", "b.mp3"})
            mm->AddNewNode("mf")->AddNewNode("u",
                                             "http://127.0.0.1:8080/audio/" + name.substr(1) + "/" + file);
        song->AddNewNode("rn", std::to_string(rn));
        // The day is a zero followed by the revision, which gives a proper date up to revision 9.
        // The controller test finds these dates again in its "Until" lines.
        song->AddNewNode("date", "2026-02-0" + std::to_string(rn));
    }
    // The folder has to be there before Save writes master.db into it.
    fs::create_directories(data);
    db.FileName = Utf8ToUtf16((data / "master.db").string());
    db.Save();
    WriteAll(data / "releases" / "vdp-2.0.bin", "program bytes");
    WriteAll(data / "releases" / "vdp-2.0.bin.sig", "signature bytes");
    WriteAll(data / "releases" / "vdp-2.0.bin.manifest", "manifest text");
    WriteAll(data / "releases" / "vdp-2.0.bin.manifest.sig", "manifest signature");
    WriteAll(data / "audio" / "tone.mp3", "ID3 stand-in recording");
    // Lies beside releases and audio, not in them. Its word "outside" is the mark that the test of
    // refused paths looks for in the answers.
    WriteAll(data / "secret.txt", "outside the served folders");
}

// A server on the small data folder with two songs to a page, so that five songs need three pages:
// 2, 2 and 1.
struct VdpServerSmall : ::testing::Test {
    void SetUp() override {
        WriteSmallData(data.Path());
        // A fatal failure here keeps GoogleTest from running the test's body, so no test goes on
        // against a server that did not start.
        ASSERT_TRUE(server.Start(data.Path(), 2));
    }

    // Declared before the server: members are destroyed in reverse order, so the server object
    // goes first and its data folder after it.
    test::TTempDir data;
    TServerProcess server;
};

TEST_F(VdpServerSmall, ControllerUpdateRunsPageByPage) {
    test::TAdminFixture f;
    // The address and the choice of real HTTP are set before Start hands out the controller, so
    // the update goes to this server.
    f.Paths.UpdateServer = server.Url();
    f.RealHttp = true;
    TVdAdmin& admin = f.Start();
    // Drops the notes of the start itself; what is collected below then comes from the update
    // command alone.
    f.Notes.clear();
    admin.DoCmd("cmd:update=vd.xml");

    std::vector<std::string> pages;
    for (const test::TNote& note : f.Notes)
        if (note.Code == uiShowPage) pages.push_back(note.Text);
    const std::string title = "<font size=+2><h2>Updating: translations</h2>";
    const std::string more =
        "<p>Checking for more, please wait...<p><a href=\"cmd:stop_update\">Stop update</a>";
    // The counts add up over the pages: 2, then 4. The third answer brings the fifth song and says
    // that no more remain, so it leads straight to the result page without a "Received 5" page of
    // its own.
    EXPECT_EQ(
        pages,
        (std::vector<std::string>{
            title + "Please wait for a few moments...",
            title + "Received 2 songs...<br>(Until 2026-02-02)" + more,
            title + "Received 4 songs...<br>(Until 2026-02-04)" + more,
            "<h2>Update complete</h2>Done: received 5 new or updated translations:<br>"
            "<a href=\"cmd:song=1\">1</a>\n<a href=\"cmd:song=42\">42</a>\n<a "
            "href=\"cmd:song=43\">43</a>\n<a href=\"cmd:song=44\">44</a>\n<a href=\"cmd:song=45\">45</a>\n"
            "<p><h3><a href=\"cmd:reload_song\">Back to the program</a></h3>",
        }));
    const std::vector<TNoteKind> codes = f.Codes();
    // The position is kept, not just the fact, because the order against the last page is checked
    // next.
    const auto changed = std::find(codes.begin(), codes.end(), uiSongsChanged);
    ASSERT_NE(changed, codes.end());
    EXPECT_EQ(std::count(codes.begin(), codes.end(), uiSongsChanged), 1);
    // The song list reloads before the result page, the last page shown.
    const auto result = std::find(changed, codes.end(), uiShowPage);
    // The search began at the reload, so a hit is a page shown after it; the next check makes sure
    // that no page follows that one.
    ASSERT_NE(result, codes.end());
    EXPECT_EQ(std::find(result + 1, codes.end(), uiShowPage), codes.end());
    EXPECT_EQ(admin.AppStatus(), asReady);
    EXPECT_FALSE(admin.IsBusy());
    // Five songs at two to a page take three requests. The last answer says that nothing remains,
    // so there is no fourth request that would come back empty.
    EXPECT_EQ(CountOf(server.Log(), "op=update"), 3);

    TVdData saved;
    saved.Load(admin.DataFileName());
    EXPECT_EQ(saved.GetRN(), 5);
    auto* song = dynamic_cast<TVdSong*>(saved.Songs()->ChildByName("n0001"));
    // dynamic_cast gives null for a null pointer as well as for a node of another type, so this
    // one check covers both a missing song and a wrong one.
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(song->Val("r", ""), "Lyrics of revision 1");
    EXPECT_EQ(song->MediaCount(), 2);
    EXPECT_NE(saved.Songs()->ChildByName("n0045"), nullptr);
}

TEST_F(VdpServerSmall, AnswersStartWithTheServerElementAndSayWhetherMoreRemain) {
    // From revision 0 at two songs to a page, the answer carries revisions 1 and 2, which are
    // n0001 and n0042; n0043 is revision 3 and has to wait.
    const THttpAnswer first = RawGet(server.Port, "/?op=update&rn=0");
    EXPECT_EQ(first.Status, 200);
    // rfind with position 0 looks at the very start and nowhere else, so it is a "starts with"
    // test.
    EXPECT_EQ(first.Body.rfind("<vdp_server>", 0), 0u);
    EXPECT_NE(first.Body.find("<n0001>"), std::string::npos);
    EXPECT_NE(first.Body.find("<n0042>"), std::string::npos);
    EXPECT_EQ(first.Body.find("<n0043>"), std::string::npos);
    EXPECT_NE(first.Body.find("<more>1</more>"), std::string::npos);
    EXPECT_EQ(CountOf(first.Body, "<mf>"), 4); // repeated recordings all sent

    // Just revision 5 lies above 4: the number in the request is the highest one held, and the
    // answer starts after it.
    const THttpAnswer last = RawGet(server.Port, "/?op=update&rn=4");
    EXPECT_NE(last.Body.find("<n0045>"), std::string::npos);
    EXPECT_NE(last.Body.find("<more>0</more>"), std::string::npos);

    // An rn that is not a number is a bad request; it is not taken as 0, which would send the
    // whole database again.
    EXPECT_EQ(RawGet(server.Port, "/?op=update&rn=x").Status, 400);
    EXPECT_EQ(RawGet(server.Port, "/?op=get_ver").Status, 404); // no version.xml here
}

// However many songs a page may hold, it ends after the song that takes its text past
// UpdatePageBytes: no page the server cuts comes near what the program takes (ten times that).
TEST(VdpServerPages, APageEndsOnceItsSongsPassTheByteBudget) {
    test::TTempDir data;
    TVdData db("vd");
    for (int rn = 1; rn <= 6; ++rn) {
        TXMLNode* song = db.Songs()->AddNewNode("n004" + std::to_string(rn));
        // Each song's text is 0.4 of the budget. The multiplication comes first so that the
        // whole-number division loses as little as possible. Revision 1 is filled with b, revision
        // 2 with c, and so on.
        song->AddNewNode("r", std::string(UpdatePageBytes * 4 / 10, static_cast<char>('a' + rn)));
        song->AddNewNode("rn", std::to_string(rn));
    }
    db.FileName = Utf8ToUtf16((data.Path() / "master.db").string());
    ASSERT_TRUE(db.Save());
    TServerProcess server;
    // The limit of 40 songs is far above the six in the folder, so a page can end early through
    // the byte budget alone.
    ASSERT_TRUE(server.Start(data.Path(), 40));
    const THttpAnswer first = RawGet(server.Port, "/?op=update&rn=0");
    EXPECT_EQ(CountOf(first.Body, "<rn>"), 3); // 0.4, 0.8, then 1.2 times the budget
    EXPECT_NE(first.Body.find("<more>1</more>"), std::string::npos);
    // Three songs make 1.2 times the budget, which leaves ample room for the markup below twice
    // the budget. A fourth song would bring 1.6, so the count above is the sharper check.
    EXPECT_LT(first.Body.size(), 2 * static_cast<size_t>(UpdatePageBytes));
    // Revisions 4 to 6 pass the budget with the last song just as the first three did, yet nothing
    // remains after them, so the answer must say 0.
    const THttpAnswer rest = RawGet(server.Port, "/?op=update&rn=3");
    EXPECT_EQ(CountOf(rest.Body, "<rn>"), 3);
    EXPECT_NE(rest.Body.find("<more>0</more>"), std::string::npos);
}

TEST_F(VdpServerSmall, ServesReleasesAndTheToneButNothingOutside) {
    EXPECT_EQ(RawGet(server.Port, "/download/vdp-2.0.bin").Body, "program bytes");
    EXPECT_EQ(RawGet(server.Port, "/download/vdp-2.0.bin.sig").Body, "signature bytes");
    EXPECT_EQ(RawGet(server.Port, "/download/vdp-2.0.bin.manifest").Body, "manifest text");
    EXPECT_EQ(RawGet(server.Port, "/download/vdp-2.0.bin.manifest.sig").Body, "manifest signature");
    EXPECT_EQ(RawGet(server.Port, "/download/missing.bin").Status, 404);
    // The data folder has no audio/0001 and no such file: a name that ends in .mp3, in either
    // case, is answered with the one tone. Another ending gets 404.
    const THttpAnswer tone = RawGet(server.Port, "/audio/0001/One%20A.mp3");
    EXPECT_EQ(tone.Status, 200);
    EXPECT_EQ(tone.Body, "ID3 stand-in recording");
    EXPECT_EQ(RawGet(server.Port, "/audio/0001/SONG.MP3").Body, "ID3 stand-in recording");
    EXPECT_EQ(RawGet(server.Port, "/audio/0001/cover.jpg").Status, 404);

    // Ways to write a path that leaves its folder or holds no plain name: dots and slashes as they
    // are or percent-encoded, an encoded backslash, an encoded zero byte and an empty folder name.
    for (const char* target : {"/download/..%2Fmaster.db", "/download/%2e%2e/master.db",
                               "/download/../secret.txt", "/download/..%5Csecret.txt", "/download/x%00.bin",
                               "/download/%2e%2e", "/audio/../secret.mp3", "/audio/%2e%2e/%2e%2e/x.mp3",
                               "/audio/a/..%2F..%2Fx.mp3", "/audio/a%5C..%5Cx.mp3", "/audio//x.mp3"}) {
        SCOPED_TRACE(target);
        const THttpAnswer answer = RawGet(server.Port, target);
        // Either status is a refusal. Which of the two a target gets is left open, so the server
        // may reject it while reading the path or while looking for the file.
        EXPECT_TRUE(answer.Status == 400 || answer.Status == 404) << answer.Status;
        // Neither the text of secret.txt nor the element that opens an update answer may turn up,
        // so a refusal cannot carry data along.
        EXPECT_EQ(answer.Body.find("outside"), std::string::npos);
        EXPECT_EQ(answer.Body.find("vdp_server"), std::string::npos);
    }
}

TEST_F(VdpServerSmall, StopsCleanlyOnSigterm) {
    // Stop gives the process's exit code, so 0 means that it ended by itself in good order and was
    // not killed by the signal.
    EXPECT_EQ(server.Stop(), 0);
    EXPECT_FALSE(test::CanConnect(server.Port));
    EXPECT_NE(server.Log().find("stopping"), std::string::npos);
}

// Pages are cut by many requests at once while masters are published under them: every answer is
// a whole page of the old master or the new one, and no master is freed while a page is cut from it.
TEST_F(VdpServerSmall, PagesCutWhileMastersArePublishedAreWhole) {
    const fs::path master = data.Path() / "master.db";
    // Read before anything is published: these bytes take turns with the newer ones below.
    const std::string older = ReadAll(master);
    // A master whose one page takes a while to cut, so that publishing lands during cutting.
    TVdData db("vd");
    // 3000 songs with over 200 letters each, named n1001 to n4000, give a page of more than
    // 600,000 bytes.
    for (int rn = 1; rn <= 3000; ++rn) {
        TXMLNode* song = db.Songs()->AddNewNode("n" + std::to_string(1000 + rn));
        song->AddNewNode("r", "Published again, revision " + std::to_string(rn) + std::string(200, 'a'));
        song->AddNewNode("rn", std::to_string(rn));
    }
    // Saved under another name so that master.db stays as it is for now; the loop below needs the
    // bytes of this file and not the file itself.
    db.FileName = Utf8ToUtf16((data.Path() / "newer.db").string());
    db.Save();
    const std::string newer = ReadAll(data.Path() / "newer.db");
    // The fixture's limit of two songs would cut tiny pages. With 5000 the whole master fits in
    // one page. The readers start after this, so they use the port of the new process.
    server.Stop();
    ASSERT_TRUE(server.Start(data.Path(), 5000));

    // Written by this thread and read by four others, hence atomic; the two counters are raised by
    // several readers at once.
    std::atomic<bool> publishing{true};
    std::atomic<int> whole{0}, broken{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            while (publishing) {
                const THttpAnswer page = RawGet(server.Port, "/?op=update&rn=0");
                // The opening element alone would also be there in an answer that broke off; the
                // closing one shows that the end arrived.
                const bool ok = page.Status == 200 && page.Body.rfind("<vdp_server>", 0) == 0 &&
                                page.Body.find("</vdp_server>") != std::string::npos;
                (ok ? whole : broken)++;
            }
        });
    for (int i = 0; i < 40; ++i) {
        // Written beside the master and then renamed onto it. A rename within one file system
        // swaps the name in one step, so the server opens either the old file or the new one, not
        // a half-written one.
        WriteAll(data.Path() / "publish.tmp", i % 2 == 0 ? newer : older);
        fs::rename(data.Path() / "publish.tmp", master);
        ::kill(server.Pid(), SIGHUP); // read now, not at the next second
        // Forty rounds of 10 ms spread the publishing over at least 0.4 s, so that requests are
        // under way during it.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The flag goes down before the joins, or the readers would loop on for good. The joins come
    // before the counters are read, and a std::thread destroyed while still joinable would end the
    // whole test program.
    publishing = false;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(broken, 0);
    // Without this, readers that never got an answer would leave broken at 0 and the test would
    // pass on nothing.
    EXPECT_GT(whole, 0);
    EXPECT_EQ(RawGet(server.Port, "/?op=update&rn=0").Status, 200); // still serving
}

// A second server on a port in use says so and ends, rather than sharing the port's requests.
TEST_F(VdpServerSmall, ASecondServerOnAPortInUseEnds) {
    test::TTempDir logs;
    const pid_t second =
        test::Spawn("vdp-server", {"--data", data.Path().string(), "--port", std::to_string(server.Port)},
                    logs.File("out"), logs.File("err"));
    ASSERT_GT(second, 0);
    int status = 0;
    // Waits up to 500 times 10 ms, about 5 s. waitpid gives 0 while the process runs; when it has
    // ended, the call collects it, fills status and ends the loop.
    for (int i = 0; i < 500 && waitpid(second, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // A process already collected above makes this call return -1 and leaves status alone, so 0
    // means that it is still running.
    if (waitpid(second, &status, WNOHANG) == 0) {
        ::kill(second, SIGKILL);
        // Collects the killed process, so that the failing test leaves no zombie behind.
        waitpid(second, &status, 0);
        FAIL() << "the second server is still running on port " << server.Port;
    }
    EXPECT_EQ(test::ExitCode(status), 1);
    EXPECT_NE(test::ReadAll(logs.File("err")).find("cannot listen"), std::string::npos);
}

TEST(VdpServer, RefusesToStartWithoutAUsableDataFolder) {
    test::TTempDir dir;
    TServerProcess server;
    // The folder itself does not exist either, so Start must come back with false rather than
    // leave a server running with nothing to serve.
    EXPECT_FALSE(server.Start(dir.Path() / "none", 10)); // no master.db
}

} // namespace
} // namespace vdp
