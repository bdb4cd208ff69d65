// Several writers replacing one file at once, some of them killed or paused halfway: the file
// must always load as exactly one writer's document, and no temporary file may outlive the
// next save.

#include "support/tempdir.h"
#include "util/strutil.h"
#include "xmlstore/streams.h"
#include "xmlstore/xmlfile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace vdp {
namespace {

namespace fs = std::filesystem;

// A document that differs from every other writer's in its content and its size.
void Fill(TXMLNode& root, int writer, int songs) {
    for (int i = 0; i < songs + writer * 37; ++i) {
        TXMLNode* s = root.AddNewNode("n" + std::to_string(i));
        s->AddNewNode("t", "writer " + std::to_string(writer) + " song " + std::to_string(i * 7919 % 10007));
        s->AddNewNode("r", std::string(200 + writer * 13, static_cast<char>('a' + (i + writer) % 26)));
    }
}

// Names in `dir` other than the given ones.
std::vector<std::string> OtherFiles(const fs::path& dir, const std::vector<std::string>& expected) {
    std::vector<std::string> others;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (std::find(expected.begin(), expected.end(), name) == expected.end()) others.push_back(name);
    }
    return others;
}

// The text of the file as loaded; empty with a failure when it does not load whole.
std::string LoadedText(const std::u16string& name) {
    TCompressedXmlFile back;
    try {
        back.Load(name);
    } catch (const std::exception& e) {
        ADD_FAILURE() << "the file cannot be loaded: " << e.what();
        return {};
    }
    if (back.ReadError()) {
        ADD_FAILURE() << "the file reads only in part: " << back.ReadErrorText();
        return {};
    }
    return back.IndentedText2("\t");
}

TEST(ConcurrentSave, ThreadsSavingOneFileLeaveExactlyOneWholeDocument) {
    struct Case {
        int writers, savesEach, songs;
        bool compressed;
    };
    const Case cases[] = {{2, 40, 400, true}, {8, 10, 800, true}, {4, 20, 300, false}, {16, 4, 50, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("writers " + std::to_string(c.writers) + (c.compressed ? " compressed" : " plain"));
        test::TTempDir dir;
        const std::u16string name = Utf8ToUtf16(dir.File("vd.db"));
        std::vector<std::unique_ptr<TCompressedXmlFile>> docs;
        std::vector<std::string> texts;
        for (int w = 0; w < c.writers; ++w) {
            docs.push_back(std::make_unique<TCompressedXmlFile>("songs"));
            Fill(*docs.back(), w, c.songs);
            docs.back()->FileName = name;
            texts.push_back(docs.back()->IndentedText2("\t"));
        }
        docs[0]->Save(); // the reader starts on a whole file
        std::atomic<int> failures{0}, readerMisses{0};
        std::atomic<bool> writing{true};
        // A reader at the same time must never see a mixture either.
        std::thread reader([&] {
            while (writing) {
                TCompressedXmlFile seen;
                try {
                    seen.Load(name);
                } catch (const std::exception&) {
                    ++readerMisses;
                    continue;
                }
                const std::string text = seen.IndentedText2("\t");
                if (std::find(texts.begin(), texts.end(), text) == texts.end()) ++readerMisses;
            }
        });
        std::vector<std::thread> threads;
        for (int w = 0; w < c.writers; ++w)
            threads.emplace_back([&, w] {
                for (int i = 0; i < c.savesEach; ++i) {
                    try {
                        if (c.compressed)
                            docs[w]->Save();
                        else
                            docs[w]->TXmlFile::Save();
                    } catch (const std::exception&) {
                        ++failures;
                    }
                }
            });
        for (std::thread& t : threads)
            t.join();
        writing = false;
        reader.join();

        EXPECT_EQ(failures, 0) << "a save reported a failure";
        EXPECT_EQ(readerMisses, 0) << "a reader saw a broken or mixed file";
        const std::string text = LoadedText(name);
        EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << "not one writer's document";
        EXPECT_EQ(OtherFiles(dir.Path(), {"vd.db"}), std::vector<std::string>{});
    }
}

// Two processes save over each other until both are killed at a random moment; the next save
// clears what they left.
TEST(ConcurrentSave, KilledWritersLeaveAWholeDocumentAndTheNextSaveClearsTheirFiles) {
    test::TTempDir dir;
    const std::u16string name = Utf8ToUtf16(dir.File("vd.db"));
    TCompressedXmlFile a("songs"), b("songs"), next("songs");
    Fill(a, 1, 1500);
    Fill(b, 2, 2500);
    Fill(next, 3, 10);
    const std::string textA = a.IndentedText2("\t"), textB = b.IndentedText2("\t");
    a.FileName = b.FileName = next.FileName = name;
    a.Save();

    std::mt19937 rng(11);
    int leftBehind = 0;
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        pid_t children[2];
        for (int k = 0; k < 2; ++k) {
            children[k] = fork();
            ASSERT_GE(children[k], 0);
            if (children[k] == 0) {
                for (;;) {
                    try {
                        (k == 0 ? a : b).Save();
                        (k == 0 ? b : a).Save();
                    } catch (...) {
                        _exit(3); // a failed save is a finding: the parent sees the exit code
                    }
                }
            }
        }
        usleep(2000 + rng() % 30000);
        for (pid_t child : children) {
            kill(child, SIGKILL);
            int status = 0;
            waitpid(child, &status, 0);
            EXPECT_TRUE(WIFSIGNALED(status)) << "a writer stopped by itself: a save failed";
        }

        const std::string text = LoadedText(name);
        ASSERT_TRUE(text == textA || text == textB) << "a mixture was left";
        if (!OtherFiles(dir.Path(), {"vd.db"}).empty()) ++leftBehind;

        next.Save();
        EXPECT_EQ(OtherFiles(dir.Path(), {"vd.db"}), std::vector<std::string>{});
        a.Save();
    }
    // Killed saves must have left files now and then, or the clearing was never put to work.
    EXPECT_GT(leftBehind, 0);
}

