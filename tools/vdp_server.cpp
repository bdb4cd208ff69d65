// vdp-server: the update server. Answers the program's song-data requests in pages from a master
// song database, hands out release files and stands in for the recordings server, all from one
// data folder:
//
//     DIR/master.db          songs with their revision numbers (plain or compressed)
//     DIR/releases/          version.xml and the program files offered for download
//     DIR/audio/tone.mp3     the one recording sent for every /audio/....mp3
//
// Alone it serves development and demos; for many users it runs behind nginx, which serves the
// files itself and caches the answers (docs/deploying.md). Answers carry what a cache needs
// (entity tags, max-age), master.db and version.xml are read again when they change or on
// SIGHUP, and files are streamed from disk. Loopback only unless told otherwise.

#include "server_connections.h"
#include "server_files.h"
#include "server_http.h"
#include "server_paths.h"
#include "server_published.h"

#include <httplib.h>

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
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
    int ReadTimeout = 5; // seconds a request (line and headers) may take to arrive whole
    int IdleTimeout = 5; // seconds a kept-alive connection may wait for its next request
    int MaxAge = 10;     // seconds caches may reuse a page or the version answer unasked
    int Threads = 64;    // connections served at once
    bool Quiet = false;  // no line per request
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
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        if (name == "--quiet") {
            options.Quiet = true;
            continue;
        }
        if (++i >= args.size()) throw EUsage(name + " needs a value");
        const std::string& value = args[i];
        if (name == "--data")
            options.Data = value;
        else if (name == "--host")
            options.Host = value;
        else if (name == "--port")
            options.Port = ToNumber(name, value, 0, 65535);
        else if (name == "--page-size")
            options.PageSize = ToNumber(name, value, 1, 100000);
        else if (name == "--read-timeout")
            options.ReadTimeout = ToNumber(name, value, 1, 3600);
        else if (name == "--idle-timeout")
            options.IdleTimeout = ToNumber(name, value, 1, 3600);
        else if (name == "--max-age")
            options.MaxAge = ToNumber(name, value, 0, 86400);
        else if (name == "--threads")
            options.Threads = ToNumber(name, value, 1, 4096);
        else
            throw EUsage("unknown option " + name);
    }
    if (options.Data.empty()) throw EUsage("--data DIR is required");
    return options;
}

void Refuse(httplib::Response& res, const char* what = "bad name\n") {
    res.status = 400;
    res.set_content(what, "text/plain");
}

// The encoding httplib will give a text answer for this request: its entity tag must differ from
// the plain one's, since the bytes do.
std::string EncodingOf(const httplib::Request& req) {
    const std::string accepted = req.get_header_value("Accept-Encoding");
    if (accepted.find("br") != std::string::npos) return "br";
    if (accepted.find("gzip") != std::string::npos) return "gzip";
    return "";
}

std::string TagFor(const std::string& tag, const std::string& encoding) {
    if (encoding.empty()) return tag;
    return tag.substr(0, tag.size() - 1) + "-" + encoding + "\"";
}

class TServer {
public:
    TServer(const TOptions& options)
        : FOptions(options), FPublished(options.Data),
          FSvr(static_cast<size_t>(options.Threads), std::chrono::seconds(options.ReadTimeout),
               std::chrono::seconds(options.IdleTimeout)) {}

