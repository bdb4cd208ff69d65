#include "controller/songspreload.h"

#include "support/adminfixture.h"
#include "support/fakeaudio.h"

#include "songs/vddata.h"
#include "util/files.h"
#include "util/strutil.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vdp {
namespace {

using test::TAdminFixture;
namespace fs = std::filesystem;

// A controller's database in place: the fixture's first start copies the shipped one in.
std::u16string PlacedDatabase(TAdminFixture& f) {
    f.Start();
    f.Admin.reset();
    return DataFileOf(f.Paths);
}

TEST(SongsPreload, TheFileAsItWasReadIsTakenOnce) {
    TAdminFixture f;
    const std::u16string db = PlacedDatabase(f);
    TSongsPreload preload(db);
    EXPECT_EQ(preload.Take(db + u".other"), nullptr) << "another file";
    std::unique_ptr<TVdData> songs = preload.Take(db);
    ASSERT_NE(songs, nullptr);
    EXPECT_EQ(songs->Songs()->Count(), 3);
    EXPECT_EQ(songs->FileName, db);
    EXPECT_EQ(preload.Take(db), nullptr) << "taken already";
}

TEST(SongsPreload, AFileChangedOrMissingOrDamagedIsLeftToTheController) {
    TAdminFixture f;
    const std::u16string db = PlacedDatabase(f);
    const std::string path = Utf16ToUtf8(db);
    const std::string shipped = FileToString(f.Paths.ShippedDb);
    {
        TSongsPreload preload(db);
        // Another program puts a new file in its place after the read.
        const std::string next = path + ".next";
        fs::copy_file(path, next);
        fs::rename(next, path);
        EXPECT_EQ(preload.Take(db), nullptr);
    }
    {
        TSongsPreload preload(db + u".missing");
        EXPECT_EQ(preload.Take(db + u".missing"), nullptr);
    }
    {
        ASSERT_TRUE(StringToFile(shipped.substr(0, shipped.size() / 2), db)); // cut short
        TSongsPreload preload(db);
        EXPECT_EQ(preload.Take(db), nullptr);
    }
}

// With the songs read ahead the controller starts as without: the same songs, and a damaged
// database is set aside and told as ever.
TEST(SongsPreload, TheControllerStartsFromThemAsFromItsOwnRead) {
    TAdminFixture f;
    const std::u16string db = PlacedDatabase(f);
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged" : "sound");
        f.Platform.Messages.clear();
        if (damaged) {
            ASSERT_TRUE(StringToFile(std::string(40000, 'x'), db));
        }
        TVdAdmin admin(f.Platform, f.Paths, std::make_unique<test::TFakeAudioLibrary>(f.Audio),
                       f.Http.Borrow(), std::make_unique<TSongsPreload>(db));
        EXPECT_EQ(admin.Data().Songs()->Count(), 3);
        EXPECT_EQ(admin.Data().FileName, db);
        EXPECT_EQ(f.Platform.Messages.size(), damaged ? 1u : 0u);
        EXPECT_EQ(FileToString(db), FileToString(f.Paths.ShippedDb)) << "the shipped copy in its place";
    }
}

} // namespace
} // namespace vdp
