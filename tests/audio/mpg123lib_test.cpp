// The real audio library: MP3s made at run time, decoded by mpg123 and played through PortAudio
// into ALSA's null device. Waits pump the main thread's queue; assertions are on states only.

#include "audio/mpg123lib.h"

#include "realaudio.h"
#include "util/exepath.h"
#include "util/files.h"
#include "util/strutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

namespace vdp {
namespace {

using test::TFakePlatform;

class Mpg123LibTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::HaveToneTools()) GTEST_SKIP() << "sox and lame are needed (scripts/setup.sh)";
        test::UseNullSoundDevice();
        Tone = test::ToneMp3(2.0);
        ASSERT_FALSE(Tone.empty());
        ASSERT_TRUE(Lib.Load()) << Lib.LastError();
    }

    // Opens `file` with its output and an end call that counts; true when opened.
    bool Open(const std::string& file, int& ends) {
        if (Lib.Open(file) != TOpenResult::Opened) return false;
        EXPECT_TRUE(Lib.StartOutput()) << Lib.LastError();
        Lib.OnEnd([this, &ends] {
            ++ends;
            EXPECT_EQ(std::this_thread::get_id(), MainThread);
        });
        return true;
    }
    bool WaitForEnds(const int& ends, int count) {
        const bool reached = test::WaitFor(P, [&] { return ends >= count; });
        test::Settle(P); // nothing more may follow
        return reached && ends == count;
    }
    std::string Copy(const std::string& from, const std::string& name) {
        const std::string to = test::AudioScratch().File(name);
        std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
        return to;
    }

    TFakePlatform P;
    TPortAudioMpg123Library Lib{P};
    std::string Tone;
    std::thread::id MainThread = std::this_thread::get_id();
};