    void Route() {
        FSvr.Get("/", [this](const httplib::Request& req, httplib::Response& res) { Api(req, res); });
        FSvr.Get(R"(/download/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
            Download(req, req.matches[1], res);
        });
        FSvr.Get(R"(/audio/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
            Audio(req, req.matches[1], res);
        });
        if (!FOptions.Quiet)
            FSvr.set_logger([](const httplib::Request& req, const httplib::Response& res) {
                std::fprintf(stderr, "vdp-server: %s %s%s%s %d\n", req.method.c_str(), req.path.c_str(),
                             req.params.empty() ? "" : "?", ParamsText(req).c_str(), res.status);
            });
        // Every connection has a worker while it is open; the time-outs bound how long a slow or
        // idle client keeps it (server_connections.h), and answers go out without waiting for the
        // client's ACKs.
        FSvr.set_keep_alive_max_count(1000);
        FSvr.set_tcp_nodelay(true);
        // The library's default shares the port with any other server bound to it (SO_REUSEPORT), so
        // a second start on a port in use would take half its requests with its own data. Only a
        // restart's lingering connections may share it.
        FSvr.set_socket_options([](socket_t sock) {
            const int yes = 1;
            ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        });
    }

    bool Listen() {
        if (!FSvr.bind_to_port(FOptions.Host, FOptions.Port)) return false;
        FSvr.LengthenListenQueue();
        std::fprintf(stderr, "vdp-server: %zu songs, serving http://%s:%d/ from %s\n", FPublished.SongCount(),
                     FOptions.Host.c_str(), FOptions.Port, FOptions.Data.string().c_str());
        return FSvr.listen_after_bind();
    }

    void Stop() { FSvr.stop(); }
    void Reload() { FPublished.Reload(); }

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
            Update(req, req.get_param_value("rn"), res);
        else if (op == "get_ver")
            Answer(req, res, [this](bool) { return FPublished.Version(); });
        else {
            res.status = 400;
            res.set_content("unknown op\n", "text/plain");
        }
    }

    void Update(const httplib::Request& req, const std::string& rnText, httplib::Response& res) {
        int rn = 0;
        try {
            rn = ToNumber("rn", rnText, -1, 0x7fffffff);
        } catch (const EUsage&) {
            Refuse(res, "bad rn: a revision number is asked for\n");
            return;
        }
        Answer(req, res,
               [this, rn](bool tagOnly) { return FPublished.Page(rn, FOptions.PageSize, tagOnly); });
    }

    // A published answer with its cache headers, or 304 when the client's copy is still the one.
    template <class TGet> void Answer(const httplib::Request& req, httplib::Response& res, TGet get) {
        IgnoreRanges(req);
        const std::string encoding = EncodingOf(req);
        const bool conditional = req.has_header("If-None-Match");
        TPublished::TAnswer answer = get(conditional);
        if (!answer.Found) {
            res.status = 404;
            res.set_content("not found\n", "text/plain");
            return;
        }
        res.set_header("Cache-Control", "public, max-age=" + std::to_string(FOptions.MaxAge));
        res.set_header("Vary", "Accept-Encoding");
        if (conditional && MatchesETag(req.get_header_value("If-None-Match"), TagFor(answer.Tag, encoding))) {
            res.set_header("ETag", TagFor(answer.Tag, encoding));
            res.status = 304;
            return;
        }
        if (conditional) answer = get(false);
        res.set_header("ETag", TagFor(answer.Tag, encoding));
        res.set_content(std::move(answer.Body), "text/xml");
    }

    void Download(const httplib::Request& req, const std::string& name, httplib::Response& res) {
        if (!IsSafeRelativePath(name)) return Refuse(res);
        SendFile(req, res, FOptions.Data / "releases" / name, "application/octet-stream");
    }

    void Audio(const httplib::Request& req, const std::string& path, httplib::Response& res) {
        if (!IsSafeRelativePath(path)) return Refuse(res);
        if (!HasMp3Extension(path)) {
            res.status = 404;
            res.set_content("not found\n", "text/plain");
            return;
        }
        SendFile(req, res, FOptions.Data / "audio" / "tone.mp3", "audio/mpeg");
    }

    TOptions FOptions;
    TPublished FPublished;
    THttpServer FSvr;
};

// SIGINT and SIGTERM (stop) and SIGHUP (read the data again) are taken by a thread of their own.
sigset_t HandledSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

void Usage(const std::string& problem) {
    std::fprintf(stderr,
                 "vdp-server: %s\nusage: vdp-server --data DIR [--port 8080] [--host 127.0.0.1] "
                 "[--page-size 40]\n"
                 "       [--read-timeout 5] [--idle-timeout 5] [--max-age 10] [--threads 64] [--quiet]\n"
                 "SIGHUP reads master.db and releases/version.xml again (they are also read again\n"
                 "when they change).\n",
                 problem.c_str());
}

int Main(const std::vector<std::string>& args) {
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        Usage("the update and recordings server");
        return 0;
    }
    TOptions options;
    try {
        options = ParseOptions(args);
    } catch (const EUsage& e) {
        Usage(e.what());
        return 2;
    }
    const sigset_t signals = HandledSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    try {
        TServer server(options);
        server.Route();
        std::atomic<bool> ended{false};
        std::thread handler([&server, &ended, signals] {
            int signal = 0;
            while (sigwait(&signals, &signal) == 0 && signal == SIGHUP) {
                std::fprintf(stderr, "vdp-server: SIGHUP: reading the data again\n");
                server.Reload();
            }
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
            pthread_kill(handler.native_handle(), SIGTERM);
        }
        handler.join();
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
