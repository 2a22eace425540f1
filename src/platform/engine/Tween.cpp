/*
 * Runs animations over time. The factories of TweenManager wrap a getter and setter, a transform
 * or a callback in a shared node. On each Step, Advance adds the frame's seconds to every
 * top-level node, and Goto turns that position into a loop and a progress, which Render eases and
 * hands to the node's Apply. A sequence's Apply calls Goto on its children, which Detach has taken
 * off the manager's list, so one clock drives the whole tree. Handles hold weak pointers and
 * change nodes in place. Callbacks may create or kill tweens in mid-step, so removal waits until
 * the step ends, and time left over passes through spawnCredit_ and credited_.
 */
#include "platform/engine/Tween.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <utility>

#include "platform/engine/GameObject.hpp"
#include "platform/engine/Log.hpp"

namespace Engine {

namespace TweenDetail {

// Exceptions stop here and are logged, so a throwing callback cannot cut short the step that is
// driving the other tweens. An empty callback is skipped.
void Guard(const std::function<void()>& callback, const char* what) {
    if (!callback) return;
    try {
        callback();
    } catch (const std::exception& e) {
        Log::Error(std::string("Tween ") + what + " callback failed: " + e.what());
    } catch (...) {
        Log::Error(std::string("Tween ") + what + " callback failed");
    }
}

// Common state and timing of all tweens. Subclasses supply Startup, which captures start values,
// and Apply, which writes an eased value; Goto decides when each is called.
class Node {
public:
    virtual ~Node() = default;

    TweenManager* manager = nullptr;
    Node* parent = nullptr;  // the sequence driving this one
    double duration = 0;
    double delay = 0;
    int32_t loops = 1;
    LoopType loopType = LoopType::Restart;
    Ease ease = Ease::OutQuad;
    EaseCurve curve;
    bool relative = false;
    bool ignoreTimeScale = false;
    GameObject* target = nullptr;
    std::function<void()> onStart, onUpdate, onStepComplete, onComplete, onKill;

    double position = 0;  // time run, delay included
    double credit = 0;    // overrun handed over by the tween whose callback made this one
    bool started = false;
    bool complete = false;
    bool killed = false;
    bool paused = false;
    // Loops already reported through onStepComplete; Goto catches it up when a step crosses loop
    // ends.
    int64_t completedLoops = 0;
    // Highest loop drawn so far, or -1 when nothing has been drawn since the start or the last
    // Rewind.
    int64_t renderedLoop = -1;

    bool Endless() const { return loops < 0; }
    virtual double LoopDuration() const { return duration; }
    // Delay plus every loop; infinity when endless.
    double FullDuration() const {
        if (Endless()) return std::numeric_limits<double>::infinity();
        // The delay counts once, not per loop: delay 0.5, duration 2 and 3 loops give 6.5.
        return delay + LoopDuration() * std::max<int32_t>(loops, 1);
    }

