// Tweens: values animated over time by the frame loop (one `TweenManager` per `Context`,
// stepped after the routines each frame).
//
//     ctx.Tweens().Move(hero.transform(), {0, 2, 5}, 0.5).SetEase(Ease::OutSine).OnComplete([] { ... });
//     auto seq = ctx.Tweens().Sequence();
//     seq.Append(ctx.Tweens().Float(getX, setX, 120, 0.3)).AppendInterval(2).Append(...);
//     seq.OnComplete([&] { busy = false; });
//
// Contract:
// - A tween starts on the first tween step after it is made (or after its delay): then it reads
//   its start value, so the value may change between creation and start. It advances by each
//   frame's scaled duration (`SetIgnoreTimeScale` for real time). Duration 0 jumps to the end.
// - Time is never lost at boundaries: time past the end of a loop goes into the next loop, and a
//   tween created by a completion callback is advanced at once by the time its predecessor ran
//   past its end (so chains of tweens stay on the clock).
// - Easing: `Ease::OutQuad` by default for tweens, linear for sequences; any curve through
//   `SetEase(EaseCurve)`. Loops: `SetLoops(n, type)`, n = -1 endless; Restart, Yoyo (every other
//   loop backwards) or Incremental (each loop continues from the last end).
// - Callbacks: `OnStart` (after the delay), `OnUpdate` (every step), `OnStepComplete` (each loop),
//   `OnComplete` (once, at the end), `OnKill` (when removed for any reason). A callback that
//   throws is logged at error level.
// - A finished tween is removed; `Kill()` removes it at once without completing it (no
//   OnComplete), `Kill(true)` or `Complete()` first jumps it to its end. Tweens of transforms and
//   of components are killed when their game object is destroyed (`SetTarget` for others).
// - Sequences: `Append` places a tween at the current end, `Join` at the start of the item placed
//   last, `Insert` at a time; intervals and callbacks likewise. A tween placed in a sequence is
//   driven by it and no longer on its own. Endless loops inside a sequence play once.
// - Handles are weak: using the handle of a finished or killed tween does nothing.
// - Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Ease.hpp"
#include "platform/engine/Math.hpp"

namespace Engine {

class GameObject;
class Transform;
class TweenManager;

enum class LoopType { Restart, Yoyo, Incremental };

// Implemented by widgets and materials with a colour (fade and colour tweens).
class IColorTarget {
public:
    virtual ~IColorTarget() = default;
    virtual Color GetColor() const = 0;
    virtual void SetColor(Color color) = 0;
};

// Implemented by images with a fill amount (0..1).
class IFillTarget {
public:
    virtual ~IFillTarget() = default;
    virtual float GetFillAmount() const = 0;
    virtual void SetFillAmount(float amount) = 0;
};

namespace TweenDetail {
class Node;
}

class TweenHandle {
public:
    using Callback = std::function<void()>;

    TweenHandle() = default;
    explicit TweenHandle(std::weak_ptr<TweenDetail::Node> node) : node_(std::move(node)) {}

    TweenHandle& SetEase(Ease ease);
    TweenHandle& SetEase(EaseCurve curve);
    TweenHandle& SetDelay(double seconds);
    TweenHandle& SetLoops(int32_t loops, LoopType type = LoopType::Restart);
    // The end value is an offset from the start value.
    TweenHandle& SetRelative(bool relative = true);
    TweenHandle& SetIgnoreTimeScale(bool ignore = true);
    // Killed when this object is destroyed.
    TweenHandle& SetTarget(GameObject* target);

    TweenHandle& OnStart(Callback callback);
    TweenHandle& OnUpdate(Callback callback);
    TweenHandle& OnStepComplete(Callback callback);
    TweenHandle& OnComplete(Callback callback);
    TweenHandle& OnKill(Callback callback);

    void Kill(bool complete = false);
    void Complete() { Kill(true); }
    void Pause();
    void Play();

