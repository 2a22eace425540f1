/*
 * Turns SDL events into InputEvents and hands queued events, in order, to UI handlers, focus
 * navigation and signals. Dispatch empties the queue into Handle, which keeps state between
 * events: held_ for keys that are down, pointers_ for presses in progress. A pointer's down event
 * picks the objects for the press and the drag, and later moves and the release start from those.
 * As objects may be freed between events, they are remembered with their id and looked up again
 * through Alive.
 */
#include "platform/input/EventSystem.hpp"

#include <algorithm>

#include <SDL.h>

#include "platform/engine/Context.hpp"
#include "platform/ui/Focus.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/RectTransform.hpp"

namespace Engine {

namespace {

// Climbs from the object towards the root and returns the first active, enabled component that
// implements Handler, so a hit on a label inside a button reaches the button's handler. A null
// object gives null.
template <class Handler>
Handler* FindHandler(GameObject* o) {
    for (Transform* t = o != nullptr ? &o->transform() : nullptr; t != nullptr; t = t->Parent()) {
        for (const auto& c : t->gameObject().Components())
            if (c->IsActiveAndEnabled())
                if (auto* h = dynamic_cast<Handler*>(c.get())) return h;
    }
    return nullptr;
}

template <class Handler>
GameObject* HandlerObject(GameObject* o) {
    auto* h = FindHandler<Handler>(o);
    return h != nullptr ? &dynamic_cast<Component*>(h)->gameObject() : nullptr;
}

bool FindId(Transform& t, uint64_t id, GameObject*& found) {
    if (t.gameObject().Id() == id) {
        found = &t.gameObject();
        return true;
    }
    for (Transform* child : t.Children())
        if (FindId(*child, id, found)) return true;
    return false;
}

}  // namespace

Key KeyFromSdlKeycode(int32_t keycode) {
    // Letters, digits and function keys are contiguous runs in both enumerations.
    auto run = [keycode](int32_t first, int32_t last, Key firstKey) {
        // SDLK_c is two past SDLK_a, so it becomes the key two past Key::A. Unknown stands for no
        // match and lets the next run try.
        return keycode >= first && keycode <= last
                   ? static_cast<Key>(static_cast<int32_t>(firstKey) + (keycode - first))
                   : Key::Unknown;
    };
    if (Key k = run(SDLK_a, SDLK_z, Key::A); k != Key::Unknown) return k;
    if (Key k = run(SDLK_0, SDLK_9, Key::Num0); k != Key::Unknown) return k;
    if (Key k = run(SDLK_F1, SDLK_F12, Key::F1); k != Key::Unknown) return k;
    struct Named {
        SDL_Keycode code;
        Key key;
    };
    static constexpr Named named[] = {
        {SDLK_SPACE, Key::Space},
        {SDLK_RETURN, Key::Return},
        {SDLK_KP_ENTER, Key::Return},
        {SDLK_ESCAPE, Key::Escape},
        {SDLK_BACKSPACE, Key::Backspace},
        {SDLK_TAB, Key::Tab},
        {SDLK_DELETE, Key::Delete},
        {SDLK_LEFT, Key::Left},
        {SDLK_RIGHT, Key::Right},
        {SDLK_UP, Key::Up},
        {SDLK_DOWN, Key::Down},
        {SDLK_HOME, Key::Home},
        {SDLK_END, Key::End},
        {SDLK_PAGEUP, Key::PageUp},
        {SDLK_PAGEDOWN, Key::PageDown},
        {SDLK_LSHIFT, Key::LeftShift},
        {SDLK_RSHIFT, Key::RightShift},
        {SDLK_LCTRL, Key::LeftCtrl},
        {SDLK_RCTRL, Key::RightCtrl},
        {SDLK_LALT, Key::LeftAlt},
        {SDLK_RALT, Key::RightAlt},
        {SDLK_BACKQUOTE, Key::Backquote},
    };
    for (const Named& n : named)
        if (n.code == keycode) return n.key;
    return Key::Unknown;
}

// An empty result means the event is to be dropped. The sizes w and h scale finger positions, and
// mouse gives the place of a wheel event.
std::optional<InputEvent> TranslateSdlEvent(const SDL_Event& e, int w, int h, Vector2 mouse) {
    auto fw = static_cast<float>(w), fh = static_cast<float>(h);
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // SDL can also report touches as mouse events under this id; letting them through
            // would handle a touch twice, as the finger cases below cover it.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
                return std::nullopt;
            return e.type == SDL_MOUSEBUTTONDOWN
                       ? InputEvent::Down({static_cast<float>(e.button.x), static_cast<float>(e.button.y)})
                       : InputEvent::Up({static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) return std::nullopt;
            return InputEvent::Move({static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)});
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            // SDL gives finger positions as fractions of the window: x 0.25 at a width of 800 is
            // 200.
            Vector2 p{e.tfinger.x * fw, e.tfinger.y * fh};
            // Keeps the low 31 bits of SDL's 64-bit id, so the result is never negative:
            // 0x80000005 becomes 5.
            auto id = static_cast<int32_t>(e.tfinger.fingerId & 0x7FFFFFFF);
            if (e.type == SDL_FINGERDOWN) return InputEvent::Down(p, id);
            if (e.type == SDL_FINGERUP) return InputEvent::Up(p, id);
            return InputEvent::Move(p, id);
        }
        case SDL_MOUSEWHEEL:
            return InputEvent::Wheel(mouse, {e.wheel.preciseX, e.wheel.preciseY});
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (e.type == SDL_KEYDOWN && e.key.repeat != 0) return std::nullopt;
            const Key key = KeyFromSdlKeycode(e.key.keysym.sym);
            if (key == Key::Unknown) return std::nullopt;
            return InputEvent::Key(key, e.type == SDL_KEYDOWN);
        }
        case SDL_TEXTINPUT:
            if (e.text.text[0] == '\0') return std::nullopt;
            return InputEvent::Text(e.text.text);
        default:
            return std::nullopt;
    }
}