    // Renders the tween `time` seconds after it began (delay included).
    void Goto(double time) {
        if (killed) return;
        double t = time - delay;
        // Still inside the delay: nothing is read, drawn or called. A sequence also relies on this
        // for children whose time has not come, as it passes them a negative time.
        if (t < 0) return;
        if (!started) {
            // Set before the callbacks run, because an OnStart that calls Kill(true) enters Goto
            // again and must not start the tween twice.
            started = true;
            Startup();
            Guard(onStart, "start");
            if (killed) return;
        }
        const double d = LoopDuration();
        const int64_t count = std::max<int32_t>(loops, 1);
        int64_t loop = 0;
        double progress = 1;
        bool done = false;
        if (d <= 0) {
            loop = Endless() ? 0 : count - 1;
            done = true;  // an endless loop of nothing would never end a step
        } else if (!Endless() && t >= d * static_cast<double>(count)) {
            // At or past the end, stay in the last loop at progress 1. With duration 2, 3 loops
            // and t = 6, the division below would give loop 3 at progress 0, which is the start of
            // a loop that does not exist.
            loop = count - 1;
            done = true;
        } else {
            // With duration 2 and t = 5 this gives loop 2 at progress 0.5, so time past a loop's
            // end carries into the next one.
            loop = static_cast<int64_t>(std::floor(t / d));
            progress = (t - static_cast<double>(loop) * d) / d;
        }
        // A step rarely lands exactly on a loop's end, so the old loop is first drawn at its end.
        // For a sequence this fires the items still due before OnNewLoop resets them. Loops
        // skipped entirely are not drawn.
        if (loop > renderedLoop && renderedLoop >= 0) {
            Render(1.0, renderedLoop);  // finish the loop left behind
            OnNewLoop();
        }
        renderedLoop = std::max(renderedLoop, loop);
        if (loop > completedLoops) {
            // At most 1000 step callbacks are made per call, so a tiny duration with a long step
            // cannot stall the frame. Going from 10 to 5000 loops moves the count to 4000 and
            // reports the last 1000.
            if (loop - completedLoops > 1000) completedLoops = loop - 1000;
            while (completedLoops < loop && !killed) {
                ++completedLoops;
                Guard(onStepComplete, "step");
            }
        }
        if (killed) return;
        Render(progress, loop);
        Guard(onUpdate, "update");
        // The catch-up above reports loops up to the last but one; the last is reported here, just
        // before onComplete. The complete flag keeps this to one time, as a sequence goes on
        // calling Goto on children that have ended.
        if (done && !complete && !killed) {
            complete = true;
            completedLoops = count;
            Guard(onStepComplete, "step");
            Guard(onComplete, "complete");
        }
    }

    // Makes the tween play again from the start (sequence loops); start values are kept.
    virtual void Rewind() {
        // started stays set, so the next Goto neither reads the start value again nor repeats
        // onStart.
        complete = false;
        completedLoops = 0;
        renderedLoop = -1;
    }

