// What the game learns about the app and the device: the engine's device information.
//
// Contract:
// - `AppInfo::Game()` is this app: package identifier "com.quenlo.glowdash", the build's version,
//   product name "Glow Dash".
// - `IDeviceInfo::RequestAdvertisingIdentifier(answer)` answers once, on the main thread and on
//   a later frame, with the device's advertising id (empty when there is none).
// - `SystemDevice` reads the desktop system: the model from DMI ("sys_vendor product_name" of
//   /sys/class/dmi/id), else the host name; the name is the host name, else the model; the type
//   "Desktop"; the OS text from /etc/os-release (PRETTY_NAME, else NAME and VERSION), else
//   "Linux"; the system language as the engine names it (`EngineLanguageName` of the user's
//   locale); the IPv4 addresses of the interfaces that are up, loopback skipped, in the order the
//   system lists them (getifaddrs); the platform "LinuxPlayer". Its advertising id is the ad
//   network's.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {
class DoOnMainThread;
}

namespace Engine::Sdk {

class IAdNetworkSdk;

struct AppInfo {
    std::string identifier;
    std::string version;
    std::string productName;

    static AppInfo Game();
};

class IDeviceInfo {
public:
    using AdvertisingIdAnswer = std::function<void(const std::string& advertisingId)>;

    virtual ~IDeviceInfo() = default;
    virtual void RequestAdvertisingIdentifier(AdvertisingIdAnswer answer) = 0;
    virtual std::string DeviceModel() = 0;
    virtual std::string DeviceName() = 0;
    virtual std::string DeviceType() = 0;
    virtual std::string OperatingSystem() = 0;
    virtual std::string SystemLanguage() = 0;
    virtual std::vector<std::string> LocalIPv4Addresses() = 0;
    // The engine's name of the running platform ("LinuxPlayer", "IPhonePlayer", "Android", ...).
    virtual std::string Platform() = 0;
};

class SystemDevice : public IDeviceInfo {
public:
    SystemDevice(IAdNetworkSdk& adNetwork, DoOnMainThread& mainThread);

    void RequestAdvertisingIdentifier(AdvertisingIdAnswer answer) override;
    std::string DeviceModel() override;
    std::string DeviceName() override;
    std::string DeviceType() override { return "Desktop"; }
    std::string OperatingSystem() override;
    std::string SystemLanguage() override;
    std::vector<std::string> LocalIPv4Addresses() override;
    std::string Platform() override { return "LinuxPlayer"; }

private:
    IAdNetworkSdk& adNetwork_;
    DoOnMainThread& mainThread_;
};

// The OS text of an os-release file's contents: PRETTY_NAME, else NAME and VERSION; empty when
// it has neither. Values may be quoted ('...' or "..." with backslash escapes).
std::string OsReleaseDescription(std::string_view osRelease);
// The engine's name of a language given as a locale ("de_DE.UTF-8", "pt-BR", "ru"): "German",
// "Portuguese", "Russian", ...; "Unknown" for one it does not name.
std::string EngineLanguageName(std::string_view locale);

}  // namespace Engine::Sdk
