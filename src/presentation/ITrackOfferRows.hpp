// Song rows of the menu's kind, without the menu's preview dish, for screens below the menu (the
// finish screen's two offers). The menu implements it over its own row and the play scene's
// assembly registers that implementation in the context's services; without one the screens show
// no rows.
//
// A row behaves as the menu's row does: it shows the song with its lock state, stars and best
// score, and its buttons send the menu's signals (SignalOnTrackClicked to play, after an orb
// purchase or an unlock; SignalShowRewardedVideo to unlock by video).
#pragma once

#include <memory>

namespace Engine {
class GameObject;
class Transform;
}  // namespace Engine

namespace Lumenrun {

struct TrackData;
struct ContentTrackSave;

class ITrackOfferRow {
public:
    virtual ~ITrackOfferRow() = default;
    // The row's root object (hidden and shown by the screen).
    virtual Engine::GameObject& Root() = 0;
    // Shows `track` with its saved record.
    virtual void UpdateState(const TrackData& track, const ContentTrackSave& trackSave) = 0;
};

class ITrackOfferRows {
public:
    virtual ~ITrackOfferRows() = default;
    // A new row under `parent`, filling it; the row's objects belong to the parent's scene.
    virtual std::unique_ptr<ITrackOfferRow> CreateRow(Engine::Transform& parent) = 0;
};

}  // namespace Lumenrun
