#include "server_connections.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <functional>

namespace vdp {

namespace {

using TClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How often a wait looks whether the server stops or others wait for a worker.
constexpr milliseconds WaitSlice{100};

// Waits up to `wait` for `events` on `sock`; true when they came.
bool PollFor(socket_t sock, short events, milliseconds wait) {
    pollfd fd{sock, events, 0};
    for (;;) {
        const int n = ::poll(&fd, 1, static_cast<int>(std::max<int64_t>(wait.count(), 0)));
        if (n >= 0) return n > 0;
        if (errno != EINTR) return false;
    }
}

// Waits for `events` until `until`, looking every WaitSlice whether to give up.
bool PollUntil(socket_t sock, short events, TClock::time_point until, const std::function<bool()>& giveUp) {
    for (;;) {
        const auto left = std::chrono::duration_cast<milliseconds>(until - TClock::now());
        if (PollFor(sock, events, std::clamp(left, milliseconds(0), WaitSlice))) return true;
        if (left <= WaitSlice || giveUp()) return false;
    }
}

std::string Numeric(const sockaddr_storage& address, socklen_t length, int& port) {
    char host[NI_MAXHOST] = "", service[NI_MAXSERV] = "";
    if (::getnameinfo(reinterpret_cast<const sockaddr*>(&address), length, host, sizeof host, service,
                      sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return {};
    port = std::atoi(service);
    return host;
}

// One connection, read through a buffer. Each read of a request waits at most until the
// request's deadline, set when its first byte came.
class TConnection : public httplib::Stream {
public:
    TConnection(socket_t sock, milliseconds readTimeout, milliseconds writeTimeout)
        : FSock(sock), FReadTimeout(readTimeout), FWriteTimeout(writeTimeout) {}

    // Waits up to `wait` for the next request's first byte; false when none came, or `giveUp`
    // said so. The request then has the read time-out to arrive whole.
    bool AwaitRequest(milliseconds wait, const std::function<bool()>& giveUp) {
        if (FUsed == FFill && !PollUntil(FSock, POLLIN, TClock::now() + wait, giveUp)) return false;
        FDeadline = TClock::now() + FReadTimeout;
        return true;
    }

    bool is_readable() const override {
        return FUsed < FFill || PollUntil(FSock, POLLIN, FDeadline, [] { return false; });
    }
    bool is_writable() const override { return PollFor(FSock, POLLOUT, FWriteTimeout); }

    ssize_t read(char* ptr, size_t size) override {
        if (FUsed == FFill) {
            if (!is_readable()) return -1;
            const ssize_t n = ::recv(FSock, FBuffer, sizeof FBuffer, 0);
            if (n <= 0) return n;
            FUsed = 0;
            FFill = static_cast<size_t>(n);
        }
        const size_t n = std::min(size, FFill - FUsed);
        std::copy(FBuffer + FUsed, FBuffer + FUsed + n, ptr);
        FUsed += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (!is_writable()) return -1;
        return ::send(FSock, ptr, size, MSG_NOSIGNAL);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getpeername(FSock, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            ip = Numeric(address, length, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getsockname(FSock, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            ip = Numeric(address, length, port);
    }
    socket_t socket() const override { return FSock; }

private:
    socket_t FSock;
    milliseconds FReadTimeout, FWriteTimeout;
    TClock::time_point FDeadline{};
    char FBuffer[4096];
    size_t FUsed = 0, FFill = 0;
};

// The library's pool of workers, counting the tasks that wait for one.
class TCountingPool : public httplib::TaskQueue {
public:
    TCountingPool(size_t workers, std::atomic<int>& waiting, std::atomic<int>& serving)
        : FPool(workers), FWaiting(waiting), FServing(serving) {}
    void enqueue(std::function<void()> task) override {
        ++FWaiting;
        FPool.enqueue([this, task = std::move(task)] {
            ++FServing;
            --FWaiting;
            task();
            --FServing;
        });
    }
    void shutdown() override { FPool.shutdown(); }

private:
    httplib::ThreadPool FPool;
    std::atomic<int>& FWaiting;
    std::atomic<int>& FServing;
};

} // namespace

THttpServer::THttpServer(size_t workers, milliseconds readTimeout, milliseconds idleTimeout)
    : FWorkers(static_cast<int>(workers)), FReadTimeout(readTimeout), FIdleTimeout(idleTimeout) {
    new_task_queue = [this, workers] { return new TCountingPool(workers, FWaiting, FServing); };
    set_read_timeout(std::chrono::duration_cast<std::chrono::seconds>(readTimeout).count(), 0);
    set_keep_alive_timeout(std::chrono::duration_cast<std::chrono::seconds>(idleTimeout).count());
}

void THttpServer::LengthenListenQueue() {
    ::listen(svr_sock_, SOMAXCONN);
}

bool THttpServer::process_and_close_socket(socket_t sock) {
    TConnection connection(sock, FReadTimeout,
                           milliseconds(write_timeout_sec_ * 1000 + write_timeout_usec_ / 1000));
    auto stopping = [this] { return svr_sock_ == INVALID_SOCKET; };
    auto idleWhileBusy = [this, &stopping] { return stopping() || Busy(); };
    bool served = false;
    // A new connection has the read time-out to begin its request; a kept-alive one the idle
    // time-out, cut short once others wait for a worker.
    for (size_t count = keep_alive_max_count_; count > 0; --count) {
        const bool first = count == keep_alive_max_count_;
        if (!(first ? connection.AwaitRequest(FReadTimeout, stopping)
                    : connection.AwaitRequest(Busy() ? milliseconds(0) : FIdleTimeout, idleWhileBusy)))
            break;
        bool closed = false;
        served = process_request(connection, count == 1 || Busy(), closed, nullptr);
        if (!served || closed) break;
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return served;
}

} // namespace vdp
