// The signed release manifest: its one accepted text, and what a program must be to pass it.

#include "net/manifest.h"
#include "net/signature.h"

#include <gtest/gtest.h>

namespace vdp {
namespace {

// Describes a 13-byte program with ManifestOf, turns that into text with ManifestText, and gives
// such texts to ParseManifest and CheckRelease. The first two tests hold the text to a single
// layout: the valid one reads back field by field, and small departures from it are refused. The
// fixture then signs manifests with generated keys and passes CheckRelease the manifest, its
// signature, the trusted keys and the size and hash of a program. The outcome is rcTrusted,
// rcUnverified or rcNotNewer.
const std::string Program = "program bytes";

// The refusal cases are cut and extended from this text, so it must itself parse; the round-trip
// test asserts that.
std::string ValidText() {
    return ManifestText(ManifestOf(Program, "VeladrinPlayer_1_2_3_4", "1.2.3.4"));
}

TEST(ReleaseManifest, WritesAndReadsBackTheOneCanonicalText) {
    // A published SHA-256 value checks the hash on its own. The later comparisons call Sha256Hex
    // on both sides and would not notice a wrong algorithm or upper-case digits.
    EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    const std::string text = ValidText();
    // Spelled out in full because a signature covers these exact bytes: a changed field order or
    // line end would make text signed earlier differ from text written now.
    EXPECT_EQ(text, "vdp-release 1\nversion=1.2.3.4\nfile=VeladrinPlayer_1_2_3_4\nsize=13\nsha256=" +
                        Sha256Hex(Program) + "\n");
    TReleaseManifest read;
    ASSERT_TRUE(ParseManifest(text, read));
    EXPECT_EQ(read.Version, "1.2.3.4");
    EXPECT_EQ(read.File, "VeladrinPlayer_1_2_3_4");
    EXPECT_EQ(read.Size, Program.size());
    EXPECT_EQ(read.Sha256, Sha256Hex(Program));
}

TEST(ReleaseManifest, RefusesEveryOtherText) {
    const std::string sha = Sha256Hex(Program);
    // Keeps the header, the line order and the line ends correct, so a refusal can only come from
    // the values passed in.
    auto text = [&](const std::string& version, const std::string& file, const std::string& size,
                    const std::string& hash) {
        return "vdp-release 1\nversion=" + version + "\nfile=" + file + "\nsize=" + size +
               "\nsha256=" + hash + "\n";
    };
    const std::string valid = ValidText();
    std::string crlf;
    for (char c : valid)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // Each text breaks one rule and stays right elsewhere. "App_1__2" does follow "1..2" with dots
    // turned into underscores, so the name is not what is wrong there. 18446744073709551616 is
    // 2^64, one above the largest 64-bit size; the upper-case hash has the full 64 digits, and the
    // short one has 63.
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"no last line end", valid.substr(0, valid.size() - 1)},
        {"CR LF line ends", crlf},
        {"another header", "vdp-release 2" + valid.substr(valid.find('\n'))},
        {"an extra line", valid + "note=x\n"},
        {"lines in another order",
         "vdp-release 1\nfile=VeladrinPlayer_1_2_3_4\nversion=1.2.3.4\nsize=13\nsha256=" + sha + "\n"},
        {"a version its file is not named after", text("1.2.3.5", "VeladrinPlayer_1_2_3_4", "13", sha)},
        {"an empty number in the version", text("1..2", "App_1__2", "13", sha)},
        {"a folder in the file name", text("1.2.3.4", "linux/VeladrinPlayer_1_2_3_4", "13", sha)},
        {"a leading zero in the size", text("1.2.3.4", "VeladrinPlayer_1_2_3_4", "013", sha)},
        {"a negative size", text("1.2.3.4", "VeladrinPlayer_1_2_3_4", "-13", sha)},
        {"a size beyond 64 bits", text("1.2.3.4", "VeladrinPlayer_1_2_3_4", "18446744073709551616", sha)},
        {"an upper-case hash", text("1.2.3.4", "VeladrinPlayer_1_2_3_4", "13", std::string(64, 'A'))},
        {"a short hash", text("1.2.3.4", "VeladrinPlayer_1_2_3_4", "13", sha.substr(1))},
    };
    for (const auto& [what, manifest] : cases) {
        TReleaseManifest read;
        EXPECT_FALSE(ParseManifest(manifest, read)) << what;
    }
}

// A program checked against its signed manifest, with the running program at version 1.0.
struct ReleaseCheckTest : ::testing::Test {
    // Each pem signs and the key made with it verifies. Only the first two pairs become trusted;
    // the third gives well-formed signatures that must still be refused.
    std::string currentPem, currentKey, nextPem, nextKey, otherPem, otherKey;
    TReleaseTrust trust;

    void SetUp() override {
        GenerateSigningKey(currentPem, currentKey);
        GenerateSigningKey(nextPem, nextKey);
        GenerateSigningKey(otherPem, otherKey);
        // Either key is enough for a release to pass, and "1.0" stands for the running version
        // that a manifest's version must exceed.
        trust = {{currentKey, nextKey}, "1.0"};
    }

    // Derives the file name from the version, "1.0.1" giving "VeladrinPlayer_1_0_1", because
    // ParseManifest refuses a version its file is not named after.
    static std::string Manifest(const std::string& version) {
        std::string file = "VeladrinPlayer_" + version;
        for (char& c : file)
            if (c == '.') c = '_';
        return ManifestText(ManifestOf(Program, file, version));
    }
};

TEST_F(ReleaseCheckTest, OnlyANewerReleaseSignedByATrustedKeyForTheseBytesPasses) {
    const std::string newer = Manifest("1.0.1");
    struct TCase {
        const char* What;
        std::string Manifest, Signature, Program;
        TReleaseCheck Expected;
    } cases[] = {
        {"signed with the current key", newer, SignData(newer, currentPem), Program, rcTrusted},
        {"signed with the next key", newer, SignData(newer, nextPem), Program, rcTrusted},
        {"signed with another key", newer, SignData(newer, otherPem), Program, rcUnverified},
        {"no signature", newer, "", Program, rcUnverified},
        {"manifest changed after signing", Manifest("1.0.2"), SignData(newer, currentPem), Program,
         rcUnverified},
        {"other bytes of the same size", newer, SignData(newer, currentPem), "PROGRAM BYTES", rcUnverified},
        {"bytes cut short", newer, SignData(newer, currentPem), Program.substr(1), rcUnverified},
        {"the version running", Manifest("1.0"), SignData(Manifest("1.0"), currentPem), Program, rcNotNewer},
        {"the same version spelled longer", Manifest("1.0.0.0"), SignData(Manifest("1.0.0.0"), currentPem),
         Program, rcNotNewer},
        {"an older version", Manifest("0.9.9"), SignData(Manifest("0.9.9"), currentPem), Program, rcNotNewer},
    };
    // The size and hash come from the case's own program, while the manifest describes the shared
    // one; that difference is what the changed and shortened programs test.
    for (const TCase& c : cases)
        EXPECT_EQ(CheckRelease(c.Manifest, c.Signature, trust, c.Program.size(), Sha256Hex(c.Program)),
                  c.Expected)
            << c.What;

    // No trusted key at all: nothing passes.
    EXPECT_EQ(
        CheckRelease(newer, SignData(newer, currentPem), {{}, "1.0"}, Program.size(), Sha256Hex(Program)),
        rcUnverified);
}

} // namespace
} // namespace vdp
