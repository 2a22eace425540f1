// The desktop's notification service: the schedule in notifications.json, due ones shown through
// a recorded notifier.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "platform/engine/FileSystem.hpp"
#include "platform/engine/Log.hpp"
#include "platform/sdk/LocalNotifications.hpp"
#include "support/RecordingNotifier.hpp"
#include "support/TempFolder.hpp"

namespace {

using namespace std::chrono_literals;
using Engine::Sdk::DesktopNotifications;
using Engine::Sdk::LocalNotification;
using Engine::Sdk::NotificationImportance;
using TestSupport::RecordingNotifier;
using Clock = std::chrono::system_clock;

// A fixed start for the tests' clock, so that results do not depend on when they run.
const Clock::time_point kDay0 = Clock::from_time_t(1'800'000'000);

// The body is derived from the title, so a shown entry can be traced to its reminder. A repeat of
// 1 makes a reminder daily.
LocalNotification Reminder(const std::string& title, Clock::time_point at, std::optional<int> repeat = {}) {
    return {title, title + " text", at, repeat, "icon_small", "icon_large"};
}

// The folder lasts for a whole test, so opening a second service on it stands for a new run of the
// program that finds what the earlier one saved.
class DesktopNotificationsTest : public ::testing::Test {
protected:
    // The clock lambda reads the fixture's now on each call, so a test moves time for a service
    // already open by assigning to it. A null notifier stands for a desktop without a notification
    // service.
    std::unique_ptr<DesktopNotifications> Open(Engine::Sdk::IDesktopNotifier* with) {
        return std::make_unique<DesktopNotifications>(
            folder.Path(), [this] { return now; }, with,
            [](std::string_view icon) { return "/icons/" + std::string(icon) + ".svg"; });
    }

    TestSupport::TempFolder folder;
    Clock::time_point now = kDay0;
    RecordingNotifier notifier;
};

TEST_F(DesktopNotificationsTest, DueOnesAreShownAtStartOldestFirstAndTheRestKept) {
    {
        auto service = Open(nullptr);  // the earlier run, which had no desktop service
        service->RegisterNotificationChannel({"ch", "Channel", NotificationImportance::High, "about"});
        service->SendNotification(Reminder("in a week", kDay0 + 7 * 24h), "ch");
        service->SendNotification(Reminder("tomorrow", kDay0 + 24h), "ch");
        service->SendNotification(Reminder("daily", kDay0 + 20h, 1), "ch");
        service->SendNotification(Reminder("in three days", kDay0 + 3 * 24h), "ch");
        EXPECT_EQ(service->ShowDue(), 0);  // no notifier: nothing shown, nothing dropped
        EXPECT_EQ(service->Pending().size(), 4u);
    }
    now = kDay0 + 3 * 24h + 1h;  // started again three days later
    auto service = Open(&notifier);
    // The clock stands at 73 hours. Due are the reminders for 20, 24 and 72 hours, shown by fire
    // time and not in the order they were sent; the one for 168 hours waits.
    EXPECT_EQ(service->ShowDue(), 3);
    ASSERT_EQ(notifier.shown.size(), 3u);
    EXPECT_EQ(notifier.shown[0].title, "daily");
    EXPECT_EQ(notifier.shown[1].title, "tomorrow");
    EXPECT_EQ(notifier.shown[2].title, "in three days");
    EXPECT_EQ(notifier.shown[1].body, "tomorrow text");
    EXPECT_EQ(notifier.shown[1].iconPath, "/icons/icon_small.svg");
    EXPECT_EQ(notifier.shown[1].imagePath, "/icons/icon_large.svg");
    // The channel was registered only in the earlier run, so its importance has to come from the
    // saved file.
    EXPECT_EQ(notifier.shown[1].importance, NotificationImportance::High);

    // What stays: the week's reminder, and the daily one moved on past now (once, not per missed day).
    const auto pending = DesktopNotifications::ReadPending(folder.Path());
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].notification.title, "in a week");
    EXPECT_EQ(pending[1].notification.title, "daily");
    // The daily times 20, 44 and 68 hours have passed, so the next one is 92. It lies after now,
    // which is why a second ShowDue finds nothing.
    EXPECT_EQ(pending[1].notification.fireTime, kDay0 + 20h + 3 * 24h);
    EXPECT_EQ(service->ShowDue(), 0);
}

TEST_F(DesktopNotificationsTest, CancellingClosesWhatEarlierRunsShowedButNotWhatThisStartShowed) {
    {
        auto service = Open(&notifier);
        service->SendNotification(Reminder("old", kDay0 - 1h), "ch");
        ASSERT_EQ(service->ShowDue(), 1);  // id 100
    }
    auto service = Open(&notifier);
    service->SendNotification(Reminder("new", kDay0 - 1min), "ch");
    ASSERT_EQ(service->ShowDue(), 1);  // id 101
    service->CancelAllNotifications();
    // Only id 100 was on screen before this start; 101 belongs to the running service and stays
    // open.
    service->CancelAllDisplayedNotifications();
    EXPECT_EQ(notifier.closed, std::vector<uint32_t>{100});
    EXPECT_TRUE(service->Pending().empty());

    // The next run closes what this one showed.
    auto next = Open(&notifier);
    next->CancelAllDisplayedNotifications();
    // The recorder's list keeps growing, so a single 100 in it also shows that an id once closed
    // is not closed again.
    EXPECT_EQ(notifier.closed, (std::vector<uint32_t>{100, 101}));
}

TEST_F(DesktopNotificationsTest, AnUnreadableScheduleStartsEmptyAndIsReplaced) {
    // The capture has to exist before the service opens, or the warning about the file would be
    // missed.
    Engine::LogCapture log(true);
    std::ofstream(folder / "notifications.json") << "{\"pending\": [{\"id\": \"x\"";
    auto service = Open(&notifier);
    EXPECT_TRUE(service->Pending().empty());
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "does not read"));
    // Reading directly throws where the service only warns. It also shows that opening left the
    // broken file in place; the next SendNotification replaces it.
    EXPECT_THROW(DesktopNotifications::ReadPending(folder.Path()), std::exception);
    service->SendNotification(Reminder("fresh", kDay0 + 24h), "ch");
    EXPECT_EQ(DesktopNotifications::ReadPending(folder.Path()).size(), 1u);
    // The temporary file of the atomic write does not stay behind.
    EXPECT_EQ(Engine::FileSystem::ListFiles(folder.Path()).size(), 1u);
}

}  // namespace