    // Only containers need this; the manager compares a node's own target itself.
    virtual void KillTarget(const GameObject* /*object*/) {}

protected:
    virtual void Startup() {}
    virtual void Apply(float eased, int64_t loop) = 0;
    virtual void OnNewLoop() {}

private:
    void Render(double progress, int64_t loop) {
        // Odd Yoyo loops run backwards, and the flip comes before easing: progress 0.25 in loop 1
        // is eased as 0.75. Two Yoyo loops therefore finish at p = 0, back on the start value.
        bool backwards = loopType == LoopType::Yoyo && loop % 2 == 1;
        float p = static_cast<float>(backwards ? 1.0 - progress : progress);
        float eased = curve ? curve(p) : Evaluate(ease, p);
        // Apply sees a loop number above 0 only for Incremental, where it shifts the value by
        // whole distances.
        Apply(eased, loopType == LoopType::Incremental ? loop : 0);
    }
};

template <class T>
T Mix(T a, T b, float t) {
    // t is not clamped, so a curve that overshoots 1 carries the value past the end and back.
    return a + (b - a) * t;
}
template <>
Color Mix(Color a, Color b, float t) {
    return Color::LerpUnclamped(a, b, t);
}
// Overload resolution prefers these plain Color functions to the templates below, so ValueNode can
// use the same calls for every value type. Channels are not clamped.
Color Offset(Color a, Color b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a};
}
Color Difference(Color a, Color b) {
    return {a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a};
}
Color Times(Color a, float s) {
    return {a.r * s, a.g * s, a.b * s, a.a * s};
}
template <class T>
T Offset(T a, T b) {
    return a + b;
}
template <class T>
T Difference(T a, T b) {
    return a - b;
}
template <class T>
T Times(T a, float s) {
    return a * s;
}

// Animates one value through a getter, called once at the start, and a setter, called on every
// step.
template <class T>
class ValueNode : public Node {
public:
    std::function<T()> get;
    std::function<void(T)> set;
    T end{};

protected:
    void Startup() override {
        start_ = get();
        // Turns the offset into an absolute end. This must happen once only, which holds because
        // Goto calls Startup a single time, even across Rewind.
        if (relative) end = Offset(start_, end);
    }
    void Apply(float eased, int64_t loop) override {
        T value = Mix(start_, end, eased);
        // From 10 to 15 at eased 0.5 in Incremental loop 2, the value is 12.5 + 5 * 2 = 22.5.
        if (loop > 0) value = Offset(value, Times(Difference(end, start_), static_cast<float>(loop)));
        set(value);
    }

private:
    T start_{};
};

// Moves a transform along a straight line and adds a row of parabolic hops to its y.
class JumpNode : public Node {
public:
    Transform* transform = nullptr;
    bool local = false;
    Vector3 end{};
    float power = 1;
    int32_t jumps = 1;

protected:
    void Startup() override {
        start_ = Read();
        if (relative) end = start_ + end;
    }
    void Apply(float eased, int64_t loop) override {
        Vector3 p = Vector3::LerpUnclamped(start_, end, eased);
        if (loop > 0) p += (end - start_) * static_cast<float>(loop);
        // f is the position within the current hop. With 2 jumps, eased 0.25 gives f = 0.5, the
        // top of the first hop, where 4 * f * (1 - f) is 1 and the added height equals power.
        float f = eased * static_cast<float>(std::max(jumps, 1));
        f -= std::floor(f);
        // Once the end is reached or overshot there is no hop, so the transform sits on the
        // straight path.
        if (eased >= 1.0f) f = 0;
        p.y += power * 4.0f * f * (1.0f - f);
        if (local)
            transform->SetLocalPosition(p);
        else
            transform->SetPosition(p);
    }

private:
    Vector3 Read() const { return local ? transform->LocalPosition() : transform->Position(); }
    Vector3 start_{};
};

// Has no value to animate; DelayedCall uses its delay and onComplete alone.
class CallbackNode : public Node {
protected:
    void Apply(float, int64_t) override {}
};

// A timeline of tweens and callbacks. Items stay in the order they were placed, not sorted by
// time, and Apply visits them in that order.
class SequenceNode : public Node {
public:
    struct Item {
        double at = 0;
        std::shared_ptr<Node> tween;  // or a callback
        std::function<void()> callback;
        // Callbacks need this flag because Apply sees them as due on every step after their time;
        // OnNewLoop and Rewind clear it.
        bool fired = false;
    };
    std::vector<Item> items;
    double lastPlaced = 0;  // start of the item placed last (for Join)
    double length = 0;

    // Linear keeps sequence time equal to item time; any other ease speeds up and slows down the
    // whole timeline.
    SequenceNode() { ease = Ease::Linear; }
    double LoopDuration() const override { return length; }

