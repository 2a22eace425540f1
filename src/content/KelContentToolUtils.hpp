// The content tool's downloads: a retrying web request run as a routine on one component that
// survives scene changes.
//
// Contract of `OnDownloadFile(url, resultCallback, processCallback, secondTimeout, maxRetry, wait)`:
// - An empty address answers `resultCallback(nullptr, error)` at once. Otherwise, after `wait`
//   seconds of real time (when more than 0), attempts run one after the other; the first that
//   succeeds is handed to `resultCallback(request, "")` (the request is released when the callback
//   returns); after `maxRetry` failed retries `resultCallback(nullptr, error)` gets the last
//   attempt's error. Exactly one answer, on a later frame, unless the component dies first.
// - An attempt fails when its request ends with an error (a refused connection, an HTTP error
//   status such as 500), when nothing arrives for the stall budget (`StallBudget(secondTimeout)`:
//   `secondTimeout` x `StallUnit` of real time since the last byte; a negative time-out counts as
//   1), or when `MaxTimeInDownload` seconds of `RealClock` pass since it started. A failed
//   attempt's request is cancelled before the next one starts; retries start at once.
// - `processCallback` (may be empty) gets each new progress value (0 to 1; 0 while the size is
//   unknown).
// - Main thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/engine/GameObject.hpp"
#include "platform/engine/Routine.hpp"
#include "platform/engine/Services.hpp"

namespace Engine {
class WebRequest;
}

namespace Kelmora::ContentTool {

class KelContentToolUtils : public Engine::Component {
public:
    static constexpr double MAX_TIME_IN_DOWNLOAD = 120.0;

    using ResultCallback = std::function<void(Engine::WebRequest* request, const std::string& error)>;
    using ProcessCallback = std::function<void(float progress)>;

    // Seconds of real time; a steady clock unless replaced (tests).
    std::function<double()> RealClock;
    double MaxTimeInDownload = MAX_TIME_IN_DOWNLOAD;
    // Stall budget per unit of `secondTimeout`.
    std::chrono::milliseconds StallUnit{1000};

    // The component of the current context: the registered one, else one made on a new object
    // named "[@KelContentToolUtils]", kept across scene changes.
    static KelContentToolUtils& Instance();

    std::chrono::milliseconds StallBudget(int32_t secondTimeout) const;

    void OnDownloadFile(const std::string& url, const ResultCallback& resultCallback,
                        ProcessCallback processCallback, int32_t secondTimeout, int32_t maxRetry,
                        double wait);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    Engine::Routine Download(std::string url, ResultCallback resultCallback, ProcessCallback processCallback,
                             int32_t secondTimeout, int32_t maxRetry, double wait);
    double Now() const;

    Engine::ServiceRegistration registration_;
};

}  // namespace Kelmora::ContentTool
