// One row of the menu's song list, and the song row that other screens reuse.
//
// Contract (stable):
// - `TrackItemViewsHolder::Create(ctx, parent, actions)` builds one row template instance under
//   `parent`: a root object (RectTransform, `MenuItemUniversal`) holding every layout of
//   `TrackItemType`, all hidden. The root's rect is laid out by its parent: the song list
//   stretches it across and gives it `RowHeight(type)`; elsewhere set it like any rect (the song
//   row's layout follows the root's size; `TrackRowSize` is the size it is drawn for).
// - `Bind(item, playingSongId, counts)` shows the item's layout: TRACK rows through
//   `MenuItem2Script::UpdateState` and `SetIsPlaying(playingSongId)`; STATUS_BAR with `counts`;
//   NONE shows nothing. The item's `TrackSave` must outlive the binding. The root is named
//   "Track_" + the song id for songs, "RowStatusBar", "RowLast", else "Row".
// - `ShowPreviewDish(false)` hides the row's preview button (the record/dish), for song rows shown
//   outside the list.
// - The row's buttons act by themselves (play, unlock, buy, preview: signals and the save); the
//   status bar's and the closing row's buttons call `actions`.
// - After the first bind of a row, binding allocates nothing as long as texts do not outgrow
//   what the row showed before.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "menus/TrackItemModel.hpp"
#include "platform/ui/ListView.hpp"

namespace Engine {
class Context;
}

namespace Lumenrun {

class MenuItemUniversal;
class MenuItem2Script;

// Buttons of the list's own rows (any may be empty).
struct MenuRowActions {
    std::function<void()> AddOrbs;
    std::function<void()> SkinShop;
    std::function<void()> LoadUserTrack;
};

// What the status bar shows.
struct StatusCounts {
    int32_t SkinsNumber = 0;
    int32_t SkinsTotal = 0;
    int32_t Orbs = 0;
    int32_t RewardOrbs = 0;
};

class TrackItemViewsHolder : public Engine::UI::ListViewsHolder {
public:
    static constexpr Engine::Vector2 TrackRowSize{880, 130};

    MenuItemUniversal* ViewHolder = nullptr;

    static std::unique_ptr<TrackItemViewsHolder> Create(Engine::Context& ctx, Engine::Transform& parent,
                                                        const MenuRowActions& actions = {});
    // The row's height in the list for an item type (canvas units).
    static float RowHeight(TrackItemType type);

    void CollectViews() override;
    void Bind(const TrackItemModel& item, std::string_view playingSongId = {},
              const StatusCounts& counts = {});
    void ShowPreviewDish(bool shown);
    // The song row (always there).
    MenuItem2Script& TrackRow() const;

private:
    std::string name_;  // the root's name for the bound item
};

}  // namespace Lumenrun
