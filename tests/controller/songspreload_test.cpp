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

// A first start reads the shipped songs ahead while they are copied in: the tree is the copy's,
// saved into it, and guarded as a loaded one is: once another program wrote the copy, a save goes
// beside it.
TEST(SongsPreload, AFirstStartTakesTheShippedSongsAsItsCopy) {
    TAdminFixture f;
    const std::u16string db = DataFileOf(f.Paths);
    ASSERT_FALSE(FileExists_W(db));
    TVdAdmin admin(f.Platform, f.Paths, std::make_unique<test::TFakeAudioLibrary>(f.Audio), f.Http.Borrow(),
                   std::make_unique<TSongsPreload>(f.Paths.ShippedDb));
    EXPECT_TRUE(f.Platform.Messages.empty());
    EXPECT_EQ(admin.Data().Songs()->Count(), 3);
    EXPECT_EQ(FileToString(db), FileToString(f.Paths.ShippedDb));
    const auto asides = [&] {
        int n = 0;
        for (const auto& entry : fs::directory_iterator(fs::path(Utf16ToUtf8(db)).parent_path()))
            n += entry.path().filename().string().find(".mine-") != std::string::npos;
        return n;
    };
    // Another program writes the copy before this one saves: the save goes beside it.
    TVdData other;
    other.Load(db);
    other.Songs()->GetNode(1)->FOCN("d", "")->SetValue("1999-01-01");
    ASSERT_TRUE(other.Save());
    admin.Data().Songs()->GetNode(0)->FOCN("d", "")->SetValue("1913-06-25");
    EXPECT_THROW(admin.Data().Save(), EFileChangedOnDisk);
    EXPECT_EQ(asides(), 1);
    TVdData back;
    back.Load(db);
    EXPECT_EQ(back.Songs()->GetNode(1)->Val("d", ""), "1999-01-01") << "the other program's songs stay";
}

} // namespace
} // namespace vdp
