// The length of a recording from the header in its first frame against mpg123's full scan and
// against the samples the decoder really puts out, on MP3s made by sox and lame at run time
// (some of them edited afterwards into shapes lame does not write).

#include "audio/mp3decoder.h"
#include "audio/mp3length.h"

#include "realaudio.h"
#include "util/files.h"
#include "util/strutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <ostream>
#include <vector>

namespace vdp {
namespace {

using TSource = TMp3Decoder::TLengthSource;

std::string Bytes(const std::string& file) {
    return FileToString(Utf8ToUtf16(file));
}

// Made once per name for the whole run, like the tones of the other audio tests; empty on failure.
std::string Made(const std::string& name, const std::function<bool(const std::string&)>& make) {
    static std::map<std::string, std::string> made;
    if (auto it = made.find(name); it != made.end()) return it->second;
    const std::string file = test::AudioScratch().File(name + ".mp3");
    return made[name] = make(file) ? file : std::string();
}

// `seconds` of a sox signal at `rate` Hz on `channels` channels, encoded by lame with `lame`.
std::string Encoded(const std::string& name, const std::string& signal, int rate, int channels,
                    double seconds, const std::string& lame) {
    return Made(name, [&](const std::string& mp3) {
        const std::string wav = test::AudioScratch().File(name + ".wav");
        const std::string cmd = "sox -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) +
                                " '" + wav + "' synth " + std::to_string(seconds) + " " + signal +
                                " && lame --quiet " + lame + " '" + wav + "' '" + mp3 + "'";
        return std::system(cmd.c_str()) == 0;
    });
}

// Another file's bytes changed by `edit` (false when the bytes are not what it expects).
std::string Edited(const std::string& name, const std::string& from,
                   const std::function<bool(std::string&)>& edit) {
    return Made(name, [&](const std::string& mp3) {
        std::string bytes = from.empty() ? std::string() : Bytes(from);
        return !bytes.empty() && edit(bytes) && StringToFile(bytes, Utf8ToUtf16(mp3));
    });
}

std::string Cbr() {
    return Encoded("cbr", "sine 440", 44100, 2, 2.5, "");
}

std::string NoHeader() {
    return Encoded("no-header", "sine 440", 44100, 2, 2.5, "-t");
}

// The CBR file without the LAME part after its Info header: a bare Xing-style header without
// encoder delay or padding.
std::string XingWithoutLame() {
    return Edited("xing-without-lame", Cbr(), [](std::string& b) {
        const size_t info = b.find("Info");
        if (info != 36 || b[info + 7] != 0x0F || b.compare(info + 120, 4, "LAME") != 0) return false;
        std::fill_n(b.begin() + long(info + 120), 36,
                    '\0'); // after tag, flags, frames, bytes, seek table, quality
        return true;
    });
}

// The file without a header, with a silent frame holding a VBRI header put in front, as
// Fraunhofer's encoders write it.
std::string Vbri() {
    return Edited("vbri", NoHeader(), [](std::string& b) {
        // 128 kbit/s at 44.1 kHz: 417 bytes a frame, one more with the padding bit.
        auto u8 = [&](size_t i) { return static_cast<unsigned char>(b[i]); };
        if (b.size() < 4 || u8(0) != 0xFF || (u8(2) >> 2) != 0x24) return false;
        uint32_t frames = 0;
        size_t at = 0;
        for (; at + 4 <= b.size() && u8(at) == 0xFF; ++frames)
            at += 417 + ((u8(at + 2) >> 1) & 1);
        if (at != b.size()) return false;
        std::string frame(417, '\0');
        frame.replace(0, 4, b, 0, 4);
        frame[2] = char(u8(2) & ~0x02);
        auto be = [&](size_t pos, uint32_t v, int bytes) {
            for (int i = 0; i < bytes; ++i)
                frame[pos + size_t(i)] = char(v >> (8 * (bytes - 1 - i)));
        };
        frame.replace(36, 4, "VBRI");
        be(40, 1, 2);                        // version
        be(44, 75, 2);                       // quality
        be(46, uint32_t(417 + b.size()), 4); // bytes, this frame included
        be(50, frames, 4);                   // the audio frames after this one
        be(56, 1, 2);                        // seek table scale (no entries)
        be(58, 2, 2);                        // bytes per seek table entry
        b.insert(0, frame);
        return true;
    });
}

struct TLengthCase {
    const char* Name;
    std::string (*File)();
    TSource Expected;
};

void PrintTo(const TLengthCase& c, std::ostream* out) {
    *out << c.Name;
}

const TLengthCase kCases[] = {
    {"CbrMpeg1Stereo", Cbr, TSource::Header},
    {"VbrMpeg1Stereo48k", [] { return Encoded("vbr", "pinknoise", 48000, 2, 3.1, "-V 2"); }, TSource::Header},
    {"CbrMpeg1Mono", [] { return Encoded("mono", "sine 440", 44100, 1, 2.2, "-m m"); }, TSource::Header},
    {"VbrMpeg2Mono", [] { return Encoded("mpeg2", "sine 300", 22050, 1, 1.7, "-V 5"); }, TSource::Header},
    {"VbrMpeg25Stereo", [] { return Encoded("mpeg25", "sine 300", 11025, 2, 1.9, "-V 4"); }, TSource::Header},
    {"Id3v2BeforeAndId3v1After",
     [] {
         return Encoded("tagged", "sine 440", 44100, 2, 2.5, "--add-id3v2 --tt 'A title' --ta 'A singer'");
     },
     TSource::Header},
    {"CrcProtected", [] { return Encoded("crc", "sine 440", 44100, 2, 2.5, "-p"); }, TSource::Header},
    {"XingWithoutLamePart", XingWithoutLame, TSource::Header},
    {"Vbri", Vbri, TSource::Header},
    {"NoHeader", NoHeader, TSource::Scan},
    // The header describes more than the file holds (a download cut short): the scan has to count.
    {"CutShort",
     [] {
         return Edited("cut-short", Cbr(), [](std::string& b) {
             b.resize(b.size() * 2 / 3);
             return true;
         });
     },
     TSource::Scan},
};

// Here the header describes less than the file holds. mpg123 counts the samples of two recordings
// joined into one file exactly, but a seek in them lands a few hundred samples off even after the
// scan: only the length is checked.
const TLengthCase kJoined = {"TwoRecordingsJoined",
                             [] {
                                 return Edited("joined", Cbr(), [](std::string& b) {
                                     b += b;
                                     return true;
                                 });
                             },
                             TSource::Scan};

class Mp3LengthTest : public ::testing::TestWithParam<TLengthCase> {
protected:
    void SetUp() override {
        if (!test::HaveToneTools()) GTEST_SKIP() << "sox and lame are needed (scripts/setup.sh)";
        std::string error;
        ASSERT_TRUE(Api.Load("libmpg123.so.0", error)) << error;
        File = GetParam().File();
        ASSERT_FALSE(File.empty());
    }
    void TearDown() override { Api.Unload(); }

