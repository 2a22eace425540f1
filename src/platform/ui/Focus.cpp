/*
 * Finds the object under a window point and moves the focus among buttons that a pointer could
 * reach. Buttons are collected from the live object tree on each call, filtered by a raycast at
 * their centres and sorted by position; Move and Press choose from that list. The focus is stored
 * as an object id, not a pointer, and looked up again each time, so a button that is destroyed,
 * hidden or covered is simply no longer found.
 */
#include "platform/ui/Focus.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "platform/engine/Context.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/ListView.hpp"
#include "platform/ui/RectTransform.hpp"

namespace Engine::UI {

namespace {

// Gathers the outermost enabled canvases. A disabled Canvas does not end the walk, so an enabled
// one below it is still found; an inactive object ends it for its whole branch.
void CollectCanvases(Transform& t, std::vector<Canvas*>& out) {
    GameObject& o = t.gameObject();
    if (!o.ActiveInHierarchy() || o.IsDestroyed()) return;
    if (auto* c = o.GetComponent<Canvas>(); c != nullptr && c->IsActiveAndEnabled()) {
        out.push_back(c);
        return;  // nested canvases draw with their parent
    }
    for (Transform* child : t.Children()) CollectCanvases(*child, out);
}

// Walks a canvas subtree in drawing order; the last hit wins.
void HitTest(Transform& t, Vector2 p, GameObject*& hit) {
    GameObject& o = t.gameObject();
    if (!o.ActiveInHierarchy() || o.IsDestroyed()) return;
    // A group that lets raycasts through takes its whole subtree out of the test, not just its own
    // graphics.
    if (auto* g = o.GetComponent<CanvasGroup>();
        g != nullptr && g->IsActiveAndEnabled() && !g->BlocksRaycasts)
        return;
    if (auto* mask = o.GetComponent<RectMask2D>(); mask != nullptr && mask->IsActiveAndEnabled()) {
        // A point outside the mask also misses the children, so a row scrolled out of a masked
        // list cannot be hit.
        if (auto* rt = o.GetComponent<RectTransform>(); rt != nullptr && !rt->ScreenRect().Contains(p))
            return;
    }
    for (Graphic* g : o.GetComponents<Graphic>())
        if (g->IsActiveAndEnabled() && g->RaycastTarget && g->ScreenRect().Contains(p)) hit = &o;
    for (Transform* child : t.Children()) HitTest(*child, p, hit);
}

// The RectTransform test is what lets RectOf use the component without a null check, so pass
// RectOf only buttons accepted here.
bool Candidate(const Button& b) {
    return b.IsActiveAndEnabled() && b.Focusable && b.onClick.ListenerCount() > 0 && b.IsInteractable() &&
           b.GetComponent<RectTransform>() != nullptr;
}

void CollectButtons(Transform& t, std::vector<Button*>& out) {
    GameObject& o = t.gameObject();
    if (!o.ActiveInHierarchy() || o.IsDestroyed()) return;
    for (Button* b : o.GetComponents<Button>())
        if (Candidate(*b)) out.push_back(b);
    for (Transform* child : t.Children()) CollectButtons(*child, out);
}

GameObject* FindActive(Transform& t, uint64_t id) {
    GameObject& o = t.gameObject();
    if (!o.ActiveInHierarchy() || o.IsDestroyed()) return nullptr;
    if (o.Id() == id) return &o;
    for (Transform* child : t.Children())
        if (GameObject* found = FindActive(*child, id)) return found;
    return nullptr;
}

Rect RectOf(const Button& b) {
    return b.GetComponent<RectTransform>()->ScreenRect();
}

// The centre must hit the button itself or something inside it, such as its label. A button with
// only its edge covered still counts.
bool Reachable(Context& context, const Button& b) {
    const GameObject* hit = RaycastAt(context, RectOf(b).Center());
    return hit != nullptr && (hit == &b.gameObject() || hit->transform().IsChildOf(b.transform()));
}

Vector2 Direction(FocusMove move) {
    switch (move) {
        case FocusMove::Up:
            return {0, -1};  // window pixels, y down
        case FocusMove::Down:
            return {0, 1};
        case FocusMove::Left:
            return {-1, 0};
        case FocusMove::Right:
            return {1, 0};
        default:
            return {0, 0};
    }
}

// The button's nearest scroll list.
ListView* ListAbove(const Button& b) {
    for (const Transform* t = &b.transform(); t != nullptr; t = t->Parent())
        if (auto* list = t->gameObject().GetComponent<ListView>();
            list != nullptr && list->IsActiveAndEnabled())
            return list;
    return nullptr;
}

}  // namespace

GameObject* RaycastAt(Context& context, Vector2 p) {
    std::vector<Canvas*> canvases;
    for (GameObject* root : context.Objects().RootObjects()) CollectCanvases(root->transform(), canvases);
    // The stable sort leaves canvases of equal order as the tree has them; the reverse walk below
    // then tries the topmost first and stops at its hit.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->SortingOrder < b->SortingOrder; });
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        GameObject* hit = nullptr;
        HitTest((*it)->transform(), p, hit);
        if (hit != nullptr) return hit;
    }
    return nullptr;
}

