// The base URL of relative server requests.

#include "support/adminfixture.h"

#include <gtest/gtest.h>

namespace vdp::test {
namespace {

// Checks which source the base URL of server requests comes from. The test server flag wins over a
// stored url setting, and a setting that reads false falls back to the built-in address.
TEST(APIURLTest, TestServerThenSettingThenBuiltIn) {
    TAdminFixture f;
    TVdAdmin& admin = f.Start();
    const std::string builtIn = admin.Setup->APIURL();
    EXPECT_TRUE(builtIn.rfind("http", 0) == 0) << builtIn;

    admin.Setup->FOCN("url", "")->SetValue("https://songs.example.org");
    EXPECT_EQ(admin.Setup->APIURL(), "https://songs.example.org");

    // The setting still holds the example address here, so the flag is shown to outrank it.
    admin.UseTestServer = true;
    EXPECT_EQ(admin.Setup->APIURL(), "http://127.0.0.1:8080");

    admin.UseTestServer = false;
    admin.Setup->FOCN("url", "")->SetValue("0"); // reads false
    EXPECT_EQ(admin.Setup->APIURL(), builtIn);
}

} // namespace
} // namespace vdp::test
