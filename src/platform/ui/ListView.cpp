/*
 * Shows a long list with few rows: holders are made for items in view and handed on to other items
 * as the list scrolls. Changes of the item count or the offset lead to Layout, which finds the
 * visible range, binds the rows and places them. dirty_ marks item starts that must be measured
 * again, rebindAll_ rows whose contents are stale, and both stay set while the view is not live.
 * Drags, the wheel and SmoothScrollTo move offset_ through SetScrollOffset, and Advance carries on
 * an animation or the coasting after a drag.
 */
#include "platform/ui/ListView.hpp"

#include <algorithm>
#include <cmath>

#include "platform/engine/Context.hpp"

namespace Engine::UI {

void ListView::ResetItems(int32_t count) {
    itemCount_ = std::max(count, 0);
    dirty_ = true;
    rebindAll_ = true;
    Layout(true);
}

void ListView::InsertItems(int32_t index, int32_t count) {
    if (count <= 0) return;
    index = std::clamp(index, 0, itemCount_);
    itemCount_ += count;
    // Rows at or after the insertion point now show later items.
    for (auto& h : holders_)
        if (h->ItemIndex >= index) h->ItemIndex += count;
    dirty_ = true;
    rebindAll_ = true;
    Layout(true);
}

// Holders follow their items: when 3 of 10 items go at index 4, the holder of item 8 becomes that
// of item 5, and those of 4 to 6 get -1, which frees them for reuse in Layout. A count past the
// end is cut first, so that itemCount_ cannot go below 0.
void ListView::RemoveItems(int32_t index, int32_t count) {
    if (count <= 0 || index < 0 || index >= itemCount_) return;
    count = std::min(count, itemCount_ - index);
    itemCount_ -= count;
    for (auto& h : holders_) {
        if (h->ItemIndex >= index + count)
            h->ItemIndex -= count;
        else if (h->ItemIndex >= index)
            h->ItemIndex = -1;
    }
    dirty_ = true;
    rebindAll_ = true;
    Layout(true);
}

void ListView::Refresh() {
    rebindAll_ = true;
    Layout(true);
}

// starts_ has one entry more than there are items; the last is the full content height. Paddings
// of 10, a spacing of 5 and two items of 50 give 10, 65 and 125. The binary search in Layout needs
// the starts in rising order.
void ListView::RebuildSizes() {
    starts_.assign(static_cast<std::size_t>(itemCount_) + 1, 0);
    float y = PaddingTop;
    for (int32_t i = 0; i < itemCount_; ++i) {
        starts_[static_cast<std::size_t>(i)] = y;
        y += std::max(0.0f, GetItemSize(i)) + (i + 1 < itemCount_ ? Spacing : 0.0f);
    }
    starts_[static_cast<std::size_t>(itemCount_)] = y + PaddingBottom;
    dirty_ = false;
}

float ListView::ContentSize() const {
    return starts_.empty() ? PaddingTop + PaddingBottom : starts_.back();
}

float ListView::ViewportSize() const {
    auto* rt = GetComponent<RectTransform>();
    return rt != nullptr ? rt->LocalRect().height : 0.0f;
}

float ListView::MaxScrollOffset() const {
    return std::max(0.0f, ContentSize() - ViewportSize());
}

float ListView::ItemStart(int32_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= starts_.size()) return 0;
    return starts_[static_cast<std::size_t>(index)];
}

void ListView::SetScrollOffset(float offset) {
    if (dirty_) RebuildSizes();
    float clamped = std::clamp(offset, 0.0f, MaxScrollOffset());
    if (clamped == offset_) return;
    offset_ = clamped;
    Layout(false);
}

bool ListView::SmoothScrollTo(int32_t index, float duration, float spacing) {
    if (dirty_) RebuildSizes();
    if (index < 0 || index >= itemCount_) return false;
    // The clamp makes an item near the end stop at the last reachable offset instead of at the top
    // edge.
    float target = std::clamp(ItemStart(index) - spacing, 0.0f, MaxScrollOffset());
    velocity_ = 0;
    if (duration <= 0) {
        animating_ = false;
        SetScrollOffset(target);
        return true;
    }
    animating_ = true;
    animFrom_ = offset_;
    animTo_ = target;
    animTime_ = 0;
    animDuration_ = duration;
    return true;
}

void ListView::StopMovement() {
    velocity_ = 0;
    animating_ = false;
}

std::vector<ListViewsHolder*> ListView::VisibleHolders() const {
    std::vector<ListViewsHolder*> out;
    for (const auto& h : holders_)
        if (h->ItemIndex >= 0) out.push_back(h.get());
    std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->ItemIndex < b->ItemIndex; });
    return out;
}