// Window y grows downwards and event y upwards: at height 720, y 100 becomes 620. Raycast takes
// the unflipped position, so only data for handlers goes through here.
Vector2 EventSystem::ToEventSpace(Vector2 p) const {
    return {p.x, static_cast<float>(context_->GetScreen().Height()) - p.y};
}

// Never dereferences o, which may already be freed; it is only tested for null, and the live trees
// are searched for the id. World hands out ids from a counter, so unlike an address an id doesn't
// pass to a later object.
GameObject* EventSystem::Alive(GameObject* o, uint64_t id) const {
    if (o == nullptr) return nullptr;
    GameObject* found = nullptr;
    for (GameObject* root : context_->Objects().RootObjects())
        if (FindId(root->transform(), id, found)) break;
    return found != nullptr && !found->IsDestroyed() && found->ActiveInHierarchy() ? found : nullptr;
}

GameObject* EventSystem::Raycast(Vector2 p) const {
    return UI::RaycastAt(*context_, p);
}

// Returns whether the focus took the key; on false the caller sends it on as a signal.
bool EventSystem::Navigate(Key key) {
    using UI::FocusMove;
    UI::FocusNavigator& focus = UI::FocusNavigator::Of(*context_);
    const bool shift = held_.count(Key::LeftShift) != 0 || held_.count(Key::RightShift) != 0;
    switch (key) {
        case Key::Tab:
            return focus.Move(*context_, shift ? FocusMove::Previous : FocusMove::Next);
        case Key::Up:
            return focus.Move(*context_, FocusMove::Up);
        case Key::Down:
            return focus.Move(*context_, FocusMove::Down);
        case Key::Left:
            return focus.Move(*context_, FocusMove::Left);
        case Key::Right:
            return focus.Move(*context_, FocusMove::Right);
        case Key::Return:
        case Key::Space:
            return focus.Press(*context_);
        default:
            return false;
    }
}

bool EventSystem::Navigate(PadButton button) {
    switch (button) {
        case PadButton::DPadUp:
            return Navigate(Key::Up);
        case PadButton::DPadDown:
            return Navigate(Key::Down);
        case PadButton::DPadLeft:
            return Navigate(Key::Left);
        case PadButton::DPadRight:
            return Navigate(Key::Right);
        case PadButton::A:
            return Navigate(Key::Return);
        default:
            return false;
    }
}

void EventSystem::Dispatch() {
    pressed_.clear();
    std::vector<InputEvent> events;
    // Swapped out, so events queued by a handler wait for the next Dispatch and can't upset this
    // loop.
    events.swap(queue_);
    for (const InputEvent& e : events) Handle(e);
}

