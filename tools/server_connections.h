#pragma once
// How vdp-server holds its connections: every connection has a worker while it is open, so the
// time a client may take is bounded as a whole, not per read. A request (its line and headers)
// must arrive within the read time-out from its first byte, however slowly it trickles; a
// kept-alive connection waits for its next request at most the idle time-out, and not at all
// while every worker is taken and other connections wait for one (it is closed after its answer
// then).

#include <httplib.h>

#include <atomic>
#include <chrono>

namespace vdp {

class THttpServer : public httplib::Server {
public:
    // `workers` connections are served at once; the rest wait for one.
    THttpServer(size_t workers, std::chrono::milliseconds readTimeout, std::chrono::milliseconds idleTimeout);

    // A listen queue long enough for many clients connecting at once (the library's own is five,
    // which makes a burst of new connections wait for SYN retries). After bind_to_port.
    void LengthenListenQueue();

    // Every worker serves a connection and more connections wait for one.
    bool Busy() const { return FWaiting.load() > 0 && FServing.load() >= FWorkers; }

private:
    bool process_and_close_socket(socket_t sock) override;

    int FWorkers;
    std::chrono::milliseconds FReadTimeout, FIdleTimeout;
    std::atomic<int> FWaiting{0}, FServing{0};
};

} // namespace vdp
