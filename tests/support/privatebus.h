#pragma once
// A session bus of the test's own (dbus-daemon), ended with the test.

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace vdp::test {

struct TPrivateBus {
    std::string Address; // empty when the daemon could not be started
    long Pid = 0;
    TPrivateBus() {
        FILE* out = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
        if (!out) return;
        char line[512];
        if (std::fgets(line, sizeof line, out))
            Address = std::string(line).substr(0, std::string(line).find('\n'));
        if (std::fgets(line, sizeof line, out)) Pid = std::atol(line);
        pclose(out);
    }
    ~TPrivateBus() {
        if (Pid > 0) kill(static_cast<pid_t>(Pid), SIGTERM);
    }
    TPrivateBus(const TPrivateBus&) = delete;
    TPrivateBus& operator=(const TPrivateBus&) = delete;
};

} // namespace vdp::test