    void Rewind() override {
        Node::Rewind();
        for (Item& item : items) {
            item.fired = false;
            if (item.tween) item.tween->Rewind();
        }
    }
    void KillTarget(const GameObject* object) override {
        for (Item& item : items) {
            if (!item.tween) continue;
            // The child keeps its slot and Goto ignores it from now on, so the other items still
            // play at their planned times.
            if (item.tween->target == object) item.tween->killed = true;
            item.tween->KillTarget(object);
        }
    }
    void Place(double at, std::shared_ptr<Node> tween) {
        tween->parent = this;
        // An endless child would make the length infinite, so this must come before FullDuration
        // is read.
        if (tween->Endless()) tween->loops = 1;
        // The child's length is taken now, so its delay and loops have to be set before it is
        // placed. A child of 0.5 placed at 1 in a sequence of length 1.2 extends it to 1.5.
        length = std::max(length, at + tween->FullDuration());
        lastPlaced = at;
        items.push_back({at, std::move(tween), {}, false});
    }
    // Leaves lastPlaced alone, so a later Join still lines up with the last tween rather than with
    // this callback.
    void PlaceCallback(double at, std::function<void()> callback) {
        length = std::max(length, at);
        items.push_back({at, nullptr, std::move(callback), false});
    }
    void Shift(double seconds) {
        for (Item& item : items) item.at += seconds;
        length += seconds;
        // Moves along with the items, so Join after a shift still finds the start of the last
        // tween.
        lastPlaced += seconds;
    }

protected:
    void Apply(float eased, int64_t) override {
        const double now = static_cast<double>(eased) * length;
        for (std::size_t i = 0; i < items.size() && !killed; ++i) {
            Item& item = items[i];
            if (item.tween) {
                item.tween->Goto(now - item.at);
            } else if (!item.fired && now >= item.at) {
                // Set before the call, since a callback that completes the sequence with
                // Kill(true) runs Apply again and would otherwise fire this item twice.
                item.fired = true;
                Guard(item.callback, "sequence");
            }
        }
    }
    // Resets the items only. Rewind would also clear the sequence's own loop counts, which Goto is
    // still using.
    void OnNewLoop() override {
        for (Item& item : items) {
            item.fired = false;
            if (item.tween) item.tween->Rewind();
        }
    }
};

}  // namespace TweenDetail

using TweenDetail::Node;

// ---- Handles ----

namespace {
// Shared guard of the setters: does nothing when the node is gone or killed, and the locked
// pointer keeps it alive while f runs.
template <class F>
void With(const std::weak_ptr<Node>& weak, F&& f) {
    if (auto node = weak.lock())
        if (!node->killed) f(*node);
}
}  // namespace

TweenHandle& TweenHandle::SetEase(Ease ease) {
    With(node_, [&](Node& n) {
        n.ease = ease;
        // Render prefers a curve over the named ease, so an old curve has to go for the new ease
        // to count.
        n.curve = nullptr;
    });
    return *this;
}
TweenHandle& TweenHandle::SetEase(EaseCurve curve) {
    With(node_, [&](Node& n) { n.curve = std::move(curve); });
    return *this;
}
TweenHandle& TweenHandle::SetDelay(double seconds) {
    With(node_, [&](Node& n) { n.delay = std::max(0.0, seconds); });
    return *this;
}
TweenHandle& TweenHandle::SetLoops(int32_t loops, LoopType type) {
    With(node_, [&](Node& n) {
        // Any negative count means endless, and 0 is treated as 1.
        n.loops = loops < 0 ? -1 : std::max<int32_t>(loops, 1);
        n.loopType = type;
    });
    return *this;
}
TweenHandle& TweenHandle::SetRelative(bool relative) {
    // Read only in Startup, so it has no effect once the tween has started.
    With(node_, [&](Node& n) { n.relative = relative; });
    return *this;
}
TweenHandle& TweenHandle::SetIgnoreTimeScale(bool ignore) {
    // Step reads this for top-level tweens; a tween inside a sequence follows the sequence's
    // clock.
    With(node_, [&](Node& n) { n.ignoreTimeScale = ignore; });
    return *this;
}
TweenHandle& TweenHandle::SetTarget(GameObject* target) {
    With(node_, [&](Node& n) { n.target = target; });
    return *this;
}
TweenHandle& TweenHandle::OnStart(Callback callback) {
    With(node_, [&](Node& n) { n.onStart = std::move(callback); });
    return *this;
}
TweenHandle& TweenHandle::OnUpdate(Callback callback) {
    With(node_, [&](Node& n) { n.onUpdate = std::move(callback); });
    return *this;
}
TweenHandle& TweenHandle::OnStepComplete(Callback callback) {
    With(node_, [&](Node& n) { n.onStepComplete = std::move(callback); });
    return *this;
}
TweenHandle& TweenHandle::OnComplete(Callback callback) {
    With(node_, [&](Node& n) { n.onComplete = std::move(callback); });
    return *this;
}
TweenHandle& TweenHandle::OnKill(Callback callback) {
    With(node_, [&](Node& n) { n.onKill = std::move(callback); });
    return *this;
}

