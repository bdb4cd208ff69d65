#pragma once
// Running the build's own programs (bin/vdp-tool, bin/vdp-server) from integration tests: they sit
// beside the test executable, and the shipped data in ../share/veladrin-player.

#include "net/loopback.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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
    bool Start(const fs::path& data, int pageSize) {
        Port = test::FreeLoopbackPort();
        FPid = Spawn("vdp-server",
                     {"--data", data.string(), "--port", std::to_string(Port), "--page-size",
                      std::to_string(pageSize)},
                     FLogDir.File("server.out"), FLogDir.File("server.err"));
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

    int Port = 0;

private:
    test::TTempDir FLogDir;
    pid_t FPid = -1;
};

} // namespace vdp::test
