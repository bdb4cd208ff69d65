// The audio library against the mpg123 command-line decoder, in one run:
//   1. decoding a few minutes of MP3 through the library's decoder (no device) against
//      `mpg123 -t` on the same file, all taking turns; the median of each. The decoder runs twice
//      a turn: taking the length from the first frame's header as it plays, and with the full
//      scan it makes for files without one;
//   2. the time from Play to the first buffer handed to PortAudio;
//   3. the CPU time of the playback thread per second of audio while it plays, taking turns
//      with `mpg123 -q` playing the same file to the same device (its whole process's CPU
//      time); goal: at most 1.2 times mpg123's.
// Output goes to ALSA's null device (configured here), which takes data as fast as it comes,
// so (3) is CPU time over audio length, not over wall time.
//
//   vdp_audio_bench [FILE.mp3]     (without FILE, three minutes of noise made by sox and lame)

#include "audio/mp3decoder.h"
#include "audio/mpg123lib.h"
#include "platform/platform.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace vdp;
using Clock = std::chrono::steady_clock;

constexpr int Runs = 5;        // plays
constexpr int DecodeRuns = 11; // turns of decoding, each side once a turn

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::string MakeInput(const std::filesystem::path& dir) {
    const std::string wav = (dir / "noise.wav").string(), mp3 = (dir / "noise.mp3").string();
    const std::string cmd = "sox -n -r 44100 -c 2 '" + wav +
                            "' synth 180 pinknoise vol 0.5 && lame --quiet '" + wav + "' '" + mp3 + "'";
    if (std::system(cmd.c_str()) != 0) return "";
    return mp3;
}

void UseNullDevice(const std::filesystem::path& dir) {
    const std::string conf = (dir / "alsa.conf").string();
    std::ofstream(conf)
        << "</usr/share/alsa/alsa.conf>\npcm.!default { type null }\nctl.!default { type null }\n";
    setenv("ALSA_CONFIG_PATH", conf.c_str(), 1);
}

// Decodes the whole file as the playback thread does (same buffer size); returns its seconds.
double DecodeAll(const TMpg123Api& api, const std::string& file, TMp3Decoder::TLengthSource length,
                 TMp3Decoder::TLengthSource* used = nullptr) {
    TMp3Decoder decoder(api);
    std::string error;
    if (!decoder.Open(file, error, length)) return -1;
    if (used) *used = decoder.LengthSource();
    std::vector<float> buffer(1024 * size_t(decoder.Channels()));
    int64_t frames = 0;
    size_t got = 0;
    while (decoder.Read(buffer.data(), 1024, got) == TMp3Decoder::rdData)
        frames += int64_t(got);
    return double(frames) / double(decoder.SampleRate());
}