FocusNavigator& FocusNavigator::Of(Context& context) {
    return context.Services().GetOrCreate<FocusNavigator>();
}

FocusNavigator* FocusNavigator::Find(Context& context) {
    return context.Services().Find<FocusNavigator>();
}

std::vector<Button*> FocusNavigator::Focusables(Context& context) const {
    std::vector<Button*> all;
    for (GameObject* root : context.Objects().RootObjects()) CollectButtons(root->transform(), all);
    std::vector<Button*> reachable;
    for (Button* b : all)
        if (Reachable(context, *b)) reachable.push_back(b);
    std::stable_sort(reachable.begin(), reachable.end(), [](const Button* a, const Button* b) {
        const Vector2 ca = RectOf(*a).Center(), cb = RectOf(*b).Center();
        if (std::fabs(ca.y - cb.y) > RowTolerance) return ca.y < cb.y;
        return ca.x < cb.x;
    });
    return reachable;
}

// Searches a list already built, which saves the raycasts Focused would make. Id 0 means nothing
// is focused.
Button* FocusNavigator::FocusedIn(const std::vector<Button*>& focusables) const {
    if (focusedId_ == 0) return nullptr;
    for (Button* b : focusables)
        if (b->gameObject().Id() == focusedId_) return b;
    return nullptr;
}

// Checks the focused object alone, without building and sorting the full list.
Button* FocusNavigator::Focused(Context& context) const {
    if (focusedId_ == 0) return nullptr;
    for (GameObject* root : context.Objects().RootObjects())
        if (GameObject* object = FindActive(root->transform(), focusedId_)) {
            for (Button* b : object->GetComponents<Button>())
                if (Candidate(*b) && Reachable(context, *b)) return b;
            return nullptr;
        }
    return nullptr;
}

Button* FocusNavigator::Shown(Context& context) const {
    return visible_ ? Focused(context) : nullptr;
}

void FocusNavigator::Focus(const Button& button) {
    focusedId_ = button.gameObject().Id();
    visible_ = true;
}

