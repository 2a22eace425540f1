/*
 * Feeds the recycling song list with rows and keeps its counts and the id of the playing song at
 * hand for binding. Changes to items go through `data_`, while a changed count rebinds through
 * `Refresh`. Each bind passes the current item, the playing id and the counts together, so a row
 * needs no state of its own from an earlier item. Enabling subscribes to the play and pause
 * signals, and disabling ends that.
 */
#include "menus/MainMenuListAdapter.hpp"

#include "core/Session.hpp"
#include "core/Tools.hpp"
#include "platform/engine/Context.hpp"
#include "platform/ui/RectTransform.hpp"

namespace Lumenrun {

MainMenuListAdapter::MainMenuListAdapter()
    : data_(std::make_unique<Engine::UI::ListData<TrackItemModel>>(*this)) {}

void MainMenuListAdapter::UpdateOrbs(int32_t orbs) {
    orbsCount = orbs;
    Refresh();
}

void MainMenuListAdapter::UpdateSkins(int32_t total, int32_t number) {
    skinsTotal = total;
    skinsNumber = number;
    Refresh();
}

void MainMenuListAdapter::SetItems(std::vector<TrackItemModel> items) {
    data_->ResetItems(std::move(items));
}

void MainMenuListAdapter::AddItemsAt(std::size_t index, std::vector<TrackItemModel> items) {
    data_->InsertItems(index, std::move(items));
}

void MainMenuListAdapter::RemoveItemsFrom(std::size_t index, std::size_t count) {
    data_->RemoveItems(index, count);
}

// Only stores the id, without a refresh: rows bound later pick it up from here.
void MainMenuListAdapter::HandleSignal(const SignalOnTrackPlay& signal) {
    playTrackSongId = signal.SongId;
}

void MainMenuListAdapter::HandleSignal(const SignalOnTrackPause&) {
    playTrackSongId.clear();
}

std::unique_ptr<Engine::UI::ListViewsHolder> MainMenuListAdapter::CreateViewsHolder(int32_t) {
    auto holder = TrackItemViewsHolder::Create(GetContext(), Content(), Actions);
    if (RowBackdrop) holder->root->AddComponent<Engine::UI::RenderCache>().Backdrop = *RowBackdrop;
    return holder;
}

void MainMenuListAdapter::UpdateViewsHolder(Engine::UI::ListViewsHolder& holder) {
    auto& row = static_cast<TrackItemViewsHolder&>(holder);
    const auto index = static_cast<std::size_t>(holder.ItemIndex);
    // A negative index turns into a huge `size_t` in the cast (-1 becomes the largest value), so
    // this one test covers both ends.
    if (index >= data_->Count()) return;
    const TrackItemModel& item = (*data_)[index];
    row.Bind(item, playTrackSongId, StatusCounts{skinsNumber, skinsTotal, orbsCount, RewardBallCount});
    if (item.Type == TrackItemType::STATUS_BAR) GetContext().Signals().Send(SignalUpdateStatusBar{});
}

float MainMenuListAdapter::GetItemSize(int32_t itemIndex) const {
    const auto index = static_cast<std::size_t>(itemIndex);
    return index < data_->Count() ? TrackItemViewsHolder::RowHeight((*data_)[index].Type) : DefaultItemSize;
}

void MainMenuListAdapter::OnEnable() {
    // The flag pairs each registration with one removal, even if enabling is repeated without a
    // disable between.
    if (!registered_) {
        GetContext().Signals().Register<SignalOnTrackPlay>(*this);
        GetContext().Signals().Register<SignalOnTrackPause>(*this);
        registered_ = true;
    }
    ListView::OnEnable();
    const auto scenes = Session::Instance().ScenesMap();
    // Falls back to the literal name when the map is null or its entry is empty, as the menu does
    // when it opens that scene.
    const std::string gameScene = scenes && !scenes->GameScene.empty() ? scenes->GameScene : "GameScene";
    if (GetContext().Prefs().GetString("lastLoadedScene") == gameScene)
        Common::Tools::StartTimer(*this, TrackListEnabledDelaySeconds,
                                  [this] { GetContext().Signals().Send(SignalOnTrackListEnabled{}); });
}

void MainMenuListAdapter::OnDisable() {
    if (registered_) {
        GetContext().Signals().Unregister<SignalOnTrackPlay>(*this);
        GetContext().Signals().Unregister<SignalOnTrackPause>(*this);
        registered_ = false;
    }
}

}  // namespace Lumenrun
