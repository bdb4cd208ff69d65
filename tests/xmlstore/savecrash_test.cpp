// A save that is cut off at any moment (power loss, kill -9) must leave a file that loads as
// either the previous or the new document.

#include "support/tempdir.h"
#include "util/strutil.h"
#include "xmlstore/xmlfile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <random>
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
    a.Save();

    std::mt19937 rng(7);
    int sawA = 0, sawB = 0;
    for (int round = 0; round < 40; ++round) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Save both documents over each other until killed.
            for (;;) {
                b.Save();
                a.Save();
            }
        }
        usleep(2000 + rng() % 40000);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);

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