void ListView::Layout(bool rebindAll) {
    if (!IsActiveAndEnabled()) return;  // laid out once the view is live
    if (dirty_) RebuildSizes();
    rebindAll = rebindAll || rebindAll_;
    rebindAll_ = false;
    offset_ = std::clamp(offset_, 0.0f, MaxScrollOffset());
    float view = ViewportSize();
    // Items overlapping [offset, offset + view].
    int32_t first = 0, last = -1;
    if (itemCount_ > 0) {
        auto begin = starts_.begin(), end = starts_.begin() + itemCount_;
        // upper_bound finds the first item starting beyond the offset, so the one before it is the
        // first to show: starts 10 and 65 with offset 40 give item 0. Within the top padding the
        // result is -1, raised to 0.
        first = static_cast<int32_t>(std::upper_bound(begin, end, offset_) - begin) - 1;
        first = std::max(first, 0);
        last = first;
        while (last + 1 < itemCount_ && starts_[static_cast<std::size_t>(last) + 1] < offset_ + view) ++last;
    }
    // Free rows outside the range; keep the rest where they are.
    std::vector<bool> shown(static_cast<std::size_t>(std::max(0, last - first + 1)), false);
    std::vector<ListViewsHolder*> free;
    for (auto& h : holders_) {
        if (h->ItemIndex >= first && h->ItemIndex <= last &&
            !shown[static_cast<std::size_t>(h->ItemIndex - first)]) {
            shown[static_cast<std::size_t>(h->ItemIndex - first)] = true;
        } else {
            h->ItemIndex = -1;
            free.push_back(h.get());
        }
    }
    for (int32_t i = first; i <= last; ++i) {
        if (shown[static_cast<std::size_t>(i - first)]) {
            if (rebindAll)
                for (auto& h : holders_)
                    if (h->ItemIndex == i) UpdateViewsHolder(*h);
            continue;
        }
        // A freed row still carries its former item's contents, so UpdateViewsHolder must set
        // everything that can differ between items. A new holder is made only when none is free,
        // and stays in holders_ for later use.
        ListViewsHolder* h = nullptr;
        if (!free.empty()) {
            h = free.back();
            free.pop_back();
        } else {
            auto made = CreateViewsHolder(i);
            if (!made || made->root == nullptr) continue;
            if (made->rect == nullptr) made->rect = made->root->GetComponent<RectTransform>();
            if (made->rect == nullptr) made->rect = &made->root->AddComponent<RectTransform>();
            made->CollectViews();
            holders_.push_back(std::move(made));
            h = holders_.back().get();
        }
        h->ItemIndex = i;
        h->root->SetActive(true);
        UpdateViewsHolder(*h);
    }
    for (ListViewsHolder* h : free) h->root->SetActive(false);
    // Place the rows: anchored to the top, stretched across.
    for (auto& h : holders_) {
        if (h->ItemIndex < 0) continue;
        RectTransform& r = *h->rect;
        r.SetAnchors({0, 1}, {1, 1});
        r.Pivot = {0.5f, 1};
        r.SizeDelta = {0, GetItemSize(h->ItemIndex)};
        // y grows upwards from the top edge: an item starting at 65 with offset 40 is placed at
        // -25, that is 25 below the edge.
        r.AnchoredPosition = {0, offset_ - ItemStart(h->ItemIndex)};
    }
}

float ListView::ScreenToCanvasScale() const {
    auto* rt = GetComponent<RectTransform>();
    Canvas* canvas = rt != nullptr ? rt->GetCanvas() : nullptr;
    return canvas != nullptr ? 1.0f / canvas->ScaleFactor() : 1.0f;
}

void ListView::OnBeginDrag(PointerEventData&) {
    dragging_ = true;
    animating_ = false;
    velocity_ = 0;
    dragVelocity_ = 0;
}

void ListView::OnDrag(PointerEventData& e) {
    // Dragging up (y grows) moves the content up: the offset grows.
    float d = e.delta.y * ScreenToCanvasScale();
    SetScrollOffset(offset_ + d);
    double dt = GetContext().GetTime().UnscaledDeltaTime();
    // The speed in canvas units per second that OnEndDrag passes to the coasting in Advance: 10
    // units in 0.02 s make 500. A zero time step keeps the former value, as it cannot be divided
    // by.
    if (dt > 0) dragVelocity_ = static_cast<float>(d / dt);
}

void ListView::OnEndDrag(PointerEventData&) {
    dragging_ = false;
    velocity_ = dragVelocity_;
}

void ListView::OnScroll(PointerEventData& e) {
    animating_ = false;
    velocity_ = 0;
    SetScrollOffset(offset_ - e.scrollDelta.y * ScrollSensitivity);
}

void ListView::OnEnable() {
    Layout(true);
}

void ListView::Advance(float dt) {
    if (animating_) {
        animTime_ += dt;
        float t = std::clamp(animTime_ / animDuration_, 0.0f, 1.0f);
        // Quick at first and slow at the end: at t = 0.5 the list has already covered 0.75 of the
        // way.
        float eased = 1 - (1 - t) * (1 - t);  // out-quadratic
        SetScrollOffset(animFrom_ + (animTo_ - animFrom_) * eased);
        if (t >= 1) animating_ = false;
    } else if (!dragging_ && velocity_ != 0) {
        SetScrollOffset(offset_ + velocity_ * dt);
        // Raising the rate to the power dt makes the slowdown independent of the frame rate: a
        // rate of 0.25 leaves half the speed after 0.5 s and a quarter after 1 s, in however many
        // steps. Below 1 unit per second, or at either end, coasting stops.
        velocity_ *= std::pow(DecelerationRate, dt);
        if (std::abs(velocity_) < 1 || offset_ <= 0 || offset_ >= MaxScrollOffset()) velocity_ = 0;
    }
    // Layout runs at every update, even at rest, so that a changed viewport height is picked up
    // here.
    if (dirty_ || rebindAll_)
        Layout(true);
    else
        Layout(false);
}

void ListView::Update() {
    Advance(static_cast<float>(GetContext().GetTime().UnscaledDeltaTime()));
}

}  // namespace Engine::UI
