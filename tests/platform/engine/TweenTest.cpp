/*
 * Checks values that change over time: easing curves, single tweens, sequences, and tweens on
 * transforms, colours and fills. A tween reads its start value through a getter and writes eased
 * values through a setter as the manager is stepped. Most tests step a bare TweenManager by hand
 * with chosen lengths and compare a plain float with the value worked out for that moment. The
 * last two use a headless engine, where frames drive the manager, time scale applies and
 * destroying an object ends its tweens. Handles may outlive the tween they refer to.
 */
#include "platform/engine/Tween.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"
#include "support/Headless.hpp"

using namespace Engine;
using TestSupport::HeadlessEngine;

namespace {

struct Value {
    float v = 0;
    // Getter and setter hold this object's address, so a Value must stay in place and outlive any
    // step that still drives a tween on it.
    TweenManager::FloatGetter Get() {
        return [this] { return v; };
    }
    TweenManager::FloatSetter Set() {
        return [this](float x) { v = x; };
    }
};

class Panel : public Component, public IColorTarget, public IFillTarget {
public:
    Color color{0.2f, 0.4f, 0.6f, 1.0f};
    float fill = 0.5f;
    Color GetColor() const override { return color; }
    void SetColor(Color c) override { color = c; }
    float GetFillAmount() const override { return fill; }
    // Stores what it is given without a limit, so a fill kept within 0..1 was limited before it
    // got here.
    void SetFillAmount(float f) override { fill = f; }
};

}  // namespace

TEST(Ease, CurvesStartAtZeroEndAtOneAndOutQuadIsDefault) {
    // Relies on the enumerators being consecutive with Linear first and InOutBounce last; a curve
    // added after InOutBounce would go untested.
    for (int e = static_cast<int>(Ease::Linear); e <= static_cast<int>(Ease::InOutBounce); ++e) {
        EXPECT_FLOAT_EQ(Evaluate(static_cast<Ease>(e), 0.0f), 0.0f) << e;
        EXPECT_NEAR(Evaluate(static_cast<Ease>(e), 1.0f), 1.0f, 1e-6) << e;
    }
    // Out-quadratic is 1 - (1 - 0.5)^2 = 0.75, in-quadratic 0.5^2 = 0.25, and the first half of
    // in-out 2 * 0.25^2 = 0.125.
    EXPECT_FLOAT_EQ(Evaluate(Ease::OutQuad, 0.5f), 0.75f);
    EXPECT_FLOAT_EQ(Evaluate(Ease::InQuad, 0.5f), 0.25f);
    EXPECT_FLOAT_EQ(Evaluate(Ease::InOutQuad, 0.25f), 0.125f);
    // This curve overshoots its target before settling, so eased values are not confined to 0..1.
    EXPECT_GT(Evaluate(Ease::OutBack, 0.7f), 1.0f);

    TweenManager tweens;
    Value x;
    tweens.Float(x.Get(), x.Set(), 8, 1.0);
    tweens.Step(0.5);
    // Halfway in time gives 8 * 0.75 = 6; a linear default would give 4.
    EXPECT_FLOAT_EQ(x.v, 6.0f);  // out-quadratic unless told otherwise
}

TEST(Tween, TimingDelayAndCompletion) {
    TweenManager tweens;
    Value x;
    int started = 0, completed = 0, killed = 0;
    TweenHandle h = tweens.Float(x.Get(), x.Set(), 10, 1.0);
    h.SetEase(Ease::Linear)
        .SetDelay(0.5)
        .OnStart([&] { ++started; })
        .OnComplete([&] { ++completed; })
        .OnKill([&] { ++killed; });
    x.v = 2;  // the start value is read when the tween starts, not when it is made
    tweens.Step(0.25);
    EXPECT_EQ(started, 0);
    tweens.Step(0.5);
    EXPECT_EQ(started, 1);
    EXPECT_FLOAT_EQ(x.v, 4);  // 0.25 s into 1 s from 2 to 10
    tweens.Step(0.5);
    EXPECT_FLOAT_EQ(x.v, 8);
    EXPECT_EQ(completed, 0);
    EXPECT_TRUE(h.IsActive());
    // Now 1.25 s past the delay, longer than the tween lasts, so the value stops at 10 and does
    // not overshoot.
    tweens.Step(0.5);
    EXPECT_FLOAT_EQ(x.v, 10);
    EXPECT_EQ(completed, 1);
    // OnKill runs after a normal completion too, not just after Kill.
    EXPECT_EQ(killed, 1);
    EXPECT_FALSE(h.IsActive());
    tweens.Step(1);
    h.OnComplete([&] { ++completed; }).Kill(true);  // a finished tween's handle does nothing
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(tweens.ActiveCount(), 0u);

    int zero = 0;
    // With no duration the value still waits for the next step, which puts it straight at its end
    // and completes it once.
    tweens.Float(x.Get(), x.Set(), -1, 0).OnComplete([&] { ++zero; });
    tweens.Step(0.01);
    EXPECT_FLOAT_EQ(x.v, -1);
    EXPECT_EQ(zero, 1);
}

