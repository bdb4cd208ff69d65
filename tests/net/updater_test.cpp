// The program update's pieces: version answers and the start-up hand-over's files.

#include "net/signature.h"
#include "net/updater.h"
#include "support/tempdir.h"
#include "util/appversion.h"
#include "util/files.h"
#include "util/strutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

namespace vdp {
namespace {

namespace fs = std::filesystem;

// Follows an update from the server's answer to the start that installs it. The first tests read
// versions from file names, feed XML answers to TVdUpdater, and match a signed download with the
// release announced. The HandOverTest cases lay out files in a temporary program folder and call
// LaunchUpgrade, which returns false when the start should go on and true when this process should
// end. The files left in the folder then show which path it took.
TEST(ExtractVersion, ReadsTheNumbersOfTheFileName) {
    const std::pair<std::string, std::string> cases[] = {
        {"x/App_3_1_30_5.zip", "3.1.30.5"},
        {"linux/VeladrinPlayer_0_1_0_1", "0.1.0.1"},
        {"/App_1.zip", ""}, // the "/" must come after the first character
        {"App_1_2.zip", ""},
        {"a/b/App_2_0", "2.0"}, // only the text up to the first "/" goes
        {"dir/no-digits", ""},
        {"", ""},
    };
    for (const auto& [text, version] : cases)
        EXPECT_EQ(ExtractVersion(text), version) << text;
}

TEST(Updater, NewerVersionComparesNumberByNumber) {
    // The running version is fixed by the build; compare against versions around it.
    const std::string now = AppVersion();
    // The answers below are built from this version and need real numbers, so the test stops here
    // if there are none.
    ASSERT_EQ(now.find("N/A"), std::string::npos);
    // Does the reverse of ExtractVersion: "1.2" becomes "d/App_1_2". The folder is needed, since a
    // name without a "/" yields no version.
    auto pathFor = [](const std::string& version) {
        std::string name = "d/App_" + version;
        for (char& c : name)
            if (c == '.') c = '_';
        return name;
    };
    auto answerFor = [&](const std::string& version) {
        return "<vdp_server><response><ver><mac_update>" + pathFor(version) +
               "</mac_update></ver></response></vdp_server>";
    };
    // One updater takes all the answers in turn, so each check also shows that the result of the
    // previous answer was replaced.
    TVdUpdater updater;
    updater.AnalyzeGetVer(answerFor(now), false);
    EXPECT_FALSE(updater.HasErrors());
    EXPECT_FALSE(updater.HasNewVer());
    EXPECT_EQ(updater.DownloadURL(), "/download/" + pathFor(now));
    EXPECT_EQ(updater.VerNew(), now);
    // Equal in every number the two share and one number longer, which counts as newer.
    updater.AnalyzeGetVer(answerFor(now + ".1"), false);
    EXPECT_TRUE(updater.HasNewVer());
    // A single number can outrank a longer version, because the first difference decides and the
    // count of numbers does not.
    updater.AnalyzeGetVer(answerFor("999"), false);
    EXPECT_TRUE(updater.HasNewVer());
    updater.AnalyzeGetVer(answerFor("0.0.1"), false);
    EXPECT_FALSE(updater.HasNewVer());
    // No program file named: nothing newer, nothing to download.
    updater.AnalyzeGetVer("<vdp_server><response/></vdp_server>", false);
    EXPECT_FALSE(updater.HasErrors());
    EXPECT_FALSE(updater.HasNewVer());
    EXPECT_EQ(updater.DownloadURL(), "");
}

// A genuine release is kept only as the very file and version the answer announced, so an old
// one cannot be passed off as the newest.
TEST(Updater, ADownloadMustBeTheReleaseTheAnswerAnnounced) {
    std::string pem, key;
    GenerateSigningKey(pem, key);
    // Uses the real program version, so the cases rely on 99.1 being above it and 0.0.1 not being
    // above it.
    const TReleaseTrust trust{{key}, AppVersion()};
    const std::string program = "program bytes";
    // The announced path and the manifest's file are chosen separately. The manifest always fits
    // the program and is signed with the trusted key, so a refusal comes from the announcement or
    // the version, not from the signature or the bytes.
    auto check = [&](const std::string& announced, const std::string& file, const std::string& version) {
        TVdUpdater updater;
        updater.AnalyzeGetVer("<vdp_server><response><ver><mac_update>" + announced +
                                  "</mac_update></ver></response></vdp_server>",
                              false);
        const std::string manifest = ManifestText(ManifestOf(program, file, version));
        return updater.CheckDownload(program, manifest, SignData(manifest, pem), trust);
    };
    // The announced path has a folder and the manifest's file has none, so only the last part of
    // the path is compared. Release 0.0.1 gives rcUnverified when 99.1 was announced, but
    // rcNotNewer when announced as itself: the announcement has to match before the age of the
    // release becomes the answer.
    struct TCase {
        const char* What;
        std::string Announced, File, Version;
        TReleaseCheck Expected;
    } cases[] = {
        {"the announced release", "linux/VeladrinPlayer_99_1", "VeladrinPlayer_99_1", "99.1", rcTrusted},
        {"an old release for the announced one", "linux/VeladrinPlayer_99_1", "VeladrinPlayer_0_0_1", "0.0.1",
         rcUnverified},
        {"a newer release than announced", "linux/VeladrinPlayer_99_1", "VeladrinPlayer_99_2", "99.2",
         rcUnverified},
        {"another file of the same version", "linux/VeladrinPlayer_99_1", "Other_99_1", "99.1", rcUnverified},
        {"an old release announced as itself", "linux/VeladrinPlayer_0_0_1", "VeladrinPlayer_0_0_1", "0.0.1",
         rcNotNewer},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(check(c.Announced, c.File, c.Version), c.Expected) << c.What;
    // Before any answer has been analysed, the announced name is empty.
    EXPECT_EQ(TVdUpdater().AnnouncedFile(), "");
}

// ------------------------------------------------------------------ hand-over files

// A program folder; the running program is version 1.0 and trusts one key.
struct HandOverTest : ::testing::Test {
    test::TTempDir dir;
    std::string pem, key;
    TReleaseTrust trust;

    void SetUp() override {
        GenerateSigningKey(pem, key);
        // Versions placed by the tests are measured against this "1.0": "1.1" is newer, while
        // "1.0" and "0.9.5" are not.
        trust = {{key}, "1.0"};
    }

    std::u16string Dir() const { return Utf8ToUtf16(dir.Dir()); }
    std::u16string Exe() const { return Utf8ToUtf16(dir.File("vdp")); }
    fs::path Path(const char* name) const { return dir.File(name); }
    // Starts as the ordinary program, named "vdp"; the test of the new instance calls
    // LaunchUpgrade itself with another name.
    bool Launch() const { return LaunchUpgrade(Dir(), Exe(), trust); }

    // What a checked download leaves: "vdp.lib" and its manifest signed with `signer`.
    void PlaceDownload(const std::string& version, const std::string& signer) {
        // The version goes into both the file name and the manifest, so the result is consistent
        // and only the version or the signer can make it fail. Each unnamed stream closes with its
        // statement, which leaves complete files for LaunchUpgrade to read.
        std::string file = "VeladrinPlayer_" + version;
        std::replace(file.begin(), file.end(), '.', '_');
        const std::string manifest = ManifestText(ManifestOf(Program, file, version));
        std::ofstream(Path("vdp.lib"), std::ios::binary) << Program;
        std::ofstream(Path("vdp.lib.manifest"), std::ios::binary) << manifest;
        std::ofstream(Path("vdp.lib.manifest.sig")) << SignData(manifest, signer);
    }

    // Harmless should it ever be started.
    const std::string Program = "#!/bin/true\nthe new program";
};

TEST_F(HandOverTest, AnOrdinaryStartWithoutADownloadGoesOnAndRemovesALeftoverCopy) {
    // The first start finds an empty folder, the second finds leftovers; both must go on normally.
    EXPECT_FALSE(Launch());
    std::ofstream(Path("vdp_new")) << "left from the last hand-over";
    std::ofstream(Path("vdp.lib.manifest")) << "left without its program";
    EXPECT_FALSE(Launch());
    // "old.dat" was not placed here; its absence shows that no hand-over was begun.
    for (const char* gone : {"vdp_new", "vdp.lib.manifest", "old.dat"})
        EXPECT_FALSE(fs::exists(Path(gone))) << gone;
}

// Only the running program's own name marks the new instance, never a folder on its path.
TEST_F(HandOverTest, AProgramInAFolderNamedLikeTheCopyStartsNormally) {
    // The folders have the copy's name as a prefix, as the whole name, and in the middle of a
    // longer path. A search through the full path would take each of them for the new instance.
    for (const char* folder : {"vdp_new_stuff/", "vdp_new/", "old/vdp_new/bin/"}) {
        SCOPED_TRACE(folder);
        const std::string programDir = dir.Dir() + folder;
        fs::create_directories(programDir);
        std::ofstream(programDir + "vdp_new") << "left from the last hand-over";
        EXPECT_FALSE(LaunchUpgrade(Utf8ToUtf16(programDir), Utf8ToUtf16(programDir + "vdp"), trust));
        // Removing the leftover is the work of an ordinary start, so this shows which path was
        // taken, beyond the return value.
        EXPECT_FALSE(fs::exists(programDir + "vdp_new"));
    }
}

TEST_F(HandOverTest, ACopyThatCannotBeMadeKeepsTheDownloadAndStartsNormally) {
    // Newer than "1.0" and signed with the trusted key, so the download passes its check and only
    // the copying can fail.
    PlaceDownload("1.1", pem);
    // The folder is not empty, so a plain remove cannot clear it and a file cannot be written in
    // its place.
    fs::create_directories(Path("vdp_new") / "blocked"); // a folder in the copy's place
    EXPECT_FALSE(Launch());
    // All three files must stay, because a later start can only check and use the download if it
    // is complete.
    for (const char* kept : {"vdp.lib", "vdp.lib.manifest", "vdp.lib.manifest.sig"})
        EXPECT_TRUE(fs::exists(Path(kept))) << kept;
}

// The download is checked again right before it would run: whatever fails is removed unrun.
TEST_F(HandOverTest, ADownloadThatFailsItsManifestIsRemovedAndTheStartGoesOn) {
    std::string otherPem, otherKey;
    GenerateSigningKey(otherPem, otherKey);
    // Each function runs inside the loop, just before its start. It writes a complete download
    // first and then spoils one thing, so a case does not depend on what the previous one removed.
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"replaced after the download",
         [&] {
             PlaceDownload("1.1", pem);
             // "another program" is as long as "the new program", so the size still fits and only
             // the hash shows the change.
             std::ofstream(Path("vdp.lib"), std::ios::binary) << "#!/bin/true\nanother program";
         }},
        {"grown after the download",
         [&] {
             PlaceDownload("1.1", pem);
             // Appends one byte and leaves the original ones in place, so reading only as many
             // bytes as the manifest names would miss it.
             std::ofstream(Path("vdp.lib"), std::ios::app | std::ios::binary) << "x";
         }},
        {"no manifest",
         [&] {
             PlaceDownload("1.1", pem);
             fs::remove(Path("vdp.lib.manifest"));
         }},
        {"no signature",
         [&] {
             PlaceDownload("1.1", pem);
             fs::remove(Path("vdp.lib.manifest.sig"));
         }},
        {"signed with another key", [&] { PlaceDownload("1.1", otherPem); }},
        {"the running version", [&] { PlaceDownload("1.0", pem); }},
        {"an older version", [&] { PlaceDownload("0.9.5", pem); }},
    };
    for (const auto& [what, arrange] : cases) {
        SCOPED_TRACE(what);
        arrange();
        EXPECT_FALSE(Launch());
        // Besides the three download files, neither the copy nor "old.dat" may exist, which shows
        // that the hand-over did not get under way.
        for (const char* gone : {"vdp.lib", "vdp.lib.manifest", "vdp.lib.manifest.sig", "vdp_new", "old.dat"})
            EXPECT_FALSE(fs::exists(Path(gone))) << gone;
    }
}

TEST_F(HandOverTest, TheNewInstanceEndsWithoutTouchingAnythingWhenTheOldProgramIsGone) {
    // "old.dat" holds the path of the program to be replaced, and here that path leads to no file.
    std::ofstream(Path("old.dat")) << dir.File("missing-program");
    std::ofstream(Path("vdp_new")) << "copy";
    // Running under the name "vdp_new" makes this the new instance. True tells the caller to end,
    // even though no replacement took place.
    EXPECT_TRUE(LaunchUpgrade(Dir(), Utf8ToUtf16(dir.File("vdp_new")), trust));
    EXPECT_TRUE(fs::exists(Path("old.dat")));
    // The copy must not be installed at a path where no program was before.
    EXPECT_FALSE(fs::exists(Path("missing-program")));
}

} // namespace
} // namespace vdp
