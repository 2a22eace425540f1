// The items of the menu's song list.
//
// A `TrackItemModel` is one row: its `Type`, and for `TRACK` rows the song (`TrackData`, a copy
// owned by the item) and its saved result (`TrackSave`, not owned: it points into the `DataSave`
// the list was built from, a `UserTrackSave` for own tracks, a `ContentTrackSave` for catalogue
// songs, and must outlive the item; null reads as a song without any result).
#pragma once

#include <cstdint>

#include "core/TrackData.hpp"
#include "save/DataSave.hpp"

namespace Lumenrun {

enum class TrackItemType : int32_t {
    TRACK = 0,
    STATUS_BAR = 1,
    ADD_ORBS_SKINS = 2,
    UPLOAD_USER_TRACK = 3,
    LAST = 4,
    NONE = 5,
};

struct TrackItemModel {
    TrackItemType Type = TrackItemType::NONE;
    Lumenrun::TrackData TrackData;
    const Lumenrun::TrackSave* TrackSave = nullptr;

    TrackItemModel() = default;
    explicit TrackItemModel(TrackItemType type) : Type(type) {}
    TrackItemModel(Lumenrun::TrackData data, const Lumenrun::TrackSave* save)
        : Type(TrackItemType::TRACK), TrackData(std::move(data)), TrackSave(save) {}
};

}  // namespace Lumenrun
