/*
 * Replaces the app's local notifications with a fresh set of reminders each time the component
 * starts. Start looks up the localisation table, clears the old notifications, registers the
 * channel and passes each reminder to SendNotify, which takes the moment from FireTime and the
 * words from the table. The table has to be in InstanceBox before Start runs, as it is fetched
 * once there and kept.
 */
#include "services/NotificationController.hpp"

#include <ctime>

#include "core/InstanceBox.hpp"
#include "platform/engine/Log.hpp"
#include "platform/sdk/LocalNotifications.hpp"
#include "platform/sdk/Localization.hpp"

namespace Lumenrun {

NotificationController::NotificationController(Engine::Sdk::ILocalNotifications& notifications)
    : notifications_(notifications) {
    // The lambda holds this and draws from the component's own generator, so it must not outlive
    // the component. Both bounds are inclusive.
    RandomMinute = [this] { return std::uniform_int_distribution<int>(0, 59)(random_); };
}

std::chrono::system_clock::time_point NotificationController::FireTime(
    std::chrono::system_clock::time_point now, int daysWhen, int minute) {
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    // The date `daysWhen` days on by the calendar: normalised at noon, clear of any clock change.
    std::tm day{};
    day.tm_year = local.tm_year;
    day.tm_mon = local.tm_mon;
    // The day may run past the month's end: 30 January plus 3 gives day 33, which mktime turns
    // into 2 February.
    day.tm_mday = local.tm_mday + daysWhen;
    day.tm_hour = 12;
    day.tm_isdst = -1;
    std::mktime(&day);
    std::tm fire{};
    fire.tm_year = day.tm_year;
    fire.tm_mon = day.tm_mon;
    fire.tm_mday = day.tm_mday;
    fire.tm_hour = FireHour;
    fire.tm_min = minute;
    fire.tm_sec = 0;
    // Asks mktime to work out summer time again for the evening hour; a flag taken from now or
    // from noon could move the result by an hour.
    fire.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&fire));
}

void NotificationController::Start() {
    localization_ = Common::InstanceBox::Get<Engine::Sdk::Localization>();
    notifications_.CancelAllNotifications();
    notifications_.CancelAllDisplayedNotifications();
    notifications_.CancelAllScheduledNotifications();
    notifications_.RegisterNotificationChannel(
        {ChannelId, ChannelName, Engine::Sdk::NotificationImportance::High, ChannelDescription});
    notifications_.CancelAllNotifications();
    notifications_.CancelAllDisplayedNotifications();
    notifications_.CancelAllScheduledNotifications();
    SendNotify("key_notification_1_Title", "key_notification_1_Message", 1, ChannelId, -1);
    SendNotify("key_notification_2_Title", "key_notification_2_Message", 3, ChannelId, -1);
    SendNotify("key_notification_1_Title", "key_notification_1_Message", 7, ChannelId, -1);
}

void NotificationController::SendNotify(std::string_view title, std::string_view message, int daysWhen,
                                        std::string_view channelId, int daysRepeat) {
    Engine::Sdk::LocalNotification notification;
    // The minute is drawn before the texts are checked, so a skipped reminder uses up a draw too.
    notification.fireTime = FireTime(Now(), daysWhen, RandomMinute());
    // Without a table both texts stay empty, and the check below then skips the reminder.
    if (localization_ != nullptr) {
        notification.title = localization_->Get(title);
        notification.text = localization_->Get(message);
    }
    if (notification.title.empty() || notification.text.empty()) {
        Engine::Log::Warning("notifications: no text for " + std::string(title) + " / " +
                             std::string(message) + "; the reminder is not scheduled");
        return;
    }
    notification.smallIcon = "icon_small";
    notification.largeIcon = "icon_large";
    if (daysRepeat >= 1) notification.repeatDays = daysRepeat;
    notifications_.SendNotification(notification, channelId);
}

}  // namespace Lumenrun
