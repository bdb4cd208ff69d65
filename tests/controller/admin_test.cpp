#include "support/adminfixture.h"
#include "support/fulldisk.h"

#include "controller/resources.h"
#include "util/buildconfig.h"
#include "util/files.h"
#include "util/strutil.h"
#include "xmlstore/zstreams.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vdp {
namespace {

using test::TAdminFixture;
using test::TNote;
using test::TRecordingView;
namespace fs = std::filesystem;

// Paths and names come out of the controller as UTF-16, while the expected strings and the
// filesystem calls here use narrow UTF-8.
std::string U8(const std::u16string& s) {
    return Utf16ToUtf8(s);
}

TEST(Admin, FirstStartMakesFoldersDatabaseAndSettings) {
    TAdminFixture f;
    TVdAdmin& admin = f.Start();
    for (const auto& dir : {admin.DirVdp(), admin.DirData(), admin.DirMedia()})
        EXPECT_TRUE(DirExists_W(dir));
    EXPECT_EQ(U8(admin.DirVdp()), f.Home.Dir() + "home/Veladrin Player/");
    // Byte equality, not just an equal song count: the first start copies the shipped file as it
    // is instead of writing the loaded songs out again.
    EXPECT_EQ(FileToString(admin.DataFileName()), FileToString(f.Paths.ShippedDb));
    EXPECT_EQ(admin.Data().Songs()->Count(), 3);
    ASSERT_TRUE(FileExists_W(admin.SetupFileName())); // written at once by the first playlist
    TCompressedXmlFile setup;
    setup.Load(admin.SetupFileName());
    EXPECT_EQ(setup.Val("playlists > playlist > title", ""), "Favorites");
    EXPECT_EQ(admin.AppStatus(), asStarting);
    // A start alone selects no song; bringing back the last one is the separate SessionRestore
    // call.
    EXPECT_EQ(admin.SelSong(), nullptr);
    EXPECT_EQ(U8(admin.Data().MediaDir()), U8(admin.DirMedia()));
}

TEST(Admin, OnlyOneControllerAtATimeHoldsTheDataFolder) {
    test::TAdminFixture f;
    TVdAdmin& first = f.Start();
    EXPECT_TRUE(first.HasDataLock());
    const std::string lockFile = Utf16ToUtf8(first.DirData()) + ".lock";
    EXPECT_TRUE(fs::exists(lockFile));
    // Volume 40 is written to disk now, so the second controller can be seen reading 40 and the
    // later byte comparison has a settled file to compare with.
    first.Setup().SetVolume(40);
    ASSERT_TRUE(first.Setup().SaveQuiet());
    const std::string setupBefore = FileToString(first.SetupFileName());
    const std::string songsBefore = FileToString(first.DataFileName());
    {
        // Built directly on the same platform and paths, because the fixture already holds the
        // first controller. Its messages land in the same list. The inner scope destroys it before
        // the files are compared, so writes made by its destructor would show up too.
        TVdAdmin second(f.Platform, f.Paths, std::make_unique<test::TFakeAudioLibrary>(f.Audio));
        EXPECT_FALSE(second.HasDataLock());
        ASSERT_EQ(f.Platform.Messages.size(), 1u);
        EXPECT_NE(f.Platform.Messages[0].find("already running"), std::string::npos);
        EXPECT_NE(f.Platform.Messages[0].find("nothing changed in it is kept"), std::string::npos);
        // It reads what the first one keeps, and writes none of it.
        EXPECT_EQ(second.Setup().GetVolume(), 40);
        EXPECT_EQ(second.Data().Songs()->Count(), 3);
        second.Setup().SetVolume(7);
        second.Setup().Playlists()->CreatePlaylist(u"Second's");
        // Without the lock a quiet save still reports success. The unchanged file below shows that
        // nothing was written, and the caller has no failure to tell the user about.
        EXPECT_TRUE(second.Setup().SaveQuiet());
        second.Data().Save();
        second.SessionSave();
        EXPECT_EQ(second.CloseQuery(), true);
    }
    // The second controller set volume 7, added a playlist and saved both settings and data.
    // Either file differing by one byte means a controller without the lock wrote into the folder.
    EXPECT_EQ(FileToString(first.SetupFileName()), setupBefore);
    EXPECT_EQ(FileToString(first.DataFileName()), songsBefore);
    EXPECT_EQ(f.Platform.Messages.size(), 1u); // and says nothing about saves
    EXPECT_TRUE(first.HasDataLock());
    // The first controller must let go of its lock before the child process tries to take it;
    // otherwise the child reports 'n'.
    f.Close();

    // Another program holding the folder: here another process's lock.
    int ready[2];
    // The pipe lets the parent wait until the child has really tried for the lock. Without it the
    // start below could run first and take the folder itself.
    ASSERT_EQ(pipe(ready), 0);
    const pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        // Only async-signal-safe calls after fork: the parent may have threads.
        const int fd = open(lockFile.c_str(), O_RDWR);
        // LOCK_NB makes a held lock an immediate failure instead of a wait. The file is opened
        // without O_CREAT, so the lock file left by the first controller has to be there still; if
        // it is gone, fd is -1 and 'n' is sent.
        const char held = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
        if (write(ready[1], &held, 1) != 1) _exit(1);
        // The lock lasts as long as the child keeps its descriptor open, so the child sleeps here
        // until it is killed. _exit would leave without running the parent's copied exit handlers.
        pause();
        _exit(0);
    }
    char held = 0;
    // Blocks until the child's byte arrives. From here on the lock is known to be held, or 'n'
    // makes the next check fail.
    ASSERT_EQ(read(ready[0], &held, 1), 1);
    EXPECT_EQ(held, 'y');
    EXPECT_FALSE(f.Start().HasDataLock());
    f.Close();
    kill(other, SIGKILL);
    // Reaping the child makes sure it has ended and its descriptors are closed before the next
    // start asks for the lock.
    waitpid(other, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    // The lock goes with the process that held it.
    EXPECT_TRUE(f.Start().HasDataLock());
}

// Nothing the user had is deleted at start: what cannot be used is kept aside and told; only our
// own copy of the shipped database, cut short by an earlier start, is made again silently.
TEST(Admin, ShortOrOddDatabasesAreKeptAsideNeverDeleted) {
    // Four things that may stand where the database belongs: the first half of the shipped file,
    // 40 bytes of 'x', a folder, and a million bytes of 'x'. Only the first counts as the
    // program's own unfinished copy.
    enum TThere { Prefix, Foreign, Folder, Large };
    for (TThere there : {Prefix, Foreign, Folder, Large}) {
        // A new fixture for each case gives it its own home folder, message list and set-aside
        // files, so the counts of one below do not add up over the loop.
        TAdminFixture f;
        const std::string data = f.Home.Dir() + "home/Veladrin Player/data/vd.db";
        const std::string shipped = FileToString(f.Paths.ShippedDb);
        // The data folder is made by hand because the odd file has to be in place before the first
        // start.
        fs::create_directories(fs::path(data).parent_path());
        std::string content; // what is there before the start
        if (there == Prefix) content = shipped.substr(0, shipped.size() / 2);
        if (there == Foreign) content = std::string(40, 'x');
        if (there == Large) content = std::string(1000000, 'x');
        // Creating "inside" also makes vd.db itself a directory. The inner folder serves as the
        // content that must survive the move.
        if (there == Folder)
            fs::create_directories(fs::path(data) / "inside");
        else
            ASSERT_TRUE(StringToFile(content, Utf8ToUtf16(data)));
        TVdAdmin& admin = f.Start();

        EXPECT_EQ(admin.Data().Songs()->Count(), 3) << there;
        // In all four cases the start ends with a complete shipped database under the usual name,
        // whatever stood there before.
        EXPECT_EQ(FileToString(Utf8ToUtf16(data)), shipped) << there;
        std::vector<fs::path> aside;
        // rfind with position 0 can match only at the beginning of the name, so this is a test for
        // the prefix; the rest of the name is left open.
        for (const auto& e : fs::directory_iterator(fs::path(data).parent_path()))
            if (e.path().filename().string().rfind("vd.db.damaged-", 0) == 0) aside.push_back(e.path());
        if (there == Prefix) {
            // The streamed text is evaluated only when the check fails, which means the list is
            // not empty, so front() is valid there.
            EXPECT_TRUE(f.Platform.Messages.empty()) << f.Platform.Messages.front();
            EXPECT_TRUE(aside.empty());
            continue;
        }
        ASSERT_EQ(f.Platform.Messages.size(), 1u) << there;
        ASSERT_EQ(aside.size(), 1u) << there;
        // The message has to name the full path of the kept file, so the user can find it again.
        EXPECT_NE(f.Platform.Messages[0].find(aside[0].string()), std::string::npos)
            << f.Platform.Messages[0];
        if (there == Folder)
            EXPECT_TRUE(fs::exists(aside[0] / "inside"));
        else
            EXPECT_EQ(FileToString(Utf8ToUtf16(aside[0].string())), content) << there;
    }
}

// A data folder that cannot be written is told at start; the program still shows the songs it
// came with, and the failed saves that follow are not told again.
TEST(Admin, ADataFolderThatCannotBeWrittenIsToldAtStart) {
    TAdminFixture f;
    const fs::path data = f.Home.Dir() + "home/Veladrin Player/data";
    fs::create_directories(data.parent_path());
    // A plain file in the folder's place makes every attempt to create or write inside it fail.
    // Unlike removed write permission, this also holds when the tests run as root.
    ASSERT_TRUE(StringToFile("a file where the data folder belongs", Utf8ToUtf16(data.string())));
    TVdAdmin& admin = f.Start();
    // Exactly one message: the database copy and the settings cannot be stored either, but they
    // add no messages of their own.
    ASSERT_EQ(f.Platform.Messages.size(), 1u);
    EXPECT_NE(f.Platform.Messages[0].find("cannot write to its data folder"), std::string::npos);
    EXPECT_EQ(admin.Data().Songs()->Count(), 3);
    // The obstacle belongs to the user and must be neither replaced nor changed.
    EXPECT_EQ(FileToString(Utf8ToUtf16(data.string())), "a file where the data folder belongs");
}

// The first copy of the shipped database on a disk without room: the songs it came with are
// shown, the user is told, and no half copy is left under the database's name.
TEST(Admin, ADiskTooSmallForTheFirstCopyIsTold) {
    TAdminFixture f;
    std::vector<TAdminFixture::TSongSpec> songs;
    for (int i = 1; i <= 300; ++i) {
        char name[8];
        // The largest name is "n0300", five characters and the terminator, which fits the buffer
        // of eight.
        std::snprintf(name, sizeof name, "n%04d", i);
        songs.push_back(
            {name, "Lyrics number " + std::to_string(i * 7919), "Words " + std::to_string(i), {}});
    }
    f.ShipSongs(songs);
    // Guards the setup: if the shipped file fitted into 4096 bytes, the copy would succeed and the
    // test would prove nothing.
    ASSERT_GT(GetFileSize_W(f.Paths.ShippedDb), 4096);
    {
        // The limit lasts until the end of this scope, so the second start below runs with room
        // again.
        test::TFullDisk full(4096);
        TVdAdmin& admin = f.Start();
        EXPECT_EQ(admin.Data().Songs()->Count(), 300);
        // The number of messages is left open; what is fixed is that the failed copy is the first
        // one told. ASSERT stops the test before index 0 of an empty list is read.
        ASSERT_FALSE(f.Platform.Messages.empty());
        EXPECT_NE(f.Platform.Messages[0].find("could not be copied"), std::string::npos)
            << f.Platform.Messages[0];
        // All 300 songs are shown although no database file exists, so they were not read from a
        // copy in the data folder.
        EXPECT_FALSE(FileExists_W(admin.DataFileName()));
        // Closed while the disk is still full, so the saves of this close cannot quietly create
        // the files the next start is meant to make.
        f.Close();
    }
    f.Platform.Messages.clear();
    TVdAdmin& admin = f.Start();
    EXPECT_TRUE(f.Platform.Messages.empty());
    // Since no partial file was left behind, the next start makes a complete copy without a word.
    EXPECT_EQ(FileToString(admin.DataFileName()), FileToString(f.Paths.ShippedDb));
}

// A failed save reaches the user: a playlist added on a full disk is told once, and a close whose
// save fails asks whether to close anyway.
TEST(Admin, FailedSavesAreToldAndTheCloseAsks) {
    TAdminFixture f;
    TVdAdmin& admin = f.Start();
    f.Platform.Messages.clear();
    {
        test::TFullDisk full(16);
        // Creating a playlist asks for its name, so the answer is queued first; true stands for
        // accepting the dialog.
        f.Platform.InputAnswers.push_back({true, "Road songs"});
        admin.DoCmd("cmd:pl=create");
        f.Platform.InputAnswers.push_back({true, "More songs"});
        admin.DoCmd("cmd:pl=create");
        // Two playlists were added and both saves failed, yet one message was shown: a repeated
        // failure stays quiet.
        ASSERT_EQ(f.Platform.Messages.size(), 1u);
        EXPECT_NE(f.Platform.Messages[0].find("The settings could not be saved"), std::string::npos);

        // Answering no must leave the program fully running: CloseQuery returns false and
        // IsClosing stays false, so the same controller can be asked again with yes.
        f.Platform.ConfirmAnswers = {false};
        EXPECT_FALSE(admin.CloseQuery());
        EXPECT_FALSE(admin.IsClosing());
        ASSERT_EQ(f.Platform.Confirmations.size(), 1u);
        EXPECT_NE(f.Platform.Confirmations[0].find("Close Veladrin Player anyway?"), std::string::npos);
        f.Platform.ConfirmAnswers = {true};
        EXPECT_TRUE(admin.CloseQuery());
        EXPECT_TRUE(admin.IsClosing());
    }
    EXPECT_EQ(f.Platform.Messages.size(), 1u) << "the close already asked";
}

TEST(Admin, DamagedSettingsAreSetAsideOnce) {
    TAdminFixture f;
    f.Start();
    // The name is copied out first because the controller is closed before the file is
    // overwritten. Done the other way round, a save at close could replace the damaged content.
    const std::u16string setup = f.Admin->SetupFileName();
    f.Close();
    // The two leading bytes form a valid zlib header, so the file looks like compressed settings
    // and the damage lies in what follows. The explicit length sets how many bytes are taken.
    ASSERT_TRUE(StringToFile(std::string("\x78\x01garbage that is no zlib stream", 31), setup));
    TVdAdmin& admin = f.Start();
    ASSERT_EQ(f.Platform.Messages.size(), 1u);
    EXPECT_NE(f.Platform.Messages[0].find("setup.db.damaged-"), std::string::npos);
    // "Favorites" is the playlist of a first start, so its presence shows that default settings
    // took over.
    EXPECT_EQ(admin.Setup().Val("playlists > playlist > title", ""), "Favorites");
    int aside = 0;
    for (const auto& e : fs::directory_iterator(U8(admin.DirData())))
        aside += e.path().filename().string().rfind("setup.db.damaged-", 0) == 0;
    EXPECT_EQ(aside, 1);
}

// A plain settings file cut short (as a crash in an editor or a full disk leaves it): loading
// part of it would save that part over the file at exit, so the whole file is set aside.
TEST(Admin, APlainSettingsFileCutInHalfIsSetAsideKeptAndToldOnce) {
    TAdminFixture f;
    f.Start();
    const std::u16string setupName = f.Admin->SetupFileName();
    f.Close();
    TCompressedXmlFile setup;
    setup.Load(setupName);
    TXMLNode* list = setup.FindNode("playlists > playlist");
    ASSERT_NE(list, nullptr);
    // Adds the entries n1001 to n1200, which makes the file long enough that its first half still
    // holds plenty of readable ones.
    for (int i = 1; i <= 200; ++i)
        list->AddNewNode("entry", "n" + std::to_string(1000 + i));
    const std::string whole = setup.IndentedText2("\t");
    // Two cuts: one loses half the list, the other just the last three characters. The second
    // still holds nearly all the data, but it must be refused as a whole too.
    const std::string damaged[] = {whole.substr(0, whole.size() / 2), whole.substr(0, whole.size() - 3)};
    for (const std::string& half : damaged) {
        ASSERT_TRUE(StringToFile(half, setupName));
        TVdAdmin& admin = f.Start();
        ASSERT_EQ(f.Platform.Messages.size(), 1u);
        EXPECT_NE(f.Platform.Messages[0].find("setup.db.damaged-"), std::string::npos);
        EXPECT_NE(f.Platform.Messages[0].find("default settings"), std::string::npos);
        EXPECT_EQ(admin.Setup().Val("playlists > playlist > title", ""), "Favorites");
        // No entry may come through. A single one here would mean the readable part of the damaged
        // file had been loaded.
        EXPECT_EQ(admin.Setup().FindNode("playlists > playlist")->ChildByName("entry"), nullptr);
        std::vector<std::string> aside;
        for (const auto& e : fs::directory_iterator(U8(admin.DirData())))
            if (e.path().filename().string().rfind("setup.db.damaged-", 0) == 0)
                aside.push_back(e.path().string());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(FileToString(Utf8ToUtf16(aside[0])), half) << "the user's file is kept as it was";

        // The next start finds the default settings written and says nothing.
        f.Restart();
        // Still the one message from the start before: the defaults were written, so this start
        // reads a sound file.
        EXPECT_EQ(f.Platform.Messages.size(), 1u);
        f.Close();
        // The kept file and the message are removed so that the second cut again finds exactly one
        // of each.
        fs::remove(aside[0]);
        f.Platform.Messages.clear();
    }
}

// Busy counts its calls. Three times true raises it to 3 and sends one note at the step from 0 to
// 1. Of the four calls with false, the third reaches 0 and sends the second note; the fourth finds
// 0 already and changes nothing.
TEST(Admin, BusyNestsAndNotifiesAtTheEdges) {
    TAdminFixture f;
    TVdAdmin& admin = f.Start();
    for (int i = 0; i < 3; ++i)
        admin.Busy(true);
    EXPECT_TRUE(admin.IsBusy());
    for (int i = 0; i < 4; ++i)
        admin.Busy(false);
    EXPECT_EQ(f.Notes, (std::vector<TNote>{{uiBusy, 1, 0, ""}, {uiBusy, 0, 0, ""}}));
    f.Notes.clear();
    // The status is already asStarting after a start, so setting it again sends no note; the
    // change to asReady sends one.
    admin.SetAppStatus(asStarting);
    admin.SetAppStatus(asReady);
    EXPECT_EQ(f.Notes, (std::vector<TNote>{{uiAppStatus, asReady, 0, ""}}));
}

// A pane that shows song data runs only the commands it offers itself: a link planted in a song's
// text cannot upgrade, download the program, export, or touch the playlists.
TEST(Admin, PanesShowingSongDataRunOnlyTheirOwnCommands) {
    TAdminFixture f;
    TVdAdmin& admin = f.Start();
    TVdSong* song = f.Song("n0002");
    admin.ViewSong(song);
    // Links name recordings and playlists by these instance strings. Real ones are used here so
    // that a refusal comes from the page and not from an unknown target.
    const std::string recording = song->GetMedia(0)->MyInstance();
    const std::string favorites = admin.Setup().Playlists()->GetPlaylist(0)->MyInstance();
    f.Notes.clear();
    // Eight commands on each of two pages. DoCmd returning 0 means the command was not run for
    // that page.
    for (TLinkPage page : {lpSongHead, lpSongBody})
        for (const std::string& planted :
             {std::string("cmd:upgrade_now"), std::string("cmd:update=download_latest"),
              std::string("cmd:update=vd"), std::string("cmd:export=all"), "cmd:pl=delete@" + favorites,
              std::string("cmd:pl=create"), std::string("cmd:email"), std::string("cmd:song=3")})
            EXPECT_EQ(admin.DoCmd(planted, page), 0) << planted << " on page " << page;
    // The two panes do not share their rights: the layout switch belongs to the body and the
    // download link to the head, and each is refused from the other.
    EXPECT_EQ(admin.DoCmd("cmd:layout=toggle", lpSongHead), 0);
    EXPECT_EQ(admin.DoCmd("cmd:Download=" + recording, lpSongBody), 0);
    // A return value of 0 alone would not prove that nothing happened. No notes, one playlist and
    // the same selected song together show it.
    EXPECT_TRUE(f.Notes.empty()) << f.Notes.front().Code;
    EXPECT_EQ(admin.Setup().Playlists()->Count(), 1);
    EXPECT_EQ(admin.SelSongID(), "n0002");

    // What each pane offers still works there, and everything from the program's own pages.
    EXPECT_EQ(admin.DoCmd("cmd:layout=toggle", lpSongBody), 1);
    EXPECT_EQ(admin.DoCmd("cmd:Download=" + recording, lpSongHead), 1);
    EXPECT_EQ(admin.DoCmd("https://example.org/wiki", lpSongBody), 1); // a web link opens in the browser
    EXPECT_EQ(admin.DoCmd("cmd:pl=create", lpPlaylists), 1);
    EXPECT_EQ(admin.DoCmd("cmd:song=3", lpProgram), 1);
    EXPECT_EQ(admin.SelSongID(), "n0003");
}

TEST(Admin, CommandWords) {
    TAdminFixture f;
    TVdAdmin& admin = f.Start();
    TVdSong* song = f.Song("n0002");
    admin.ViewSong(song);
    f.Notes.clear();

    EXPECT_EQ(admin.DoCmd("https://example.org/x"), 1);
    EXPECT_EQ(f.Platform.OpenedURLs, std::vector<std::string>{"https://example.org/x"});
    EXPECT_EQ(admin.DoCmd("mailto:someone@example.org"), 0);
    EXPECT_EQ(admin.DoCmd("cmd:nosuchword=1"), 0);
    // The target is valid; the small p alone makes the word unknown, and 0 is returned.
    EXPECT_EQ(admin.DoCmd("cmd:play=" + song->GetMedia(0)->MyInstance()), 0); // words are case-sensitive
    EXPECT_TRUE(f.Notes.empty());

    // A song by its number (the update's result page links them so); others open nothing.
    for (const char* odd : {"cmd:song=", "cmd:song=x1", "cmd:song=-1", "cmd:song=12345", "cmd:song=4"})
        EXPECT_EQ(admin.DoCmd(odd), 1) << odd;
    // DoCmd returned 1 for each of these because the word "song" is known, even though no song was
    // opened. With three songs, number 4 is the first one past the end.
    EXPECT_EQ(admin.SelSongID(), "n0002");
    EXPECT_EQ(admin.DoCmd("cmd:song=3"), 1);
    EXPECT_EQ(admin.SelSongID(), "n0003");

    EXPECT_EQ(admin.DoCmd("cmd:email"), 1);
    EXPECT_EQ(f.Platform.Clipboard, "support@veladrin.example");
    // The intro page shows the address the link copies, the build's own (set where it is built,
    // so the page's text holds no other).
    const std::string intro = admin.Intro();
    // The address is put in front of its placeholder and the placeholder stays in the text, so the
    // search looks for both together.
    EXPECT_NE(
        intro.find("<a href=\"cmd:email\">" + std::string(config::SupportEmail) + "<support_email></a>"),
        std::string::npos);
    EXPECT_EQ(GetRes("INTRO_HTML").find("@"), std::string::npos) << "an address written into the page";
    EXPECT_EQ(f.Platform.Messages.back(), "For your convenience, I have put the email address:\n\n"
                                          "support@veladrin.example\n\nin the clipboard");

    admin.DoCmd("cmd:upgrade_now");
    EXPECT_EQ(f.Notes.back().Code, uiUpgradeNow);
    admin.DoCmd("cmd:layout");
    EXPECT_EQ(f.Notes.back().Code, uiSongPage);

    // A value that selects no work runs only the common steps (no server is asked).
    admin.DoCmd("cmd:update=none", lpProgram, {.Ctrl = true, .Shift = true});
    // Ctrl and Shift together choose the test server. The choice is made anew by each update
    // command: Ctrl alone, and later Shift alone, switch it off again.
    EXPECT_TRUE(admin.Server().UseTestServer);
    admin.DoCmd("cmd:update=none", lpProgram, {.Ctrl = true});
    EXPECT_FALSE(admin.Server().UseTestServer);
    // Keys written in front of the link must act like the modifier argument, and the rest is then
    // read as an ordinary command.
    admin.DoCmd("CTRL+SHIFT+cmd:update=none"); // the keys written in front of the link
    EXPECT_TRUE(admin.Server().UseTestServer);
    admin.DoCmd("SHIFT+cmd:update=none");
    EXPECT_FALSE(admin.Server().UseTestServer);
    EXPECT_EQ(admin.AppStatus(), asReady);

    admin.DoCmd("cmd:stop_update");
    // Stopping has an effect only while an update runs: asReady stays as it is, whereas asUpdating
    // turns into asStopUpdate.
    EXPECT_EQ(admin.AppStatus(), asReady);
    admin.SetAppStatus(asUpdating);
    admin.DoCmd("cmd:stop_update");
    EXPECT_EQ(admin.AppStatus(), asStopUpdate);
}

TEST(Admin, DownloadLinksQueueOrOpenTheBrowser) {
    TAdminFixture f;
    TVdAdmin& admin = f.Start();
    TVdSong* song = f.Song("n0001");
    TVdMedia* a = song->GetMedia(0);
    TVdMedia* b = song->GetMedia(1);
    // With Ctrl held the recording's URL goes to the browser and the queue stays empty.
    admin.DoCmd("cmd:Download=" + a->MyInstance(), lpProgram, {.Ctrl = true});
    EXPECT_EQ(f.Platform.OpenedURLs, std::vector<std::string>{a->URL()});
    EXPECT_FALSE(admin.Downloads().IsPending());

    admin.DoCmd("cmd:Download=" + a->MyInstance());
    admin.DoCmd("cmd:Download=" + b->MyInstance());
    admin.DoCmd("cmd:Download=999999999"); // a stale token queues nothing
    // Index 1 puts b behind a. The first in the queue reports dsNext and the one after it
    // dsQueued.
    EXPECT_EQ(admin.Downloads().IndexOf(b), 1);
    EXPECT_EQ(admin.DownloadStatus(*a), dsNext);
    EXPECT_EQ(admin.DownloadStatus(*b), dsQueued);
    // Once the file is on disk, the status is dsDownloaded even though b has not been taken out of
    // the queue.
    f.PlaceRecording(b);
    EXPECT_EQ(admin.DownloadStatus(*b), dsDownloaded);
    // Each queued recording sends dlQueued and then the new length. These two are still the last
    // notes, so the stale token sent none.
    EXPECT_EQ(f.Notes.back(), (TNote{uiDownload, dlQueueLength, 2}));
    EXPECT_EQ(f.Notes[f.Notes.size() - 2], (TNote{uiDownload, dlQueued, 0, "", b}));

    TDownloadQueue& queue = admin.Downloads();
    EXPECT_FALSE(admin.DownloadFailed(*a));
    queue.MarkFailed(a, "first");
    // Marking the same recording again replaces the reason and adds no second entry, so a single
    // ForgetFailure clears it.
    queue.MarkFailed(a, "the server answered with status 404");
    EXPECT_TRUE(admin.DownloadFailed(*a));
    EXPECT_EQ(admin.FailureReason(*a), "the server answered with status 404");
    EXPECT_FALSE(admin.DownloadFailed(*b));
    queue.ForgetFailure(a);
    EXPECT_FALSE(admin.DownloadFailed(*a)) << "marked twice, forgotten once: the list holds it once";
    EXPECT_EQ(admin.FailureReason(*a), "");
}

TEST(Admin, CaptionFollowsTheShownAndThePlayingSong) {
    TAdminFixture f;
    TVdAdmin& admin = f.Start();
    admin.UpdateFormCaption();
    // With no song shown, the caption keeps its leading space. That is why there are two spaces
    // after the dash once a title stands in front.
    EXPECT_EQ(f.Notes.back(), (TNote{uiCaption, 0, 0, " Veladrin Player", nullptr, "Veladrin Player"}));
    admin.ViewSong(f.Song("n0002"));
    EXPECT_EQ(f.Notes.back().Text, "Ogo tumi kotha -  Veladrin Player");
    EXPECT_EQ(f.Notes.back().Text2, "VDP - Ogo tumi kotha");
    // The first uiCaption comes from the direct call above. ViewSong then sends the page change
    // between the start and end of busy, and the caption last.
    EXPECT_EQ(f.Codes(), (std::vector<TNoteKind>{uiCaption, uiBusy, uiSongPage, uiBusy, uiCaption}));
}

TEST(Admin, HistoryBackAndForward) {
    TAdminFixture f;
    TVdAdmin& admin = f.Start();
    TVdSong *a = f.Song("n0001"), *b = f.Song("n0002"), *c = f.Song("n0003");
    using L = std::vector<std::string>;
    EXPECT_FALSE(admin.HistoryCanBack());
    admin.ViewSong(a);
    admin.ViewSong(b);
    admin.ViewSong(c);
    // The front of Back is the song now shown, so going back needs at least two entries. Each step
    // moves the front of Back to the front of Forward: with n0003, n0002, n0001, one step leaves
    // n0002, n0001 and puts n0003 in Forward.
    EXPECT_EQ(admin.History().Back(), (L{"n0003", "n0002", "n0001"}));
    EXPECT_TRUE(admin.HistoryGoBack());
    EXPECT_EQ(admin.SelSong(), b);
    EXPECT_EQ(admin.History().Back(), (L{"n0002", "n0001"}));
    EXPECT_EQ(admin.History().Forward(), (L{"n0003"}));
    EXPECT_TRUE(admin.HistoryGoBack());
    EXPECT_EQ(admin.History().Forward(), (L{"n0002", "n0003"}));
    // One entry is left, the shown song itself, so there is nothing to go back to.
    EXPECT_FALSE(admin.HistoryCanBack());
    EXPECT_TRUE(admin.HistoryGoSucc());
    EXPECT_EQ(admin.SelSong(), b);
    EXPECT_EQ(admin.History().Back(), (L{"n0002", "n0001"}));
    EXPECT_EQ(admin.History().Forward(), (L{"n0003"}));

    admin.ViewSong(a); // a new choice keeps what Forward offers
    // Back held n0002, n0001. Choosing n0001 again moves it to the front and does not list it
    // twice.
    EXPECT_EQ(admin.History().Back(), (L{"n0001", "n0002"}));
    EXPECT_TRUE(admin.HistoryCanSucc());

    admin.ShowHelp();
    EXPECT_EQ(admin.SelSong(), nullptr);
    // The help page clears the selection but not the history, which is how reload_song can find
    // n0001 again.
    EXPECT_EQ(admin.History().Back(), (L{"n0001", "n0002"}));
    admin.DoCmd("cmd:reload_song");
    EXPECT_EQ(admin.SelSong(), a);

    // A step to a song that is gone is used up; only the buttons are re-evaluated.
    admin.Data().Songs()->DeleteNode(admin.Data().Songs()->ChildByName("n0003"));
    f.Notes.clear();
    // Returns true because a step was taken from Forward, although the song no longer exists and
    // the selection stays on n0001.
    EXPECT_TRUE(admin.HistoryGoSucc());
    EXPECT_EQ(admin.SelSong(), a);
    EXPECT_EQ(f.Codes(), (std::vector<TNoteKind>{uiButtons}));
    // Back has two entries here, so the refusal comes from the busy state alone.
    admin.Busy(true);
    EXPECT_FALSE(admin.HistoryCanBack());
    admin.Busy(false);
}

TEST(Admin, IntroFillsItsPlaceholders) {
    TAdminFixture f;
    TVdAdmin& admin = f.Start();
    const std::string intro = admin.Intro();
    // A value is written in front of its placeholder and the placeholder remains, so finding the
    // pair proves that the value went to the right place.
    EXPECT_NE(intro.find("0.1.0.0<version>"), std::string::npos);
    EXPECT_NE(intro.find(U8(admin.DirMedia()) + "<media_path>"), std::string::npos);
    // The count is the database's: three songs here, one more after one is added.
    EXPECT_NE(intro.find("holds all 3<song_count> Veladrin songs"), std::string::npos);
    // Intro is built afresh at each call, so an added song changes the count at once, without a
    // restart.
    admin.Data().Songs()->AddNewNode("n0004");
    EXPECT_NE(admin.Intro().find("holds all 4<song_count>"), std::string::npos);
    for (const char* part : {"KTW.PNG", "LOGO.PNG", "addfav24.png", "openlyrics24.png", "cmd:update=vd.xml",
                             "cmd:update=check_latest", "cmd:email", "<update_beg>", "<update_end>"})
        EXPECT_NE(intro.find(part), std::string::npos) << part;
    EXPECT_NE(GetResStream("intro.html"), nullptr);
    EXPECT_EQ(GetResStream("none.png"), nullptr);
    TStream* picture = nullptr;
    EXPECT_TRUE(ResImageRequestW(u"play.png", picture));
    ASSERT_NE(picture, nullptr);
    char magic[4] = {};
    picture->Read(magic, 4);
    // A PNG file starts with one non-text byte followed by the letters PNG, so the comparison
    // skips the first byte.
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
    EXPECT_FALSE(ResImageRequestW(u"missing.png", picture));
}

TEST(Admin, PlaysADownloadedRecordingToItsEnd) {
    TAdminFixture f;
    TVdAdmin& admin = f.Start();
    TVdMedia* media = f.Song("n0002")->GetMedia(0);
    // Puts the recording's file where the program expects it, so that Play finds it on disk.
    f.PlaceRecording(media);
    admin.ViewSong(f.Song("n0001"));
    f.Notes.clear();
    admin.DoCmd("cmd:Play=" + media->MyInstance());
    EXPECT_EQ(admin.Playback().PlayStatus(), plPlaying);
    EXPECT_EQ(admin.Playback().PlayingMedia(), media);
    EXPECT_TRUE(f.Audio->IsPlaying());
    EXPECT_EQ(f.Audio->Player.File, U8(media->FileNameW(false)));
    EXPECT_EQ(admin.SelSong(), media->Song()); // the page follows the recording (focus on by default)
    EXPECT_NE(std::find(f.Notes.begin(), f.Notes.end(), TNote{uiPlayStatus, plPlaying, 0, ""}),
              f.Notes.end());
    EXPECT_GE(admin.Playback().GetPlayPos(), 1);

    admin.TogglePause();
    EXPECT_EQ(admin.Playback().PlayStatus(), plPaused);
    // The later checks show that this click left the player paused and able to go on.
    admin.Playback().TrackClick(0.5); // ignored while paused
    admin.TogglePause();
    EXPECT_EQ(admin.Playback().PlayStatus(), plPlaying);

    f.Audio->FinishPlayback();
    // The end of the recording reaches the controller as posted work. Until that is run, the
    // status does not show it.
    f.Platform.RunPosted();
    EXPECT_EQ(admin.Playback().PlayStatus(), plFinished);
    // A finished recording is neither paused nor started again by the toggle.
    admin.TogglePause();
    EXPECT_EQ(admin.Playback().PlayStatus(), plFinished);
}

TEST(Admin, EscStopsPlaybackAndClosingMutesTheWindow) {
    TAdminFixture f;
    TVdAdmin& admin = f.Start();
    // False tells the caller that Esc found nothing to stop.
    EXPECT_FALSE(admin.OnEsc());
    TVdMedia* media = f.Song("n0002")->GetMedia(0);
    f.PlaceRecording(media);
    admin.DoCmd("cmd:Play=" + media->MyInstance());
    admin.CloseQuery();
    EXPECT_EQ(admin.Playback().PlayStatus(), plStoppedByUser);
    EXPECT_EQ(admin.AppStatus(), asClosing);
    // Cleared after the close, so the empty list at the end shows that neither choosing a song nor
    // stopping sends notes to a window that is going away.
    f.Notes.clear();
    admin.ViewSong(f.Song("n0001"));
    admin.Stop(true);
    EXPECT_TRUE(f.Notes.empty());
}

TEST(Admin, ARestartShowsTheSameSong) {
    TAdminFixture f;
    TVdAdmin& admin = f.Start();
    admin.ViewSong(f.Song("n0003"));
    // The restart itself selects nothing; the saved song appears only after SessionRestore.
    TVdAdmin& again = f.Restart();
    EXPECT_EQ(again.SelSong(), nullptr);
    again.SessionRestore();
    ASSERT_NE(again.SelSong(), nullptr);
    EXPECT_EQ(again.SelSong()->Name(), "n0003");
    // The help page leaves no song selected, and that state is saved as well: it replaces n0003
    // instead of letting the older song return.
    again.ShowHelp();
    TVdAdmin& third = f.Restart();
    third.SessionRestore();
    EXPECT_EQ(third.SelSong(), nullptr);
}

// A recording playing or paused at close is ready at the next start where it was; one that had
// ended, or whose file went, is not.
TEST(Admin, TheRecordingPlayingAtCloseResumesWhereItWas) {
    TAdminFixture f;
    TVdAdmin& admin = f.Start();
    TVdMedia* media = f.Song("n0002")->GetMedia(0);
    f.PlaceRecording(media);
    admin.DoCmd("cmd:Play=" + media->MyInstance());
    f.Audio->AdvanceSeconds(75.25);
    admin.TogglePause();

    TVdAdmin& again = f.Restart();
    again.SessionRestore();
    // The recording is looked up again after the restart; the pointer taken before belongs to the
    // closed controller's data.
    TVdMedia* same = f.Song("n0002")->GetMedia(0);
    EXPECT_EQ(again.SelSong(), same->Song());
    EXPECT_EQ(again.Playback().NextMedia(), same);
    // The recording is made ready, not started: it is the next one to play, and nothing sounds
    // until the user asks.
    EXPECT_FALSE(again.Playback().IsPlaying(true));
    // 75.25 seconds are shown as 1:15, with the fraction dropped. The seek further down still uses
    // the full position.
    EXPECT_NE(again.SongHeadHTML().find(">Resume at 1:15</a>"), std::string::npos);

    // Forgets the calls made so far, so the seek found below belongs to this Play.
    f.Audio->ClearCalls();
    again.DoCmd("cmd:Play=" + same->MyInstance());
    EXPECT_EQ(again.Playback().PlayStatus(), plPlaying);
    const std::vector<std::string> seeks = f.Audio->CallTexts();
    // The position is sought in samples at 44100 per second: 75250 ms * 44100 / 1000 = 3318525.
    // The product before the division does not fit 32 bits, hence the LL.
    EXPECT_NE(std::find(seeks.begin(), seeks.end(), "Seek(" + std::to_string(75250LL * 44100 / 1000) + ")"),
              seeks.end())
        << testing::PrintToString(seeks);
    EXPECT_EQ(again.SongHeadHTML().find("Resume at"), std::string::npos); // once only

    // Played to its end before the close: nothing to resume.
    f.Audio->FinishPlayback();
    // The end must be handled before the restart; otherwise the session could still be saved with
    // a recording in progress.
    f.Platform.RunPosted();
    TVdAdmin& third = f.Restart();
    third.SessionRestore();
    EXPECT_EQ(third.Playback().NextMedia(), nullptr);
    EXPECT_EQ(third.SongHeadHTML().find("Resume at"), std::string::npos);
}

TEST(Admin, ExportWritesOnlyIntoTheExportFolder) {
    TAdminFixture f;
    TVdAdmin& admin = f.Start();
    admin.ViewSong(f.Song("n0001"));
    // Of the given name only the part after the last slash is kept, the space becomes an
    // underscore and .txt is added: "../../../etc/evil name.sh" ends as "evil_name.sh.txt" in the
    // export folder.
    admin.DoCmd("cmd:export=../../../etc/evil name.sh");
    const std::string file = U8(admin.DirVdp()) + "export/evil_name.sh.txt";
    ASSERT_TRUE(fs::exists(file)) << f.Platform.Messages.back();
    EXPECT_NE(FileToString(Utf8ToUtf16(file)).find("Amar praner bhalobasa"), std::string::npos);
    EXPECT_NE(f.Platform.Messages.back().find(file), std::string::npos);
    // With an empty name the file is named after the shown song, here n0001.
    admin.DoCmd("cmd:export=");
    EXPECT_TRUE(fs::exists(U8(admin.DirVdp()) + "export/n0001.txt"));
}

} // namespace
} // namespace vdp

namespace vdp {
namespace {

TEST(AdminPlayback, ARecordingThatCannotBeOpenedIsNotShownAsPlaying) {
    test::TAdminFixture f;
    TVdAdmin& admin = f.Start();
    TVdMedia* media = f.Song("n0002")->GetMedia(0);
    f.PlaceRecording(media);
    f.Audio->FailingFiles.insert(Utf16ToUtf8(media->FileNameW(false)));
    admin.DoCmd("cmd:Play=" + media->MyInstance());
    // A failed opening ends in plFinished, the same state as a recording played to its end, and
    // not in a playing state that nothing would end.
    EXPECT_EQ(admin.Playback().PlayStatus(), plFinished);
    EXPECT_FALSE(admin.Playback().MediaIsPlaying(media, true));
    // The player is usable again: the next good file plays.
    TVdMedia* other = f.Song("n0001")->GetMedia(0);
    f.PlaceRecording(other);
    admin.DoCmd("cmd:Play=" + other->MyInstance());
    EXPECT_EQ(admin.Playback().PlayStatus(), plPlaying);
}

} // namespace
} // namespace vdp
