#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/Intent.hpp"
#include "core/ScenesMap.hpp"
#include "core/SkinPack.hpp"

namespace Engine {
class Services;
}  // namespace Engine

namespace Lumenrun {

// The state that survives scene changes: one instance per engine context, made on first use.
// Instance() is the current context's (throws std::logic_error without one).
class Session {
public:
    static Session& Instance();

    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    std::string SelectedSongId;
    std::string LastKnownTrackName;
    int64_t LastKnownScore = 0;
    // Why the last write of the save failed; none once a write succeeded.
    std::optional<std::string> LastSaveError;
    std::shared_ptr<Lumenrun::Intent> Intent;
    std::string AudioFilename;
    int32_t BPM = 0;
    bool AskForReviewCondition = false;
    int64_t GamesCounter = 0;
    int64_t GamesBetweenInterstitialAds = 1;
    double LastTimeInterstitialShown = 0.0;
    double SecondsBetweenInterstitialAds = 30.0;
    std::string ContentUrl;
    std::string UIVersion = "1";
    bool PlaybackInMenu = true;
    // Extra passes of the level after the first; -1 repeats without end.
    int32_t AdditionalLoopCount = -1;
    float CurrentPitch = 0.0f;

    // Whether the selected song is one of the player's own tracks.
    bool IsUserTrack() const;
    bool IsUI1() const { return UIVersion == "1"; }
    bool IsUI2() const { return UIVersion == "2"; }
    bool IsUI3() const { return UIVersion == "3"; }
    // The scene names of the interface version, from the registered GameSettings: "3" gives
    // UI3, anything else UI1 (logging an error unless it is "1"). Null when no GameSettings is
    // registered.
    std::shared_ptr<Lumenrun::ScenesMap> ScenesMap() const;

private:
    friend class Engine::Services;
    Session() = default;
};

}  // namespace Lumenrun
