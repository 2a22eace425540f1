/*
 * Builds the parameter lists for the game's analytics events and hands them to Firebase through
 * Send. The song events share two list builders, and the result and fail events extend the longer
 * one. ReportTrackDownloads turns download signals into the three get_mp3 events; the start time
 * is kept in the engine context between them, so a start must be reported before its success and
 * in the same context. Nothing here passes through AnalyticService, so its switch, debug log and
 * name conversion do not apply.
 */
#include "services/AnalyticsHelper.hpp"

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "core/Signals.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/Services.hpp"
#include "platform/engine/Time.hpp"
#include "services/AnalyticsEvents.hpp"
#include "services/FirebaseManager.hpp"

namespace GameTools {

using Engine::Sdk::Parameter;
using Params = std::vector<Parameter>;

namespace {

// A string_view does not convert to std::string implicitly, so the parameter lists need this
// explicit copy, which no longer depends on the caller's buffer.
std::string S(std::string_view text) {
    return std::string(text);
}

// Builds the whole list for song start and song end, with eventName repeating the event's own name
// inside it. The braces in int64_t{level} accept only lossless conversions, so a change of level
// to uint64_t would not compile.
Params SongParams(std::string_view songName, std::string_view songId, int32_t level, std::string_view unlock,
                  const char* eventName) {
    return {{AnalyticsEvents::PARAM_SONG_ID, S(songId)},
            {AnalyticsEvents::PARAM_SONG_NAME, S(songName)},
            {"level", int64_t{level}},
            {AnalyticsEvents::PARAM_UNLOCK, S(unlock)},
            {"event_name", eventName},
            {"personal_song", AnalyticsHelper::PersonalSong(songId)}};
}

// Holds what the result and fail events have in common. The callers append event_name and
// personal_song themselves, because the fail event puts its challenge and obstacle first. The last
// four arguments are all int32_t, so the compiler cannot catch a swap.
Params ResultParams(std::string_view songName, std::string_view songId, int32_t level,
                    std::string_view unlock, int32_t progress, int32_t score, int32_t playtime,
                    int32_t currency) {
    return {{AnalyticsEvents::PARAM_SONG_ID, S(songId)},
            {AnalyticsEvents::PARAM_SONG_NAME, S(songName)},
            {"level", int64_t{level}},
            {AnalyticsEvents::PARAM_UNLOCK, S(unlock)},
            {AnalyticsEvents::PARAM_PROGRESS, int64_t{progress}},
            {AnalyticsEvents::PARAM_SCORE, int64_t{score}},
            {AnalyticsEvents::PARAM_PLAYTIME, int64_t{playtime}},
            {AnalyticsEvents::PARAM_CURRENCY, int64_t{currency}}};
}

}  // namespace

// A case-sensitive prefix test: "user_42" gives 1, while "User42", "my_user" and an empty id give
// 0.
int64_t AnalyticsHelper::PersonalSong(std::string_view songId) {
    return songId.starts_with("user") ? 1 : 0;
}

void AnalyticsHelper::Send(std::string_view name, const Params& parameters) {
    Kelmora::Utils::FirebaseManager* firebase = Kelmora::Utils::FirebaseManager::Current();
    // Without a current FirebaseManager the event is dropped silently, so the event methods need
    // no check of their own.
    if (firebase == nullptr) return;
    firebase->Sdk().Analytics().LogEvent(name, parameters);
}

void AnalyticsHelper::EventButtonClick(std::string_view buttonName) {
    Send("button_click", {{"name", S(buttonName)}});
}

void AnalyticsHelper::LogException(const std::exception& exception) {
    // On a reference to a polymorphic class typeid yields the dynamic type, so a
    // std::runtime_error passed as std::exception is reported under its own type.
    Send("exception", {{"name", Engine::TypeName(typeid(exception))},
                       {"placement", "OnRemoteConfigFetchComplete"},
                       {"stack_trace", std::string(exception.what())}});
}

void AnalyticsHelper::EventShare(const AnalyticsData& p) {
    Send("share", {{AnalyticsEvents::PARAM_SONG_NAME, p.TrackName},
                   {AnalyticsEvents::PARAM_SONG_ID, p.SongId},
                   {AnalyticsEvents::PARAM_SONG_INDEX, int64_t{p.LevelIndex}},
                   {AnalyticsEvents::PARAM_UNLOCK, p.UnlockReason},
                   {AnalyticsEvents::PARAM_USER_TRACK, int64_t{p.IsUserTrack}},
                   {AnalyticsEvents::PARAM_PROGRESS, int64_t{p.LevelProgress}},
                   {AnalyticsEvents::PARAM_SCORE, int64_t{p.LevelScore}},
                   {AnalyticsEvents::PARAM_PLAYTIME, int64_t{p.Playtime}},
                   {AnalyticsEvents::PARAM_CURRENCY, int64_t{p.CollectCurrency}}});
}

void AnalyticsHelper::EventSongStart(std::string_view songName, std::string_view songId, int32_t level,
                                     std::string_view unlock) {
    Send(AnalyticsEvents::EVENT_SONG_START,
         SongParams(songName, songId, level, unlock, AnalyticsEvents::EVENT_SONG_START));
}

void AnalyticsHelper::EventSongEnd(std::string_view songName, std::string_view songId, int32_t level,
                                   std::string_view unlock) {
    Send(AnalyticsEvents::EVENT_SONG_END,
         SongParams(songName, songId, level, unlock, AnalyticsEvents::EVENT_SONG_END));
}

void AnalyticsHelper::EventSongResult(std::string_view songName, std::string_view songId, int32_t level,
                                      std::string_view unlock, int32_t progress, int32_t score,
                                      int32_t playtime, int32_t currency) {
    Params params = ResultParams(songName, songId, level, unlock, progress, score, playtime, currency);
    params.emplace_back("event_name", AnalyticsEvents::EVENT_SONG_RESULT);
    params.emplace_back("personal_song", PersonalSong(songId));
    Send(AnalyticsEvents::EVENT_SONG_RESULT, params);
}

void AnalyticsHelper::EventSongFail(std::string_view songName, std::string_view songId, int32_t level,
                                    std::string_view unlock, int32_t progress, int32_t score,
                                    int32_t playtime, int32_t currency, std::string_view challenge,
                                    std::string_view obstacle) {
    Params params = ResultParams(songName, songId, level, unlock, progress, score, playtime, currency);
    params.emplace_back(AnalyticsEvents::PARAM_CHALLENGE, S(challenge));
    params.emplace_back(AnalyticsEvents::PARAM_OBSTACLE, S(obstacle));
    params.emplace_back("event_name", AnalyticsEvents::EVENT_SONG_FAIL);
    params.emplace_back("personal_song", PersonalSong(songId));
    Send(AnalyticsEvents::EVENT_SONG_FAIL, params);
}

void AnalyticsHelper::EventBuy(std::string_view name, std::string_view type, int32_t price) {
    Send("item_buy", {{"name", S(name)}, {"type", S(type)}, {"value", int64_t{price}}});
}

void AnalyticsHelper::EventIncomeOrbs(std::string_view type, int32_t income) {
    Send("currency_income", {{"type", S(type)}, {"value", int64_t{income}}});
}

void AnalyticsHelper::EventSkinUsage(std::string_view name) {
    Send("item_usage", {{"name", S(name)}, {"type", "skin"}});
}

void AnalyticsHelper::EventLevelUp(int32_t index) {
    Send("level_up", {{"value", int64_t{index}}});
}

namespace {
// The load start of one context.
struct LoadTrackStart {
    // Stays 0 until the first start, so a success with no start before it reports the whole game
    // time, for instance 42 at game time 42.
    float gameTime = 0.0f;
};
}  // namespace

// Returns a reference into the context's services, so assigning to the result stores the time.
// Each context has one value, and a new start replaces the previous one.
float& AnalyticsHelper::LoadTrackStartTime() {
    return Engine::Context::Current().Services().GetOrCreate<LoadTrackStart>().gameTime;
}

void AnalyticsHelper::EventLoadTrackStart(const Engine::Time& time, std::string_view name,
                                          std::string_view songId) {
    // Stored before the send and whether or not Send drops the event, so the time does not depend
    // on Firebase.
    LoadTrackStartTime() = static_cast<float>(time.GameTime());
    Send("get_mp3_start",
         {{AnalyticsEvents::PARAM_SONG_NAME, S(name)}, {AnalyticsEvents::PARAM_SONG_ID, S(songId)}});
}

void AnalyticsHelper::EventLoadTrackFail(std::string_view name, std::string_view songId,
                                         std::string_view reason) {
    Send("get_mp3_fail", {{AnalyticsEvents::PARAM_SONG_NAME, S(name)},
                          {AnalyticsEvents::PARAM_SONG_ID, S(songId)},
                          {"reason", S(reason)}});
}

void AnalyticsHelper::EventLoadTrackSuccess(const Engine::Time& time, std::string_view name,
                                            std::string_view songId) {
    // Both times are floats when subtracted. The stored start is already rounded, and subtracting
    // it from the full double would leave a rounding residue even when both events fall at the
    // same time. A start at 12.5 and a success at 15.0 give 2.5.
    const double responseTime =
        static_cast<double>(static_cast<float>(time.GameTime()) - LoadTrackStartTime());
    Send("get_mp3_success", {{AnalyticsEvents::PARAM_SONG_NAME, S(name)},
                             {AnalyticsEvents::PARAM_SONG_ID, S(songId)},
                             {"response_time", responseTime},
                             {"retry_time", int64_t{0}}});
}

void AnalyticsHelper::ReportTrackDownloads(Engine::Component& owner) {
    using Download = Lumenrun::SignalTrackDownload;
    Engine::Context& context = owner.GetContext();
    // The cast to const void* gives the address of the complete object, so the key is the same
    // whichever base class the owner is seen through. The handler keeps a reference to the
    // context, not to the owner, so the context must outlive the subscription.
    context.Signals().Subscribe<Download>(dynamic_cast<const void*>(&owner), [&context](const Download& d) {
        switch (d.State) {
            case Download::Stage::START:
                EventLoadTrackStart(context.GetTime(), d.TrackName, d.SongId);
                break;
            case Download::Stage::FAIL:
                EventLoadTrackFail(d.TrackName, d.SongId, d.Reason);
                break;
            case Download::Stage::SUCCESS:
                EventLoadTrackSuccess(context.GetTime(), d.TrackName, d.SongId);
                break;
        }
    });
}

// Leaves the cooldown key out altogether, so these events can be told apart from those of the
// overload that reports it.
void AnalyticsHelper::EventRewardedVideoPlacement(std::string_view placement, bool success) {
    Send(AnalyticsEvents::EVENT_REWARD_PLACEMENT,
         {{"placement", S(placement)}, {"result", success ? "watched" : "failed"}});
}

// A watched video with cooldown true is sent as result "watched" and cooldown "after"; false gives
// "before".
void AnalyticsHelper::EventRewardedVideoPlacement(std::string_view placement, bool success, bool cooldown) {
    Send(AnalyticsEvents::EVENT_REWARD_PLACEMENT, {{"placement", S(placement)},
                                                   {"result", success ? "watched" : "failed"},
                                                   {"cooldown", cooldown ? "after" : "before"}});
}

}  // namespace GameTools
