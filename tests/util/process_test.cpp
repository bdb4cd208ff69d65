#include "util/process.h"

#include <gtest/gtest.h>

#include <string>

namespace vdp {
namespace {

// A child given a shell script: what it reads, writes and answers comes back as the caller sees it.
int RunScript(const std::string& script, const std::string& input, std::string& errors) {
    return RunWithInput("/bin/sh", {"-c", script}, input, errors);
}

TEST(RunWithInput, HandsTheInputOverAndKeepsWhatTheChildSaysAndItsStatus) {
    const struct {
        const char* What;
        std::string Script, Input;
        int Status;
        std::string Errors;
    } cases[] = {
        {"echoes its input", "cat >&2", "a page\nof two lines", 0, "a page\nof two lines"},
        {"no input", "cat >&2; echo done >&2", "", 0, "done\n"},
        {"fails", "echo 'cannot write out.pdf' >&2; exit 3", "x", 3, "cannot write out.pdf\n"},
        // More than a pipe holds, both ways at once: neither side may wait on a full pipe.
        {"large both ways", "cat >&2", std::string(1 << 20, 'p'), 0, std::string(1 << 20, 'p')},
        // It never reads what it is given, and this program goes on.
        {"reads nothing", "exit 0", std::string(1 << 20, 'q'), 0, ""},
        {"killed", "kill -9 $$", "", 128 + 9, ""},
    };
    for (const auto& c : cases) {
        std::string errors;
        EXPECT_EQ(RunScript(c.Script, c.Input, errors), c.Status) << c.What;
        EXPECT_EQ(errors, c.Errors) << c.What;
    }
}

TEST(RunWithInput, AProgramThatIsNotThereCannotBeStarted) {
    std::string errors;
    EXPECT_EQ(RunWithInput("/nonexistent/vdp-pdf", {"t", "o.pdf"}, "<p>x</p>", errors), -1);
    EXPECT_EQ(errors, "");
}

} // namespace
} // namespace vdp
