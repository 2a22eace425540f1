// A desktop notifier that records what it was asked to show and close.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/sdk/LocalNotifications.hpp"

namespace TestSupport {

class RecordingNotifier : public Engine::Sdk::IDesktopNotifier {
public:
    std::vector<Engine::Sdk::DesktopNotice> shown;
    std::vector<uint32_t> closed;
    uint32_t nextId = 100;

    std::optional<uint32_t> Show(const Engine::Sdk::DesktopNotice& notice) override {
        shown.push_back(notice);
        return nextId++;
    }
    void Close(uint32_t id) override { closed.push_back(id); }
};

}  // namespace TestSupport
