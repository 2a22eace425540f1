// The three evening reminders, scheduled with an injected clock and minutes in a fixed time zone.
#include "services/NotificationController.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/InstanceBox.hpp"
#include "platform/engine/Log.hpp"
#include "platform/sdk/LocalNotifications.hpp"
#include "platform/sdk/Localization.hpp"
#include "support/Headless.hpp"
#include "support/LocalZone.hpp"
#include "support/RecordingNotifier.hpp"

namespace {

using namespace std::chrono_literals;
using Engine::Sdk::DesktopNotifications;
using Engine::Sdk::Localization;
using Lumenrun::NotificationController;
using TestSupport::LocalZone;
using Clock = std::chrono::system_clock;

// In a POSIX zone text the offset counts westward, so -1 is one hour ahead of UTC. The clock goes
// forward on the last Sunday of March at the default 02:00 and back on the last Sunday of October
// at 03:00.
constexpr const char* kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";  // DST from 29 March to 25 October 2026

// The header names are the texts passed to SetLanguage. There are two numbered texts for three
// reminders, so one of them is used twice.
constexpr const char* kTable =
    "key,English,Russian\n"
    "key_notification_1_Title,Come back,Вернись\n"
    "key_notification_1_Message,Songs wait,Песни ждут\n"
    "key_notification_2_Title,High score,Рекорд\n"
    "key_notification_2_Message,Beat it,\n";  // no Russian text: English stands in

// Member order matters. The zone comes first because serviceNow is computed as a local time, and
// the engine and notifier come before the service that takes the data folder and the notifier's
// address. The constructor fills the table before sharing it through InstanceBox, since StartAt
// does not hand the controller a localization.
class NotificationControllerTest : public ::testing::Test {
protected:
    NotificationControllerTest() {
        localization->LoadFromCsv(kTable);
        Common::InstanceBox::Add(localization);
    }

    // Starts a controller at `now` with the given minutes; answers the pending notifications.
    const std::vector<Engine::Sdk::ScheduledNotification>& StartAt(Clock::time_point now,
                                                                   std::vector<int> minutes = {7, 31, 59}) {
        auto& object = engine->CreateGameObject("Notifications");
        auto& controller = object.AddComponent<NotificationController>(service);
        // The clock and the minutes go in after AddComponent but before the frame runs, so the
        // scheduling done in that frame sees them rather than the defaults.
        controller.Now = [now] { return now; };
        // The lambda owns a copy of the list and its position, so each StartAt begins at the first
        // minute again. With 7, 31, 59 a fourth draw would give 7. The list must not be empty, as
        // its size is the divisor.
        controller.RandomMinute = [minutes, i = std::size_t{0}]() mutable {
            return minutes[i++ % minutes.size()];
        };
        engine.Step();
        return service.Pending();
    }

    LocalZone zone{kBerlin};
    TestSupport::HeadlessEngine engine{0.25};
    std::shared_ptr<Localization> localization = std::make_shared<Localization>();
    // The service's own clock, separate from the controller's `now`. The service reads it through
    // `this`, so assigning a new time here moves the clock it sees.
    Clock::time_point serviceNow = LocalZone::At(2026, 6, 10, 12, 0);
    TestSupport::RecordingNotifier notifier;
    DesktopNotifications service{engine.DataFolder(), [this] { return serviceNow; }, &notifier};
};

TEST_F(NotificationControllerTest, ThreeEveningRemindersOneThreeAndSevenDaysAhead) {
    // Started at 23:30: the first reminder comes the next evening, about 20 hours later.
    const Clock::time_point start = LocalZone::At(2026, 6, 10, 23, 30);
    const auto& pending = StartAt(start);
    ASSERT_EQ(pending.size(), 3u);
    struct Expected {
        int day, minute;
        const char* title;
        const char* text;
    };
    // Counted from 10 June, the days are 10+1, 10+3 and 10+7. The third reminder goes back to the
    // first text.
    const Expected expected[] = {{11, 7, "Come back", "Songs wait"},
                                 {13, 31, "High score", "Beat it"},
                                 {17, 59, "Come back", "Songs wait"}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto& n = pending[i].notification;
        const std::tm local = LocalZone::Local(n.fireTime);
        EXPECT_EQ(local.tm_mon + 1, 6);
        EXPECT_EQ(local.tm_mday, expected[i].day);
        EXPECT_EQ(local.tm_hour, 19);
        EXPECT_EQ(local.tm_min, expected[i].minute);
        EXPECT_EQ(local.tm_sec, 0);
        EXPECT_EQ(n.title, expected[i].title);
        EXPECT_EQ(n.text, expected[i].text);
        EXPECT_EQ(n.smallIcon, "icon_small");
        EXPECT_EQ(n.largeIcon, "icon_large");
        EXPECT_FALSE(n.repeatDays.has_value());
        EXPECT_EQ(pending[i].channelId, "com.quenlo.glowdash.channel");
    }
    // From 23:30 it is 30 minutes to midnight and 19 h 7 min more to 19:07, which makes 19 h 37
    // min with no clock change between.
    EXPECT_EQ(pending[0].notification.fireTime - start, 19h + 37min);
    ASSERT_EQ(service.Channels().size(), 1u);
    const auto& channel = service.Channels()[0];
    EXPECT_EQ(channel.name, "Glow Dash Channel");
    EXPECT_EQ(channel.importance, Engine::Sdk::NotificationImportance::High);
    EXPECT_EQ(channel.description, "Generic notifications");
}

TEST_F(NotificationControllerTest, TheMinuteStaysOnTheClockOnDaysTheClockChanges) {
    struct Case {
        const char* name;
        Clock::time_point start;
        int day, month;
        std::chrono::minutes later;  // real time from the start to the one-day reminder
    };
    // Local distance corrected by the lost or gained hour. From 28 March 23:30 to 19:07 is 19 h 37
    // min on the clock, less one hour. From 25 October 00:30 to the next day's 19:07 is 42 h 37
    // min, plus one; there 24 real hours would end at 23:30 on the same date, one day short.
    const Case cases[] = {
        // Late on the day before the change: a day of 24 real hours would land a date too far.
        {"spring forward", LocalZone::At(2026, 3, 28, 23, 30), 29, 3, 18h + 37min},
        {"fall back", LocalZone::At(2026, 10, 25, 0, 30), 26, 10, 43h + 37min},
        {"an ordinary day", LocalZone::At(2026, 6, 10, 12, 0), 11, 6, 31h + 7min},
    };
    // The cases share one engine and service, so the count of three also relies on a start
    // replacing the reminders of the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto& pending = StartAt(c.start);
        ASSERT_EQ(pending.size(), 3u);
        const std::tm local = LocalZone::Local(pending[0].notification.fireTime);
        EXPECT_EQ(local.tm_mday, c.day);
        EXPECT_EQ(local.tm_mon + 1, c.month);
        EXPECT_EQ(local.tm_hour, 19);
        EXPECT_EQ(local.tm_min, 7);
        EXPECT_EQ(pending[0].notification.fireTime - c.start, c.later);
    }
}

