// A save that is cut off at any moment (power loss, kill -9) must leave a file that loads as
// either the previous or the new document.

#include "support/tempdir.h"
#include "util/strutil.h"
#include "xmlstore/xmlfile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <random>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace vdp {
namespace {

void Fill(TXMLNode& root, int songs, const std::string& tag) {
    for (int i = 0; i < songs; ++i) {
        TXMLNode* s = root.AddNewNode("n" + std::to_string(i));
        s->AddNewNode("t", tag + " " + std::to_string(i * 7919 % 10007));
        s->AddNewNode("r", std::string(300, static_cast<char>('a' + i % 26)) + tag);
    }
}

TEST(SaveCrash, KilledSavesLeaveTheOldOrTheNewDocument) {
    test::TTempDir dir;
    const std::u16string name = Utf8ToUtf16(dir.File("vd.db"));
    TCompressedXmlFile a("songs"), b("songs");
    Fill(a, 1500, "old");
    Fill(b, 2500, "new");
    const std::string textA = a.IndentedText2("\t"), textB = b.IndentedText2("\t");
    a.FileName = b.FileName = name;
    // How long the child's round of two saves takes on this machine, as loaded as it is now: the
    // kills are spread over that, not over a fixed time.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 3; ++i) {
        b.Save();
        a.Save();
    }
    const auto cycle = (std::chrono::steady_clock::now() - start) / 3;

    std::mt19937 rng(7);
    int sawA = 0, sawB = 0;
    // At least 40 rounds, more (up to 400) until both outcomes were seen.
    for (int round = 0; round < 400 && (round < 40 || sawA == 0 || sawB == 0); ++round) {
        int saved[2];
        ASSERT_EQ(pipe(saved), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Save both documents over each other until killed, saying when the first is done.
            close(saved[0]);
            for (;;) {
                b.Save();
                if (write(saved[1], "b", 1) != 1) _exit(1);
                a.Save();
            }
        }
        close(saved[1]);
        // Once the new document was saved (however long the child took to get there), the kill
        // comes anywhere in the next two rounds: inside either save or between them.
        char done = 0;
        ASSERT_EQ(read(saved[0], &done, 1), 1);
        std::this_thread::sleep_for(cycle * int(rng() % 2000) / 1000);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        close(saved[0]);

        TCompressedXmlFile back;
        ASSERT_NO_THROW(back.Load(name)) << "round " << round;
        ASSERT_FALSE(back.ReadError()) << back.ReadErrorText();
        const std::string text = back.IndentedText2("\t");
        ASSERT_TRUE(text == textA || text == textB) << "round " << round << ": a mixture was left";
        (text == textA ? sawA : sawB)++;
    }
    // Both outcomes should have been seen, or the test never interrupted a save.
    EXPECT_GT(sawA, 0);
    EXPECT_GT(sawB, 0);
}

} // namespace
} // namespace vdp