// Completing draws the end value and runs the remaining callbacks before onKill. An endless tween
// has no end to jump to and is just killed.
void TweenHandle::Kill(bool complete) {
    auto node = node_.lock();
    if (!node || node->killed) return;
    if (complete && !node->complete && !node->Endless()) {
        node->position = node->FullDuration();
        node->Goto(node->position);
    }
    // Callbacks run by Goto may have killed the tween already; without this check onKill would run
    // twice.
    if (node->killed) return;
    node->killed = true;
    TweenDetail::Guard(node->onKill, "kill");
    if (node->manager != nullptr && node->parent == nullptr) node->manager->Prune();
}

void TweenHandle::Pause() {
    // Advance skips paused tweens, so their position stands still and Play resumes from there
    // without catching up.
    With(node_, [](Node& n) { n.paused = true; });
}
void TweenHandle::Play() {
    With(node_, [](Node& n) { n.paused = false; });
}

bool TweenHandle::IsActive() const {
    auto node = node_.lock();
    return node && !node->killed && !node->complete;
}
bool TweenHandle::IsPlaying() const {
    auto node = node_.lock();
    return node && !node->killed && !node->complete && !node->paused;
}
double TweenHandle::Duration(bool includeLoops) const {
    auto node = node_.lock();
    if (!node) return 0;
    if (!includeLoops) return node->LoopDuration();
    return node->Endless() ? -1 : node->FullDuration();
}
double TweenHandle::Elapsed() const {
    auto node = node_.lock();
    // May exceed the full duration by the overrun of the last step, since Advance does not clamp
    // it.
    return node ? node->position : 0;
}

namespace {
TweenDetail::SequenceNode* AsSequence(const std::shared_ptr<Node>& node) {
    return dynamic_cast<TweenDetail::SequenceNode*>(node.get());
}

// A tween may enter a sequence once, before it has started, and never a sequence it contains.
std::shared_ptr<Node> Placeable(const std::shared_ptr<Node>& seq, const TweenHandle& tween) {
    auto node = tween.Lock();
    if (!node || node->killed || node->parent != nullptr || node->started || node == seq) {
        Log::Warning("Tween not added to the sequence: it has started, ended or belongs to a sequence");
        return nullptr;
    }
    return node;
}
}  // namespace

SequenceHandle& SequenceHandle::Append(const TweenHandle& tween) {
    auto seq = node_.lock();
    if (!seq || seq->killed) return *this;
    if (auto node = Placeable(seq, tween)) {
        // Taken off the manager first, or the tween would be stepped both on its own and by the
        // sequence. The local pointer keeps it alive in between.
        seq->manager->Detach(*node);
        AsSequence(seq)->Place(AsSequence(seq)->length, node);
    }
    return *this;
}

SequenceHandle& SequenceHandle::Join(const TweenHandle& tween) {
    auto seq = node_.lock();
    if (!seq || seq->killed) return *this;
    if (auto node = Placeable(seq, tween)) {
        seq->manager->Detach(*node);
        // Starts together with the tween placed last, and lengthens the sequence only if it ends
        // later.
        AsSequence(seq)->Place(AsSequence(seq)->lastPlaced, node);
    }
    return *this;
}

SequenceHandle& SequenceHandle::Insert(double atSeconds, const TweenHandle& tween) {
    auto seq = node_.lock();
    if (!seq || seq->killed) return *this;
    if (auto node = Placeable(seq, tween)) {
        seq->manager->Detach(*node);
        // This also becomes the start used by a following Join, while Append still goes to the end
        // of the whole sequence.
        AsSequence(seq)->Place(std::max(0.0, atSeconds), node);
    }
    return *this;
}