// A copy next to the program wins; otherwise the bare name goes to the dynamic loader, and the
// place looked at is kept for the report a failed load makes. Looking says nothing by itself.
TEST(Mpg123LibFiles, NextToTheProgramElseTheBareName) {
    TFakePlatform fake;
    const std::string dir = Utf16ToUtf8(ExeDir());
    const std::string self = Utf16ToUtf8(ExeFile()).substr(dir.size());
    const struct {
        std::string Name;
        std::string Want;
        std::vector<std::string> WantMissing;
    } cases[] = {
        {self, dir + self, {}},
        {"libvdp-no-such-library.so.7", "libvdp-no-such-library.so.7", {dir + "libvdp-no-such-library.so.7"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::string> missing;
        EXPECT_EQ(FindLib(c.Name, &missing), c.Want);
        EXPECT_EQ(missing, c.WantMissing);
        EXPECT_EQ(FindLib(c.Name), c.Want);
    }
    EXPECT_TRUE(fake.Messages.empty());
}

TEST_F(Mpg123LibTest, ReportsTheLengthOfTheTone) {
    int ends = 0;
    ASSERT_TRUE(Open(Tone, ends));
    EXPECT_EQ(Lib.SampleRate(), 44100);
    EXPECT_NEAR(double(Lib.LengthSamples()), 88200.0, 1152.0);
    EXPECT_EQ(Lib.PositionSamples(), 0);
}

TEST_F(Mpg123LibTest, PlaysToTheEndAndCallsTheEndOnceOnTheMainThread) {
    int ends = 0;
    ASSERT_TRUE(Open(Tone, ends));
    Lib.Play();
    EXPECT_TRUE(WaitForEnds(ends, 1));
    EXPECT_GT(Lib.FirstBufferDelay().count(), 0);
    EXPECT_NEAR(double(Lib.PositionSamples()), 88200.0, 0.05 * 44100);
    EXPECT_TRUE(P.Messages.empty());
}

TEST_F(Mpg123LibTest, SeekMovesThePositionWhilePaused) {
    int ends = 0;
    ASSERT_TRUE(Open(Tone, ends));
    Lib.Pause();
    Lib.Play(); // starts paused: nothing is written until Resume
    Lib.Seek(44100);
    EXPECT_EQ(Lib.PositionSamples(), 44100);
    test::Settle(P);
    EXPECT_EQ(Lib.PositionSamples(), 44100); // paused: it stays there
    EXPECT_EQ(ends, 0);
    Lib.Seek(22050);
    EXPECT_EQ(Lib.PositionSamples(), 22050);
    Lib.Resume();
    EXPECT_TRUE(WaitForEnds(ends, 1));
    EXPECT_NEAR(double(Lib.PositionSamples()), 88200.0, 0.05 * 44100);
}

TEST_F(Mpg123LibTest, StopEndsTheRecordingOnceAndReleasesTheDevice) {
    int ends = 0;
    ASSERT_TRUE(Open(Tone, ends));
    Lib.Pause();
    Lib.Play();
    Lib.Stop();
    EXPECT_TRUE(WaitForEnds(ends, 1));
    Lib.Stop(); // again: nothing more
    int next = 0;
    ASSERT_TRUE(Open(Tone, next)); // the device is free for the next recording
    Lib.Play();
    EXPECT_TRUE(WaitForEnds(next, 1));
    EXPECT_EQ(ends, 1);
}

TEST_F(Mpg123LibTest, OpeningTheNextRecordingEndsTheOldOne) {
    int first = 0, second = 0;
    ASSERT_TRUE(Open(Tone, first));
    Lib.Pause();
    Lib.Play();
    ASSERT_TRUE(Open(Tone, second));
    EXPECT_TRUE(WaitForEnds(first, 1));
    EXPECT_EQ(second, 0);
    Lib.Play();
    EXPECT_TRUE(WaitForEnds(second, 1));
    EXPECT_EQ(first, 1);
}

// Never started, it still ends once: when the next file is opened (even one that fails), or when
// the library is unloaded.
TEST_F(Mpg123LibTest, ARecordingNeverStartedStillEndsOnce) {
    const std::string bad = test::AudioScratch().File("never-started.mp3");
    StringToFile("not an mp3", Utf8ToUtf16(bad));
    const struct {
        const char* What;
        std::function<void(TPortAudioMpg123Library&)> End;
    } cases[] = {
        {"the next open",
         [&](TPortAudioMpg123Library& lib) { EXPECT_NE(lib.Open(Tone), TOpenResult::NoPlayer); }},
        {"a failing open",
         [&](TPortAudioMpg123Library& lib) { EXPECT_EQ(lib.Open(bad), TOpenResult::Unplayable); }},
        {"unload", [](TPortAudioMpg123Library& lib) { lib.Unload(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        ASSERT_TRUE(Lib.Load());
        int ends = 0;
        ASSERT_TRUE(Open(Tone, ends));
        c.End(Lib);
        EXPECT_TRUE(WaitForEnds(ends, 1));
        Lib.Unload();
        test::Settle(P);
        EXPECT_EQ(ends, 1);
    }
}

TEST_F(Mpg123LibTest, FilesThatAreNotMp3AreRefused) {
    const std::string empty = test::AudioScratch().File("empty.mp3");
    const std::string html = test::AudioScratch().File("error-page.mp3");
    StringToFile("", Utf8ToUtf16(empty));
    StringToFile("<!DOCTYPE html>\n<html><head><title>404 Not Found</title></head>\n<body><h1>Not Found</h1>"
                 "<p>The requested URL was not found on this server.</p></body></html>\n",
                 Utf8ToUtf16(html));
    for (const std::string& file : {empty, html, test::AudioScratch().File("missing.mp3")}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(Lib.Open(file), TOpenResult::Unplayable);
        EXPECT_NE(Lib.LastError(), "");
        EXPECT_FALSE(Lib.StartOutput()); // nothing is open
        EXPECT_EQ(Lib.LengthSamples(), 0);
    }
    int ends = 0;
    ASSERT_TRUE(Open(Tone, ends)); // and the library still plays
    Lib.Play();
    EXPECT_TRUE(WaitForEnds(ends, 1));
}

TEST_F(Mpg123LibTest, ATruncatedFilePlaysWhatItHasAndEnds) {
    const std::string bytes = FileToString(Utf8ToUtf16(Tone));
    const std::string cut = test::AudioScratch().File("truncated.mp3");
    StringToFile(bytes.substr(0, bytes.size() / 3 + 17), Utf8ToUtf16(cut)); // mid-frame
    int ends = 0;
    ASSERT_TRUE(Open(cut, ends));
    Lib.Play();
    EXPECT_TRUE(WaitForEnds(ends, 1));
}

TEST_F(Mpg123LibTest, AFileDeletedWhilePlayingEndsOnce) {
    const std::string file = Copy(Tone, "deleted.mp3");
    int ends = 0;
    ASSERT_TRUE(Open(file, ends));
    Lib.Pause();
    Lib.Play();
    std::filesystem::remove(file);
    Lib.Resume();
    EXPECT_TRUE(WaitForEnds(ends, 1));
}

// The first failure says why and names each copy not found next to the program; later ones say
// nothing more. Without its libraries the library opens nothing and the rest does no harm.
TEST_F(Mpg123LibTest, AMissingLibraryFailsToLoadWithOneReport) {
    const std::string dir = Utf16ToUtf8(ExeDir());
    const struct {
        const char* What;
        TAudioLibraryFiles Files;
        std::string Missing;
    } cases[] = {
        {"PortAudio", {.PortAudio = "libportaudio-missing.so.2"}, "libportaudio-missing.so.2"},
        {"mpg123", {.Mpg123 = "libmpg123-missing.so.0"}, "libmpg123-missing.so.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        P.Messages.clear();
        TPortAudioMpg123Library lib(P, c.Files);
        EXPECT_FALSE(lib.Load());
        EXPECT_NE(lib.LastError(), "");
        ASSERT_FALSE(P.Messages.empty());
        EXPECT_EQ(P.Messages.front().rfind("The audio libraries could not be loaded (", 0), 0u)
            << P.Messages.front();
        EXPECT_NE(std::find(P.Messages.begin(), P.Messages.end(), dir + c.Missing + " not found"),
                  P.Messages.end())
            << testing::PrintToString(P.Messages);
        const std::vector<std::string> shown = P.Messages;
        EXPECT_FALSE(lib.Load());
        EXPECT_EQ(P.Messages, shown);

        EXPECT_EQ(lib.Open(Tone), TOpenResult::NoPlayer);
        EXPECT_FALSE(lib.StartOutput());
        lib.Play();
        lib.Seek(100);
        lib.Stop();
        EXPECT_EQ(lib.LengthSamples(), 0);
        EXPECT_EQ(lib.PositionSamples(), 0);
    }
}

} // namespace
} // namespace vdp

// ALSA's plugins (loaded by PortAudio while it lists the devices) keep a few allocations from
// their start-up code after ALSA unloads them. Only those are ignored; finding them needs the
// full stack, since the unloaded plugin code cannot be unwound quickly.
#if defined(__SANITIZE_ADDRESS__)
#define VDP_TESTS_HAVE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VDP_TESTS_HAVE_ASAN 1
#endif
#endif
#ifdef VDP_TESTS_HAVE_ASAN
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}
extern "C" const char* __lsan_default_suppressions() {
    return "leak:snd_dlopen\n";
}
#endif