    // Decodes to the end; the samples per channel, or -1 when the decoder fails on the way.
    static int64_t DecodeRest(TMp3Decoder& decoder) {
        std::vector<float> buffer(1024 * size_t(decoder.Channels()));
        int64_t samples = 0;
        size_t got = 0;
        TMp3Decoder::TReadResult r;
        while ((r = decoder.Read(buffer.data(), 1024, got)) == TMp3Decoder::rdData)
            samples += int64_t(got);
        return r == TMp3Decoder::rdEnd ? samples : -1;
    }

    TMpg123Api Api;
    std::string File;
};

TEST_P(Mp3LengthTest, TheLengthIsExactWithOrWithoutTheScan) {
    std::string error;
    TMp3Decoder scanned(Api);
    ASSERT_TRUE(scanned.Open(File, error, TSource::Scan)) << error;
    EXPECT_EQ(scanned.LengthSource(), TSource::Scan);

    TMp3Decoder decoder(Api);
    ASSERT_TRUE(decoder.Open(File, error)) << error;
    EXPECT_EQ(decoder.LengthSource(), GetParam().Expected);
    EXPECT_EQ(decoder.LengthFrames(), scanned.LengthFrames());
    EXPECT_EQ(DecodeRest(decoder), decoder.LengthFrames());
}

// What a playlist's export asks: the same length, in milliseconds, through the same decoder.
TEST_P(Mp3LengthTest, MillisecondsAreTheSamplesTheDecoderPutsOut) {
    std::string error;
    TMp3Decoder scanned(Api);
    ASSERT_TRUE(scanned.Open(File, error, TSource::Scan)) << error;
    TMp3Lengths lengths;
    ASSERT_TRUE(lengths.DecoderLoaded());
    const double ms = 1000.0 * double(scanned.LengthFrames()) / double(scanned.SampleRate());
    EXPECT_EQ(lengths.LengthMs(File), std::llround(ms));
}

TEST(Mp3Lengths, AreUnknownForFilesThatAreNoMp3) {
    const std::string text = test::AudioScratch().File("not-an-mp3.mp3");
    ASSERT_TRUE(StringToFile("ID3 not really\n", Utf8ToUtf16(text)));
    TMp3Lengths lengths;
    EXPECT_EQ(lengths.LengthMs(text), -1);
    EXPECT_EQ(lengths.LengthMs(test::AudioScratch().File("missing.mp3")), -1);
    EXPECT_EQ(lengths.LengthMs(test::AudioScratch().Path().string()), -1); // a folder
}

class Mp3SeekTest : public Mp3LengthTest {};

// Without the scan mpg123 has no index of the frames yet; its seeks must stay exact all the same.
TEST_P(Mp3SeekTest, ASeekLeavesTheRestOfTheLength) {
    std::string error;
    TMp3Decoder decoder(Api);
    ASSERT_TRUE(decoder.Open(File, error)) << error;
    const int64_t middle = decoder.LengthFrames() / 2 + 17;
    EXPECT_EQ(decoder.Seek(middle), middle);
    EXPECT_EQ(DecodeRest(decoder), decoder.LengthFrames() - middle);
}

std::string CaseName(const ::testing::TestParamInfo<TLengthCase>& info) {
    return info.param.Name;
}

INSTANTIATE_TEST_SUITE_P(Files, Mp3LengthTest, ::testing::ValuesIn(kCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Joined, Mp3LengthTest, ::testing::Values(kJoined), CaseName);
INSTANTIATE_TEST_SUITE_P(Files, Mp3SeekTest, ::testing::ValuesIn(kCases), CaseName);

} // namespace
} // namespace vdp