SequenceHandle& SequenceHandle::AppendInterval(double seconds) {
    With(node_, [&](Node& n) {
        auto& s = static_cast<TweenDetail::SequenceNode&>(n);
        // Only the length grows. After a 0.3 tween and an interval of 2, the next Append starts at
        // 2.3, and a trailing interval delays the sequence's completion.
        s.length += std::max(0.0, seconds);
    });
    return *this;
}

SequenceHandle& SequenceHandle::PrependInterval(double seconds) {
    With(node_, [&](Node& n) { static_cast<TweenDetail::SequenceNode&>(n).Shift(std::max(0.0, seconds)); });
    return *this;
}

SequenceHandle& SequenceHandle::AppendCallback(Callback callback) {
    With(node_, [&](Node& n) {
        auto& s = static_cast<TweenDetail::SequenceNode&>(n);
        s.PlaceCallback(s.length, std::move(callback));
    });
    return *this;
}

SequenceHandle& SequenceHandle::InsertCallback(double atSeconds, Callback callback) {
    With(node_, [&](Node& n) {
        static_cast<TweenDetail::SequenceNode&>(n).PlaceCallback(std::max(0.0, atSeconds),
                                                                 std::move(callback));
    });
    return *this;
}

// ---- Manager ----

TweenManager::TweenManager() = default;

// Runs the onKill callbacks of the tweens still alive while the manager's members still exist.
TweenManager::~TweenManager() {
    KillAll();
}

TweenHandle TweenManager::Add(const std::shared_ptr<Node>& node) {
    node->manager = this;
    tweens_.push_back(node);
    // Above 0 only while Advance is inside the Goto of a tween that has run past its end, so a
    // tween made by its callbacks is queued to receive the overrun in this same Step.
    if (stepping_ > 0 && spawnCredit_ > 0) {
        node->credit = spawnCredit_;
        credited_.push_back(node);
    }
    return TweenHandle(node);
}

namespace {
template <class T>
std::shared_ptr<TweenDetail::ValueNode<T>> MakeValue(std::function<T()> get, std::function<void(T)> set,
                                                     T end, double duration) {
    auto node = std::make_shared<TweenDetail::ValueNode<T>>();
    node->get = std::move(get);
    node->set = std::move(set);
    node->end = end;
    node->duration = std::max(0.0, duration);
    return node;
}

// Widgets and materials that are components die with their game object.
GameObject* OwnerOf(const Component* component) {
    return component != nullptr ? &component->gameObject() : nullptr;
}
}  // namespace

TweenHandle TweenManager::Move(Transform& t, Vector3 end, double duration) {
    auto node = MakeValue<Vector3>([&t] { return t.Position(); }, [&t](Vector3 v) { t.SetPosition(v); }, end,
                                   duration);
    // The lambdas hold a reference to the transform; the target is what lets KillTarget find this
    // tween when the object goes away.
    node->target = &t.gameObject();
    return Add(node);
}

TweenHandle TweenManager::LocalMove(Transform& t, Vector3 end, double duration) {
    auto node = MakeValue<Vector3>([&t] { return t.LocalPosition(); },
                                   [&t](Vector3 v) { t.SetLocalPosition(v); }, end, duration);
    node->target = &t.gameObject();
    return Add(node);
}

TweenHandle TweenManager::LocalMoveY(Transform& t, float end, double duration) {
    auto node = MakeValue<float>([&t] { return t.LocalPosition().y; },
                                 [&t](float y) {
                                     // The whole position is read afresh on each step, so other
                                     // tweens can move x and z meanwhile.
                                     Vector3 p = t.LocalPosition();
                                     p.y = y;
                                     t.SetLocalPosition(p);
                                 },
                                 end, duration);
    node->target = &t.gameObject();
    return Add(node);
}

