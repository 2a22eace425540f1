/*
 * Downloads an address over several frames, with retries, on a component shared through the
 * context's services. Instance finds that component or creates it, and Awake registers it for
 * later calls. OnDownloadFile starts the Download routine, which polls the request once per frame
 * and reports one final result: the finished request, or null with a reason.
 */
#include "content/KelContentToolUtils.hpp"

#include <algorithm>
#include <utility>

#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"
#include "platform/net/WebRequest.hpp"

namespace Kelmora::ContentTool {

KelContentToolUtils& KelContentToolUtils::Instance() {
    Engine::Context& context = Engine::Context::Current();
    if (auto* found = context.Services().Find<KelContentToolUtils>()) return *found;
    auto& object = context.CreateGameObject("[@KelContentToolUtils]");
    return object.AddComponent<KelContentToolUtils>();
}

void KelContentToolUtils::Awake() {
    Engine::Context& context = GetContext();
    context.Objects().DontDestroyOnLoad(gameObject());
    // A second component in the same context leaves the first one's registration in place.
    if (context.Services().Find<KelContentToolUtils>() == nullptr)
        registration_ = context.Services().Register<KelContentToolUtils>(*this);
}

void KelContentToolUtils::OnDestroy() {
    // Gives up the registration so that Instance does not hand out a destroyed component.
    registration_.Reset();
}

double KelContentToolUtils::Now() const {
    // A clock set in RealClock replaces the steady one, which changes of the system time do not
    // affect.
    if (RealClock) return RealClock();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::chrono::milliseconds KelContentToolUtils::StallBudget(int32_t secondTimeout) const {
    // A timeout of zero or less counts as one unit.
    return StallUnit * std::max<int32_t>(secondTimeout, 1);
}

void KelContentToolUtils::OnDownloadFile(const std::string& url, const ResultCallback& resultCallback,
                                         ProcessCallback processCallback, int32_t secondTimeout,
                                         int32_t maxRetry, double wait) {
    if (url.empty()) {
        if (resultCallback) resultCallback(nullptr, "no address");
        return;
    }
    // A copy: the callback still answers when the routine cannot start.
    if (!StartRoutine(
            Download(url, resultCallback, std::move(processCallback), secondTimeout, maxRetry, wait)) &&
        resultCallback)
        resultCallback(nullptr, "the download component is not active");
}

// The text and callbacks are taken by value because the routine lives on after the caller's
// arguments are gone.
Engine::Routine KelContentToolUtils::Download(std::string url, ResultCallback resultCallback,
                                              ProcessCallback processCallback, int32_t secondTimeout,
                                              int32_t maxRetry, double wait) {
    if (wait > 0) co_await Engine::WaitForRealSeconds(wait);
    // Retries come on top of the first attempt: 3 gives four attempts, and a negative number still
    // gives one.
    const int32_t attempts = std::max<int32_t>(maxRetry, 0) + 1;
    std::string error;
    for (int32_t attempt = 1; attempt <= attempts; ++attempt) {
        auto request = Engine::WebRequest::Get(url, GetContext().MainThread());
        request->SetStallTimeout(StallBudget(secondTimeout));
        request->SendWebRequest();
        // Taken anew for each attempt, so the time limit applies to one attempt and not to the
        // whole download.
        const double startedAt = Now();
        float lastProgress = 0.0f;
        while (!request->isDone()) {
            const float progress = request->downloadProgress();
            if (progress != lastProgress) {
                lastProgress = progress;
                if (processCallback) processCallback(progress);
            }
            // Leaves the request unfinished; the test after the loop then treats it as a failed
            // attempt.
            if (Now() - startedAt > MaxTimeInDownload) break;
            co_await Engine::NextFrame();
        }
        if (request->isDone() && request->error().empty()) {
            // The routine owns the request, so the callback must take what it needs before it
            // returns and not keep the pointer.
            if (resultCallback) resultCallback(request.get(), {});
            co_return;
        }
        error = request->isDone() ? request->error()
                                  : "no complete answer within " +
                                        std::to_string(static_cast<int64_t>(MaxTimeInDownload)) + " s";
        Engine::Log::Warning("content download attempt " + std::to_string(attempt) + " of " +
                             std::to_string(attempts) + " failed: " + error);
        request.reset();  // cancels the transfer before the next attempt
    }
    // Reached only when every attempt failed; the text is the last attempt's error.
    if (resultCallback) resultCallback(nullptr, error);
}

}  // namespace Kelmora::ContentTool
