// The game's analytics event catalogue: one operation per event, each building the event's
// parameters (in the order listed) and handing it straight to Firebase Analytics — the SDK of the
// live FirebaseManager, without its readiness test; with no manager the event is dropped.
// "int" parameters are 64-bit whole numbers, "float" ones doubles, the rest text. Main thread only.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "core/AnalyticsData.hpp"
#include "platform/sdk/AnalyticsValue.hpp"

namespace Engine {
class Component;
class Time;
}  // namespace Engine

namespace GameTools {

class AnalyticsHelper {
public:
    // Engine game time of the last "get_mp3_start" in the current engine context (0 before any;
    // throws std::logic_error without a context).
    static float& LoadTrackStartTime();

    static void EventButtonClick(std::string_view buttonName);
    // "name" is the exception's type name; C++ exceptions carry no stack trace, so "stack_trace"
    // holds the exception's message.
    static void LogException(const std::exception& exception);
    static void EventShare(const AnalyticsData& parameters);
    static void EventSongStart(std::string_view songName, std::string_view songId, int32_t level,
                               std::string_view unlock);
    static void EventSongEnd(std::string_view songName, std::string_view songId, int32_t level,
                             std::string_view unlock);
    static void EventSongResult(std::string_view songName, std::string_view songId, int32_t level,
                                std::string_view unlock, int32_t progress, int32_t score, int32_t playtime,
                                int32_t currency);
    static void EventSongFail(std::string_view songName, std::string_view songId, int32_t level,
                              std::string_view unlock, int32_t progress, int32_t score, int32_t playtime,
                              int32_t currency, std::string_view challenge, std::string_view obstacle);
    static void EventBuy(std::string_view name, std::string_view type, int32_t price);
    static void EventIncomeOrbs(std::string_view type, int32_t income);
    static void EventSkinUsage(std::string_view name);
    static void EventLevelUp(int32_t index);
    // The two download events that measure time read the engine's game time.
    static void EventLoadTrackStart(const Engine::Time& time, std::string_view name, std::string_view songId);
    static void EventLoadTrackFail(std::string_view name, std::string_view songId, std::string_view reason);
    static void EventLoadTrackSuccess(const Engine::Time& time, std::string_view name,
                                      std::string_view songId);
    // Reports the song downloads sent on `owner`'s context (SignalTrackDownload) as the three
    // events above, for as long as `owner` lives.
    static void ReportTrackDownloads(Engine::Component& owner);
    static void EventRewardedVideoPlacement(std::string_view placement, bool success);
    static void EventRewardedVideoPlacement(std::string_view placement, bool success, bool cooldown);

    // 1 when the id names one of the player's own tracks (starts with "user"), else 0.
    static int64_t PersonalSong(std::string_view songId);

private:
    static void Send(std::string_view name, const std::vector<Engine::Sdk::Parameter>& parameters);
};

}  // namespace GameTools
