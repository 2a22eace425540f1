// The content-tool scene's component: lists ContentToolSession's songs and opens the play scene
// for the one tapped.
//
// - Start: one ContentItemModel per listed song (title = songName) into `ContentList`. With no
//   songs (none listed, or an empty folder) `EmptyState` is shown instead ("no content") and no
//   row exists, so a tap goes nowhere.
// - SignalOnClickedItem (while enabled) with the index of a listed song: SelectedTrackIndex :=
//   index, log "click item " + index, load ScenesMap.GameScene. Other indices are ignored.
#pragma once

#include "core/ReceiverComponent.hpp"
#include "core/Signals.hpp"

namespace Engine {
class GameObject;
}

namespace Lumenrun::UI {

namespace Lists {
class ContentToolListAdapter;
}

class ContentToolScreenController : public Lumenrun::ReceiverComponentOf<Lumenrun::SignalOnClickedItem> {
public:
    Lists::ContentToolListAdapter* ContentList = nullptr;
    Engine::GameObject* EmptyState = nullptr;

    void HandleSignal(const Lumenrun::SignalOnClickedItem& signal) override;

protected:
    void Start() override;
};

}  // namespace Lumenrun::UI
