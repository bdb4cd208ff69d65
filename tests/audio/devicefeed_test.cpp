// What the playback thread hands to the sound device, decoded by the real mpg123 and caught on
// its way to a stand-in for PortAudio: the volume scales every sample, and a pause loses
// nothing the device still held.

#include "audio/audioapi.h"
#include "audio/decodethread.h"
#include "realaudio.h"
#include "support/fakeplatform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace vdp {
namespace {

// The loudest sample written since the last reset, and how many samples came.
std::atomic<float> GPeak{0};
std::atomic<long> GSamples{0};
int GChannels = 0;
int GStream = 0; // its address stands for the stream
std::atomic<long> GSamplesAtAbort{-1};
PaStreamInfo GInfo{};

PaError WriteStream(PaStream*, const void* buffer, unsigned long frames) {
    const auto* samples = static_cast<const float*>(buffer);
    float peak = GPeak.load();
    for (unsigned long i = 0; i < frames * static_cast<unsigned long>(GChannels); ++i)
        peak = std::max(peak, std::fabs(samples[i]));
    GPeak = peak;
    GSamples += static_cast<long>(frames) * GChannels;
    return paNoError;
}

TPortAudioApi CapturingPortAudio() {
    TPortAudioApi api;
    api.Lib = &GStream; // "loaded"; never closed
    api.GetErrorText = [](PaError) { return "error"; };
    api.GetDefaultOutputDevice = []() -> PaDeviceIndex { return 0; };
    api.OpenDefaultStream = [](PaStream** stream, int, int channels, PaSampleFormat, double, unsigned long,
                               PaStreamCallback*, void*) -> PaError {
        GChannels = channels;
        *stream = &GStream;
        return paNoError;
    };
    api.CloseStream = [](PaStream*) -> PaError { return paNoError; };
    api.StartStream = [](PaStream*) -> PaError { return paNoError; };
    api.StopStream = [](PaStream*) -> PaError { return paNoError; };
    api.AbortStream = [](PaStream*) -> PaError {
        GSamplesAtAbort = GSamples.load();
        return paNoError;
    };
    api.WriteStream = WriteStream;
    api.GetStreamInfo = [](PaStream*) -> const PaStreamInfo* { return &GInfo; };
    return api;
}

// The peak of the whole tone played at `gain`.
float PeakAt(const TMpg123Api& mpg123, const TPortAudioApi& portAudio, const std::string& tone, float gain) {
    GPeak = 0;
    GSamples = 0;
    test::TFakePlatform platform;
    bool ended = false;
    TPlayback playback(mpg123, portAudio, platform);
    playback.SetPacing(false);
    playback.SetGain(gain);
    std::string error;
    EXPECT_TRUE(playback.OpenFile(tone, error)) << error;
    EXPECT_TRUE(playback.OpenOutput(error)) << error;
    playback.SetEndProc([&ended] { ended = true; });
    playback.Start();
    EXPECT_TRUE(test::WaitFor(platform, [&] { return ended; }));
    EXPECT_GT(GSamples.load(), 40000);
    return GPeak.load();
}

TEST(PlaybackGain, EverySampleIsScaledByTheGain) {
    if (!test::HaveToneTools()) GTEST_SKIP() << "sox and lame are needed (scripts/setup.sh)";
    const std::string tone = test::ToneMp3(1.0);
    ASSERT_FALSE(tone.empty());
    TMpg123Api mpg123;
    std::string error;
    ASSERT_TRUE(mpg123.Load("libmpg123.so.0", error)) << error;
    const TPortAudioApi portAudio = CapturingPortAudio();

    const float full = PeakAt(mpg123, portAudio, tone, 1.0f);
    ASSERT_GT(full, 0.1f);
    EXPECT_NEAR(PeakAt(mpg123, portAudio, tone, 0.25f), full * 0.25f, full * 0.001f);
    EXPECT_EQ(PeakAt(mpg123, portAudio, tone, 0.0f), 0.0f);
    mpg123.Unload();
}

// A device that holds 5 s of audio: right after the start nothing has been heard yet. A pause
// then is at the very beginning, and on resume all that was handed over comes again.
TEST(PlaybackPosition, APauseLosesNothingTheDeviceStillHeld) {
    if (!test::HaveToneTools()) GTEST_SKIP() << "sox and lame are needed (scripts/setup.sh)";
    const std::string tone = test::ToneMp3(4.0); // longer than the thread may run ahead
    ASSERT_FALSE(tone.empty());
    TMpg123Api mpg123;
    std::string error;
    ASSERT_TRUE(mpg123.Load("libmpg123.so.0", error)) << error;
    const TPortAudioApi portAudio = CapturingPortAudio();
    GInfo.outputLatency = 5.0;
    GSamples = 0;
    GSamplesAtAbort = -1;
    {
        test::TFakePlatform platform;
        bool ended = false;
        TPlayback playback(mpg123, portAudio, platform);
        ASSERT_TRUE(playback.OpenFile(tone, error)) << error;
        ASSERT_TRUE(playback.OpenOutput(error)) << error;
        playback.SetEndProc([&ended] { ended = true; });
        playback.Start();
        ASSERT_TRUE(test::WaitFor(platform, [] { return GSamples.load() >= 22050L * GChannels; }));
        EXPECT_EQ(playback.PositionFrames(), 0); // handed over, not yet heard
        playback.Pause();
        ASSERT_TRUE(test::WaitFor(platform, [] { return GSamplesAtAbort.load() >= 0; }));
        EXPECT_EQ(playback.PositionFrames(), 0);
        const long handedOver = GSamplesAtAbort.load();
        playback.Resume();
        ASSERT_TRUE(test::WaitFor(platform, [&] { return ended; }));
        EXPECT_EQ(GSamples.load(), handedOver + playback.LengthFrames() * GChannels);
        EXPECT_EQ(playback.PositionFrames(), playback.LengthFrames());
    }
    GInfo.outputLatency = 0;
    mpg123.Unload();
}

} // namespace
} // namespace vdp
