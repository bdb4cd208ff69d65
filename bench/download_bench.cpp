// Download throughput and peak memory of the streaming HTTP download, against curl fetching the
// same file from the same loopback nginx in the same run.
//
//     vdp_download_bench [megabytes=200] [rounds=5]
//
// Generates the file in a temporary folder, starts nginx on a free 127.0.0.1 port (everything it
// writes stays in that folder), then alternates: our download into a file, our download into a
// stream that drops the bytes, `curl -s -o /dev/null URL` and curl into a file. Prints the median
// round of each, each of ours against curl doing the same (into a file, or into nothing), and
// the peak resident memory (VmHWM) after a small and after the large download.

#include "net/http.h"
#include "support/ports.h"
#include "util/strutil.h"
#include "xmlstore/streams.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace vdp;

namespace {

using TClock = std::chrono::steady_clock;

// Counts and forgets what it is given.
class TNullStream : public TStream {
public:
    int64_t Read(void*, int64_t) override { return 0; }
    int64_t Write(const void*, int64_t count) override {
        FSize += count;
        return count;
    }
    int64_t Seek(int64_t, TSeekOrigin) override { return FSize; }
    int64_t Size() override { return FSize; }

private:
    int64_t FSize = 0;
};

int64_t VmHWMKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atoll(line.c_str() + 6);
    return -1;
}

pid_t StartNginx(const fs::path& dir, int port) {
    const std::string d = dir.string() + "/";
    std::ofstream(dir / "nginx.conf")
        << "daemon off;\nmaster_process off;\npid " << d << "nginx.pid;\nerror_log " << d << "error.log;\n"
        << "events { worker_connections 16; }\nhttp {\n access_log off;\n sendfile on;\n"
        << " client_body_temp_path " << d << "b;\n proxy_temp_path " << d << "p;\n fastcgi_temp_path " << d
        << "f;\n uwsgi_temp_path " << d << "u;\n scgi_temp_path " << d << "s;\n"
        << " server { listen 127.0.0.1:" << port << "; root " << d << "www; }\n}\n";
    const pid_t pid = ::fork();
    if (pid == 0) {
        const std::string conf = d + "nginx.conf", log = d + "error.log";
        ::execl("/usr/sbin/nginx", "nginx", "-p", d.c_str(), "-e", log.c_str(), "-c", conf.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    for (int i = 0; i < 500 && !test::CanConnect(port); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return pid;
}

void MakeFile(const fs::path& name, int64_t megabytes) {
    std::ofstream out(name, std::ios::binary);
    std::vector<char> block(1 << 20);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i * 131 + 7);
    for (int64_t i = 0; i < megabytes; ++i)
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
}

double Seconds(TClock::time_point start) {
    return std::chrono::duration<double>(TClock::now() - start).count();
}

double OursIntoFile(const std::string& url, const fs::path& target, int64_t expected) {
    const auto start = TClock::now();
    {
        TwsFileStream out(Utf8ToUtf16(target.string()), TwsFileStream::fmCreate);
        if (StreamHTTP(url, out) != 200 || out.Size() != expected)
            throw std::runtime_error("download failed");
    }
    const double s = Seconds(start);
    fs::remove(target);
    return s;
}

double OursIntoNothing(const std::string& url, int64_t expected) {
    const auto start = TClock::now();
    TNullStream out;
    if (StreamHTTP(url, out) != 200 || out.Size() != expected) throw std::runtime_error("download failed");
    return Seconds(start);
}

double Curl(const std::string& url, const std::string& target = "/dev/null") {
    const auto start = TClock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execlp("curl", "curl", "-s", "-o", target.c_str(), url.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("curl failed");
    return Seconds(start);
}

double Median(std::vector<double> t) {
    std::sort(t.begin(), t.end());
    const size_t n = t.size();
    return n % 2 ? t[n / 2] : (t[n / 2 - 1] + t[n / 2]) / 2;
}

// `baseline` is curl's median doing the same: speed is given as a multiple of curl's.
void Report(const char* what, const std::vector<double>& rounds, int64_t bytes,
            const std::vector<double>& baseline) {
    const double seconds = Median(rounds);
    const double mbs = static_cast<double>(bytes) / (1 << 20) / seconds;
    std::printf("%-28s %8.3f s  %8.1f MiB/s  %5.2f x curl's speed\n", what, seconds, mbs,
                Median(baseline) / seconds);
}

} // namespace

int main(int argc, char** argv) {
    const int64_t megabytes = argc > 1 ? std::atoll(argv[1]) : 200;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    char pattern[] = "/tmp/vdp-dlbench-XXXXXX";
    const fs::path dir = ::mkdtemp(pattern);
    fs::create_directories(dir / "www");
    MakeFile(dir / "www" / "small.bin", 8);
    MakeFile(dir / "www" / "big.bin", megabytes);
    const int port = test::FreeLoopbackPort();
    const pid_t nginx = StartNginx(dir, port);
    const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/";
    const int64_t bytes = megabytes << 20;
    int rc = 0;
    try {
        const int64_t hwmStart = VmHWMKiB();
        OursIntoFile(base + "small.bin", dir / "out.bin", int64_t{8} << 20);
        const int64_t hwmSmall = VmHWMKiB();
        std::vector<double> file, null, curl, curlFile;
        for (int r = 0; r < rounds; ++r) {
            file.push_back(OursIntoFile(base + "big.bin", dir / "out.bin", bytes));
            null.push_back(OursIntoNothing(base + "big.bin", bytes));
            curl.push_back(Curl(base + "big.bin"));
            curlFile.push_back(Curl(base + "big.bin", (dir / "curl.bin").string()));
            fs::remove(dir / "curl.bin");
        }
        const int64_t hwmBig = VmHWMKiB();
        std::printf("file: %lld MiB from nginx on 127.0.0.1, median of %d interleaved rounds\n",
                    static_cast<long long>(megabytes), rounds);
        Report("curl -s -o /dev/null", curl, bytes, curl);
        Report("curl -s -o FILE", curlFile, bytes, curlFile);
        Report("StreamHTTP -> file", file, bytes, curlFile);
        Report("StreamHTTP -> null stream", null, bytes, curl);
        std::printf(
            "VmHWM: start %lld KiB, after 8 MiB %lld KiB, after %lld MiB %lld KiB (growth %lld KiB)\n",
            static_cast<long long>(hwmStart), static_cast<long long>(hwmSmall),
            static_cast<long long>(megabytes), static_cast<long long>(hwmBig),
            static_cast<long long>(hwmBig - hwmSmall));
    } catch (const std::exception& e) {
        std::cerr << "error: " << e.what() << "\n";
        rc = 1;
    }
    ::kill(nginx, SIGTERM);
    ::waitpid(nginx, nullptr, 0);
    fs::remove_all(dir);
    return rc;
}