TweenHandle TweenManager::Scale(Transform& t, Vector3 end, double duration) {
    auto node = MakeValue<Vector3>([&t] { return t.LocalScale(); }, [&t](Vector3 v) { t.SetLocalScale(v); },
                                   end, duration);
    node->target = &t.gameObject();
    return Add(node);
}

TweenHandle TweenManager::Jump(Transform& t, Vector3 end, float power, int32_t jumps, double duration) {
    auto node = std::make_shared<TweenDetail::JumpNode>();
    node->transform = &t;
    node->end = end;
    node->power = power;
    node->jumps = jumps;
    node->duration = std::max(0.0, duration);
    node->target = &t.gameObject();
    return Add(node);
}

TweenHandle TweenManager::LocalJump(Transform& t, Vector3 end, float power, int32_t jumps, double duration) {
    TweenHandle h = Jump(t, end, power, jumps, duration);
    // Setting this after Add is early enough, because the flag is first read when the tween starts
    // in a later Advance.
    static_cast<TweenDetail::JumpNode&>(*h.Lock()).local = true;
    return h;
}

TweenHandle TweenManager::Fade(IColorTarget& target, float alpha, double duration) {
    TweenHandle h = Fade([&target] { return target.GetColor(); }, [&target](Color c) { target.SetColor(c); },
                         alpha, duration);
    // A target that is not a Component gets no owner, so KillTarget will not find the tween; its
    // handle has to end it before the target is destroyed.
    h.SetTarget(OwnerOf(dynamic_cast<const Component*>(&target)));
    return h;
}

TweenHandle TweenManager::ColorTo(IColorTarget& target, Color end, double duration) {
    TweenHandle h = ColorTo([&target] { return target.GetColor(); },
                            [&target](Color c) { target.SetColor(c); }, end, duration);
    h.SetTarget(OwnerOf(dynamic_cast<const Component*>(&target)));
    return h;
}

TweenHandle TweenManager::FillAmount(IFillTarget& target, float end, double duration) {
    TweenHandle h =
        Float([&target] { return target.GetFillAmount(); },
              [&target](float v) { target.SetFillAmount(std::clamp(v, 0.0f, 1.0f)); }, end, duration);
    h.SetTarget(OwnerOf(dynamic_cast<const Component*>(&target)));
    return h;
}

TweenHandle TweenManager::Float(FloatGetter get, FloatSetter set, float end, double duration) {
    return Add(MakeValue<float>(std::move(get), std::move(set), end, duration));
}

TweenHandle TweenManager::Vector3To(Vector3Getter get, Vector3Setter set, Vector3 end, double duration) {
    return Add(MakeValue<Vector3>(std::move(get), std::move(set), end, duration));
}

TweenHandle TweenManager::ColorTo(ColorGetter get, ColorSetter set, Color end, double duration) {
    return Add(MakeValue<Color>(std::move(get), std::move(set), end, duration));
}

TweenHandle TweenManager::Fade(ColorGetter get, ColorSetter set, float alpha, double duration) {
    // Only the alpha moves; the colour itself is read afresh on every step.
    FloatGetter getAlpha = [get] { return get().a; };
    // getAlpha was built first with its own copy of get, so the original can be moved from here.
    FloatSetter setAlpha = [get = std::move(get), set = std::move(set)](float a) {
        Color c = get();
        c.a = a;
        set(c);
    };
    return Add(MakeValue<float>(std::move(getAlpha), std::move(setAlpha), alpha, duration));
}

TweenHandle TweenManager::DelayedCall(double seconds, std::function<void()> callback) {
    auto node = std::make_shared<TweenDetail::CallbackNode>();
    node->duration = 0;
    node->delay = std::max(0.0, seconds);
    // The callback occupies the OnComplete slot, so setting OnComplete on the returned handle
    // replaces it.
    node->onComplete = std::move(callback);
    return Add(node);
}

SequenceHandle TweenManager::Sequence() {
    auto node = std::make_shared<TweenDetail::SequenceNode>();
    // An empty sequence has length 0 and would finish on its next step, so it should be filled
    // right after it is made.
    Add(node);
    return SequenceHandle(node);
}