double RunMpg123Tool(const std::string& file) {
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execlp("mpg123", "mpg123", "-q", "-t", file.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return Seconds(Clock::now() - start);
}

// `mpg123 -q FILE` to the default (null) device: its user + system time in seconds.
double RunMpg123Player(const std::string& file) {
    const pid_t pid = fork();
    if (pid == 0) {
        execlp("mpg123", "mpg123", "-q", "-o", "alsa", file.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The thread's user + system time in seconds, from /proc; negative once the thread is gone.
double ThreadCpu(int tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return -1;
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

struct TPlayRun {
    double FirstBufferMs = 0, ThreadCpuS = 0, WallS = 0;
};

bool PlayOnce(TPlatform& desktop, TPortAudioMpg123Library& lib, const std::string& file, TPlayRun& run) {
    bool ended = false;
    if (lib.Open(file) != TOpenResult::Opened || !lib.StartOutput()) return false;
    lib.OnEnd([&ended] { ended = true; });
    const auto start = Clock::now();
    lib.Play();
    double cpu = 0;
    while (!ended) {
        if (const int tid = lib.PlaybackThreadId())
            if (const double c = ThreadCpu(tid); c >= 0) cpu = c;
        desktop.ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    run.WallS = Seconds(Clock::now() - start);
    run.FirstBufferMs = std::chrono::duration<double, std::milli>(lib.FirstBufferDelay()).count();
    run.ThreadCpuS = cpu;
    return true;
}

int Main(int argc, char** argv) {
    const auto dir = std::filesystem::temp_directory_path() / ("vdp-audio-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    UseNullDevice(dir);
    const std::string file = argc > 1 ? argv[1] : MakeInput(dir);
    THeadlessPlatform desktop;
    TPortAudioMpg123Library lib(desktop);
    lib.SetPacing(false); // the null device has no clock: measure as fast as audio is taken
    if (file.empty() || !lib.Load()) {
        std::fprintf(stderr, "audio_bench: no input file or the audio libraries did not load\n");
        return 1;
    }

    // All take turns, each turn in another order, so a slower or faster spell of the shared
    // machine falls on each alike.
    using TSource = TMp3Decoder::TLengthSource;
    std::vector<double> header, scan, tool;
    double audioS = 0;
    TSource used = TSource::Scan;
    for (int i = 0; i < DecodeRuns; ++i) {
        for (int k = 0; k < 3; ++k) {
            const auto start = Clock::now();
            switch ((i + k) % 3) {
            case 0:
                audioS = DecodeAll(lib.Mpg123(), file, TSource::Header, &used);
                header.push_back(Seconds(Clock::now() - start));
                break;
            case 1:
                DecodeAll(lib.Mpg123(), file, TSource::Scan);
                scan.push_back(Seconds(Clock::now() - start));
                break;
            default:
                const double t = RunMpg123Tool(file);
                if (t < 0) {
                    std::fprintf(stderr, "audio_bench: `mpg123 -t` failed (Debian package mpg123)\n");
                    return 1;
                }
                tool.push_back(t);
            }
        }
    }
    const double headerS = Median(header), scanS = Median(scan), toolS = Median(tool);
    std::printf("file: %s (%.1f s of audio), median of %d turns\n", file.c_str(), audioS, DecodeRuns);
    std::printf("decode, library, length from the %s: %.3f s (%.0fx real time)\n",
                used == TSource::Header ? "header" : "scan (no usable header)", headerS, audioS / headerS);
    std::printf("decode, library, length from the scan:   %.3f s (%.0fx real time)\n", scanS, audioS / scanS);
    std::printf("decode, mpg123 -t:                       %.3f s (%.0fx real time)\n", toolS, audioS / toolS);
    std::printf("speed ratio library / mpg123 -t: %.2f (with the scan: %.2f)\n", toolS / headerS,
                toolS / scanS);

    std::vector<TPlayRun> runs;
    std::vector<double> playerCpu;
    for (int i = 0; i < Runs; ++i) {
        for (int k = 0; k < 2; ++k) {
            if ((i + k) % 2 == 0) {
                TPlayRun run;
                if (!PlayOnce(desktop, lib, file, run)) {
                    std::fprintf(stderr, "audio_bench: no output device\n");
                    return 1;
                }
                runs.push_back(run);
            } else {
                const double c = RunMpg123Player(file);
                if (c < 0) {
                    std::fprintf(stderr, "audio_bench: `mpg123 -q -o alsa` failed (Debian package mpg123)\n");
                    return 1;
                }
                playerCpu.push_back(c);
            }
        }
    }
    std::sort(runs.begin(), runs.end(), [](auto& a, auto& b) { return a.FirstBufferMs < b.FirstBufferMs; });
    std::printf("Play to first buffer: median %.2f ms (min %.2f, max %.2f)\n", runs[Runs / 2].FirstBufferMs,
                runs.front().FirstBufferMs, runs.back().FirstBufferMs);
    std::sort(runs.begin(), runs.end(), [](auto& a, auto& b) { return a.ThreadCpuS < b.ThreadCpuS; });
    const TPlayRun& mid = runs[Runs / 2];
    std::printf("playback thread: %.2f s CPU for %.1f s of audio = %.2f%% of one core in real time "
                "(null device, %.2f s wall)\n",
                mid.ThreadCpuS, audioS, 100.0 * mid.ThreadCpuS / audioS, mid.WallS);
    const double playerS = Median(playerCpu);
    std::printf("mpg123 -q to the same device: %.2f s CPU (median of %d); playback thread / mpg123 = %.2f "
                "(goal <= 1.2: %s)\n",
                playerS, Runs, mid.ThreadCpuS / playerS, mid.ThreadCpuS / playerS <= 1.2 ? "met" : "NOT met");
    lib.Unload();
    std::filesystem::remove_all(dir);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    return Main(argc, argv);
}
