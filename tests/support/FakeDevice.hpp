// A device for tests: fixed information, addresses and advertising id, the id answered through
// the main-thread queue like the system's.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/DoOnMainThread.hpp"
#include "platform/sdk/DeviceInfo.hpp"

namespace TestSupport {

// The fields are public and read at call time, so a test can change the device between two calls.
class FakeDevice : public Engine::Sdk::IDeviceInfo {
public:
    explicit FakeDevice(Engine::DoOnMainThread& mainThread) : mainThread_(mainThread) {}

    std::string advertisingId = "ad-id-1";
    std::string model = "Lumen Book";
    std::string name = "studio";
    std::string os = "Debian GNU/Linux 12 (bookworm)";
    std::string language = "German";
    std::vector<std::string> addresses = {"192.168.1.20", "10.0.0.5"};
    std::string platform = "LinuxPlayer";
    // Counts requests, not answers, and rises before the answer is queued.
    int idRequests = 0;

    void RequestAdvertisingIdentifier(AdvertisingIdAnswer answer) override {
        ++idRequests;
        // The answer comes when the main-thread queue runs, not inside the request. The id is read
        // at that point, so a change made in between is what gets delivered. The lambda holds
        // `this`, so the device must outlive its queued answers.
        mainThread_.QueueOnMainThread([this, answer = std::move(answer)] { answer(advertisingId); });
    }
    std::string DeviceModel() override { return model; }
    std::string DeviceName() override { return name; }
    std::string DeviceType() override { return "Desktop"; }
    std::string OperatingSystem() override { return os; }
    std::string SystemLanguage() override { return language; }
    std::vector<std::string> LocalIPv4Addresses() override { return addresses; }
    std::string Platform() override { return platform; }

private:
    // Not owned; the queue must outlive the device.
    Engine::DoOnMainThread& mainThread_;
};

}  // namespace TestSupport
