// The reminders: every time the component starts it replaces the app's notifications with three
// evening reminders, one, three and seven days ahead.
//
// - `Start`: cancel all, all displayed and all scheduled notifications; register the channel
//   "com.quenlo.glowdash.channel" ("Glow Dash Channel", high importance, "Generic notifications");
//   cancel the three kinds again; then `SendNotify` the schedule's three reminders in order
//   (1 day: "key_notification_1_Title" / "key_notification_1_Message"; 3 days: the "_2_" keys;
//   7 days: the "_1_" keys again), none repeating.
// - `SendNotify(title, message, daysWhen, channelId, daysRepeat)`: the local date `daysWhen` days
//   after now, at 19 hours, a minute drawn from 0 to 59, 0 seconds, local time (on a day whose
//   clock changes, still 19:mm by the clock); title and text are the localisation table's texts
//   for the keys in the language current now (falling back to English); with no text for a key
//   (or no table), the reminder is skipped with a warning, never sent with a raw key; icons
//   "icon_small" and "icon_large"; a repeat interval of `daysRepeat` days when it is 1 or more.
// - The minute comes from the component's own generator (`RandomMinute`, by default seeded from
//   the system), never the engine's, so scheduling does not change a seeded run.
// - The clock (`Now`) is the system's by default; tests set both.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>

#include "platform/engine/GameObject.hpp"

namespace Engine::Sdk {
class ILocalNotifications;
class Localization;
}  // namespace Engine::Sdk

namespace Lumenrun {

class NotificationController : public Engine::Component {
public:
    static constexpr const char* ChannelId = "com.quenlo.glowdash.channel";
    static constexpr const char* ChannelName = "Glow Dash Channel";
    static constexpr const char* ChannelDescription = "Generic notifications";
    static constexpr int FireHour = 19;

    explicit NotificationController(Engine::Sdk::ILocalNotifications& notifications);

    std::function<std::chrono::system_clock::time_point()> Now = [] {
        return std::chrono::system_clock::now();
    };
    // A whole number from 0 to 59.
    std::function<int()> RandomMinute;

    // The fire time `daysWhen` days after `now` at FireHour:`minute`:00 local time.
    static std::chrono::system_clock::time_point FireTime(std::chrono::system_clock::time_point now,
                                                          int daysWhen, int minute);

protected:
    void Start() override;

private:
    void SendNotify(std::string_view title, std::string_view message, int daysWhen,
                    std::string_view channelId, int daysRepeat);

    Engine::Sdk::ILocalNotifications& notifications_;
    std::shared_ptr<const Engine::Sdk::Localization> localization_;
    std::mt19937 random_{std::random_device{}()};
};

}  // namespace Lumenrun
