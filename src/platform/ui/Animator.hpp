// Animators with named triggers: a small state machine of animation clips.
//
// - An `AnimatorController` (shared by the animators that use it) has states, each with a clip,
//   and transitions: on a trigger from one state (or from any state, `AnyState`), or when a
//   non-looping clip ends ("exit" transitions).
// - `SetTrigger(name)` sets the trigger; on the animator's next update the first transition of
//   the current state (then of any state) on a set trigger fires and consumes it. A trigger
//   that no transition takes stays set until one does, or `ResetTrigger`.
// - A clip animates properties of its object by curves of time (seconds): anchored position or
//   local position, local scale, rotation about the view axis, and opacity (the CanvasGroup's
//   alpha if there is one, else the colour alpha of the object's graphics).
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/engine/AnimationCurve.hpp"
#include "platform/engine/GameObject.hpp"

namespace Engine::UI {

enum class AnimatedProperty { PositionX, PositionY, ScaleX, ScaleY, ScaleAll, RotationZ, Alpha };

struct AnimationClip {
    struct Track {
        AnimatedProperty property;
        AnimationCurve curve;
    };
    std::string name;
    float length = 1;  // seconds
    bool loop = false;
    std::vector<Track> tracks;
};

class AnimatorController {
public:
    static constexpr const char* AnyState = "";

    void AddState(std::string name, AnimationClip clip);
    void AddTransition(std::string from, std::string trigger, std::string to);
    void AddExitTransition(std::string from, std::string to);
    // The state an animator starts in: the first one added unless set.
    void SetDefaultState(std::string name) { defaultState_ = std::move(name); }

    const AnimationClip* Clip(const std::string& state) const;
    const std::string& DefaultState() const;
    bool HasState(const std::string& state) const { return Clip(state) != nullptr; }

    struct Transition {
        std::string from, trigger, to;  // empty trigger: on the clip's end
    };
    const std::vector<Transition>& Transitions() const { return transitions_; }

private:
    std::vector<std::pair<std::string, AnimationClip>> states_;
    std::vector<Transition> transitions_;
    std::string defaultState_;
};

class Animator : public Component {
public:
    std::shared_ptr<AnimatorController> controller;
    float Speed = 1;

    void SetTrigger(const std::string& name) { triggers_.insert(name); }
    void ResetTrigger(const std::string& name) { triggers_.erase(name); }
    bool IsTriggerSet(const std::string& name) const { return triggers_.count(name) != 0; }
    // Jumps to a state at its start.
    void Play(const std::string& state);
    const std::string& CurrentState() const { return state_; }
    float StateTime() const { return time_; }

    // One step of `dt` seconds (Update calls it with the frame time).
    void Advance(float dt);

protected:
    void OnEnable() override;
    void Update() override;

private:
    void Apply();
    bool TryTransitions();

    std::set<std::string> triggers_;
    std::string state_;
    float time_ = 0;
};

}  // namespace Engine::UI
