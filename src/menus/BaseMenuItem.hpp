// The song row's interface as the song list and the finish screen see it.
#pragma once

#include <string_view>

#include "core/ReceiverComponent.hpp"
#include "core/Signals.hpp"
#include "core/TrackData.hpp"
#include "save/DataSave.hpp"

namespace Lumenrun {

class BaseMenuItem : public ReceiverComponentOf<SignalOnTrackPlay, SignalOnTrackPause> {
public:
    // Shows the row for the song and its saved result (null: no result yet).
    virtual void UpdateState(const TrackData& trackData, const TrackSave* trackSave) = 0;
    // Marks the row as playing its preview when `songId` is its song.
    virtual void SetIsPlaying(std::string_view songId) = 0;
};

}  // namespace Lumenrun
