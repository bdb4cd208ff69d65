// The real audio library: MP3s made at run time, decoded by mpg123 and played through PortAudio
// into ALSA's null device. Waits pump the main thread's queue; assertions are on states only.

#include "audio/mpg123lib.h"

#include "realaudio.h"
#include "util/files.h"
#include "util/strutil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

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
        ASSERT_EQ(Lib.LoadLib(PortAudioName, Mpg123Name), 0);
    }

    // Opens `file` in player 0 with an output and an end call that counts; true when opened.
    bool Open(const std::string& file, int& ends) {
        if (!Lib.CreatePlayer(0)) return false;
        if (Lib.AddFromFile(0, file) != 0) return false;
        EXPECT_EQ(Lib.AddIntoDevOut(0, Lib.InputGetSampleRate(0, 0)), 0);
        Lib.EndProc(0, [this, &ends] {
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

    static constexpr const char* PortAudioName = "libportaudio.so.2";
    static constexpr const char* Mpg123Name = "libmpg123.so.0";
    TFakePlatform P;
    TPortAudioMpg123Library Lib;
    std::string Tone;
    std::thread::id MainThread = std::this_thread::get_id();
};

TEST_F(Mpg123LibTest, ReportsTheLengthOfTheTone) {
    int ends = 0;
    ASSERT_TRUE(Open(Tone, ends));
    EXPECT_EQ(Lib.InputGetSampleRate(0, 0), 44100);
    EXPECT_NEAR(Lib.InputLengthSeconds(0, 0), 2.0, 0.03);
    EXPECT_NEAR(double(Lib.InputLength(0, 0)), 88200.0, 1152.0);
    EXPECT_EQ(Lib.InputPositionSeconds(0, 0), 0.0);
}

TEST_F(Mpg123LibTest, PlaysToTheEndAndCallsTheEndOnceOnTheMainThread) {
    int ends = 0;
    ASSERT_TRUE(Open(Tone, ends));
    Lib.Play(0);
    EXPECT_TRUE(WaitForEnds(ends, 1));
    EXPECT_GT(Lib.FirstBufferDelay().count(), 0);
    EXPECT_NEAR(Lib.InputPositionSeconds(0, 0), 2.0, 0.05);
    EXPECT_TRUE(P.Messages.empty());
}

TEST_F(Mpg123LibTest, SeekMovesThePositionWhilePaused) {
    int ends = 0;
    ASSERT_TRUE(Open(Tone, ends));
    Lib.Pause(0);
    Lib.Play(0); // starts paused: nothing is written until RePlay
    Lib.InputSeek(0, 0, 44100);
    EXPECT_DOUBLE_EQ(Lib.InputPositionSeconds(0, 0), 1.0);
    test::Settle(P);
    EXPECT_DOUBLE_EQ(Lib.InputPositionSeconds(0, 0), 1.0); // paused: it stays there
    EXPECT_EQ(ends, 0);
    Lib.InputSeek(0, 0, 22050);
    EXPECT_DOUBLE_EQ(Lib.InputPositionSeconds(0, 0), 0.5);
    Lib.RePlay(0);
    EXPECT_TRUE(WaitForEnds(ends, 1));
    EXPECT_NEAR(Lib.InputPositionSeconds(0, 0), 2.0, 0.05);
}

TEST_F(Mpg123LibTest, StopEndsThePlayerOnceAndReleasesTheDevice) {
    int ends = 0;
    ASSERT_TRUE(Open(Tone, ends));
    Lib.Pause(0);
    Lib.Play(0);
    Lib.Stop(0);
    EXPECT_TRUE(WaitForEnds(ends, 1));
    Lib.Stop(0); // again: nothing more
    int next = 0;
    ASSERT_TRUE(Open(Tone, next)); // the device is free for the next player
    Lib.Play(0);
    EXPECT_TRUE(WaitForEnds(next, 1));
    EXPECT_EQ(ends, 1);
}

TEST_F(Mpg123LibTest, ANewPlayerEndsTheOldOne) {
    int first = 0, second = 0;
    ASSERT_TRUE(Open(Tone, first));
    Lib.Pause(0);
    Lib.Play(0);
    ASSERT_TRUE(Open(Tone, second));
    EXPECT_TRUE(WaitForEnds(first, 1));
    EXPECT_EQ(second, 0);
    Lib.Play(0);
    EXPECT_TRUE(WaitForEnds(second, 1));
    EXPECT_EQ(first, 1);
}

TEST_F(Mpg123LibTest, APlayerNeverStartedStillEndsOnce) {
    int ends = 0;
    ASSERT_TRUE(Open(Tone, ends));
    ASSERT_TRUE(Lib.CreatePlayer(0));
    EXPECT_TRUE(WaitForEnds(ends, 1));
    Lib.Free();
    test::Settle(P);
    EXPECT_EQ(ends, 1);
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
        ASSERT_TRUE(Lib.CreatePlayer(0));
        EXPECT_LT(Lib.AddFromFile(0, file), 0);
    }
    int ends = 0;
    ASSERT_TRUE(Open(Tone, ends)); // and the library still plays
    Lib.Play(0);
    EXPECT_TRUE(WaitForEnds(ends, 1));
}

TEST_F(Mpg123LibTest, ATruncatedFilePlaysWhatItHasAndEnds) {
    const std::string bytes = FileToString(Utf8ToUtf16(Tone));
    const std::string cut = test::AudioScratch().File("truncated.mp3");
    StringToFile(bytes.substr(0, bytes.size() / 3 + 17), Utf8ToUtf16(cut)); // mid-frame
    int ends = 0;
    ASSERT_TRUE(Open(cut, ends));
    Lib.Play(0);
    EXPECT_TRUE(WaitForEnds(ends, 1));
}

TEST_F(Mpg123LibTest, AFileDeletedWhilePlayingEndsOnce) {
    const std::string file = Copy(Tone, "deleted.mp3");
    int ends = 0;
    ASSERT_TRUE(Open(file, ends));
    Lib.Pause(0);
    Lib.Play(0);
    std::filesystem::remove(file);
    Lib.RePlay(0);
    EXPECT_TRUE(WaitForEnds(ends, 1));
}

TEST_F(Mpg123LibTest, AMissingLibraryFailsToLoadWithOneMessage) {
    TPortAudioMpg123Library lib;
    EXPECT_NE(lib.LoadLib("/nonexistent/libportaudio.so.2", Mpg123Name), 0);
    EXPECT_NE(lib.LoadLib(PortAudioName, "libmpg123-missing.so.0"), 0);
    EXPECT_NE(lib.LoadLib("", ""), 0);
    EXPECT_EQ(P.Messages.size(), 1u);
    EXPECT_FALSE(lib.CreatePlayer(0));
    EXPECT_LT(lib.AddFromFile(0, Tone), 0);
    lib.Play(0);
    lib.Stop(0);
    EXPECT_EQ(lib.InputLength(0, 0), 0);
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
