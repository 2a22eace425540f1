// The recycling scroll-list view: a vertical list of any number of items of which only the
// visible rows exist as views; while scrolling, rows that leave the viewport are taken back and
// rebound to the items that come into view.
//
// Derive from `ListView` and implement `CreateViewsHolder(itemIndex)` (make a row, usually by
// instantiating a template under `Content()`) and `UpdateViewsHolder(holder)` (bind the row to
// `holder.ItemIndex`). Item heights come from `GetItemSize` (default `DefaultItemSize`), with
// `Spacing` between rows and `PaddingTop`/`PaddingBottom` around them.
//
// - Scroll offset: canvas units from the top of the content (0 = first row at the top), kept
//   within [0, ContentSize - viewport height]. Drags and the wheel move it; a released drag
//   glides on and slows down; `SmoothScrollTo` moves it over a duration to bring an item to the
//   viewport's top edge with a spacing.
// - Data changes (`ResetItems`, `InsertItems`, `RemoveItems`) rebind the visible rows;
//   `Refresh()` rebinds them without changing the items.
// - Rows are created lazily (the first `Update` or data change after the view is live); a row
//   is never destroyed while the view lives, only hidden when not needed.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/GameObject.hpp"
#include "platform/engine/PointerEvents.hpp"
#include "platform/ui/RectTransform.hpp"

namespace Engine::UI {

class ListViewsHolder {
public:
    virtual ~ListViewsHolder() = default;
    GameObject* root = nullptr;
    RectTransform* rect = nullptr;
    int32_t ItemIndex = -1;
    // Called once after the holder's root is set: look up the row's child views here.
    virtual void CollectViews() {}
};

class ListView : public Component,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler,
                 public IScrollHandler {
public:
    float DefaultItemSize = 100;
    float Spacing = 0;
    float PaddingTop = 0;
    float PaddingBottom = 0;
    float ScrollSensitivity = 60;     // canvas units per wheel line
    float DecelerationRate = 0.135f;  // velocity kept after one second of gliding

    int32_t ItemCount() const { return itemCount_; }
    void ResetItems(int32_t count);
    void InsertItems(int32_t index, int32_t count);
    void RemoveItems(int32_t index, int32_t count);
    void Refresh();

    float ScrollOffset() const { return offset_; }
    void SetScrollOffset(float offset);
    float MaxScrollOffset() const;
    float ContentSize() const;
    float ViewportSize() const;
    // Canvas units from the content's top to the item's top edge.
    float ItemStart(int32_t index) const;
    // Over `duration` seconds (0: at once), scrolls so that the item's top edge sits `spacing`
    // units below the viewport's top (limited to the scroll range). Returns false for an index
    // out of range.
    bool SmoothScrollTo(int32_t index, float duration, float spacing);
    bool IsAnimating() const { return animating_; }
    void StopMovement();

    // The rows in use, in item order, and how many rows were ever made.
    std::vector<ListViewsHolder*> VisibleHolders() const;
    std::size_t CreatedHolderCount() const { return holders_.size(); }
    // The parent of the rows (the view's own object).
    Transform& Content() { return transform(); }

    void OnBeginDrag(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void OnEndDrag(PointerEventData& eventData) override;
    void OnScroll(PointerEventData& eventData) override;

    // Runs the view's per-frame step with `dt` seconds (Update calls it).
    void Advance(float dt);

protected:
    virtual std::unique_ptr<ListViewsHolder> CreateViewsHolder(int32_t itemIndex) = 0;
    virtual void UpdateViewsHolder(ListViewsHolder& holder) = 0;
    virtual float GetItemSize(int32_t /*itemIndex*/) const { return DefaultItemSize; }

    void Update() override;
    void OnEnable() override;

private:
    void RebuildSizes();
    void Layout(bool rebindAll);
    float ScreenToCanvasScale() const;

    int32_t itemCount_ = 0;
    std::vector<float> starts_;  // top of each item, then the content's end
    std::vector<std::unique_ptr<ListViewsHolder>> holders_;
    float offset_ = 0;
    float velocity_ = 0;  // canvas units per second
    bool dragging_ = false;
    float dragVelocity_ = 0;
    bool animating_ = false;
    float animFrom_ = 0, animTo_ = 0, animTime_ = 0, animDuration_ = 0;
    bool dirty_ = true;
    bool rebindAll_ = false;
};

// Items of a list view, kept in step with it (the adapters' data holder).
template <class T>
class ListData {
public:
    explicit ListData(ListView& view) : view_(&view) {}

    std::size_t Count() const { return items_.size(); }
    T& operator[](std::size_t i) { return items_.at(i); }
    const T& operator[](std::size_t i) const { return items_.at(i); }
    const std::vector<T>& List() const { return items_; }

    void ResetItems(std::vector<T> items) {
        items_ = std::move(items);
        view_->ResetItems(static_cast<int32_t>(items_.size()));
    }
    void InsertItems(std::size_t index, std::vector<T> items) {
        index = std::min(index, items_.size());
        auto n = static_cast<int32_t>(items.size());
        items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index),
                      std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
        view_->InsertItems(static_cast<int32_t>(index), n);
    }
    void InsertItemsAtEnd(std::vector<T> items) { InsertItems(items_.size(), std::move(items)); }
    void RemoveItems(std::size_t index, std::size_t count) {
        if (index >= items_.size()) return;
        count = std::min(count, items_.size() - index);
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index),
                     items_.begin() + static_cast<std::ptrdiff_t>(index + count));
        view_->RemoveItems(static_cast<int32_t>(index), static_cast<int32_t>(count));
    }

private:
    ListView* view_;
    std::vector<T> items_;
};

}  // namespace Engine::UI
