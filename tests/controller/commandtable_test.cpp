// The command table: every row is reached by the link it writes, and what may run while the
// program is busy is the table's to say.

#include "support/adminfixture.h"

#include "controller/commandtable.h"
#include "playlists/vdplaylists.h"

#include <gtest/gtest.h>

#include <string>

namespace vdp {
namespace {

TEST(CommandTable, EveryCommandIsFoundByTheLinkItWrites) {
    for (const TCommand& command : Commands()) {
        // The rows that catch what the words before them do not take are reached by other values.
        if (command.Match == omPrefix && !*command.Op) continue;
        const std::string link = command.Link(command.Match == omExact ? "12ab" : "");
        ASSERT_EQ(link.rfind("cmd:", 0), 0u) << link;
        const std::string rest = link.substr(4);
        const size_t eq = rest.find('=');
        const std::string word = rest.substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : rest.substr(eq + 1);
        const TCommand* found = FindCommand(word, value);
        ASSERT_NE(found, nullptr) << link;
        // "dn" and "new" are second names of "down" and "open": the same handler.
        EXPECT_EQ(found->Run, command.Run) << link;
        EXPECT_EQ(found->Flags, command.Flags) << link;
    }
    EXPECT_EQ(FindCommand("nosuchword", ""), nullptr);
    EXPECT_EQ(FindCommand("pl", "open@1")->Link("1"), "cmd:pl=open@1");
    EXPECT_EQ(FindCommand("layout", "r.up")->Link("r.up"), "cmd:layout=r.up");
    EXPECT_EQ(FindCommand("song", "12")->Link("12"), "cmd:song=12");
}

TEST(CommandTable, WhileBusyOnlyWhatTheTableAllowsRuns) {
    test::TAdminFixture f;
    TVdAdmin& admin = f.Start();
    admin.Busy(true);
    f.Notes.clear();
    f.Platform.InputAnswers.push_back({true, "Morning"}); // were the playlist asked for
    for (const std::string link :
         {"cmd:pl=create", "cmd:layout=toggle", "cmd:song=2", "https://example.org/", "cmd:reload_song"})
        EXPECT_EQ(admin.DoCmd(link), 0) << link;
    EXPECT_TRUE(f.Notes.empty());
    EXPECT_EQ(admin.Setup().Playlists()->Count(), 1);
    EXPECT_FALSE(admin.Setup().GetShowLayout());
    EXPECT_TRUE(f.Platform.OpenedURLs.empty());

    admin.SetAppStatus(asUpdating);
    EXPECT_EQ(admin.DoCmd("cmd:stop_update", lpSongBody), 1) << "stopping is offered everywhere, busy or not";
    EXPECT_EQ(admin.AppStatus(), asStopUpdate);
    admin.Busy(false);
    f.Platform.InputAnswers.push_back({true, "Evening"});
    EXPECT_EQ(admin.DoCmd("cmd:pl=create", lpPlaylists), 1);
    EXPECT_EQ(admin.Setup().Playlists()->Count(), 2);
}

} // namespace
} // namespace vdp
