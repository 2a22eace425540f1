/*
 * Keeps a schedule of notifications in memory, mirrors it to a JSON file and hands the due ones to
 * a desktop notifier. The constructor loads the file, and each public call that changes the state
 * ends in `Save`, which writes the whole state anew. `SendNotification` only adds to `pending_`;
 * nothing reaches the screen until `ShowDue` compares fire times with the injected clock. Notices
 * shown move into `displayed_`, whose ids are saved too, so that a later run can still close them.
 */
#include "platform/sdk/LocalNotifications.hpp"

#include <algorithm>
#include <ctime>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <system_error>

#include "platform/engine/FileSystem.hpp"
#include "platform/engine/Log.hpp"

namespace Engine::Sdk {
namespace {

using Json = nlohmann::ordered_json;
constexpr std::uintmax_t kMaxFileBytes = 1 << 20;

const char* ImportanceName(NotificationImportance importance) {
    switch (importance) {
        case NotificationImportance::None:
            return "none";
        case NotificationImportance::Low:
            return "low";
        case NotificationImportance::Default:
            return "default";
        case NotificationImportance::High:
            return "high";
    }
    return "default";
}

// The inverse of `ImportanceName`. Matching is exact, and unknown or missing names become
// `Default` instead of failing the load.
NotificationImportance ImportanceOf(const std::string& name) {
    if (name == "none") return NotificationImportance::None;
    if (name == "low") return NotificationImportance::Low;
    if (name == "high") return NotificationImportance::High;
    return NotificationImportance::Default;
}

// Drops the fraction of a second, so a time 100.9 s after the epoch is stored as 100 and comes
// back slightly earlier.
int64_t UnixSeconds(std::chrono::system_clock::time_point time) {
    return std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
}

// The time is written twice: "fire_time" is for people reading the file, and `FromJson` restores
// the time from "fire_unix" alone.
Json ToJson(const ScheduledNotification& s) {
    const LocalNotification& n = s.notification;
    return Json{{"id", s.id},
                {"channel", s.channelId},
                {"title", n.title},
                {"text", n.text},
                {"fire_time", DesktopNotifications::LocalTimeText(n.fireTime)},
                {"fire_unix", UnixSeconds(n.fireTime)},
                {"repeat_days", n.repeatDays ? Json(*n.repeatDays) : Json(nullptr)},
                {"small_icon", n.smallIcon},
                {"large_icon", n.largeIcon}};
}

// Fields read with `at` must be present with the right type or this throws; "repeat_days" may be
// null but not absent. Only the icons may be left out.
ScheduledNotification FromJson(const Json& json) {
    ScheduledNotification s;
    s.id = json.at("id").get<int32_t>();
    s.channelId = json.at("channel").get<std::string>();
    LocalNotification& n = s.notification;
    n.title = json.at("title").get<std::string>();
    n.text = json.at("text").get<std::string>();
    n.fireTime =
        std::chrono::system_clock::time_point(std::chrono::seconds(json.at("fire_unix").get<int64_t>()));
    if (const auto& repeat = json.at("repeat_days"); !repeat.is_null()) n.repeatDays = repeat.get<int32_t>();
    n.smallIcon = json.value("small_icon", "");
    n.largeIcon = json.value("large_icon", "");
    return s;
}

// The file's JSON, or null when there is no file; throws when it cannot be read or parsed.
Json ReadFile(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return Json(nullptr);
    if (!std::filesystem::is_regular_file(file, ec)) throw std::runtime_error("not a regular file");
    // When the size cannot be read, `file_size` with an error code returns the largest value of
    // its type, so that case is refused here as well.
    if (std::filesystem::file_size(file, ec) > kMaxFileBytes) throw std::runtime_error("larger than 1 MiB");
    Json json = Json::parse(FileSystem::ReadText(file));
    if (!json.is_object()) throw std::runtime_error("not a JSON object");
    return json;
}

// One bad entry throws and gives up the whole list; no entry is skipped.
std::vector<ScheduledNotification> PendingOf(const Json& json) {
    std::vector<ScheduledNotification> pending;
    for (const Json& entry : json.value("pending", Json::array())) pending.push_back(FromJson(entry));
    return pending;
}

}  // namespace

DesktopNotifications::DesktopNotifications(const std::filesystem::path& dataFolder, Clock clock,
                                           IDesktopNotifier* notifier, IconFiles iconFiles)
    : file_(dataFolder / FileName),
      clock_(std::move(clock)),
      notifier_(notifier),
      iconFiles_(std::move(iconFiles)) {
    Load();
}

// Restores all or nothing: an exception halfway may come after `channels_` or `pending_` has been
// filled, so the handler clears the three lists.
void DesktopNotifications::Load() {
    try {
        const Json json = ReadFile(file_);
        if (json.is_null()) return;
        for (const Json& c : json.value("channels", Json::array()))
            channels_.push_back({c.at("id").get<std::string>(), c.at("name").get<std::string>(),
                                 ImportanceOf(c.value("importance", "")), c.value("description", "")});
        pending_ = PendingOf(json);
        // Marked as not shown at start, so the next cancel closes notices left from an earlier
        // run.
        for (const Json& d : json.value("displayed", Json::array()))
            displayed_.push_back({d.get<uint32_t>(), false});
        nextId_ = std::max(1, json.value("next_id", 1));
        // Keeps new ids clear of the loaded ones even if "next_id" is behind: with a stored 3 and
        // a pending id 7, the next id is 8.
        for (const auto& s : pending_) nextId_ = std::max(nextId_, s.id + 1);
    } catch (const std::exception& e) {
        Log::Warning("notifications: " + file_.string() + " does not read, starting empty: " + e.what());
        channels_.clear();
        pending_.clear();
        displayed_.clear();
    }
}

// Writes no `shownAtStart`, which has meaning only within one run. A failed write does not reach
// the caller, and the next successful save carries the missed changes, since the whole state is
// written.
void DesktopNotifications::Save() const {
    Json channels = Json::array(), pending = Json::array(), displayed = Json::array();
    for (const auto& c : channels_)
        channels.push_back({{"id", c.id},
                            {"name", c.name},
                            {"importance", ImportanceName(c.importance)},
                            {"description", c.description}});
    for (const auto& s : pending_) pending.push_back(ToJson(s));
    for (const auto& d : displayed_) displayed.push_back(d.desktopId);
    const Json json{
        {"next_id", nextId_}, {"channels", channels}, {"pending", pending}, {"displayed", displayed}};
    try {
        FileSystem::WriteTextAtomic(file_, json.dump(2) + "\n");
    } catch (const std::exception& e) {
        Log::Warning(std::string("notifications: the schedule could not be written: ") + e.what());
    }
}

// Entries with `shownAtStart` survive unless `all` is set. The others leave `displayed_` even when
// there is no notifier to close them.
void DesktopNotifications::Close(bool all) {
    std::vector<Displayed> kept;
    for (const Displayed& d : displayed_) {
        if (!all && d.shownAtStart) {
            kept.push_back(d);
            continue;
        }
        if (notifier_ != nullptr) notifier_->Close(d.desktopId);
    }
    displayed_ = std::move(kept);
}

// Both changes are made before the single `Save`, so the file never holds one without the other.
void DesktopNotifications::CancelAllNotifications() {
    Close(false);
    pending_.clear();
    Save();
}

void DesktopNotifications::CancelAllDisplayedNotifications() {
    Close(false);
    Save();
}

void DesktopNotifications::CancelAllScheduledNotifications() {
    pending_.clear();
    Save();
}

void DesktopNotifications::RegisterNotificationChannel(const NotificationChannel& channel) {
    auto it =
        std::find_if(channels_.begin(), channels_.end(), [&](const auto& c) { return c.id == channel.id; });
    if (it != channels_.end())
        *it = channel;
    else
        channels_.push_back(channel);
    Save();
}

// The id is used up even if the notification is cancelled later, and the raised `nextId_` is saved
// with it, so a restart does not hand the id out again. The channel need not be registered:
// `ShowDue` falls back to default importance.
int32_t DesktopNotifications::SendNotification(const LocalNotification& notification,
                                               std::string_view channelId) {
    const int32_t id = nextId_++;
    pending_.push_back({id, std::string(channelId), notification});
    Save();
    return id;
}

// Works in two passes: it collects and shows the due entries first and erases the finished ones
// after. `due` points into `pending_`, so nothing may add to or remove from that vector before the
// loop ends; the notifier and `iconFiles_` must not call back into the scheduling methods.
int DesktopNotifications::ShowDue() {
    if (notifier_ == nullptr) return 0;
    const auto now = clock_();
    std::vector<ScheduledNotification*> due;
    for (auto& s : pending_)
        if (s.notification.fireTime <= now) due.push_back(&s);
    // A stable sort, so notifications with equal fire times appear in the order they were
    // scheduled.
    std::stable_sort(due.begin(), due.end(), [](const auto* a, const auto* b) {
        return a->notification.fireTime < b->notification.fireTime;
    });
    std::vector<int32_t> finished;
    int shown = 0;
    for (ScheduledNotification* s : due) {
        LocalNotification& n = s->notification;
        DesktopNotice notice{"Glow Dash",
                             n.title,
                             n.text,
                             iconFiles_ ? iconFiles_(n.smallIcon) : std::string(),
                             iconFiles_ ? iconFiles_(n.largeIcon) : std::string(),
                             NotificationImportance::Default};
        for (const auto& c : channels_)
            if (c.id == s->channelId) notice.importance = c.importance;
        // A notice the notifier does not show is not counted or recorded, but it is still moved on
        // or removed below, so it is not tried again for this fire time.
        if (auto desktopId = notifier_->Show(notice)) {
            displayed_.push_back({*desktopId, true});
            ++shown;
        }
        // Missed repeats are shown once, not once per interval. With a fire time of day 1 at
        // 10:00, an interval of 2 days and now at day 4, 12:00, the time steps to day 3 and then
        // day 5, both at 10:00. Intervals below 1 count as firing once; a step of zero would never
        // get past `now`.
        if (n.repeatDays && *n.repeatDays >= 1) {
            const auto step = std::chrono::hours(24) * *n.repeatDays;
            while (n.fireTime <= now) n.fireTime += step;
        } else {
            finished.push_back(s->id);
        }
    }
    std::erase_if(pending_,
                  [&](const auto& s) { return std::ranges::find(finished, s.id) != finished.end(); });
    if (!due.empty()) Save();
    return shown;
}

// Reads the file without a service object and, unlike `Load`, lets errors reach the caller instead
// of turning them into an empty schedule.
std::vector<ScheduledNotification> DesktopNotifications::ReadPending(
    const std::filesystem::path& dataFolder) {
    const Json json = ReadFile(dataFolder / FileName);
    return json.is_null() ? std::vector<ScheduledNotification>{} : PendingOf(json);
}

std::string DesktopNotifications::LocalTimeText(std::chrono::system_clock::time_point time) {
    const std::time_t t = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    localtime_r(&t, &local);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
    std::string out(text);
    // The offset's last two digits are its minutes, hence the insertion two characters before the
    // end.
    if (out.size() >= 5) out.insert(out.size() - 2, ":");  // +0100 -> +01:00
    return out;
}

}  // namespace Engine::Sdk
