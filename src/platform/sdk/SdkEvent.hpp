// A multicast event of an SDK's event hub: handlers in subscription order; a handler added or
// removed while the event is raised takes effect from the next raise. A handler that throws is
// logged as an error ("SdkEvent handler failed: " + the reason) and the later handlers still run.
// Main thread only.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/Log.hpp"

namespace Engine::Sdk {

template <class... Args>
class SdkEvent {
public:
    using Handler = std::function<void(Args...)>;
    using Id = uint64_t;

    Id Subscribe(Handler handler) {
        handlers_.emplace_back(next_, std::move(handler));
        return next_++;
    }
    void Unsubscribe(Id id) {
        std::erase_if(handlers_, [id](const auto& h) { return h.first == id; });
    }
    void Raise(Args... args) const {
        const auto handlers = handlers_;
        for (const auto& h : handlers) {
            if (!h.second) continue;
            try {
                h.second(args...);
            } catch (const std::exception& e) {
                Engine::Log::Error(std::string("SdkEvent handler failed: ") + e.what());
            } catch (...) {
                Engine::Log::Error("SdkEvent handler failed: unknown exception");
            }
        }
    }
    std::size_t Count() const { return handlers_.size(); }

private:
    std::vector<std::pair<Id, Handler>> handlers_;
    Id next_ = 1;
};

}  // namespace Engine::Sdk