TEST(Tween, LoopsCarryLeftoverTime) {
    struct Case {
        LoopType type;
        int32_t loops;
        // Value 0.25 s into loop 2, for a tween from 0 to 10: Restart begins again and reaches
        // 2.5, Yoyo comes back from 10 to 7.5, Incremental goes on from 10 to 12.5.
        float at1_25;
        float atEnd;
    };
    const Case cases[] = {
        {LoopType::Restart, 2, 2.5f, 10.0f},
        {LoopType::Yoyo, 2, 7.5f, 0.0f},
        {LoopType::Incremental, 2, 12.5f, 20.0f},
        {LoopType::Restart, -1, 2.5f, 0.0f},  // endless: at 2 s it is at the start of loop 3
    };
    for (const Case& c : cases) {
        TweenManager tweens;
        Value x;
        int steps = 0, completed = 0;
        TweenHandle h = tweens.Float(x.Get(), x.Set(), 10, 1.0)
                            .SetEase(Ease::Linear)
                            .SetLoops(c.loops, c.type)
                            .OnStepComplete([&] { ++steps; })
                            .OnComplete([&] { ++completed; });
        tweens.Step(0.75);
        tweens.Step(0.5);  // crosses the loop boundary: 0.25 s go into loop 2
        EXPECT_FLOAT_EQ(x.v, c.at1_25) << static_cast<int>(c.type) << " " << c.loops;
        tweens.Step(0.75);
        EXPECT_NEAR(x.v, c.atEnd, 1e-5) << static_cast<int>(c.type) << " " << c.loops;
        // The last loop counts as well, and the endless tween has passed two loop ends without
        // completing.
        EXPECT_EQ(steps, 2);
        EXPECT_EQ(completed, c.loops < 0 ? 0 : 1);
        EXPECT_EQ(h.IsActive(), c.loops < 0);
    }
}

TEST(Tween, ChainedByCompletionLosesNoTime) {
    TweenManager tweens;
    Value x;
    TweenHandle second;
    // The callback adds a tween while the manager is in the middle of a step. By then x is already
    // at 3, which becomes the second tween's start value.
    tweens.Float(x.Get(), x.Set(), 3, 0.3).SetEase(Ease::Linear).OnComplete([&] {
        second = tweens.Float(x.Get(), x.Set(), 6, 0.3).SetEase(Ease::Linear);
    });
    tweens.Step(0.25);
    tweens.Step(0.25);  // first ends at 0.3; the second has run 0.2 of its 0.3 s
    // 0.2 s of 0.3 s from 3 to 6 gives 3 + 3 * 2/3 = 5.
    EXPECT_NEAR(x.v, 5.0f, 1e-5);
    tweens.Step(0.25);
    EXPECT_FLOAT_EQ(x.v, 6.0f);
    EXPECT_FALSE(second.IsActive());
}

