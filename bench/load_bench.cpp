// Load on the update service: N users at once, each on its own kept-alive connection, asking for
// song-data pages, the version answer or a recording, or playing whole sessions (the pages from a
// given rn to the last, the version check, one recording). Every target gets every kind of load
// in each round, in turn, for a few seconds; the figures are the medians over the rounds.
//
//     vdp_load_bench [--users 32] [--seconds 3] [--rounds 3] [--rn 15000]
//                    [--idle 0] [--trickle 0]
//                    [--recording /audio/tone.mp3] NAME=URL[#kind,kind][@pid,pid] ...
//
// With --idle and --trickle, every run has that many connections held open to its target besides
// the users: idle ones that never send a byte, and ones that send a request a byte a second (slow
// clients, or an attack on the service); the figures then say how the users fare meanwhile. A
// request that takes more than 30 s counts as an error.
//
// kinds: page, version, recording, user (all when none are named). The pids are the processes
// that serve the target (nginx's workers and the vdp-servers behind it): the CPU time they spent
// per request is printed too, which says what the service costs when the load generator, sharing
// the machine, is what limits the rate. bench/run_load_bench.sh starts vdp-server alone and
// behind nginx and runs this against them.

#include <curl/curl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

enum TKind { kPage, kVersion, kRecording, kUser };
const char* const KindNames[] = {"page", "version", "recording", "user"};

struct TTarget {
    std::string Name, Url;
    std::vector<TKind> Kinds;
    std::vector<std::string> Pids;
};

// CPU seconds the processes have used so far (user and system, all their threads).
double CpuSeconds(const std::vector<std::string>& pids) {
    double total = 0;
    for (const std::string& pid : pids) {
        std::FILE* file = std::fopen(("/proc/" + pid + "/stat").c_str(), "r");
        if (!file) continue;
        char text[1024] = {};
        const size_t got = std::fread(text, 1, sizeof text - 1, file);
        std::fclose(file);
        // Fields after the command name, which is in parentheses and may hold blanks.
        const char* rest = std::strrchr(text, ')');
        if (!rest || got == 0) continue;
        unsigned long long utime = 0, stime = 0;
        if (std::sscanf(rest + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) ==
            2)
            total += double(utime + stime) / double(sysconf(_SC_CLK_TCK));
    }
    return total;
}

struct TOptions {
    int Users = 32, Seconds = 3, Rounds = 3, Rn = 15000;
    int Idle = 0, Trickle = 0;
    std::string Recording = "/audio/tone.mp3";
    std::vector<TTarget> Targets;
};

// One run's figures: completed requests (sessions for kUser) per second, and latency percentiles.
struct TFigures {
    double PerSecond = 0, P50 = 0, P99 = 0;
    double CpuMicros = 0; // service CPU per completed request (session), when its pids are known
    long Errors = 0;
};

size_t Keep(char* data, size_t size, size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

size_t Drop(char*, size_t size, size_t count, void*) {
    return size * count;
}

std::string Get(const std::string& url) {
    std::string body;
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Keep);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    long status = 0;
    const CURLcode result = curl_easy_perform(easy);
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(easy);
    if (result != CURLE_OK || status != 200) throw std::runtime_error("cannot fetch " + url);
    return body;
}

// The pages an update from `rn` asks for, as the program would walk them: each next one from the
// highest revision of the page before, until one says there is no more.
std::vector<std::string> PageChain(const std::string& base, int rn) {
    std::vector<std::string> chain;
    for (;;) {
        const std::string path = "/?op=update&rn=" + std::to_string(rn);
        chain.push_back(path);
        const std::string page = Get(base + path);
        int highest = rn;
        for (size_t at = page.find("<rn>"); at != std::string::npos; at = page.find("<rn>", at + 1))
            highest = std::max(highest, std::atoi(page.c_str() + at + 4));
        if (page.find("<more>1</more>") == std::string::npos || highest <= rn || chain.size() > 1000)
            return chain;
        rn = highest;
    }
}

