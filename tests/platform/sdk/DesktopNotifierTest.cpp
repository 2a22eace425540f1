// The desktop notifier over a private session bus (dbus-daemon started for the test) with a
// notification service stand-in that records the calls it gets.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/sdk/LocalNotifications.hpp"

namespace {

// GDBus checks incoming calls against this description before it calls OnCall, so the argument
// types must match the format strings used there. Methods not listed are refused, which leaves
// OnCall two cases to tell apart.
constexpr const char* kIntrospection =
    "<node><interface name='org.freedesktop.Notifications'>"
    "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/>"
    "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='as' direction='in'/><arg type='a{sv}' direction='in'/><arg type='i' direction='in'/>"
    "<arg type='u' direction='out'/></method>"
    "<method name='CloseNotification'><arg type='u' direction='in'/></method>"
    "</interface></node>";

// The server thread appends while the test thread owns the object and reads it at the end, hence
// the mutex.
struct Recorded {
    std::mutex mutex;
    std::vector<std::string> calls;  // "Notify app|icon|title|body|image-path|urgency", "Close id"
};

// Runs on the server thread, called from its main loop. Each branch has to answer the invocation,
// or the caller would wait until its call times out.
void OnCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
            GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    auto* recorded = static_cast<Recorded*>(data);
    std::lock_guard lock(recorded->mutex);
    if (std::string(method) == "Notify") {
        const gchar *app, *icon, *title, *body;
        guint32 replaces;
        GVariantIter *actions, *hints;
        gint32 timeout;
        // Strings fetched with & are borrowed from parameters and must not be freed; the two
        // iterators are owned here and are freed below.
        g_variant_get(parameters, "(&su&s&s&sasa{sv}i)", &app, &replaces, &icon, &title, &body, &actions,
                      &hints, &timeout);
        std::string image, urgency;
        const gchar* key;
        GVariant* value;
        // The loop call releases value before it fetches the next entry, so the body must run to
        // the end without a break, which would leak the current one.
        while (g_variant_iter_loop(hints, "{&sv}", &key, &value)) {
            if (std::string(key) == "image-path") image = g_variant_get_string(value, nullptr);
            if (std::string(key) == "urgency") urgency = std::to_string(g_variant_get_byte(value));
        }
        g_variant_iter_free(actions);
        g_variant_iter_free(hints);
        recorded->calls.push_back(std::string("Notify ") + app + "|" + icon + "|" + title + "|" + body + "|" +
                                  image + "|" + urgency);
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", 41u + recorded->calls.size()));
    } else {
        guint32 id = 0;
        g_variant_get(parameters, "(u)", &id);
        recorded->calls.push_back("Close " + std::to_string(id));
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }
}

// A dbus-daemon of our own, ended by its process id.
class PrivateBus {
public:
    PrivateBus() {
        // With --fork the daemon detaches and the started command ends, so pclose does not wait
        // for the bus itself. If the daemon cannot start, address stays empty and pid 0, and the
        // test is skipped.
        FILE* out = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null", "r");
        if (out == nullptr) return;
        char line[512];
        if (fgets(line, sizeof line, out) != nullptr) address = Trim(line);
        if (fgets(line, sizeof line, out) != nullptr) pid = std::atoi(line);
        pclose(out);
    }
    ~PrivateBus() {
        // The check matters: kill with pid 0 would signal the test's own process group.
        if (pid > 0) kill(pid, SIGTERM);
    }
    // fgets keeps the line end, which would otherwise become part of the bus address.
    static std::string Trim(std::string s) {
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
        return s;
    }
    std::string address;
    pid_t pid = 0;
};

TEST(DesktopNotifier, ShowsAndClosesThroughTheSessionBus) {
    PrivateBus bus;
    if (bus.address.empty() || bus.pid <= 0) GTEST_SKIP() << "dbus-daemon is not available";

    Recorded recorded;
    GMainContext* context = g_main_context_new();
    GMainLoop* loop = g_main_loop_new(context, FALSE);
    std::mutex readyMutex;
    bool ready = false;
    std::thread server([&] {
        // GDBus delivers calls to the context that is the thread's default when the object is
        // registered, so this has to come first. Otherwise OnCall would not run in the loop below.
        g_main_context_push_thread_default(context);
        GError* error = nullptr;
        GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
            bus.address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
        static const GDBusInterfaceVTable vtable = {OnCall, nullptr, nullptr, {}};
        if (connection != nullptr) {
            g_dbus_connection_register_object(connection, "/org/freedesktop/Notifications",
                                              node->interfaces[0], &vtable, &recorded, nullptr, nullptr);
            // Claims the well-known name before ready is set, so the notifier finds an owner for
            // it as soon as it connects.
            GVariant* owned = g_dbus_connection_call_sync(
                connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "RequestName", g_variant_new("(su)", "org.freedesktop.Notifications", 0u), nullptr,
                G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
            if (owned != nullptr) g_variant_unref(owned);
        }
        {
            std::lock_guard lock(readyMutex);
            // Set even if the connection failed, or the test thread would wait for ever.
            ready = true;
        }
        g_main_loop_run(loop);
        if (connection != nullptr) g_object_unref(connection);
        g_dbus_node_info_unref(node);
        if (error != nullptr) g_error_free(error);
        g_main_context_pop_thread_default(context);
    });
    for (;;) {
        {
            std::lock_guard lock(readyMutex);
            if (ready) break;
        }
        std::this_thread::yield();
    }

    // The notifier finds its bus through this variable, so it has to be set before the notifier is
    // created.
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.address.c_str(), 1);
    auto notifier = Engine::Sdk::CreateDesktopNotifier();
    ASSERT_NE(notifier, nullptr);
    const auto id = notifier->Show({"Glow Dash", "Come back", "Songs wait", "/icons/small.svg",
                                    "/icons/large.svg", Engine::Sdk::NotificationImportance::High});
    ASSERT_TRUE(id.has_value());
    notifier->Close(*id);
    notifier.reset();
    unsetenv("DBUS_SESSION_BUS_ADDRESS");

    // Show got its id from the running loop, so this quit meets a loop that has started; one sent
    // before g_main_loop_run would be lost.
    g_main_loop_quit(loop);
    server.join();
    g_main_loop_unref(loop);
    g_main_context_unref(context);
    std::lock_guard lock(recorded.mutex);
    EXPECT_EQ(recorded.calls,
              (std::vector<std::string>{
                  "Notify Glow Dash|file:///icons/small.svg|Come back|Songs wait|file:///icons/large.svg|1",
                  "Close " + std::to_string(*id)}));
    EXPECT_EQ(*id, 42u);
}

TEST(DesktopNotifier, NoneWithoutASessionBus) {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // Copied into strings because the pointers from getenv may no longer hold once the environment
    // is changed.
    const std::string savedAddress = address ? address : "", savedRuntime = runtime ? runtime : "";
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    // Unsetting the address is not enough: GLib then looks for a socket named bus in the runtime
    // directory, so that is pointed at a place that does not exist.
    setenv("XDG_RUNTIME_DIR", "/nonexistent-runtime-dir", 1);
    EXPECT_EQ(Engine::Sdk::CreateDesktopNotifier(), nullptr);
    if (address) setenv("DBUS_SESSION_BUS_ADDRESS", savedAddress.c_str(), 1);
    if (runtime)
        setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
