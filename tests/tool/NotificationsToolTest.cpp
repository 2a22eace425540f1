// `glowdash-tool notifications list --data-dir D`: the pending reminders of a data folder.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/sdk/LocalNotifications.hpp"
#include "support/RunTool.hpp"
#include "support/TempFolder.hpp"

namespace {

using TestSupport::RunTool;

// Writes reminders with the notification service itself and reads them back through the tool, so
// the two must agree on the stored format. An empty folder and a damaged file follow.
TEST(NotificationsTool, ListsThePendingNotificationsOfADataFolder) {
    TestSupport::TempFolder data;
    const auto at = std::chrono::system_clock::from_time_t(1'800'000'000);
    {
        // The clock is fixed at the value of at, so the fire times do not depend on when the test
        // runs. The block ends the service before the tool starts, which leaves the folder as the
        // only link between them.
        Engine::Sdk::DesktopNotifications service(
            data.Path(), [at] { return at; }, nullptr);
        // No repeat interval is given here, which the tool prints as null. The second reminder has
        // 1 and comes back as that number.
        service.SendNotification({"Come back", "Songs wait", at + std::chrono::hours(24), std::nullopt,
                                  "icon_small", "icon_large"},
                                 "com.quenlo.glowdash.channel");
        service.SendNotification({"Daily", "Hop", at + std::chrono::hours(48), 1, "icon_small", "icon_large"},
                                 "com.quenlo.glowdash.channel");
    }
    const auto run = RunTool({"notifications", "list", "--data-dir", data.Path().string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto json = nlohmann::json::parse(run.out);
    ASSERT_EQ(json.at("pending").size(), 2u);
    const auto& first = json["pending"][0];
    EXPECT_EQ(first.at("title"), "Come back");
    EXPECT_EQ(first.at("text"), "Songs wait");
    EXPECT_EQ(first.at("channel"), "com.quenlo.glowdash.channel");
    // The expected text comes from the service's own formatter, so the check holds in any time
    // zone.
    EXPECT_EQ(first.at("fire_time"),
              Engine::Sdk::DesktopNotifications::LocalTimeText(at + std::chrono::hours(24)));
    EXPECT_TRUE(first.at("repeat_days").is_null());
    EXPECT_EQ(json["pending"][1].at("repeat_days"), 1);

    // A folder without a notifications file is not an error: nothing is pending.
    TestSupport::TempFolder empty;
    const auto none = RunTool({"notifications", "list", "--data-dir", empty.Path().string()});
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_EQ(nlohmann::json::parse(none.out).at("pending").size(), 0u);

    // The JSON stops in the middle of a list. This must fail, unlike the missing file, and print
    // no partial result.
    std::ofstream(empty / "notifications.json") << "[1, 2";
    const auto broken = RunTool({"notifications", "list", "--data-dir", empty.Path().string()});
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_TRUE(broken.out.empty());
    EXPECT_EQ(std::count(broken.err.begin(), broken.err.end(), '\n'), 1) << broken.err;
}

}  // namespace
