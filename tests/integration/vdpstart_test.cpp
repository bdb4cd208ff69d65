// The program itself (bin/vdp) started as a user starts it: the command line's answers without a
// display, and a second start on the same data handing its song or search to the running window
// and ending, over a local socket and over the session bus. Windows run on Qt's offscreen
// platform in a home folder of the test's own.

#include "programs.h"
#include "support/privatebus.h"
#include "support/tempdir.h"
#include "util/appversion.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace vdp {
namespace {

namespace fs = std::filesystem;
using test::ReadAll;

struct TRun {
    int Status = -1;
    std::string Out, Err;
};

// Runs bin/vdp to its end; a start still running after 20 s is stopped and counts as hung.
TRun RunVdp(const test::TTempDir& logs, const std::vector<std::string>& args) {
    TRun run;
    const pid_t pid = test::Spawn("vdp", args, logs.File("vdp.out"), logs.File("vdp.err"));
    if (pid < 0) return run;
    int status = 0;
    for (int waited = 0; waitpid(pid, &status, WNOHANG) == 0; ++waited) {
        if (waited == 2000) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "vdp did not end";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    run.Status = test::ExitCode(status);
    run.Out = ReadAll(logs.File("vdp.out"));
    run.Err = ReadAll(logs.File("vdp.err"));
    return run;
}

// Builds without the window (the sanitizer build) have no bin/vdp.
#ifdef VDP_WITH_WINDOW
#define SKIP_WITHOUT_WINDOW()
#else
#define SKIP_WITHOUT_WINDOW() GTEST_SKIP() << "this build has no window program (VDP_BUILD_UI is off)"
#endif

// Nothing of a desktop: the answers must not need one.
void NoDisplay() {
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"})
        unsetenv(name);
}

TEST(VdpStart, HelpVersionAndMistakesAreAnsweredWithoutADisplay) {
    SKIP_WITHOUT_WINDOW();
    NoDisplay();
    test::TTempDir logs;
    const std::string tryHelp = "Try 'vdp --help' for more information.\n";
    const struct {
        std::vector<std::string> Args;
        int Status;
        std::string Out, Err; // Out: its first line
    } cases[] = {
        {{"--help"}, 0, "Usage: vdp [OPTION]... [SONG]", ""},
        {{"-h"}, 0, "Usage: vdp [OPTION]... [SONG]", ""},
        {{"--version"}, 0, "Veladrin Player " + AppVersion(), ""},
        {{"--bogus"}, 2, "", "vdp: unknown option '--bogus'\n" + tryHelp},
        {{"--song", "abc"},
         2,
         "",
         "vdp: --song needs a song number, not 'abc' (songs are numbered 1 to 9999)\n" + tryHelp},
        {{"10000"},
         2,
         "",
         "vdp: '10000' is not a song number (songs are numbered 1 to 9999); to look for words, use "
         "--search\n" +
             tryHelp},
        {{"--search"}, 2, "", "vdp: --search needs a text to search for\n" + tryHelp},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args.front());
        const TRun run = RunVdp(logs, c.Args);
        EXPECT_EQ(run.Status, c.Status);
        EXPECT_EQ(run.Out.substr(0, run.Out.find('\n')), c.Out);
        EXPECT_EQ(run.Err, c.Err);
    }
}

// A home, a runtime folder and the window's ready mark of their own; the window that runs.
class VdpInstances : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_WINDOW();
        NoDisplay();
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("HOME", (Root.Path() / "home").c_str(), 1);
        unsetenv("XDG_DATA_HOME");
        fs::create_directories(Root.Path() / "run");
        chmod((Root.Path() / "run").c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", (Root.Path() / "run").c_str(), 1);
    }
    void TearDown() override { StopFirst(); }

    // Starts the first window; true once it has painted.
    bool StartFirst() {
        const fs::path ready = Root.Path() / "ready";
        fs::remove(ready);
        setenv("VDP_READY_FILE", ready.c_str(), 1);
        First = test::Spawn("vdp", {}, Logs.File("first.out"), Logs.File("first.err"));
        unsetenv("VDP_READY_FILE");
        for (int waited = 0; First > 0 && waited < 6000; ++waited) {
            if (fs::exists(ready)) return true;
            int status = 0;
            if (waitpid(First, &status, WNOHANG) == First) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ADD_FAILURE() << "the first window did not come up: " << ReadAll(Logs.File("first.err"));
        return false;
    }
    // Ends the first window as the desktop would (its settings are saved); its exit code.
    int StopFirst(int signal = SIGTERM) {
        if (First <= 0) return -1;
        kill(First, signal);
        int status = 0;
        waitpid(First, &status, 0);
        First = -1;
        return test::ExitCode(status);
    }
    // The settings the first window saved, as text.
    std::string Settings() {
        const fs::path setup = Root.Path() / "home/.local/share/Veladrin Player/data/setup.db";
        return test::RunTool(Logs, {"cat", setup.string()}).Out;
    }
    std::vector<std::string> Sockets() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Root.Path() / "run"))
            if (entry.is_socket()) names.push_back(entry.path().filename().string());
        return names;
    }

    test::TTempDir Root, Logs;
    pid_t First = -1;
};

