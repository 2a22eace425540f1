/*
 * Makes song rows for use outside the menu's list by wrapping the list's own row holder. CreateRow
 * centres an inactive row in its parent and scales it to fit; UpdateState then fills it with a
 * song and can be called again to show another.
 */
#include "menus/TrackOfferRows.hpp"

#include <algorithm>

#include "menus/TrackItemModel.hpp"
#include "menus/TrackItemViewsHolder.hpp"
#include "platform/engine/Context.hpp"
#include "platform/ui/RectTransform.hpp"
#include "save/DataSave.hpp"

namespace Lumenrun {

namespace {

class MenuTrackOfferRow : public ITrackOfferRow {
public:
    explicit MenuTrackOfferRow(std::unique_ptr<TrackItemViewsHolder> holder) : holder_(std::move(holder)) {}

    Engine::GameObject& Root() override { return *holder_->root; }

    void UpdateState(const TrackData& track, const ContentTrackSave& trackSave) override {
        // The row reads the record while bound: it keeps its own copy.
        saved_ = trackSave;
        holder_->Bind(TrackItemModel(track, &saved_));
        // Repeated after each bind, so the dish stays hidden whatever layout the bind has just
        // shown.
        holder_->ShowPreviewDish(false);
    }

private:
    std::unique_ptr<TrackItemViewsHolder> holder_;
    ContentTrackSave saved_;
};

}  // namespace

std::unique_ptr<ITrackOfferRow> MenuTrackOfferRows::CreateRow(Engine::Transform& parent) {
    auto holder = TrackItemViewsHolder::Create(context_, parent);
    Engine::UI::RectTransform* rect = holder->rect;
    const auto* parentRect = parent.gameObject().GetComponent<Engine::UI::RectTransform>();
    if (rect != nullptr) {
        const Engine::Vector2 size = TrackItemViewsHolder::TrackRowSize;
        rect->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
        rect->Pivot = {0.5f, 0.5f};
        rect->AnchoredPosition = {0, 0};
        rect->SizeDelta = size;
        float scale = 1.0f;
        if (parentRect != nullptr) {
            const Engine::UI::Rect box = parentRect->LocalRect();
            // The smaller ratio fits the whole row without distortion: a 440 x 130 box gives 0.5
            // and 1, so the row is drawn at half size. The box is measured only here, so a later
            // resize of the parent leaves the scale as it was.
            scale = std::min(box.width / size.x, box.height / size.y);
        }
        rect->transform().SetLocalScale({scale, scale, 1.0f});
    }
    holder->root->SetActive(false);
    return std::make_unique<MenuTrackOfferRow>(std::move(holder));
}

}  // namespace Lumenrun