// A writer that is stopped halfway keeps its temporary file through another save, and its own
// save still completes afterwards, whole.
TEST(ConcurrentSave, APausedWriterIsNeitherDisturbedNorCleanedAway) {
    test::TTempDir dir;
    const std::u16string name = Utf8ToUtf16(dir.File("vd.db"));
    TCompressedXmlFile slow("songs"), quick("songs");
    Fill(slow, 1, 6000);
    Fill(quick, 2, 20);
    slow.FileName = quick.FileName = name;
    quick.Save();

    int paused = 0;
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            try {
                slow.Save();
            } catch (...) {
                _exit(3);
            }
            _exit(0);
        }
        // Stop the writer once its temporary file has some bytes.
        bool started = false;
        for (int i = 0; i < 20000 && !started; ++i) {
            // The writer may rename its file between the listing and the look at its size.
            std::error_code gone;
            for (const std::string& other : OtherFiles(dir.Path(), {"vd.db"}))
                if (fs::file_size(dir.Path() / other, gone) > 0 && !gone) started = true;
            if (!started) usleep(100);
        }
        kill(child, SIGSTOP);
        const std::vector<std::string> pending = OtherFiles(dir.Path(), {"vd.db"});
        int status = 0;
        if (pending.empty()) { // it had renamed its file before the stop: nothing to pause
            kill(child, SIGCONT);
            waitpid(child, &status, 0);
            quick.Save();
            continue;
        }
        ++paused;
        EXPECT_NO_THROW(quick.Save());
        EXPECT_EQ(LoadedText(name), quick.IndentedText2("\t"));
        for (const std::string& file : pending)
            EXPECT_TRUE(fs::exists(dir.Path() / file)) << file << " was taken away from its writer";
        kill(child, SIGCONT);
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the paused writer's save failed";
        EXPECT_EQ(LoadedText(name), slow.IndentedText2("\t"));
        EXPECT_EQ(OtherFiles(dir.Path(), {"vd.db"}), std::vector<std::string>{});
        quick.Save();
    }
    EXPECT_GT(paused, 0) << "no writer was caught halfway";
}

// The new file has its permissions from the start: a private key is never readable by others,
// not even while it is written.
TEST(ConcurrentSave, TheNewFileHasTheAskedPermissionsFromItsCreation) {
    test::TTempDir dir;
    const mode_t mask = ::umask(022);
    for (int mode : {0600, 0644, 0755}) {
        SCOPED_TRACE(mode);
        const std::u16string name = Utf8ToUtf16(dir.File("file" + std::to_string(mode)));
        ReplaceFile(
            name, {},
            [&](TStream& out) {
                out.WriteString("bytes");
                for (const std::string& temp : OtherFiles(dir.Path(), {}))
                    if (temp.find(".vdtmp-") != std::string::npos) {
                        EXPECT_EQ(fs::status(dir.Path() / temp).permissions(), static_cast<fs::perms>(mode))
                            << temp;
                    }
            },
            nullptr, mode);
        EXPECT_EQ(fs::status(Utf16ToUtf8(name)).permissions(), static_cast<fs::perms>(mode));
    }
    ::umask(mask);
}

} // namespace
} // namespace vdp
