#pragma once
// Real MP3s and a silent sound device for the audio tests: tones made by sox and lame at run
// time, and an ALSA configuration whose default device is the null plugin, so playback goes
// through PortAudio and ALSA without a sound card.

#include "support/fakeplatform.h"
#include "support/tempdir.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>

namespace vdp::test {

inline TTempDir& AudioScratch() {
    static TTempDir dir; // lives for the whole test run: the tones are made once
    return dir;
}

inline bool HaveToneTools() {
    return std::system("command -v sox >/dev/null 2>&1 && command -v lame >/dev/null 2>&1") == 0;
}

// Writes an ALSA configuration with `defaultPcm` as the default device and points ALSA at it.
// Must run before PortAudio first looks at the devices.
inline void UseAlsaDefault(const std::string& name, const std::string& defaultPcm) {
    const std::string path = AudioScratch().File(name + ".conf");
    std::ofstream(path) << "</usr/share/alsa/alsa.conf>\n"
                        << "pcm.!default { " << defaultPcm << " }\n"
                        << "ctl.!default { type null }\n";
    setenv("ALSA_CONFIG_PATH", path.c_str(), 1);
}

inline void UseNullSoundDevice() {
    UseAlsaDefault("null", "type null");
}

// A stereo 440 Hz tone of `seconds` at 44.1 kHz as an MP3; empty if it could not be made.
inline std::string ToneMp3(double seconds) {
    static std::map<double, std::string> made;
    if (auto it = made.find(seconds); it != made.end()) return it->second;
    const std::string base = AudioScratch().File("tone" + std::to_string(int(seconds * 1000)));
    const std::string cmd = "sox -n -r 44100 -c 2 '" + base + ".wav' synth " + std::to_string(seconds) +
                            " sine 440 && lame --quiet '" + base + ".wav' '" + base + ".mp3'";
    const std::string mp3 = std::system(cmd.c_str()) == 0 ? base + ".mp3" : std::string();
    made[seconds] = mp3;
    return mp3;
}

// Runs the main thread's posted tasks until `done` holds or a generous limit passes.
inline bool WaitFor(TFakePlatform& platform, const std::function<bool()>& done,
                    std::chrono::seconds limit = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        platform.RunPosted();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Lets the playback thread run a little longer, running whatever it posts.
inline void Settle(TFakePlatform& platform) {
    for (int i = 0; i < 20; ++i) {
        platform.RunPosted();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace vdp::test
