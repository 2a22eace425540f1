// The local-notification service: channels, and notifications scheduled for a time.
//
// Contract of `ILocalNotifications` (the service the game schedules through):
// - `CancelAllNotifications` drops every scheduled notification and closes every displayed one;
//   `CancelAllDisplayedNotifications` only closes displayed ones, `CancelAllScheduledNotifications`
//   only drops scheduled ones.
// - `RegisterNotificationChannel` adds or replaces a channel by id; `SendNotification` schedules a
//   notification on a channel and answers its id.
//
// `DesktopNotifications` is the desktop's service:
// - Channels and scheduled notifications are kept in "notifications.json" of the data folder,
//   rewritten atomically after every change (a write that fails is logged; the state in memory
//   stays). A missing file is an empty schedule; an unreadable or malformed one is logged and
//   taken as empty.
// - `ShowDue()` shows, through the desktop notifier, every scheduled notification whose fire time
//   has come (at or before the clock's now), oldest first: a repeating one is moved on by its
//   interval past now, the others leave the schedule. Without a notifier nothing is shown, and the
//   schedule is left as it is. The game calls it once at start, for the ones that came due while
//   it was not running.
// - Displayed notifications are those the notifier showed, recorded with the notifier's ids.
//   Cancelling displayed ones closes those shown before the latest `ShowDue`: what that call
//   showed stays up for the player, as a phone's notifications stand until the player opens the
//   app after seeing them.
// - Main thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine::Sdk {

enum class NotificationImportance { None, Low, Default, High };

struct NotificationChannel {
    std::string id;
    std::string name;
    NotificationImportance importance = NotificationImportance::Default;
    std::string description;
};

struct LocalNotification {
    std::string title;
    std::string text;
    std::chrono::system_clock::time_point fireTime;
    std::optional<int32_t> repeatDays;  // none: fires once
    std::string smallIcon;              // app resource names
    std::string largeIcon;
};

class ILocalNotifications {
public:
    virtual ~ILocalNotifications() = default;
    virtual void CancelAllNotifications() = 0;
    virtual void CancelAllDisplayedNotifications() = 0;
    virtual void CancelAllScheduledNotifications() = 0;
    virtual void RegisterNotificationChannel(const NotificationChannel& channel) = 0;
    virtual int32_t SendNotification(const LocalNotification& notification, std::string_view channelId) = 0;
};

// One notification on the desktop's screen.
struct DesktopNotice {
    std::string appName;
    std::string title;
    std::string body;
    std::string iconPath;   // the small icon's file, or empty
    std::string imagePath;  // the large icon's file, or empty
    NotificationImportance importance = NotificationImportance::Default;
};

// The desktop's notification service.
class IDesktopNotifier {
public:
    virtual ~IDesktopNotifier() = default;
    // Shows a notice; its id with the service, or none when it was not shown.
    virtual std::optional<uint32_t> Show(const DesktopNotice& notice) = 0;
    virtual void Close(uint32_t id) = 0;
};

// The freedesktop notification service over the session bus (D-Bus), or null when there is no
// session bus (no DBUS_SESSION_BUS_ADDRESS and no $XDG_RUNTIME_DIR/bus) or it cannot be reached.
std::unique_ptr<IDesktopNotifier> CreateDesktopNotifier();

struct ScheduledNotification {
    int32_t id = 0;
    std::string channelId;
    LocalNotification notification;
};

class DesktopNotifications : public ILocalNotifications {
public:
    static constexpr std::string_view FileName = "notifications.json";
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    // The file of an icon resource name, or empty.
    using IconFiles = std::function<std::string(std::string_view iconName)>;

    // `notifier` may be null (no desktop service); it is borrowed.
    DesktopNotifications(const std::filesystem::path& dataFolder, Clock clock, IDesktopNotifier* notifier,
                         IconFiles iconFiles = {});

    void CancelAllNotifications() override;
    void CancelAllDisplayedNotifications() override;
    void CancelAllScheduledNotifications() override;
    void RegisterNotificationChannel(const NotificationChannel& channel) override;
    int32_t SendNotification(const LocalNotification& notification, std::string_view channelId) override;

    // Shows the due notifications; answers how many were shown.
    int ShowDue();

    const std::vector<ScheduledNotification>& Pending() const { return pending_; }
    const std::vector<NotificationChannel>& Channels() const { return channels_; }
    const std::filesystem::path& File() const { return file_; }

    // The scheduled notifications of a data folder's file, read only; throws std::runtime_error
    // when the file exists but does not read.
    static std::vector<ScheduledNotification> ReadPending(const std::filesystem::path& dataFolder);
    // "2026-12-26T19:05:00+01:00": a time as local time with its offset.
    static std::string LocalTimeText(std::chrono::system_clock::time_point time);

private:
    struct Displayed {
        uint32_t desktopId = 0;
        bool shownAtStart = false;  // by the latest ShowDue
    };

    void Load();
    void Save() const;
    void Close(bool all);

    std::filesystem::path file_;
    Clock clock_;
    IDesktopNotifier* notifier_;
    IconFiles iconFiles_;
    std::vector<NotificationChannel> channels_;
    std::vector<ScheduledNotification> pending_;
    std::vector<Displayed> displayed_;
    int32_t nextId_ = 1;
};

}  // namespace Engine::Sdk