TEST_F(VdpInstances, ASecondStartHandsItsSongAndSearchToTheRunningWindowOverTheSocket) {
    ASSERT_TRUE(StartFirst());
    ASSERT_EQ(Sockets().size(), 1u);
    EXPECT_EQ(Sockets()[0].rfind("org.veladrin.Player-", 0), 0u) << Sockets()[0];

    TRun second = RunVdp(Logs, {"12"});
    EXPECT_EQ(second.Status, 0) << second.Err;
    second = RunVdp(Logs, {"--search", "gopi"});
    EXPECT_EQ(second.Status, 0) << second.Err;
    // A start that has ended has been heard: the first window shows its request already.
    EXPECT_EQ(StopFirst(), 0);
    const std::string settings = Settings();
    EXPECT_NE(settings.find("<ViewSong>n0012</ViewSong>"), std::string::npos) << settings;
    EXPECT_NE(settings.find("<edSearch>gopi</edSearch>"), std::string::npos) << settings;
    EXPECT_EQ(Sockets(), std::vector<std::string>{}); // the socket goes with the window
}

// A window that crashed leaves its socket behind: the next start takes its place.
TEST_F(VdpInstances, ASocketLeftByACrashIsTakenOver) {
    ASSERT_TRUE(StartFirst());
    StopFirst(SIGKILL);
    ASSERT_EQ(Sockets().size(), 1u);
    ASSERT_TRUE(StartFirst());
    const TRun second = RunVdp(Logs, {"--song", "7"});
    EXPECT_EQ(second.Status, 0) << second.Err;
    EXPECT_EQ(StopFirst(), 0);
    EXPECT_NE(Settings().find("<ViewSong>n0007</ViewSong>"), std::string::npos) << Settings();
}

// Starts at the same moment (a double click, a script) end with one window, which every start's
// request reached: the others hand theirs over and end. Several rounds, as the race varies.
TEST_F(VdpInstances, StartsAtTheSameMomentEndWithOneWindow) {
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const int starts = std::array{2, 5, 10}[round % 3];
        std::vector<pid_t> pids;
        for (int i = 0; i < starts; ++i)
            pids.push_back(test::Spawn("vdp", {"--song", std::to_string(100 + i)},
                                       Logs.File("start" + std::to_string(i) + ".out"),
                                       Logs.File("start" + std::to_string(i) + ".err")));
        // All but one end, handing over; derived from how they end, not from a fixed time.
        std::vector<bool> ended(pids.size());
        int endedCount = 0, window = -1;
        for (int waited = 0; endedCount < starts - 1 && waited < 6000; ++waited) {
            for (size_t i = 0; i < pids.size(); ++i) {
                int status = 0;
                if (!ended[i] && waitpid(pids[i], &status, WNOHANG) == pids[i]) {
                    ended[i] = true;
                    ++endedCount;
                    EXPECT_EQ(test::ExitCode(status), 0)
                        << ReadAll(Logs.File("start" + std::to_string(i) + ".err"));
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_EQ(endedCount, starts - 1) << "more than one window stayed";
        for (size_t i = 0; i < pids.size(); ++i)
            if (!ended[i]) window = int(i);
        First = pids[size_t(window)];
        EXPECT_EQ(StopFirst(), 0);
        // The window showed a song the starts asked for: each request reached it, the last shown.
        const std::string settings = Settings();
        const size_t at = settings.find("<ViewSong>n01");
        ASSERT_NE(at, std::string::npos) << settings;
        const int shown = std::stoi(settings.substr(at + 11, 4));
        EXPECT_GE(shown, 100);
        EXPECT_LT(shown, 100 + starts);
    }
}

TEST_F(VdpInstances, OnTheSessionBusTheRequestNeedsNoSocket) {
    if (system("command -v dbus-daemon >/dev/null 2>&1") != 0) GTEST_SKIP() << "dbus-daemon is not installed";
    const test::TPrivateBus bus;
    ASSERT_FALSE(bus.Address.empty());
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.Address.c_str(), 1);

    ASSERT_TRUE(StartFirst());
    // The second looks for a socket in another runtime folder, where there is none.
    fs::create_directories(Root.Path() / "elsewhere");
    chmod((Root.Path() / "elsewhere").c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", (Root.Path() / "elsewhere").c_str(), 1);
    const TRun second = RunVdp(Logs, {"--search", "krishna"});
    EXPECT_EQ(second.Status, 0) << second.Err;
    EXPECT_EQ(StopFirst(), 0);
    EXPECT_NE(Settings().find("<edSearch>krishna</edSearch>"), std::string::npos) << Settings();
}

} // namespace
} // namespace vdp
