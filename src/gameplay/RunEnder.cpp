/*
 * Turns a finished run into stars, a saved record, analytics events and one call of the game-over
 * callback. EndRun drives it: SaveResult comes first and its star count feeds the review
 * condition, then the shared run counter decides whether the callback runs now or waits for an
 * interstitial. SaveResult changes the save data before handing it to the writer, and
 * BuildAnalytics gives the result and fail events the same figures. The outcome of the write
 * arrives separately through TakeSaveOutcome, so the end of a run does not wait for it.
 */
#include "gameplay/RunEnder.hpp"

#include <algorithm>
#include <exception>
#include <utility>

#include "core/DataGameSession.hpp"
#include "core/GameSettings.hpp"
#include "core/Session.hpp"
#include "core/Signals.hpp"
#include "core/Tools.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/Log.hpp"
#include "save/DataSave.hpp"
#include "save/DataSaver.hpp"
#include "services/Advertising.hpp"
#include "services/AnalyticsHelper.hpp"

namespace Lumenrun {

using Common::Tools;
using Engine::Log;
using GameTools::AnalyticsHelper;

namespace {

// A watched interstitial hands back the screen this many frames before the game-over signal.
constexpr double kFramesAfterInterstitial = 2.0;

}  // namespace

// Tests run from the highest threshold down, so the first match wins: 0.5 misses 1.0 and kTwoStars
// but passes kOneStar, giving 1 star. NaN fails each comparison and gives 0.
int32_t RunEnder::StarsFor(float progress01) {
    if (progress01 >= 1.0f) return 3;
    if (progress01 >= kTwoStars) return 2;
    if (progress01 >= kOneStar) return 1;
    return 0;
}

// The callback must not be empty, since it is called without a check.
void RunEnder::EndRun(const RunFacts& run, const RunStores& stores, std::function<void()> gameOver) {
    const int32_t stars = SaveResult(run, stores);
    Session& shared = Session::Instance();
    const bool userTrack = TrackSave::IsUserTrack(run.SongId);
    shared.AskForReviewCondition = (userTrack || run.IsTutorialSong) ? false : stars > 1;
    if (!run.IsTutorialSong) {
        ++shared.GamesCounter;
        if (shared.GamesCounter >= shared.GamesBetweenInterstitialAds && !stores.Settings.IsContentTool) {
            // The count restarts when the ad is requested, not when it is shown, so a failed ad
            // also has to wait a full interval for the next request.
            shared.GamesCounter = 0;
            Log::Info("show interstitial");
            // Both answers need the one callback, so it moves into shared storage. The parameter
            // is empty from here on, which is why this branch returns before the plain call at the
            // end.
            auto done = std::make_shared<std::function<void()>>(std::move(gameOver));
            Advertising::ShowInterstitial(
                host.GetContext(),
                [this, done] {
                    Log::Info("show interstitial success");
                    Engine::Context& context = host.GetContext();
                    // Two frames are estimated from the current frame's length: at 60 frames per
                    // second that is about 0.033 s. This RunEnder and its host must still exist
                    // when the ad answers.
                    const double wait = kFramesAfterInterstitial * context.GetTime().DeltaTime();
                    context.Tweens().DelayedCall(wait, [done] { (*done)(); }).SetTarget(&host.gameObject());
                },
                [done] {
                    Log::Info("show interstitial fail");
                    (*done)();
                });
            return;
        }
    }
    gameOver();
}

int32_t RunEnder::SaveResult(const RunFacts& run, const RunStores& stores) {
    DataGameSession& session = stores.Session;
    // Both the save data and the run's Track must be set; they are dereferenced here and below
    // without a check.
    DataSave& save = *stores.Save;
    const float p = Tools::Percent01(session.CurrentPlaybackPosition, session.CompleteAudioLength);
    const int32_t stars = StarsFor(p);
    // A song without an id (a content-tool file played by index) keeps no record.
    if (!run.SongId.empty()) {
        // Casting both branches to TrackSave& makes the conditional yield a reference, so the
        // updates below change the stored record and not a copy.
        TrackSave& record = TrackSave::IsUserTrack(run.SongId)
                                ? static_cast<TrackSave&>(save.GetUserTrackSave(run.SongId))
                                : static_cast<TrackSave&>(save.GetContentTrackSave(run.SongId));
        // Score and stars are raised independently: a 1-star run with a new top score lifts the
        // score but leaves a 3-star record at 3.
        record.Score = std::max(record.Score, session.Score);
        record.StarsCount = std::max(record.StarsCount, stars);
        if (record.StarsCount >= 1) AnalyticsHelper::EventLevelUp(run.TrackIndex);
    }

    // The orbs must be added before SaveToDisk, which encodes the data during the call. Each call
    // adds them again, so call this once per run.
    save.Orbs += session.CollectedOrbsCount;
    AnalyticsHelper::EventIncomeOrbs("game", session.CollectedOrbsCount);
    SaveToDisk(stores.Settings, stores.Save);

    Session& shared = Session::Instance();
    shared.LastKnownScore = session.Score;
    shared.LastKnownTrackName = run.Track->Name;

    GameTools::AnalyticsData report = BuildAnalytics(run, session);
    session.LastKnownAnalyticsData = report;
    AnalyticsHelper::EventSongResult(report.TrackName, report.SongId, report.LevelIndex, report.UnlockReason,
                                     report.LevelProgress, report.LevelScore, report.Playtime,
                                     report.CollectCurrency);
    AnalyticsHelper::EventSongEnd(run.Track->Name, report.SongId, run.TrackIndex, run.UnlockReason);
    return stars;
}

GameTools::AnalyticsData RunEnder::BuildAnalytics(const RunFacts& run, const DataGameSession& session) {
    const bool userTrack = TrackSave::IsUserTrack(run.SongId);
    GameTools::AnalyticsData report;
    report.TrackName = run.Track->Name;
    report.SongId = userTrack ? "-1" : run.SongId;
    report.LevelIndex = run.TrackIndex;
    report.IsUserTrack = userTrack ? 1 : 0;
    report.UnlockReason = run.UnlockReason;
    // The cast drops the fraction: 0.759 is reported as 75.
    report.LevelProgress = static_cast<int32_t>(
        Tools::Percent(session.CurrentPlaybackPosition, session.CompleteAudioLength) * 100.0f);
    // The score is wider than the report's field, so it is clamped before narrowing: 3,000,000,000
    // becomes 2,147,483,647 and a negative score becomes 0.
    report.LevelScore = static_cast<int32_t>(std::clamp<int64_t>(session.Score, 0, INT32_MAX));
    report.Playtime = run.Playtime;
    report.CollectCurrency = session.CollectedOrbsCount;
    report.DeathChallenge = run.DeathChallenge;
    return report;
}

void RunEnder::SendEndLevelAnalytics(const RunFacts& run, const DataGameSession& session) {
    const GameTools::AnalyticsData report = BuildAnalytics(run, session);
    Log::Info("Death: " + run.DeathChallenge);
    AnalyticsHelper::EventSongFail(report.TrackName, report.SongId, report.LevelIndex, report.UnlockReason,
                                   report.LevelProgress, report.LevelScore, report.Playtime,
                                   report.CollectCurrency, run.DeathChallenge, "");
}

namespace {

// What the player and the run's result learn of a save of the run: the error is kept for the
// result, and a failure is never silent.
void TakeSaveOutcome(const DataSaver::WriteOutcome& error) {
    Session& shared = Session::Instance();
    // Assigned on success too, so an earlier error does not outlive a later good save.
    shared.LastSaveError = error;
    if (error)
        if (auto* context = Engine::Context::TryCurrent())
            context->Signals().Send(SignalShowToast(std::string("progress could not be saved: ") + *error));
}

}  // namespace

void RunEnder::SaveToDisk(const GameSettings& settings, const std::shared_ptr<DataSave>& save) {
    if (!save) return;
    try {
        DataSaver::Instance().SaveInBackground(settings.PathSaves, save, TakeSaveOutcome);
    } catch (const std::exception& e) {
        // A failure to start the save takes the same path as a failed write. Catching it here lets
        // SaveResult go on to its reports.
        Log::Error(std::string("save data not written: ") + e.what());
        TakeSaveOutcome(e.what());
    }
}

}  // namespace Lumenrun