TEST(Tween, SequencesAppendJoinIntervalsAndCallbacks) {
    TweenManager tweens;
    Value a, b, c;
    std::vector<std::string> events;
    SequenceHandle seq = tweens.Sequence();
    // On the sequence's clock a runs from 0 to 1 s and b beside it from 0 to 0.5. The interval
    // lasts until 1.5, where the callback sits. c is placed at 1.5, waits out its own delay and
    // moves from 2.0 to 2.5, so a part's delay counts towards the duration.
    seq.Append(tweens.Float(a.Get(), a.Set(), 1, 1.0).SetEase(Ease::Linear))
        .Join(tweens.Float(b.Get(), b.Set(), 1, 0.5).SetEase(Ease::Linear))
        .AppendInterval(0.5)
        .AppendCallback([&] { events.push_back("callback"); })
        .Append(tweens.Float(c.Get(), c.Set(), 1, 0.5).SetEase(Ease::Linear).SetDelay(0.5));
    seq.OnComplete([&] { events.push_back("complete"); });
    EXPECT_DOUBLE_EQ(seq.Duration(), 2.5);
    EXPECT_EQ(tweens.ActiveCount(), 1u);  // the parts run inside the sequence

    tweens.Step(0.25);
    EXPECT_FLOAT_EQ(a.v, 0.25f);
    EXPECT_FLOAT_EQ(b.v, 0.5f);
    tweens.Step(0.5);
    EXPECT_FLOAT_EQ(a.v, 0.75f);
    EXPECT_FLOAT_EQ(b.v, 1.0f);
    tweens.Step(0.5);
    EXPECT_FLOAT_EQ(a.v, 1.0f);
    // At 1.25 s the sequence is inside the interval, so the callback is not yet due.
    EXPECT_TRUE(events.empty());
    tweens.Step(0.5);  // 1.75: the callback at 1.5 has fired; c waits for its delay
    EXPECT_EQ(events, std::vector<std::string>{"callback"});
    EXPECT_FLOAT_EQ(c.v, 0.0f);
    tweens.Step(0.5);
    EXPECT_FLOAT_EQ(c.v, 0.5f);
    tweens.Step(0.5);
    EXPECT_FLOAT_EQ(c.v, 1.0f);
    EXPECT_EQ(events, (std::vector<std::string>{"callback", "complete"}));
    EXPECT_FALSE(seq.IsActive());
}

TEST(Tween, SequenceLoopsReplayItsParts) {
    TweenManager tweens;
    Value a;
    int callbacks = 0;
    SequenceHandle seq = tweens.Sequence();
    seq.Append(tweens.Float(a.Get(), a.Set(), 4, 1.0).SetEase(Ease::Linear)).AppendCallback([&] {
        ++callbacks;
    });
    seq.SetLoops(3);
    // Shifts what is already placed by 1 s: a loop now lasts 2 s, with a moving from 1 to 2 s and
    // the callback at the end.
    seq.PrependInterval(1.0);
    tweens.Step(1.5);
    EXPECT_FLOAT_EQ(a.v, 2.0f);
    tweens.Step(1.0);  // loop 2 at 0.5 s: still in the prepended interval, a rests at its end
    EXPECT_EQ(callbacks, 1);
    tweens.Step(1.0);  // loop 2 at 1.5 s: replaying from its start value
    EXPECT_FLOAT_EQ(a.v, 2.0f);
    // 13.5 s in total against 6 s of sequence: this one step plays the rest of loop 2 and the
    // whole of loop 3, and the callback must run once for each.
    tweens.Step(10);
    EXPECT_EQ(callbacks, 3);
    EXPECT_FLOAT_EQ(a.v, 4.0f);
    EXPECT_FALSE(seq.IsActive());

    // A tween that is already in a sequence or has started cannot be placed again.
    LogCapture capture(true);
    TweenHandle running = tweens.Float(a.Get(), a.Set(), 1, 1);
    tweens.Step(0.1);
    SequenceHandle other = tweens.Sequence();
    other.Append(running);
    // The refused tween adds nothing, so the sequence stays empty.
    EXPECT_DOUBLE_EQ(other.Duration(), 0.0);
    EXPECT_EQ(capture.Count(LogLevel::Warning), 1u);
}

TEST(Tween, KillWithAndWithoutCompleting) {
    TweenManager tweens;
    Value x, y;
    int completed = 0;
    TweenHandle h =
        tweens.Float(x.Get(), x.Set(), 10, 1.0).SetEase(Ease::Linear).OnComplete([&] { ++completed; });
    tweens.Step(0.5);
    // A plain Kill leaves the value where the last step put it, at 5, and skips OnComplete.
    h.Kill();
    tweens.Step(1);
    EXPECT_FLOAT_EQ(x.v, 5);
    EXPECT_EQ(completed, 0);
    TweenHandle g = tweens.Float(y.Get(), y.Set(), 10, 1.0).OnComplete([&] { ++completed; });
    // Jumps to the end value and runs OnComplete at once, without a step.
    g.Complete();
    EXPECT_FLOAT_EQ(y.v, 10);
    EXPECT_EQ(completed, 1);

    SequenceHandle seq = tweens.Sequence();
    seq.Append(tweens.Float(x.Get(), x.Set(), 0, 1.0)).OnComplete([&] { ++completed; });
    tweens.Step(0.5);
    // Killing with completion carries the sequence's parts to their ends as well, so x goes to 0.
    seq.Kill(true);
    EXPECT_FLOAT_EQ(x.v, 0);
    EXPECT_EQ(completed, 2);
    EXPECT_EQ(tweens.ActiveCount(), 0u);

    LogCapture capture(true);
    tweens.Float(x.Get(), x.Set(), 1, 0.1).OnComplete([] { throw std::runtime_error("callback broke"); });
    // Due in the same step as the throwing tween, so it shows that the exception does not cut the
    // step short.
    TweenHandle after = tweens.Float(y.Get(), y.Set(), 0, 0.1);
    tweens.Step(0.2);
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "callback broke"));
    EXPECT_FLOAT_EQ(y.v, 0);
}