void TweenManager::Detach(Node& node) {
    std::erase_if(tweens_, [&](const std::shared_ptr<Node>& n) { return n.get() == &node; });
    // A tween made in a completion callback and then placed in a sequence must not spend the
    // credit on its own as well.
    std::erase_if(credited_, [&](const std::shared_ptr<Node>& n) { return n.get() == &node; });
}

void TweenManager::Advance(const std::shared_ptr<Node>& node, double seconds) {
    if (node->killed || node->paused || node->parent != nullptr) return;
    node->position += seconds;
    const double full = node->FullDuration();
    // With a full duration of 0.5 and a position of 0.55, tweens made by the callbacks get 0.05.
    // For endless tweens the full duration is infinite, so the credit is 0.
    spawnCredit_ = node->position >= full ? node->position - full : 0;
    node->Goto(node->position);
    // Cleared before onKill runs, so tweens made by that callback start without credit.
    spawnCredit_ = 0;
    if (node->complete && !node->killed) {
        node->killed = true;
        TweenDetail::Guard(node->onKill, "kill");
    }
}

void TweenManager::Step(double seconds, double unscaledSeconds) {
    ++stepping_;
    const std::size_t count = tweens_.size();
    // The count is fixed up front, so tweens added by callbacks wait for the next step unless they
    // carry credit. The second test is needed because callbacks can also shrink the list.
    for (std::size_t i = 0; i < count && i < tweens_.size(); ++i) {
        // Copied, not referenced: a callback may grow the list and move its elements, or drop this
        // node from it.
        std::shared_ptr<Node> node = tweens_[i];
        Advance(node, node->ignoreTimeScale ? unscaledSeconds : seconds);
    }
    // Tweens made by completion callbacks take up the time their predecessor ran over.
    while (!credited_.empty()) {
        std::vector<std::shared_ptr<Node>> batch;
        // Advancing a batch may queue further tweens, so each round works on its own list and the
        // loop goes on until a chain has used up its time.
        batch.swap(credited_);
        for (const auto& node : batch) {
            double credit = std::exchange(node->credit, 0.0);
            Advance(node, credit);
        }
    }
    // Must come before Prune, which does nothing while a step is running.
    --stepping_;
    Prune();
}

void TweenManager::Prune() {
    // Step walks the list by index, so erasing now would shift nodes it has not reached. Killed
    // nodes stay until the step ends and are skipped by Advance.
    if (stepping_ > 0) return;
    std::erase_if(tweens_, [](const std::shared_ptr<Node>& n) { return n->killed; });
}

void TweenManager::KillTarget(const GameObject* target, bool complete) {
    // Tweens without an owner have a null target, so a null argument would match all of them.
    if (target == nullptr) return;
    // Works on a copy because Kill prunes the list and its callbacks may add to it.
    std::vector<std::shared_ptr<Node>> all = tweens_;
    for (const auto& node : all) {
        if (node->killed) continue;
        if (node->target == target) {
            TweenHandle(node).Kill(complete);
        } else {
            // The node itself belongs to something else, but a sequence may still hold children of
            // this target.
            node->KillTarget(target);
        }
    }
    Prune();
}

void TweenManager::KillAll() {
    std::vector<std::shared_ptr<Node>> all = tweens_;
    for (const auto& node : all) TweenHandle(node).Kill(false);
    // Also drops tweens that onKill callbacks created during the loop above.
    tweens_.clear();
    credited_.clear();
}

std::size_t TweenManager::ActiveCount() const {
    // Paused tweens count as active; killed ones still waiting for Prune do not.
    return static_cast<std::size_t>(std::count_if(tweens_.begin(), tweens_.end(),
                                                  [](const auto& n) { return !n->killed && !n->complete; }));
}

}  // namespace Engine
