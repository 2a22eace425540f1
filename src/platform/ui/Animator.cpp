/*
 * Plays clips on an object as a small state machine. Each update goes through Advance, which takes
 * at most one triggered transition, moves the clock, wraps or ends the clip, and has Apply write
 * the curves' values into the object. Play alone changes the state; it rewinds the clock and
 * applies the clip's start at once. The controller is only read by the animator, which keeps its
 * own state, time and triggers.
 */
#include "platform/ui/Animator.hpp"

#include <cmath>

#include "platform/engine/Context.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/RectTransform.hpp"

namespace Engine::UI {

void AnimatorController::AddState(std::string name, AnimationClip clip) {
    // Copies the name before the next line moves it away. A default set earlier by SetDefaultState
    // is kept.
    if (defaultState_.empty() && states_.empty()) defaultState_ = name;
    states_.emplace_back(std::move(name), std::move(clip));
}

void AnimatorController::AddTransition(std::string from, std::string trigger, std::string to) {
    transitions_.push_back({std::move(from), std::move(trigger), std::move(to)});
}

// The empty trigger marks an exit transition: TryTransitions passes over it, and Advance looks for
// it when a clip ends.
void AnimatorController::AddExitTransition(std::string from, std::string to) {
    transitions_.push_back({std::move(from), "", std::move(to)});
}

// The first state of that name wins. The pointer is into `states_`, so a later AddState may
// invalidate it.
const AnimationClip* AnimatorController::Clip(const std::string& state) const {
    for (const auto& [name, clip] : states_)
        if (name == state) return &clip;
    return nullptr;
}

const std::string& AnimatorController::DefaultState() const {
    return defaultState_;
}

void Animator::OnEnable() {
    // An animator that already has a state resumes it when enabled again, rather than starting
    // over.
    if (controller && state_.empty()) Play(controller->DefaultState());
}

void Animator::Play(const std::string& state) {
    if (!controller || !controller->HasState(state)) return;
    state_ = state;
    time_ = 0;
    Apply();
}

bool Animator::TryTransitions() {
    // Transitions from the current state go first, then those from any state, each pass in the
    // order they were added.
    for (bool any : {false, true})
        for (const auto& t : controller->Transitions()) {
            if (t.trigger.empty() || (any ? !t.from.empty() : t.from != state_)) continue;
            // Tests and consumes the trigger in one step. It comes after the state check, so a
            // trigger meant for another state stays set.
            if (triggers_.erase(t.trigger) == 0) continue;
            Play(t.to);
            return true;
        }
    return false;
}

void Animator::Advance(float dt) {
    if (!controller) return;
    // Covers a controller assigned after OnEnable ran.
    if (state_.empty()) Play(controller->DefaultState());
    TryTransitions();
    const AnimationClip* clip = controller->Clip(state_);
    if (clip == nullptr) return;
    time_ += dt * Speed;
    if (time_ >= clip->length) {
        if (clip->loop && clip->length > 0) {
            // Keeps the overshoot so the loop stays in time: 2.2 s into a 2 s clip goes on at 0.2.
            time_ = std::fmod(time_, clip->length);
        } else {
            // Stops exactly at the end so the final values are shown. Without an exit transition
            // the object holds them.
            time_ = clip->length;
            Apply();
            for (const auto& t : controller->Transitions())
                if (t.trigger.empty() && t.from == state_) {
                    Play(t.to);
                    return;
                }
            return;
        }
    }
    Apply();
}

void Animator::Update() {
    Advance(static_cast<float>(GetContext().GetTime().DeltaTime()));
}

void Animator::Apply() {
    const AnimationClip* clip = controller ? controller->Clip(state_) : nullptr;
    if (clip == nullptr) return;
    Transform& t = transform();
    auto* rt = GetComponent<RectTransform>();
    for (const auto& track : clip->tracks) {
        float v = track.curve.Evaluate(time_);
        switch (track.property) {
            case AnimatedProperty::PositionX:
            case AnimatedProperty::PositionY: {
                bool x = track.property == AnimatedProperty::PositionX;
                if (rt != nullptr) {
                    (x ? rt->AnchoredPosition.x : rt->AnchoredPosition.y) = v;
                } else {
                    // Reads the position back and changes one axis, so X and Y tracks can be
                    // combined.
                    Vector3 p = t.LocalPosition();
                    (x ? p.x : p.y) = v;
                    t.SetLocalPosition(p);
                }
                break;
            }
            case AnimatedProperty::ScaleX:
            case AnimatedProperty::ScaleY:
            case AnimatedProperty::ScaleAll: {
                Vector3 s = t.LocalScale();
                if (track.property == AnimatedProperty::ScaleAll)
                    s = {v, v, v};
                else
                    (track.property == AnimatedProperty::ScaleX ? s.x : s.y) = v;
                t.SetLocalScale(s);
                break;
            }
            case AnimatedProperty::RotationZ: {
                Vector3 e = t.LocalEulerAngles();
                e.z = v;
                t.SetLocalEulerAngles(e);
                break;
            }
            case AnimatedProperty::Alpha:
                if (auto* g = GetComponent<CanvasGroup>())
                    g->Alpha = v;
                else
                    for (Graphic* gr : gameObject().GetComponents<Graphic>()) gr->color.a = v;
                break;
        }
    }
}

}  // namespace Engine::UI