TEST_F(NotificationControllerTest, EveryStartReplacesThePendingRemindersWithNewMinutes) {
    const Clock::time_point morning = LocalZone::At(2026, 6, 10, 9, 0);
    StartAt(morning, {1, 2, 3});
    std::vector<int> firstIds;
    // The ids are copied out before the second start, because that start replaces the entries they
    // come from.
    for (const auto& s : service.Pending()) firstIds.push_back(s.id);
    // The second start is at 17:00 on the same day, before the first reminder is due. The old ones
    // can therefore disappear only by being replaced, not by being shown.
    const auto& pending = StartAt(morning + 8h, {40, 41, 42});
    ASSERT_EQ(pending.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(LocalZone::Local(pending[i].notification.fireTime).tm_min, 40 + static_cast<int>(i));
        EXPECT_EQ(std::count(firstIds.begin(), firstIds.end(), pending[i].id), 0);
    }
    // Reads the stored list back from the data folder, so old entries left on disk would show up
    // here as more than three.
    EXPECT_EQ(DesktopNotifications::ReadPending(engine.DataFolder()).size(), 3u);
}

TEST_F(NotificationControllerTest, TheTextIsTheLanguageOfSchedulingTime) {
    localization->SetLanguage("Russian");
    StartAt(LocalZone::At(2026, 6, 10, 12, 0));
    // The last reminder falls on 17 June at 19:59, so by this time the three are due together.
    localization->SetLanguage("English");
    // A week later the game starts again and shows what came due, through the desktop notifier.
    serviceNow = LocalZone::At(2026, 6, 18, 9, 0);
    TestSupport::RecordingNotifier later;
    // A second service over the same data folder plays the restarted game. It knows the reminders
    // only from what the first one stored, and its separate notifier keeps its notices apart.
    DesktopNotifications next(
        engine.DataFolder(), [this] { return serviceNow; }, &later);
    ASSERT_EQ(next.ShowDue(), 3);
    EXPECT_EQ(later.shown[0].title, "Вернись");
    EXPECT_EQ(later.shown[0].body, "Песни ждут");
    EXPECT_EQ(later.shown[1].title, "Рекорд");
    EXPECT_EQ(later.shown[1].body, "Beat it");  // no Russian text: the English one
    EXPECT_TRUE(next.Pending().empty());
}

TEST_F(NotificationControllerTest, AReminderWithoutTextIsSkippedNeverSentWithItsKey) {
    Engine::LogCapture log(true);
    // This load takes the place of the fixture's table, so the second text is gone. Reminders one
    // and three use the first text and remain, which gives the two expected below.
    localization->LoadFromCsv(
        "key,English\nkey_notification_1_Title,Come back\nkey_notification_1_Message,Hop\n");
    const auto& pending = StartAt(LocalZone::At(2026, 6, 10, 12, 0));
    ASSERT_EQ(pending.size(), 2u);
    for (const auto& s : pending) EXPECT_EQ(s.notification.title, "Come back");
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "key_notification_2_Title"));
}

// Two engines with the same seed run one frame each, and only one holds a controller. A draw by
// the controller from the engine's generator would shift that sequence, and the next numbers would
// differ. RandomMinute is left at its default here, since that is the source under test.
TEST(NotificationMinutes, DoNotDrawFromTheEnginesGenerator) {
    TestSupport::LocalZone zone(kBerlin);
    TestSupport::HeadlessEngine seeded(0.25, 42);
    auto table = std::make_shared<Localization>();
    table->LoadFromCsv(kTable);
    Common::InstanceBox::Add(table);
    DesktopNotifications service(
        seeded.DataFolder(), [] { return Clock::now(); }, nullptr);
    seeded->CreateGameObject("Notifications").AddComponent<NotificationController>(service);
    seeded.Step();
    // Without this check the comparison below would also pass if the controller had scheduled
    // nothing and so drawn no minutes.
    ASSERT_EQ(service.Pending().size(), 3u);
    TestSupport::HeadlessEngine reference(0.25, 42);
    reference.Step();
    EXPECT_EQ(seeded->Rng().Range(0, 1'000'000), reference->Rng().Range(0, 1'000'000));
}

}  // namespace
