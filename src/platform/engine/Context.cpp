/*
 * Builds, steps and tears down an engine context, and keeps the per-thread linked stack that
 * decides which context is current. Each context stays on the stack through its own node from
 * construction to destruction, and the frame, pause, quit and teardown paths add a temporary node
 * on top. Both Step overloads lead to RunFrame, which passes one frame duration through the units
 * in a fixed order.
 */
#include "platform/engine/Context.hpp"

#include <chrono>
#include <limits>
#include <stdexcept>

#include "platform/engine/FileSystem.hpp"
#include "platform/engine/Log.hpp"

namespace Engine {

namespace {
double SteadySeconds() {
    using namespace std::chrono;
    // The steady clock is unaffected by changes to the system time; only differences between two
    // readings carry meaning.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Called from the constructor's initializer list, so the folder exists before Preferences is given
// a path inside it.
std::filesystem::path PreparedDataFolder(const std::filesystem::path& folder) {
    if (folder.empty()) throw std::invalid_argument("the engine needs a data folder");
    FileSystem::CreateFolder(folder);
    return folder;
}
}  // namespace

thread_local Context::LiveNode* Context::liveTop_ = nullptr;

void Context::Push(LiveNode& node) {
    node.below = liveTop_;
    node.above = nullptr;
    if (liveTop_ != nullptr) liveTop_->above = &node;
    liveTop_ = &node;
}

// Works at any depth, because contexts may die out of order: with A, B, C stacked, removing B
// joins C to A and leaves C on top. It must run on the thread that pushed the node, since liveTop_
// is per thread.
void Context::Unlink(LiveNode& node) {
    if (node.above != nullptr)
        node.above->below = node.below;
    else if (liveTop_ == &node)
        liveTop_ = node.below;
    if (node.below != nullptr) node.below->above = node.above;
    node.above = node.below = nullptr;
}

// Makes a context current for one call.
class Context::CurrentScope {
public:
    explicit CurrentScope(Context& context) : node_{&context} { Push(node_); }
    ~CurrentScope() { Unlink(node_); }
    // The stack holds the address of node_, so a scope must not be copied.
    CurrentScope(const CurrentScope&) = delete;
    CurrentScope& operator=(const CurrentScope&) = delete;

private:
    LiveNode node_;
};

Context::Context(ContextOptions options)
    : options_(std::move(options)),
      random_(options_.seed ? Random(*options_.seed) : Random()),
      preferences_(
          std::make_unique<Preferences>(PreparedDataFolder(options_.dataFolder) / Preferences::FileName)),
      resources_(options_.assetsRoot, options_.assetsOverlays),
      audio_(std::make_unique<AudioEngine>(resources_, options_.headless)),
      scenes_(*this),
      world_(std::make_unique<World>(*this)) {
    world_->SetDestroyListener([this](GameObject& o) { tweens_.KillTarget(&o); });
    live_.context = this;
    // Pushed last: if an earlier step throws, the destructor does not run, and a node already on
    // the stack would be left dangling.
    Push(live_);
}

Context::~Context() {
    {
        // A newer context may be on top of the stack; this makes Current() give the dying one to
        // the code run below.
        const CurrentScope current(*this);
        // Components first (their OnDisable/OnDestroy may still use every other unit), then the
        // routines and tweens that are left, then the services.
        world_->DestroyAll();
        routines_.StopAll();
        tweens_.KillAll();
        services_.Clear();
    }
    Unlink(live_);
}

Context* Context::TryCurrent() {
    return liveTop_ != nullptr ? liveTop_->context : nullptr;
}

Context& Context::Current() {
    if (Context* context = TryCurrent()) return *context;
    throw std::logic_error("no engine context is current on this thread (game state lives in a Context)");
}

void Context::Step() {
    if (options_.fixedFrameSeconds > 0) {
        Step(options_.fixedFrameSeconds);
        return;
    }
    double now = SteadySeconds();
    // The first measured step has no earlier reading and lasts 0 seconds.
    double elapsed = lastStepClock_ ? now - *lastStepClock_ : 0.0;
    lastStepClock_ = now;
    RunFrame(elapsed, Time::MaxMeasuredFrameSeconds);
}

void Context::Step(double seconds) {
    RunFrame(seconds, std::numeric_limits<double>::infinity());
}

void Context::RunFrame(double seconds, double maxFrameSeconds) {
    const CurrentScope current(*this);
    time_.BeginFrame(seconds, maxFrameSeconds);
    audio_->Step(seconds);
    // Set before the queue, the starts and the updates, so that the scheduler already has this
    // frame's count and times while that code runs.
    routines_.SetClock(time_.FrameCount(), time_.GameTime(), time_.RealTime());
    mainThread_.RunQueued();
    world_->RunStarts();
    world_->RunUpdates();
    routines_.RunFrame(time_.FrameCount(), time_.GameTime(), time_.RealTime());
    tweens_.Step(time_.DeltaTime(), time_.UnscaledDeltaTime());
    for (std::size_t i = 0; i < frameHooks_.size(); ++i) frameHooks_[i](*this);
    physics_.Step();
    world_->RunLateUpdates();
    routines_.RunEndOfFrame(time_.FrameCount());
    world_->FlushDestroyed();
    scenes_.ApplyPending();
}

void Context::SetApplicationPaused(bool paused) {
    const CurrentScope current(*this);
    world_->BroadcastApplicationPause(paused);
}

void Context::Quit() {
    if (quitRequested_) return;
    // Set before the broadcast, so that a handler calling Quit again returns at once instead of
    // broadcasting a second time.
    quitRequested_ = true;
    const CurrentScope current(*this);
    world_->BroadcastApplicationQuit();
}

}  // namespace Engine
