// The freedesktop notification service ("org.freedesktop.Notifications") over GDBus.
#include <gio/gio.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/engine/Log.hpp"
#include "platform/sdk/LocalNotifications.hpp"

namespace Engine::Sdk {
namespace {

// The service uses one string as both its bus name and its interface name, so kService is passed
// twice in each call below.
constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
// Milliseconds. Both calls are synchronous, so an unresponsive desktop can hold the calling thread
// for up to two seconds per call.
constexpr gint kTimeoutMs = 2000;

// Looks for a bus without connecting: a non-empty address variable is enough, otherwise a socket
// named "bus" must exist in the runtime directory. Checking first keeps GLib from trying to launch
// a bus on systems that have none.
bool SessionBusConfigured() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address != nullptr && *address != '\0')
        return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') return false;
    std::error_code ec;
    // The error_code overload turns a failed lookup into false instead of an exception.
    return std::filesystem::is_socket(std::filesystem::path(runtime) / "bus", ec);
}

// GLib converts absolute paths only and returns null for others, which becomes empty text here.
// The returned buffer belongs to the caller, hence the copy before g_free.
std::string FileUri(const std::string& path) {
    if (path.empty()) return {};
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    std::string text = uri != nullptr ? uri : "";
    g_free(uri);
    return text;
}

// Owns one reference to the connection and drops it on destruction. Copying is deleted because a
// second owner would release the same reference twice.
class DBusNotifier : public IDesktopNotifier {
public:
    explicit DBusNotifier(GDBusConnection* connection) : connection_(connection) {}
    ~DBusNotifier() override { g_object_unref(connection_); }
    DBusNotifier(const DBusNotifier&) = delete;
    DBusNotifier& operator=(const DBusNotifier&) = delete;

    std::optional<uint32_t> Show(const DesktopNotice& notice) override {
        GVariantBuilder hints;
        g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
        // Low sends 0; High and everything else send 1.
        const guchar urgency = notice.importance == NotificationImportance::High  ? 1
                               : notice.importance == NotificationImportance::Low ? 0
                                                                                  : 1;
        g_variant_builder_add(&hints, "{sv}", "urgency", g_variant_new_byte(urgency));
        if (!notice.imagePath.empty())
            g_variant_builder_add(&hints, "{sv}", "image-path",
                                  g_variant_new_string(FileUri(notice.imagePath).c_str()));
        // Stays empty, as no buttons are offered, but the signature still needs an array of
        // strings. The explicit "as" type lets the builder end without elements.
        GVariantBuilder actions;
        g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
        const std::string icon = FileUri(notice.iconPath);
        GError* error = nullptr;
        // g_variant_new consumes both builders, and the call takes over the floating tuple, so
        // neither needs freeing on any path. The 0u asks for a new notification instead of
        // replacing one, and -1 leaves the expiry time to the desktop.
        GVariant* reply = g_dbus_connection_call_sync(
            connection_, kService, kPath, kService, "Notify",
            g_variant_new("(susssasa{sv}i)", notice.appName.c_str(), 0u, icon.c_str(), notice.title.c_str(),
                          notice.body.c_str(), &actions, &hints, -1),
            G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kTimeoutMs, nullptr, &error);
        if (reply == nullptr) {
            Log::Warning(std::string("notifications: the desktop did not show one: ") +
                         (error != nullptr ? error->message : "no answer"));
            if (error != nullptr) g_error_free(error);
            return std::nullopt;
        }
        // The call already checked the reply against "(u)", so this unpacking matches its type.
        // The id is what Close later sends back.
        guint32 id = 0;
        g_variant_get(reply, "(u)", &id);
        g_variant_unref(reply);
        return id;
    }

    void Close(uint32_t id) override {
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_sync(connection_, kService, kPath, kService,
                                                      "CloseNotification", g_variant_new("(u)", id), nullptr,
                                                      G_DBUS_CALL_FLAGS_NONE, kTimeoutMs, nullptr, &error);
        if (reply != nullptr) g_variant_unref(reply);
        if (error != nullptr) g_error_free(error);  // already gone: nothing to close
    }

private:
    GDBusConnection* connection_;
};

}  // namespace

std::unique_ptr<IDesktopNotifier> CreateDesktopNotifier() {
    if (!SessionBusConfigured()) return nullptr;
    // A connection of our own rather than the shared session-bus singleton, which would end the
    // process when the bus goes away.
    GError* error = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    // The second call runs only when the first gave an address, so a single error variable serves
    // both and is set at most once.
    GDBusConnection* connection =
        address == nullptr
            ? nullptr
            : g_dbus_connection_new_for_address_sync(
                  address,
                  static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                    G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                  nullptr, nullptr, &error);
    g_free(address);
    if (connection == nullptr) {
        Log::Info(std::string("notifications: no session bus: ") + (error != nullptr ? error->message : ""));
        if (error != nullptr) g_error_free(error);
        return nullptr;
    }
    // The notifier takes over the connection's reference, so it is not released here.
    return std::make_unique<DBusNotifier>(connection);
}

}  // namespace Engine::Sdk
