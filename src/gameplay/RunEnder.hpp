// Ending a run: the result saved into the save data and to disk, the reports sent to analytics,
// an interstitial every few runs, then the game-over signal.
//
// Contract:
// - `SaveResult` keeps the record's best score and stars (no record for a run without a song id),
//   adds the run's orbs to the balance,
//   writes the save file, reports the income, the level-up, the result and the song's end, and
//   stores the report in the run record. It returns the run's stars.
// - `EndRun` saves, sets the review condition and counts the run towards the next interstitial
//   (tutorial catalogue songs do not count); when the count reaches the session's interval (and
//   this is not a content-tool build) it asks for one and calls `gameOver` on its answer (two
//   frames after a watched one, at once after a failed one); otherwise `gameOver` is called at once.
// - `SendEndLevelAnalytics` reports the run's end (after every fall and after the finish) without
//   storing the report.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/AnalyticsData.hpp"
#include "core/TrackData.hpp"

namespace Engine {
class Component;
}  // namespace Engine

namespace Lumenrun {

class DataGameSession;
class DataSave;
class GameSettings;

// What the end of a run reports about it.
struct RunFacts {
    std::string SongId;
    const TrackData* Track = nullptr;
    int32_t TrackIndex = -1;
    std::string UnlockReason;
    std::string DeathChallenge;
    // Whole seconds since the play scene was loaded.
    int32_t Playtime = 0;
    bool IsTutorialSong = false;
};

// The records a run's end writes.
struct RunStores {
    GameSettings& Settings;
    DataGameSession& Session;
    std::shared_ptr<DataSave> Save;
};

class RunEnder {
public:
    // Progress thresholds of the first and second star (inclusive, single precision).
    static constexpr float kOneStar = 0.33333334f;
    static constexpr float kTwoStars = 0.6666667f;

    // Delays and routines run on `host`.
    explicit RunEnder(Engine::Component& owner) : host(owner) {}

    void EndRun(const RunFacts& run, const RunStores& stores, std::function<void()> gameOver);
    int32_t SaveResult(const RunFacts& run, const RunStores& stores);
    void SendEndLevelAnalytics(const RunFacts& run, const DataGameSession& session);

    // Stars for the fraction of the level done.
    static int32_t StarsFor(float progress01);
    static GameTools::AnalyticsData BuildAnalytics(const RunFacts& run, const DataGameSession& session);
    // Hands the save data to the store for `PathSaves`: encoded here, written on the store's writer
    // thread (`DataSaver::SaveInBackground`). The outcome comes back on the main thread (a later
    // frame, or the queue's next run after `DataSaver::Flush`): it sets `Session.LastSaveError`
    // (none after a success), and a failure sends the toast "progress could not be saved: " +
    // the reason.
    static void SaveToDisk(const GameSettings& settings, const std::shared_ptr<DataSave>& save);

private:
    Engine::Component& host;
};

}  // namespace Lumenrun