void EventSystem::Handle(const InputEvent& e) {
    using Kind = InputEvent::Kind;
    switch (e.kind) {
        case Kind::KeyDown:
            // A second down for a held key does nothing. A new one goes to an active text input,
            // else to focus navigation, else out as KeyPressedSignal, so arrows typed into a text
            // field don't move the focus.
            if (held_.insert(e.key).second) {
                pressed_.insert(e.key);
                const auto* request = context_->Services().Find<TextInputRequest>();
                if (request != nullptr && request->active)
                    context_->Signals().Send(TextKeySignal{e.key});
                else if (!Navigate(e.key))
                    context_->Signals().Send(KeyPressedSignal{e.key});
            }
            return;
        case Kind::KeyUp:
            if (held_.erase(e.key) != 0) context_->Signals().Send(KeyReleasedSignal{e.key});
            return;
        case Kind::PadButtonDown:
            if (!Navigate(e.padButton))
                context_->Signals().Send(PadButtonSignal{e.padButton, true, e.device});
            return;
        case Kind::PadButtonUp:
            context_->Signals().Send(PadButtonSignal{e.padButton, false, e.device});
            return;
        case Kind::PadAxis:
            context_->Signals().Send(PadAxisSignal{e.padAxis, e.value, e.device});
            return;
        case Kind::PadAdded:
        case Kind::PadRemoved:
            context_->Signals().Send(PadConnectionSignal{e.device, e.kind == Kind::PadAdded});
            return;
        case Kind::Text:
            context_->Signals().Send(TextInputSignal{e.text});
            return;
        case Kind::Scroll: {
            PointerEventData data;
            data.position = ToEventSpace(e.position);
            data.scrollDelta = e.scroll;
            if (auto* h = FindHandler<IScrollHandler>(Raycast(e.position))) h->OnScroll(data);
            return;
        }
        case Kind::PointerDown: {
            if (auto* focus = UI::FocusNavigator::Find(*context_)) focus->PointerUsed();
            Pointer& p = pointers_[e.pointerId];
            // Clears what an earlier press left behind if its up event never came.
            p = Pointer{};
            p.data.pointerId = e.pointerId;
            p.data.position = p.data.pressPosition = ToEventSpace(e.position);
            p.hit = Raycast(e.position);
            p.hitId = p.hit != nullptr ? p.hit->Id() : 0;
            // The nearest down handler owns the press, or failing that the nearest click handler.
            // The drag target is chosen separately: pressing a button inside a scrolling list can
            // give the button the press and the list the drag.
            GameObject* pressObject = HandlerObject<IPointerDownHandler>(p.hit);
            if (pressObject == nullptr) pressObject = HandlerObject<IPointerClickHandler>(p.hit);
            p.data.pointerPress = pressObject;
            p.pressId = pressObject != nullptr ? pressObject->Id() : 0;
            p.dragTarget = HandlerObject<IDragHandler>(p.hit);
            p.dragId = p.dragTarget != nullptr ? p.dragTarget->Id() : 0;
            if (auto* h = FindHandler<IPointerDownHandler>(p.hit)) h->OnPointerDown(p.data);
            return;
        }
        case Kind::PointerMove: {
            auto it = pointers_.find(e.pointerId);
            if (it == pointers_.end()) return;  // hovering: nothing listens
            Pointer& p = it->second;
            Vector2 now = ToEventSpace(e.position);
            p.data.delta = now - p.data.position;
            p.data.position = now;
            GameObject* drag = Alive(p.dragTarget, p.dragId);
            if (drag == nullptr) return;
            if (!p.data.dragging) {
                // Measured from the press, not the last position, so small steps add up. Squares
                // avoid a root: with a threshold of 10, a move of (6, 8) gives 100, which is not
                // below 100 and starts the drag. The same event then also sends OnDrag.
                Vector2 d = now - p.data.pressPosition;
                if (d.x * d.x + d.y * d.y < DragThreshold * DragThreshold) return;
                p.data.dragging = true;
                if (auto* h = FindHandler<IBeginDragHandler>(drag)) h->OnBeginDrag(p.data);
            }
            if (auto* h = FindHandler<IDragHandler>(drag)) h->OnDrag(p.data);
            return;
        }
        case Kind::PointerUp: {
            auto it = pointers_.find(e.pointerId);
            if (it == pointers_.end()) return;
            // Copied and erased first, so the press is over before any handler runs, and later
            // moves of this pointer are ignored until its next down.
            Pointer p = it->second;
            pointers_.erase(it);
            Vector2 now = ToEventSpace(e.position);
            p.data.delta = now - p.data.position;
            p.data.position = now;
            GameObject* press = Alive(p.data.pointerPress, p.pressId);
            // Handlers must not see the stored pointer if its object is gone, so it is replaced by
            // the checked one or null.
            p.data.pointerPress = press;
            if (press != nullptr)
                if (auto* h = FindHandler<IPointerUpHandler>(press)) h->OnPointerUp(p.data);
            // A drag never ends in a click, even when released over the pressed object.
            if (p.data.dragging) {
                if (GameObject* drag = Alive(p.dragTarget, p.dragId))
                    if (auto* h = FindHandler<IEndDragHandler>(drag)) h->OnEndDrag(p.data);
                return;
            }
            if (press == nullptr) return;
            // The click needs the release to land on the pressed object or something below it in
            // the tree: a label inside a pressed button counts, a neighbour doesn't.
            GameObject* over = Raycast(e.position);
            bool inside =
                over != nullptr && (over == press || over->transform().IsChildOf(press->transform()));
            if (inside)
                if (auto* h = FindHandler<IPointerClickHandler>(press)) h->OnPointerClick(p.data);
            return;
        }
    }
}

}  // namespace Engine
