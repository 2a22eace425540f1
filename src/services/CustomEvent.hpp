#pragma once

#include <optional>
#include <string>
#include <utility>

#include "platform/sdk/AnalyticsValue.hpp"

namespace Kelmora::Utils {

// An analytics event record: a name and a text -> value map.
struct CustomEvent {
    std::string eventName;
    Engine::Sdk::EventParams eventParams;

    explicit CustomEvent(std::string name) : eventName(std::move(name)) {}
    CustomEvent(std::string name, std::string key, Engine::Sdk::AnalyticsValue value)
        : eventName(std::move(name)) {
        eventParams.Set(std::move(key), std::move(value));
    }
    // A new empty map when none is given.
    CustomEvent(std::string name, std::optional<Engine::Sdk::EventParams> params)
        : eventName(std::move(name)), eventParams(params ? std::move(*params) : Engine::Sdk::EventParams{}) {}
};

}  // namespace Kelmora::Utils