// Connections held open to a target while a run lasts: idle ones, and ones that trickle a request
// a byte a second.
class TSlowClients {
public:
    TSlowClients(const std::string& url, int idle, int trickle) {
        // "http://127.0.0.1:PORT..."
        const size_t colon = url.find(':', 7);
        const int port = colon == std::string::npos ? 80 : std::atoi(url.c_str() + colon + 1);
        for (int i = 0; i < idle + trickle; ++i) {
            const int fd = Connect(port);
            if (fd < 0) continue;
            (i < idle ? FIdle : FTrickle).push_back(fd);
        }
        if (!FTrickle.empty()) FThread = std::thread([this] { Trickle(); });
    }
    ~TSlowClients() {
        FDone = true;
        if (FThread.joinable()) FThread.join();
        for (const int fd : FIdle)
            ::close(fd);
        for (const int fd : FTrickle)
            ::close(fd);
    }

private:
    static int Connect(int port) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
        ::close(fd);
        return -1;
    }

    void Trickle() {
        const std::string request = "GET /?op=update&rn=0 HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
        for (size_t at = 0; !FDone; ++at) {
            const char byte = at < request.size() ? request[at] : 'a';
            for (const int fd : FTrickle)
                ::send(fd, &byte, 1, MSG_NOSIGNAL);
            for (int slice = 0; slice < 10 && !FDone; ++slice)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    std::vector<int> FIdle, FTrickle;
    std::atomic<bool> FDone{false};
    std::thread FThread;
};

class TLoad {
public:
    TLoad(const TOptions& options, const std::vector<std::string>& chain)
        : FOptions(options), FChain(chain) {}

    TFigures Run(const TTarget& target, TKind kind) {
        std::vector<std::string> session; // the requests one user repeats
        if (kind == kPage || kind == kUser) session = FChain;
        if (kind == kVersion || kind == kUser) session.push_back("/?op=get_ver");
        if (kind == kRecording || kind == kUser) session.push_back(FOptions.Recording);

        const TSlowClients slow(target.Url, FOptions.Idle, FOptions.Trickle);
        CURLM* multi = curl_multi_init();
        std::vector<TUser> users(static_cast<size_t>(FOptions.Users));
        const auto start = TClock::now();
        const auto counted = start + std::chrono::milliseconds(300); // warm-up: connections opened
        const auto end = counted + std::chrono::seconds(FOptions.Seconds);
        for (size_t i = 0; i < users.size(); ++i) {
            TUser& user = users[i];
            user.Easy = curl_easy_init();
            curl_easy_setopt(user.Easy, CURLOPT_WRITEFUNCTION, Drop);
            curl_easy_setopt(user.Easy, CURLOPT_TIMEOUT, 30L);
            curl_easy_setopt(user.Easy, CURLOPT_PRIVATE, &user);
            // Users do not all ask for the same page at once; a session starts at its beginning.
            user.Step = kind == kUser ? 0 : i % session.size();
            Next(multi, user, target, session);
        }
        std::vector<double> times;
        long errors = 0, done = 0;
        double cpuAtStart = -1, cpuAtEnd = -1;
        // Transfers under way: a user's next request is added while the run lasts.
        size_t active = users.size();
        while (active > 0) {
            int running = 0;
            if (cpuAtStart < 0 && TClock::now() >= counted) cpuAtStart = CpuSeconds(target.Pids);
            if (cpuAtEnd < 0 && TClock::now() >= end) cpuAtEnd = CpuSeconds(target.Pids);
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
                if (message->msg != CURLMSG_DONE) continue;
                TUser* user = nullptr;
                curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &user);
                long status = 0;
                curl_easy_getinfo(user->Easy, CURLINFO_RESPONSE_CODE, &status);
                curl_off_t micros = 0;
                curl_easy_getinfo(user->Easy, CURLINFO_TOTAL_TIME_T, &micros);
                curl_multi_remove_handle(multi, user->Easy);
                const auto now = TClock::now();
                const bool inWindow = user->Started >= counted && now <= end;
                if (message->data.result != CURLE_OK || status != 200) {
                    if (inWindow) ++errors;
                    user->Step = 0;
                    user->SessionMicros = 0;
                } else {
                    user->SessionMicros += static_cast<double>(micros);
                    const bool complete = kind != kUser || user->Step + 1 == session.size();
                    if (complete && inWindow) {
                        times.push_back((kind == kUser ? user->SessionMicros : double(micros)) / 1000.0);
                        ++done;
                    }
                    if (complete) user->SessionMicros = 0;
                    user->Step = (user->Step + 1) % session.size();
                }
                if (now < end)
                    Next(multi, *user, target, session);
                else
                    --active;
            }
            if (active > 0) curl_multi_poll(multi, nullptr, 0, 100, nullptr);
        }
        for (TUser& user : users)
            curl_easy_cleanup(user.Easy);
        curl_multi_cleanup(multi);

        TFigures figures;
        if (cpuAtEnd < 0) cpuAtEnd = CpuSeconds(target.Pids);
        const double cpu = cpuAtEnd - std::max(cpuAtStart, 0.0);
        if (!target.Pids.empty() && done > 0) figures.CpuMicros = cpu * 1e6 / double(done);
        figures.Errors = errors;
        figures.PerSecond = double(done) / FOptions.Seconds;
        std::sort(times.begin(), times.end());
        if (!times.empty()) {
            figures.P50 = times[times.size() / 2];
            figures.P99 = times[std::min(times.size() - 1, times.size() * 99 / 100)];
        }
        return figures;
    }

