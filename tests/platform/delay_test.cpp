#include "platform/delay.h"

#include "support/fakeplatform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace vdp {
namespace {

class DelayTest : public ::testing::Test {
protected:
    test::TFakePlatform Fake;
};

TEST_F(DelayTest, RunsTheFullTimeWhilePumpingEvents) {
    bool posted = false;
    Fake.PostToMain([&] { posted = true; });
    const int64_t start = Fake.TickCount();
    EXPECT_TRUE(Delay(Fake, 100));
    EXPECT_EQ(Fake.TickCount() - start, 100);
    EXPECT_EQ(Fake.ProcessMessagesCalls, 10);
    EXPECT_TRUE(posted);
}

TEST_F(DelayTest, NothingToWaitFor) {
    for (int64_t ms : {0, -5})
        EXPECT_TRUE(Delay(Fake, ms)) << ms;
    EXPECT_EQ(Fake.ProcessMessagesCalls, 0);
}

TEST_F(DelayTest, AnInnerDelayEndsTheOuterOne) {
    bool innerResult = false;
    int innerCalls = 0;
    Fake.OnProcessMessages = [&] {
        if (innerCalls++ > 0) return; // only the first event starts a nested wait
        innerResult = Delay(Fake, 30);
    };
    EXPECT_FALSE(Delay(Fake, 1000));
    EXPECT_TRUE(innerResult);
    // One pump of the outer wait, three of the inner one; then the outer stops at once.
    EXPECT_EQ(Fake.ProcessMessagesCalls, 4);

    Fake.OnProcessMessages = nullptr;
    EXPECT_TRUE(Delay(Fake, 20)); // the shared flag does not stay cleared
}

// The job runs on its own thread while events keep coming: here it waits for the events
// themselves, so it could never end were they held back.
TEST_F(DelayTest, AJobBesideEventsLetsThemRunAndPassesItsFailureOn) {
    std::atomic<int> events{0};
    int ticks = 0;
    Fake.OnProcessMessages = [&] { ++events; };
    RunBesideEvents(
        Fake,
        [&] {
            while (events < 3)
                std::this_thread::yield();
        },
        [&] { ++ticks; });
    EXPECT_GE(events.load(), 3);
    EXPECT_EQ(ticks, events.load());

    EXPECT_THROW(RunBesideEvents(Fake, [] { throw std::runtime_error("job failed"); }), std::runtime_error);

    // Events that raise: the job is told to end, waited for, and the exception goes on.
    std::atomic<bool> aborted{false}, jobEnded{false};
    Fake.OnProcessMessages = [] { throw std::logic_error("event failed"); };
    EXPECT_THROW(RunBesideEvents(
                     Fake,
                     [&] {
                         while (!aborted)
                             std::this_thread::yield();
                         jobEnded = true;
                     },
                     {}, [&] { aborted = true; }),
                 std::logic_error);
    EXPECT_TRUE(jobEnded);
}

TEST_F(DelayTest, IgnoreQuickClicksSequence) {
    const struct {
        int64_t AdvanceMs;
        const char* Key;
        int64_t Interval;
        bool Ignored;
    } steps[] = {
        {0, "k", 0, false},    {500, "k", 0, true},
        {0, "j", 0, false}, // another key is always accepted
        {0, "k", 0, false},    {600, "k", 0, true},
        {400, "k", 0, true}, // measured from the last accepted click, not the last ignored one
        {1, "k", 0, false},    {100, "k", 50, false}, // a positive interval is kept for later calls
        {40, "k", 0, true},    {0, "k", -1, false},   // a negative one forgets the last click
        {0, "k", 0, false},    {0, "k", 0, true},
        {0, "z", 5000, false}, // a new key does not store the interval
        {100, "z", 0, false},
    };
    int i = 0;
    for (const auto& s : steps) {
        Fake.NowMs += s.AdvanceMs;
        EXPECT_EQ(IgnoreQuickClicks(Fake, s.Key, s.Interval), s.Ignored) << "step " << i;
        ++i;
    }
}

TEST_F(DelayTest, OpenURLPassesOnlyWebLinks) {
    const struct {
        const char* Url;
        bool Opened;
    } cases[] = {
        {"http://example.org/song?n=12&x=1", true},
        {"HTTPS://Example.org/", true},
        {"Http://example.org/\"quoted\" $(x)", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"mailto:someone@example.org", false},
        {" http://example.org/", false},
        {"http:/example.org", false},
        {"httpx://example.org", false},
        {"ftp://example.org", false},
        {"", false},
    };
    for (const auto& c : cases) {
        Fake.OpenedURLs.clear();
        ResetQuickClicks(Fake);
        OpenURL(Fake, c.Url);
        if (c.Opened) {
            EXPECT_EQ(Fake.OpenedURLs, std::vector<std::string>{c.Url});
        } else {
            EXPECT_TRUE(Fake.OpenedURLs.empty()) << c.Url;
        }
    }
}

TEST_F(DelayTest, OpenURLIgnoresAQuickRepeat) {
    const std::string url = "https://example.org/";
    OpenURL(Fake, url);
    OpenURL(Fake, url);
    EXPECT_EQ(Fake.OpenedURLs.size(), 1u);
    Fake.NowMs += 1001;
    OpenURL(Fake, url);
    EXPECT_EQ(Fake.OpenedURLs.size(), 2u);
}

} // namespace
} // namespace vdp