    // Not killed and not finished.
    bool IsActive() const;
    bool IsPlaying() const;
    // One loop's duration; with `includeLoops` the whole run (delay included; -1 when endless).
    double Duration(bool includeLoops = true) const;
    // Time run since the tween began, delay included.
    double Elapsed() const;

    std::shared_ptr<TweenDetail::Node> Lock() const { return node_.lock(); }

protected:
    std::weak_ptr<TweenDetail::Node> node_;
};

class SequenceHandle : public TweenHandle {
public:
    using TweenHandle::TweenHandle;

    SequenceHandle& Append(const TweenHandle& tween);
    SequenceHandle& Join(const TweenHandle& tween);
    SequenceHandle& Insert(double atSeconds, const TweenHandle& tween);
    SequenceHandle& AppendInterval(double seconds);
    // Shifts everything placed so far later by `seconds`.
    SequenceHandle& PrependInterval(double seconds);
    SequenceHandle& AppendCallback(Callback callback);
    SequenceHandle& InsertCallback(double atSeconds, Callback callback);
};

class TweenManager {
public:
    using FloatGetter = std::function<float()>;
    using FloatSetter = std::function<void(float)>;
    using Vector3Getter = std::function<Vector3()>;
    using Vector3Setter = std::function<void(Vector3)>;
    using ColorGetter = std::function<Color()>;
    using ColorSetter = std::function<void(Color)>;

    TweenManager();
    ~TweenManager();
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    TweenHandle Move(Transform& transform, Vector3 end, double duration);
    TweenHandle LocalMove(Transform& transform, Vector3 end, double duration);
    TweenHandle LocalMoveY(Transform& transform, float end, double duration);
    TweenHandle Scale(Transform& transform, Vector3 end, double duration);
    TweenHandle Scale(Transform& transform, float end, double duration) {
        return Scale(transform, {end, end, end}, duration);
    }
    // World-space jump to `end`: `jumps` arcs of height `power` on top of the straight path.
    TweenHandle Jump(Transform& transform, Vector3 end, float power, int32_t jumps, double duration);
    TweenHandle LocalJump(Transform& transform, Vector3 end, float power, int32_t jumps, double duration);
    TweenHandle Fade(IColorTarget& target, float alpha, double duration);
    TweenHandle ColorTo(IColorTarget& target, Color end, double duration);
    TweenHandle FillAmount(IFillTarget& target, float end, double duration);

    TweenHandle Float(FloatGetter get, FloatSetter set, float end, double duration);
    TweenHandle Vector3To(Vector3Getter get, Vector3Setter set, Vector3 end, double duration);
    TweenHandle ColorTo(ColorGetter get, ColorSetter set, Color end, double duration);
    TweenHandle Fade(ColorGetter get, ColorSetter set, float alpha, double duration);
    // Calls `callback` after `seconds`.
    TweenHandle DelayedCall(double seconds, std::function<void()> callback);
    SequenceHandle Sequence();

    // One tween step: `seconds` of game time (`unscaledSeconds` for tweens ignoring time scale).
    void Step(double seconds, double unscaledSeconds);
    void Step(double seconds) { Step(seconds, seconds); }

    void KillTarget(const GameObject* target, bool complete = false);
    void KillAll();
    // Tweens running on their own (tweens inside sequences are counted with their sequence).
    std::size_t ActiveCount() const;

private:
    friend class TweenHandle;
    friend class SequenceHandle;
    friend class TweenDetail::Node;

    TweenHandle Add(const std::shared_ptr<TweenDetail::Node>& node);
    void Advance(const std::shared_ptr<TweenDetail::Node>& node, double seconds);
    void Detach(TweenDetail::Node& node);
    void Prune();

    std::vector<std::shared_ptr<TweenDetail::Node>> tweens_;
    std::vector<std::shared_ptr<TweenDetail::Node>> credited_;
    double spawnCredit_ = 0;
    int stepping_ = 0;
};

}  // namespace Engine
