#pragma once
// Running the build's own programs (bin/vdp-tool, bin/vdp-server) from integration tests: they sit
// beside the test executable, and the shipped data in ../share/veladrin-player.

#include "net/loopback.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace vdp::test {

namespace fs = std::filesystem;

inline fs::path BinDir() {
    return fs::read_symlink("/proc/self/exe").parent_path();
}

inline fs::path ShareDir() {
    return BinDir().parent_path() / "share" / "veladrin-player";
}

inline std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteAll(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// Starts bin/`program` (or `program` itself when its path is absolute) with `args`, its output
// and errors going to `out` and `err`.
inline pid_t Spawn(const std::string& program, const std::vector<std::string>& args, const std::string& out,
                   const std::string& err) {
    const std::string path = (BinDir() / program).string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) {
        ADD_FAILURE() << "cannot start " << path << ": " << std::strerror(failed);
        return -1;
    }
    return pid;
}

inline int ExitCode(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

struct TToolRun {
    int Status = -1;
    std::string Out, Err;
};

inline TToolRun RunTool(const test::TTempDir& dir, const std::vector<std::string>& args) {
    TToolRun run;
    const pid_t pid = Spawn("vdp-tool", args, dir.File("tool.out"), dir.File("tool.err"));
    if (pid < 0) return run;
    int status = 0;
    waitpid(pid, &status, 0);
    run.Status = ExitCode(status);
    run.Out = ReadAll(dir.File("tool.out"));
    run.Err = ReadAll(dir.File("tool.err"));
    return run;
}

// vdp-server on a free loopback port, stopped with SIGTERM at the end.
class TServerProcess {
public:
    ~TServerProcess() { Stop(); }

    // True once the server accepts connections; false when it ended first.
    bool Start(const fs::path& data, int pageSize, const std::vector<std::string>& more = {}) {
        Port = test::FreeLoopbackPort();
        std::vector<std::string> args{"--data",      data.string(),           "--port", std::to_string(Port),
                                      "--page-size", std::to_string(pageSize)};
        args.insert(args.end(), more.begin(), more.end());
        FPid = Spawn("vdp-server", args, FLogDir.File("server.out"), FLogDir.File("server.err"));
        if (FPid < 0) return false;
        while (!test::CanConnect(Port)) {
            int status = 0;
            if (waitpid(FPid, &status, WNOHANG) == FPid) {
                FPid = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    // The exit code after SIGTERM; -1 when it was not running.
    int Stop() {
        if (FPid <= 0) return -1;
        ::kill(FPid, SIGTERM);
        int status = 0;
        waitpid(FPid, &status, 0);
        FPid = -1;
        return ExitCode(status);
    }

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(Port); }
    std::string Log() const { return ReadAll(FLogDir.File("server.err")); }
    pid_t Pid() const { return FPid; }

    int Port = 0;

private:
    test::TTempDir FLogDir;
    pid_t FPid = -1;
};

struct THttpAnswer {
    int Status = 0;
    std::string Head, Body; // Head: the status line and header lines
    size_t BodySize = 0;    // counted even when the body is not kept
};

// Sends `request` as it stands (no client tidies it up) on a fresh connection and reads the answer
// until the server closes it; with `keepBody` false only its size is kept.
inline THttpAnswer RawExchange(int port, const std::string& request, bool keepBody = true) {
    THttpAnswer answer;
    const int fd = ConnectLoopback(port);
    if (fd < 0) return answer;
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
        ::close(fd);
        return answer;
    }
    std::string reply;
    size_t head = std::string::npos;
    std::vector<char> buf(256 * 1024);
    for (ssize_t n; (n = ::recv(fd, buf.data(), buf.size(), 0)) > 0;) {
        reply.append(buf.data(), static_cast<size_t>(n));
        if (head == std::string::npos) head = reply.find("\r\n\r\n");
        if (head != std::string::npos && !keepBody && reply.size() > head + 4) {
            answer.BodySize += reply.size() - head - 4;
            reply.resize(head + 4);
        }
    }
    ::close(fd);
    if (reply.rfind("HTTP/1.1 ", 0) == 0) answer.Status = std::atoi(reply.c_str() + 9);
    if (head == std::string::npos) return answer;
    answer.Head = reply.substr(0, head);
    answer.Body = reply.substr(head + 4);
    if (keepBody) answer.BodySize = answer.Body.size();
    return answer;
}

// One request with a method, a target and header lines ("Name: value\r\n" each), closing after.
inline THttpAnswer RawRequest(int port, const std::string& method, const std::string& target,
                              const std::string& headers = "", bool keepBody = true) {
    return RawExchange(port,
                       method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers +
                           "Connection: close\r\n\r\n",
                       keepBody);
}

// Whether connection `fd` is still open, reading whatever waits on it without blocking.
inline bool StillOpen(int fd) {
    char buf[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n == 0) return false;
        if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

inline THttpAnswer RawGet(int port, const std::string& target) {
    return RawRequest(port, "GET", target);
}

// The value of header `name` in an answer's head (names compared in any case); empty when absent.
inline std::string HeaderOf(const THttpAnswer& answer, const std::string& name) {
    std::string lower = answer.Head;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string wanted = "\r\n" + name + ":";
    for (char& c : wanted)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const size_t at = lower.find(wanted);
    if (at == std::string::npos) return "";
    const size_t start = answer.Head.find_first_not_of(' ', at + wanted.size());
    const size_t end = answer.Head.find("\r\n", start);
    return answer.Head.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

} // namespace vdp::test