// False means there was no button to focus at all; a move that finds nothing in its direction
// still answers true. With no current focus, any move goes to the first button.
bool FocusNavigator::Move(Context& context, FocusMove move) {
    const std::vector<Button*> focusables = Focusables(context);
    if (focusables.empty()) return false;
    Button* from = FocusedIn(focusables);
    if (from == nullptr) {
        Focus(*focusables.front());
        return true;
    }
    visible_ = true;
    if (move == FocusMove::Next || move == FocusMove::Previous) {
        const auto at = std::find(focusables.begin(), focusables.end(), from) - focusables.begin();
        const auto n = static_cast<std::ptrdiff_t>(focusables.size());
        // Adding n - 1 steps back without going negative: from 0 of 5, (0 + 4) % 5 is 4, the last
        // button.
        const std::ptrdiff_t next = (at + (move == FocusMove::Next ? 1 : n - 1)) % n;
        Focus(*focusables[static_cast<std::size_t>(next)]);
        return true;
    }
    if (MoveSpatially(context, move, focusables, *from)) return true;
    // Nothing that way: a list scrolls a row and shows what comes next.
    ListView* list = ListAbove(*from);
    if (list == nullptr || (move != FocusMove::Up && move != FocusMove::Down)) return true;
    const float before = list->ScrollOffset();
    const auto* listRect = list->GetComponent<RectTransform>();
    const Canvas* canvas = listRect != nullptr ? listRect->GetCanvas() : nullptr;
    // Rectangles are in screen pixels and the scroll offset in canvas units: at scale 1.5, a row
    // 90 pixels high scrolls 60 units. The lower bound keeps the division from zero.
    const float scale = std::max(1e-3f, canvas != nullptr ? canvas->ScaleFactor() : 1.0f);
    // Read before scrolling, because the row's rectangle may be different afterwards.
    const Vector2 was = RectOf(*from).Center();
    list->StopMovement();
    list->SetScrollOffset(before + (move == FocusMove::Down ? 1.0f : -1.0f) * RectOf(*from).height / scale);
    // Uses the distance the list really moved, which can be shorter than asked near its end.
    const float scrolled = (list->ScrollOffset() - before) * scale;  // screen pixels, content moved up
    if (scrolled == 0) return true;                                  // at the list's end
    // A step of no time brings the rows to their new places before Focusables reads them.
    list->Advance(0);
    // The rows are laid out anew (and may be rebound): look on from where the focused row went.
    const Vector2 origin{was.x, was.y - scrolled};
    const std::vector<Button*> again = Focusables(context);
    Button* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    const Vector2 dir = Direction(move);
    for (Button* b : again) {
        const Vector2 c = RectOf(*b).Center();
        const float primary = (c.x - origin.x) * dir.x + (c.y - origin.y) * dir.y;
        // Must be over a pixel ahead, so the row just left, now at the origin, is not chosen
        // again.
        if (primary <= 1.0f) continue;
        const float score = primary + 2 * std::fabs(c.x - origin.x);
        if (score < bestScore) {
            bestScore = score;
            best = b;
        }
    }
    // If nothing lies ahead the stored focus stays as it was, though the list has scrolled.
    if (best != nullptr) Focus(*best);
    return true;
}

bool FocusNavigator::MoveSpatially(Context& /*context*/, FocusMove move,
                                   const std::vector<Button*>& focusables, Button& from) {
    const Vector2 dir = Direction(move);
    const Rect f = RectOf(from);
    const Vector2 fc = f.Center();
    Button* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (Button* b : focusables) {
        if (b == &from) continue;
        const Rect r = RectOf(*b);
        const Vector2 c = r.Center();
        // The distance ahead along the direction; buttons beside or behind the focused one give
        // zero or less and are skipped.
        const float primary = (c.x - fc.x) * dir.x + (c.y - fc.y) * dir.y;
        if (primary <= 1.0f) continue;
        // Sideways distance between the rectangles' extents (0 when they overlap sideways).
        float side = 0;
        // A move left or right measures the vertical gap, a move up or down the horizontal one.
        if (dir.x != 0)
            side = std::max({0.0f, r.y - f.YMax(), f.y - r.YMax()});
        else
            side = std::max({0.0f, r.x - f.XMax(), f.x - r.XMax()});
        // Sideways gaps count double: a button 40 pixels below and 10 aside scores 60 and loses to
        // one 55 straight below.
        const float score = primary + 2 * side;
        if (score < bestScore) {
            bestScore = score;
            best = b;
        }
    }
    if (best == nullptr) return false;
    Focus(*best);
    return true;
}

bool FocusNavigator::Press(Context& context) {
    const std::vector<Button*> focusables = Focusables(context);
    if (focusables.empty()) return false;
    Button* focused = FocusedIn(focusables);
    // The first press only shows the focus, on the remembered button or else the first, so nothing
    // is clicked before the player can see which button it is.
    if (focused == nullptr || !visible_) {
        Focus(focused != nullptr ? *focused : *focusables.front());
        return true;
    }
    focused->Press();
    return true;
}

}  // namespace Engine::UI