private:
    struct TUser {
        CURL* Easy = nullptr;
        size_t Step = 0;
        double SessionMicros = 0;
        TClock::time_point Started;
    };

    static void Next(CURLM* multi, TUser& user, const TTarget& target,
                     const std::vector<std::string>& session) {
        const std::string url = target.Url + session[user.Step];
        curl_easy_setopt(user.Easy, CURLOPT_URL, url.c_str());
        user.Started = TClock::now();
        curl_multi_add_handle(multi, user.Easy);
    }

    const TOptions& FOptions;
    std::vector<std::string> FChain;
};

TOptions ParseOptions(int argc, char** argv) {
    TOptions options;
    const std::map<std::string, int*> numbers = {
        {"--users", &options.Users}, {"--seconds", &options.Seconds}, {"--rounds", &options.Rounds},
        {"--rn", &options.Rn},       {"--idle", &options.Idle},       {"--trickle", &options.Trickle}};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (numbers.count(arg) && i + 1 < argc) {
            *numbers.at(arg) = std::atoi(argv[++i]);
        } else if (arg == "--recording" && i + 1 < argc) {
            options.Recording = argv[++i];
        } else if (arg.find('=') != std::string::npos) {
            TTarget target{arg.substr(0, arg.find('=')), arg.substr(arg.find('=') + 1), {}, {}};
            const size_t at = target.Url.find('@');
            if (at != std::string::npos) {
                for (size_t start = at + 1; start <= target.Url.size();) {
                    size_t end = target.Url.find(',', start);
                    if (end == std::string::npos) end = target.Url.size();
                    if (end > start) target.Pids.push_back(target.Url.substr(start, end - start));
                    start = end + 1;
                }
                target.Url.resize(at);
            }
            const size_t hash = target.Url.find('#');
            std::string kinds =
                hash == std::string::npos ? "page,version,recording,user" : target.Url.substr(hash + 1);
            if (hash != std::string::npos) target.Url.resize(hash);
            for (int kind = kPage; kind <= kUser; ++kind)
                if (kinds.find(KindNames[kind]) != std::string::npos) target.Kinds.push_back(TKind(kind));
            options.Targets.push_back(target);
        } else {
            throw std::runtime_error("unknown argument " + arg);
        }
    }
    if (options.Targets.empty()) throw std::runtime_error("no target (NAME=URL)");
    if (options.Users < 1 || options.Seconds < 1 || options.Rounds < 1 || options.Idle < 0 ||
        options.Trickle < 0)
        throw std::runtime_error("bad numbers");
    return options;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    try {
        const TOptions options = ParseOptions(argc, argv);
        curl_global_init(CURL_GLOBAL_DEFAULT);
        const std::vector<std::string> chain = PageChain(options.Targets.front().Url, options.Rn);
        std::printf("%d users, %d s per run, median of %d interleaved rounds; an update from rn %d asks "
                    "for %zu pages\n",
                    options.Users, options.Seconds, options.Rounds, options.Rn, chain.size());
        if (options.Idle + options.Trickle > 0)
            std::printf("meanwhile %d idle connections and %d sending a request a byte a second\n",
                        options.Idle, options.Trickle);
        TLoad load(options, chain);
        // results[target][kind] over the rounds
        std::map<std::pair<size_t, int>, std::vector<TFigures>> results;
        for (int round = 0; round < options.Rounds; ++round)
            for (int kind = kPage; kind <= kUser; ++kind)
                for (size_t t = 0; t < options.Targets.size(); ++t) {
                    const TTarget& target = options.Targets[t];
                    if (std::find(target.Kinds.begin(), target.Kinds.end(), TKind(kind)) ==
                        target.Kinds.end())
                        continue;
                    results[{t, kind}].push_back(load.Run(target, TKind(kind)));
                }
        std::printf("%-10s %-22s %12s %10s %10s %8s %12s\n", "load", "target", "per second", "p50 ms",
                    "p99 ms", "errors", "CPU us/req");
        std::map<int, double> firstRate;
        for (int kind = kPage; kind <= kUser; ++kind)
            for (size_t t = 0; t < options.Targets.size(); ++t) {
                auto found = results.find({t, kind});
                if (found == results.end()) continue;
                std::vector<double> rate, p50, p99, cpu;
                long errors = 0;
                for (const TFigures& f : found->second) {
                    rate.push_back(f.PerSecond);
                    p50.push_back(f.P50);
                    p99.push_back(f.P99);
                    cpu.push_back(f.CpuMicros);
                    errors += f.Errors;
                }
                const double r = Median(rate);
                if (!firstRate.count(kind)) firstRate[kind] = r;
                std::printf("%-10s %-22s %12.0f %10.2f %10.2f %8ld %12.0f   %5.1f x\n", KindNames[kind],
                            options.Targets[t].Name.c_str(), r, Median(p50), Median(p99), errors, Median(cpu),
                            firstRate[kind] > 0 ? r / firstRate[kind] : 0.0);
            }
        std::printf("(x: per second against the first target given for that load)\n");
        curl_global_cleanup();
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vdp_load_bench: %s\n", e.what());
        return 1;
    }
}
