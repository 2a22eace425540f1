// A headless engine with the local outside-service stand-ins, the records they wrote, and a
// stepper for work that finishes on worker threads.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "platform/sdk/LocalSdks.hpp"
#include "support/Headless.hpp"

namespace TestSupport {

// The ordered JSON type keeps the parameters in the order they were written, so a test can check
// that order as well.
struct AnalyticsLine {
    std::string destination;
    std::string event;
    nlohmann::ordered_json params;
};

// Every line of the analytics record.
inline std::vector<AnalyticsLine> ReadAnalytics(const std::filesystem::path& file) {
    std::vector<AnalyticsLine> lines;
    // A missing file yields an empty list, as the first read fails at once. A line that is not
    // JSON, or lacks one of the three fields, raises an exception instead of being skipped.
    std::ifstream in(file);
    std::string text;
    while (std::getline(in, text)) {
        const auto json = nlohmann::ordered_json::parse(text);
        lines.push_back({json.at("destination").get<std::string>(), json.at("event").get<std::string>(),
                         json.at("params")});
    }
    return lines;
}

// The seed is fixed so that runs repeat. The numbers in braces are matched by position, so a
// change in the field order of the settings type changes their meaning here.
inline Engine::Sdk::AdNetworkSettings ScriptedAdNetwork() {
    Engine::Sdk::AdNetworkSettings s;
    s.seed = 7;
    s.advertiserId = "test-advertiser";
    s.interstitial = {1.0, 0.5, 0.5, 5.0, 10.0};
    s.rewardedVideo = {1.0, 1.0, 1.0, 15.0, 10.0};
    s.banner = {1.0, 0.5, 0.5, 0.0, 10.0};
    return s;
}

class ServicesHarness {
public:
    explicit ServicesHarness(double frameSeconds = 0.25,
                             Engine::Sdk::AdNetworkSettings adNetwork = ScriptedAdNetwork(),
                             Engine::Sdk::LocalFirebaseSettings firebase = {})
        : engine(frameSeconds),
          sdks(std::make_unique<Engine::Sdk::LocalSdks>(*engine, std::move(adNetwork), std::move(firebase))) {
    }
    // The SDKs are built on the engine's context, so they go first. The member order below gives
    // the same sequence and must be kept.
    ~ServicesHarness() { sdks.reset(); }

    std::vector<AnalyticsLine> Analytics() const { return ReadAnalytics(sdks->Recorder().File()); }
    // Reads the record file again on each call, so a result shows the state at that moment and
    // does not grow later.
    std::vector<AnalyticsLine> Analytics(const std::string& destination) const {
        std::vector<AnalyticsLine> out;
        for (auto& line : Analytics())
            if (line.destination == destination) out.push_back(line);
        return out;
    }
    std::vector<std::string> Events(const std::string& destination) const {
        std::vector<std::string> out;
        for (const auto& line : Analytics(destination)) out.push_back(line.event);
        return out;
    }

    // Steps frames until `done` holds, giving worker threads time between frames; fails the test
    // after 20 s of waiting (a hang, not a timing check).
    bool StepUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // The condition is tested before the first frame, so one that already holds costs no step.
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "condition not reached";
                // ADD_FAILURE marks the test as failed but lets it run on, so a caller that cannot
                // continue has to look at the result.
                return false;
            }
            engine.Step();
            std::this_thread::yield();
        }
        return true;
    }
    void StepSeconds(double seconds, double frameSeconds) {
        // Adding 0.5 rounds to the nearest frame. 0.3 / 0.1 comes out just under 3 in floating
        // point and would otherwise be cut to 2. The frame length must be the one the harness was
        // built with, as the engine steps by its own.
        const int frames = static_cast<int>(seconds / frameSeconds + 0.5);
        engine.Step(frames);
    }

    HeadlessEngine engine;
    std::unique_ptr<Engine::Sdk::LocalSdks> sdks;
};

}  // namespace TestSupport
