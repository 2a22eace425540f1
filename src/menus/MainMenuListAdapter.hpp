// The menu's song list on the recycling list view: only the visible rows exist
// (`TrackItemViewsHolder`, built under the view), rebound while scrolling.
//
// - `Data()` holds the items (`SetItems`, `AddItemsAt`, `RemoveItemsFrom` go through it and
//   rebind the visible rows); `UpdateOrbs` / `UpdateSkins` store the counts and rebind the visible
//   rows only.
// - Binding: the item's layout (see TrackItemViewsHolder); a STATUS_BAR row also sends
//   `SignalUpdateStatusBar`; song rows show the playing state of `PlayTrackSongId`, which follows
//   `SignalOnTrackPlay` / `SignalOnTrackPause` while the list is enabled.
// - Coming back from the play scene (the preference "lastLoadedScene" names `ScenesMap.GameScene`
//   when the list is enabled), it sends `SignalOnTrackListEnabled` 0.5 s later.
// - With `RowBackdrop` (the opaque colour under the list), each row it makes carries a
//   `RenderCache` of that colour: a renderer may compose the row once and copy it unblended.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Signals.hpp"
#include "menus/TrackItemModel.hpp"
#include "menus/TrackItemViewsHolder.hpp"
#include "platform/engine/SignalBus.hpp"
#include "platform/ui/ListView.hpp"

namespace Lumenrun {

class MainMenuListAdapter : public Engine::UI::ListView,
                            public Engine::IReceive<SignalOnTrackPlay>,
                            public Engine::IReceive<SignalOnTrackPause> {
public:
    static constexpr float TrackListEnabledDelaySeconds = 0.5f;

    // The buttons of the status bar and the closing row.
    MenuRowActions Actions;
    std::optional<Engine::Color> RowBackdrop;
    int32_t RewardBallCount = 0;

    MainMenuListAdapter();

    Engine::UI::ListData<TrackItemModel>& Data() { return *data_; }
    const Engine::UI::ListData<TrackItemModel>& Data() const { return *data_; }

    void UpdateOrbs(int32_t orbs);
    void UpdateSkins(int32_t total, int32_t number);
    void SetItems(std::vector<TrackItemModel> items);
    void AddItemsAt(std::size_t index, std::vector<TrackItemModel> items);
    void RemoveItemsFrom(std::size_t index, std::size_t count);

    const std::string& PlayTrackSongId() const { return playTrackSongId; }
    int32_t SkinsTotal() const { return skinsTotal; }
    int32_t SkinsNumber() const { return skinsNumber; }
    int32_t OrbsCount() const { return orbsCount; }

    void HandleSignal(const SignalOnTrackPlay& signal) override;
    void HandleSignal(const SignalOnTrackPause& signal) override;

protected:
    std::unique_ptr<Engine::UI::ListViewsHolder> CreateViewsHolder(int32_t itemIndex) override;
    void UpdateViewsHolder(Engine::UI::ListViewsHolder& holder) override;
    float GetItemSize(int32_t itemIndex) const override;

    void OnEnable() override;
    void OnDisable() override;

private:
    std::unique_ptr<Engine::UI::ListData<TrackItemModel>> data_;
    std::string playTrackSongId;
    int32_t skinsTotal = 0;
    int32_t skinsNumber = 0;
    int32_t orbsCount = 0;
    bool registered_ = false;
};

}  // namespace Lumenrun
