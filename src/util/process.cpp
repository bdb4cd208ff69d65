/*
 * Starts child programs through posix_spawn, passing on this program's environment. One way feeds
 * the child its standard input, collects its standard error and waits for its exit status; the
 * other returns at once and leaves the waiting to a detached thread. The waiting way depends on
 * its order: make the pipes, spawn, close the child's ends here, exchange the data, then call
 * waitpid.
 */
#include "util/process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <thread>

extern char** environ;

namespace vdp {

namespace {

// The pointers borrow the strings' own storage, so `program` and `args` must stay alive and
// unchanged until the spawn call returns. The two extra places are for the program name and the
// closing null.
std::vector<char*> ArgVector(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// Writes `input` to `toChild` and reads `fromChild` into `errors` until the child closed it,
// both at once, so that neither side waits for the other with a full pipe.
void Exchange(int toChild, int fromChild, const std::string& input, std::string& errors) {
    size_t written = 0;
    // With nothing to send, closing at once lets the child see end of input; -1 marks the pipe as
    // closed from here on.
    if (input.empty()) {
        close(toChild);
        toChild = -1;
    }
    char buffer[4096];
    while (fromChild >= 0) {
        pollfd fds[2] = {{fromChild, POLLIN, 0}, {toChild, POLLOUT, 0}};
        if (poll(fds, toChild >= 0 ? 2 : 1, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (toChild >= 0 && fds[1].revents) {
            const ssize_t n = write(toChild, input.data() + written, input.size() - written);
            // A write may take only a part: if 65536 of 100000 bytes fit, the next round sends the
            // remaining 34464.
            if (n > 0) written += size_t(n);
            if (n < 0 && errno != EINTR && errno != EAGAIN) written = input.size(); // it stopped reading
            if (written == input.size()) {
                close(toChild);
                toChild = -1;
            }
        }
        if (fds[0].revents) {
            const ssize_t n = read(fromChild, buffer, sizeof buffer);
            if (n > 0) {
                errors.append(buffer, size_t(n));
            } else if (n == 0 || errno != EINTR) {
                close(fromChild);
                fromChild = -1;
            }
        }
    }
    if (toChild >= 0) close(toChild);
}

} // namespace

int RunWithInput(const std::string& program, const std::vector<std::string>& args, const std::string& input,
                 std::string& errors) {
    int in[2], err[2];
    // Close-on-exec keeps the child from inheriting the pipe's writing end, which would stop it
    // from ever seeing end of input; the dup2 copies at 0 and 2 stay open.
    if (pipe2(in, O_CLOEXEC) != 0) return -1;
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::vector<char*> argv = ArgVector(program, args);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While err[1] stayed open here, reading err[0] would never reach end of file and Exchange
    // would not return.
    close(in[0]);
    close(err[1]);
    if (spawned != 0) {
        close(in[1]);
        close(err[0]);
        return -1;
    }
    // A child that stops reading must not end this program with SIGPIPE.
    struct sigaction ignore {
    }, before{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &before);
    // A blocking write could stall on a full pipe while the child is itself stuck writing errors;
    // now it returns to poll instead.
    fcntl(in[1], F_SETFL, O_NONBLOCK);
    Exchange(in[1], err[0], input, errors);
    sigaction(SIGPIPE, &before, nullptr);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // An exit with 3 gives 3; an end by SIGKILL (9) gives 137.
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

bool StartDetached(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv = ArgVector(program, args);

    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
    // Reap the child so it never lingers as a zombie; nobody waits for its result.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

} // namespace vdp
