#pragma once
// Loopback peers for the network tests: a scripted cpp-httplib server in this process, and
// nginx started on a free port with everything it writes inside a temporary folder.

#include "support/ports.h"
#include "support/tempdir.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace vdp::test {

// A cpp-httplib server on 127.0.0.1 and a free port; add handlers to Svr, then Start().
class TScriptServer {
public:
    ~TScriptServer() {
        Stopping = true;
        Svr.stop();
        if (FThread.joinable()) FThread.join();
    }

    void Start() {
        Port = Svr.bind_to_any_port("127.0.0.1");
        FThread = std::thread([this] { Svr.listen_after_bind(); });
        while (!Svr.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(Port) + path;
    }

    // Sleeps up to `ms`, waking early when the server is being stopped.
    void Nap(int ms) const {
        for (int i = 0; i < ms / 10 && !Stopping; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    httplib::Server Svr;
    int Port = 0;
    std::atomic<bool> Stopping{false};

private:
    std::thread FThread;
};

inline const char* NginxBinary() {
    for (const char* path : {"/usr/sbin/nginx", "/usr/bin/nginx"})
        if (::access(path, X_OK) == 0) return path;
    return nullptr;
}

// nginx in the foreground, one process, serving Root() on 127.0.0.1:Port.
class TNginx {
public:
    TNginx() = default;
    ~TNginx() { Stop(); }

    std::filesystem::path Root() const { return FDir.Path() / "www"; }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(Port) + path;
    }

    // False when nginx would not answer.
    bool Start() {
        std::filesystem::create_directories(Root());
        Port = FreeLoopbackPort();
        WriteConfig();
        FPid = ::fork();
        if (FPid == 0) {
            const std::string conf = (FDir.Path() / "nginx.conf").string();
            const std::string prefix = FDir.Dir();
            const std::string log = FDir.Dir() + "error.log";
            ::execl(NginxBinary(), "nginx", "-p", prefix.c_str(), "-e", log.c_str(), "-c", conf.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        for (int i = 0; i < 500; ++i) {
            if (CanConnect(Port)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    void Stop() {
        if (FPid <= 0) return;
        ::kill(FPid, SIGTERM);
        ::waitpid(FPid, nullptr, 0);
        FPid = -1;
    }

    int Port = 0;

private:
    void WriteConfig() const {
        const std::string d = FDir.Dir();
        std::ofstream conf(FDir.Path() / "nginx.conf");
        conf << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
             << "pid " << d << "nginx.pid;\nerror_log " << d << "error.log;\n"
             << "events { worker_connections 64; }\n"
             << "http {\n  access_log off;\n  sendfile on;\n"
             << "  client_body_temp_path " << d << "body;\n  proxy_temp_path " << d << "proxy;\n"
             << "  fastcgi_temp_path " << d << "fastcgi;\n  uwsgi_temp_path " << d << "uwsgi;\n"
             << "  scgi_temp_path " << d << "scgi;\n"
             << "  server {\n    listen 127.0.0.1:" << Port << ";\n    root " << Root().string()
             << ";\n  }\n}\n";
    }

    TTempDir FDir;
    pid_t FPid = -1;
};

} // namespace vdp::test
