/*
 * Adds `notifications list`, which reads the pending notifications of a data folder, turns them
 * into JSON objects and prints them under one `pending` key. Registering only declares the
 * options; the reading and printing happen in the callback, which runs once the parser has filled
 * in `--data-dir`.
 */
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

#include "platform/sdk/LocalNotifications.hpp"
#include "tool/Commands.hpp"

namespace Glowdash::Tool {

void RegisterNotificationsCommands(CLI::App& app) {
    auto* notifications = app.add_subcommand("notifications", "the game's scheduled reminders");
    notifications->require_subcommand(1);

    // Shared with the callback, because this function returns before the command line is parsed
    // and a local string would be gone by then.
    auto dataDir = std::make_shared<std::string>();
    auto* list =
        notifications->add_subcommand("list", "print the pending notifications of a data folder as JSON");
    list->add_option("--data-dir", *dataDir, "the game's data folder")->required();
    list->callback([dataDir] {
        std::vector<Engine::Sdk::ScheduledNotification> pending;
        try {
            pending = Engine::Sdk::DesktopNotifications::ReadPending(*dataDir);
        } catch (const std::exception& e) {
            Fail(std::string("cannot read the notifications of ") + *dataDir + ": " + e.what());
        }
        using Json = nlohmann::ordered_json;
        // Set to an array explicitly: a default-constructed value would print as null, not [],
        // when nothing is pending.
        Json out = Json::array();
        for (const auto& s : pending) {
            const auto& n = s.notification;
            // A notification without repeat days still gets the `repeat_days` key, with null, so
            // the objects all have the same keys.
            out.push_back({{"id", s.id},
                           {"channel", s.channelId},
                           {"title", n.title},
                           {"text", n.text},
                           {"fire_time", Engine::Sdk::DesktopNotifications::LocalTimeText(n.fireTime)},
                           {"repeat_days", n.repeatDays ? Json(*n.repeatDays) : Json(nullptr)},
                           {"small_icon", n.smallIcon},
                           {"large_icon", n.largeIcon}});
        }
        std::cout << Json{{"pending", out}}.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
    });
}

}  // namespace Glowdash::Tool
