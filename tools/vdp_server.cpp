// vdp-server: the update server for development and demos. Answers the program's song-data
// requests in pages from a master song database, hands out release files and stands in for the
// recordings server, all from one data folder:
//
//     DIR/master.db          songs with their revision numbers (plain or compressed)
//     DIR/releases/          version.xml and the program files offered for download
//     DIR/audio/tone.mp3     the one recording sent for every /audio/....mp3
//
// Loopback only unless told otherwise.

#include "server_paths.h"
#include "server_songs.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace vdp {
namespace {

namespace fs = std::filesystem;

struct TOptions {
    fs::path Data;
    std::string Host = "127.0.0.1";
    int Port = 8080;
    int PageSize = 40;
};

class EUsage : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

int ToNumber(const std::string& option, const std::string& text, int low, int high) {
    size_t used = 0;
    int value = 0;
    try {
        value = std::stoi(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || used != text.size() || value < low || value > high)
        throw EUsage(option + " wants a number from " + std::to_string(low) + " to " + std::to_string(high));
    return value;
}

TOptions ParseOptions(const std::vector<std::string>& args) {
    TOptions options;
    for (size_t i = 0; i < args.size(); i += 2) {
        const std::string& name = args[i];
        if (i + 1 >= args.size()) throw EUsage(name + " needs a value");
        const std::string& value = args[i + 1];
        if (name == "--data")
            options.Data = value;
        else if (name == "--host")
            options.Host = value;
        else if (name == "--port")
            options.Port = ToNumber(name, value, 0, 65535);
        else if (name == "--page-size")
            options.PageSize = ToNumber(name, value, 1, 100000);
        else
            throw EUsage("unknown option " + name);
    }
    if (options.Data.empty()) throw EUsage("--data DIR is required");
    return options;
}

bool ReadFile(const fs::path& path, std::string& bytes) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) return false;
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

void SendFile(httplib::Response& res, const fs::path& path, const char* type) {
    std::string bytes;
    if (!ReadFile(path, bytes)) {
        res.status = 404;
        res.set_content("not found\n", "text/plain");
        return;
    }
    res.set_content(std::move(bytes), type);
}

void Refuse(httplib::Response& res) {
    res.status = 400;
    res.set_content("bad name\n", "text/plain");
}

class TServer {
public:
    TServer(const TOptions& options) : FOptions(options), FSongs(options.Data / "master.db") {}

    void Route() {
        FSvr.Get("/", [this](const httplib::Request& req, httplib::Response& res) { Api(req, res); });
        FSvr.Get(R"(/download/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
            Download(req.matches[1], res);
        });
        FSvr.Get(R"(/audio/(.*))",
                 [this](const httplib::Request& req, httplib::Response& res) { Audio(req.matches[1], res); });
        FSvr.set_logger([](const httplib::Request& req, const httplib::Response& res) {
            std::fprintf(stderr, "vdp-server: %s %s%s%s %d\n", req.method.c_str(), req.path.c_str(),
                         req.params.empty() ? "" : "?", ParamsText(req).c_str(), res.status);
        });
    }

    bool Listen() {
        if (!FSvr.bind_to_port(FOptions.Host, FOptions.Port)) return false;
        std::fprintf(stderr, "vdp-server: %zu songs, serving http://%s:%d/ from %s\n", FSongs.Count(),
                     FOptions.Host.c_str(), FOptions.Port, FOptions.Data.string().c_str());
        return FSvr.listen_after_bind();
    }

    void Stop() { FSvr.stop(); }

private:
    static std::string ParamsText(const httplib::Request& req) {
        std::string text;
        for (const auto& [key, value] : req.params)
            text += (text.empty() ? "" : "&") + key + "=" + value;
        return text;
    }

    void Api(const httplib::Request& req, httplib::Response& res) {
        const std::string op = req.get_param_value("op");
        if (op == "update")
            Update(req.get_param_value("rn"), res);
        else if (op == "get_ver")
            SendFile(res, FOptions.Data / "releases" / "version.xml", "text/xml");
        else {
            res.status = 400;
            res.set_content("unknown op\n", "text/plain");
        }
    }

    void Update(const std::string& rnText, httplib::Response& res) {
        int rn = 0;
        try {
            rn = ToNumber("rn", rnText, -1, 0x7fffffff);
        } catch (const EUsage&) {
            Refuse(res);
            return;
        }
        // The document store keeps process-wide bookkeeping of its nodes: one page at a time.
        std::lock_guard<std::mutex> lock(FLock);
        res.set_content(FSongs.Page(rn, FOptions.PageSize), "text/xml");
    }

    void Download(const std::string& name, httplib::Response& res) {
        if (!IsSafeRelativePath(name)) return Refuse(res);
        SendFile(res, FOptions.Data / "releases" / name, "application/octet-stream");
    }

    void Audio(const std::string& path, httplib::Response& res) {
        if (!IsSafeRelativePath(path)) return Refuse(res);
        if (!HasMp3Extension(path)) {
            res.status = 404;
            res.set_content("not found\n", "text/plain");
            return;
        }
        SendFile(res, FOptions.Data / "audio" / "tone.mp3", "audio/mpeg");
    }

    TOptions FOptions;
    TMasterSongs FSongs;
    std::mutex FLock;
    httplib::Server FSvr;
};

// SIGINT and SIGTERM are taken by a thread of their own, which may stop the server safely.
sigset_t StopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

void Usage(const std::string& problem) {
    std::fprintf(stderr,
                 "vdp-server: %s\nusage: vdp-server --data DIR [--port 8080] [--host 127.0.0.1] "
                 "[--page-size 40]\n",
                 problem.c_str());
}

int Main(const std::vector<std::string>& args) {
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        Usage("the update and recordings server for development and demos");
        return 0;
    }
    TOptions options;
    try {
        options = ParseOptions(args);
    } catch (const EUsage& e) {
        Usage(e.what());
        return 2;
    }
    const sigset_t signals = StopSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    try {
        TServer server(options);
        server.Route();
        std::atomic<bool> ended{false};
        std::thread stopper([&server, &ended, signals] {
            int signal = 0;
            sigwait(&signals, &signal);
            std::fprintf(stderr, "vdp-server: stopping\n");
            // A stop that comes before the server loop runs is lost: repeat until it ends.
            while (!ended) {
                server.Stop();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        const bool served = server.Listen();
        ended = true;
        if (!served) {
            std::fprintf(stderr, "vdp-server: cannot listen on %s:%d\n", options.Host.c_str(), options.Port);
            pthread_kill(stopper.native_handle(), SIGTERM);
        }
        stopper.join();
        return served ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vdp-server: %s\n", e.what());
        return 1;
    }
}

} // namespace
} // namespace vdp

int main(int argc, char** argv) {
    return vdp::Main(std::vector<std::string>(argv + 1, argv + argc));
}