TEST(Tween, TransformTweensInTheFrameLoop) {
    HeadlessEngine engine(0.25);
    GameObject& hero = engine->CreateGameObject("Hero");
    Transform& t = hero.transform();
    TweenManager& tweens = engine->Tweens();
    tweens.Move(t, {4, 0, 8}, 1.0).SetEase(Ease::Linear);
    tweens.Scale(t, 3.0f, 1.0).SetEase(Ease::Linear);
    // Two frames of 0.25 s are half of each tween: x goes from 0 to 2 of 4, and the scale from 1
    // to 2 of 3.
    engine.Step(2);
    EXPECT_FLOAT_EQ(t.Position().x, 2);
    EXPECT_FLOAT_EQ(t.LocalScale().y, 2);
    engine->GetTime().SetTimeScale(0);  // game time stops; a real-time tween goes on
    Value x;
    tweens.Float(x.Get(), x.Set(), 1, 0.5).SetEase(Ease::Linear).SetIgnoreTimeScale();
    engine.Step(2);
    EXPECT_FLOAT_EQ(t.Position().x, 2);
    EXPECT_FLOAT_EQ(x.v, 1);
    engine->GetTime().SetTimeScale(1);

    GameObject& child = engine->CreateGameObject("Child", &t);
    tweens.LocalMove(child.transform(), {0, 0, 1}, 1.0).SetRelative().SetEase(Ease::Linear);
    // The earlier Move still has 0.5 s left, so for the next two frames both tweens drive the
    // hero's position; the height checked below comes from the jump.
    tweens.LocalJump(hero.transform(), {0, 0, 4}, 2.0f, 1, 1.0).SetEase(Ease::Linear);
    engine.Step(2);
    EXPECT_FLOAT_EQ(t.LocalPosition().y, 2.0f);  // top of the single arc halfway
    EXPECT_FLOAT_EQ(child.transform().LocalPosition().z, 0.5f);
    engine.Step(2);
    EXPECT_EQ(t.LocalPosition(), (Vector3{0, 0, 4}));

    // Destroying the object kills its tweens.
    tweens.Move(child.transform(), {9, 9, 9}, 5.0);
    EXPECT_EQ(tweens.ActiveCount(), 1u);
    // The tween belongs to the child, which goes along with its destroyed parent.
    engine->Destroy(hero);
    engine.Step();
    EXPECT_EQ(tweens.ActiveCount(), 0u);
}

TEST(Tween, FadeColourAndFill) {
    HeadlessEngine engine(0.25);
    GameObject& o = engine->CreateGameObject("Panel");
    Panel& p = o.AddComponent<Panel>();
    TweenManager& tweens = engine->Tweens();
    tweens.Fade(p, 0.0f, 1.0).SetEase(Ease::Linear);
    tweens.FillAmount(p, 2.0f, 1.0).SetEase(Ease::Linear);
    engine.Step(2);
    EXPECT_FLOAT_EQ(p.color.a, 0.5f);
    EXPECT_FLOAT_EQ(p.color.r, 0.2f);
    EXPECT_FLOAT_EQ(p.fill, 1.0f);  // halfway to 2 is 1.25, kept to 0..1
    tweens.ColorTo(p, Color{1, 1, 1, 1}, 0.5).SetEase(Ease::Linear);
    engine.Step(2);
    // Fade ends in the same frame with alpha 0, so ColorTo, made later, has to win for alpha to be
    // 1.
    EXPECT_EQ(p.color, (Color{1, 1, 1, 1}));
    tweens.Fade(p, 0.0f, 1.0);
    engine->Objects().Destroy(p);  // component tweens end with its object
    engine->Destroy(o);
    engine.Step();
    EXPECT_EQ(tweens.ActiveCount(), 0u);
}
