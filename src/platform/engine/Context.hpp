// The engine context: the one object through which game code reaches the engine. It owns the
// time, the random generator, the signal bus, the stored preferences, the resources, the
// main-thread queue, the routines, the tweens, the world of game objects and the scenes, and
// steps frames.
//
// A frame (`Step`) runs, in order:
//   1. time advances (fixed frame duration in headless runs, else the measured one), and with it
//      the virtual audio device of a headless run;
//   2. the main-thread queue runs the actions queued before this point;
//   3. `Start` of components that came alive since the last frame;
//   4. `Update` of every live component, in creation order;
//   5. routines: next-frame, game-time, real-time, condition and woken waits;
//   6. tweens, then registered per-frame hooks;
//   7. trigger contacts (`Physics::Step`), seeing this frame's moves;
//   8. `LateUpdate`;
//   9. end-of-frame routine waits;
//  10. deferred destructions;
//  11. a pending scene load.
//
// Game state lives in the context's `Services` (one instance per type), so that several contexts
// may exist side by side (tests) and share nothing but the log. The game's static accessors
// (`Session::Instance()` and the like) resolve through the current context of the thread:
// contexts are stacked as they are built; the newest live one is current, and a context is
// current for the duration of its own `Step`, `SetApplicationPaused`, `Quit` and destruction.
// Contexts may be destroyed in any order, each on the thread that built it (a static one too).
//
// Destruction: the world's components first (their OnDisable/OnDestroy may still use every
// other unit, services included), then the routines and tweens that are left, then the
// services, newest first, then the remaining units.
//
// Tests build a Context with a temporary data folder and a fixed frame duration and call `Step`.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/AudioEngine.hpp"
#include "platform/engine/DoOnMainThread.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/Physics.hpp"
#include "platform/engine/Preferences.hpp"
#include "platform/engine/Random.hpp"
#include "platform/engine/Resources.hpp"
#include "platform/engine/Routine.hpp"
#include "platform/engine/Scene.hpp"
#include "platform/engine/Screen.hpp"
#include "platform/engine/Services.hpp"
#include "platform/engine/SignalBus.hpp"
#include "platform/engine/Time.hpp"
#include "platform/engine/Tween.hpp"
#include "platform/engine/World.hpp"

namespace Engine {

struct ContextOptions {
    std::filesystem::path dataFolder;  // created when missing
    std::filesystem::path assetsRoot = Resources::DefaultRoot();
    std::vector<std::filesystem::path> assetsOverlays = Resources::DefaultOverlays();
    double fixedFrameSeconds = 0;  // > 0: every Step() lasts exactly this long; 0: measured
    std::optional<uint64_t> seed;  // none: seeded from the system
    bool headless = true;
};

class Context {
public:
    explicit Context(ContextOptions options);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    const ContextOptions& Options() const { return options_; }
    const std::filesystem::path& DataFolder() const { return options_.dataFolder; }
    bool Headless() const { return options_.headless; }

    Time& GetTime() { return time_; }
    Random& Rng() { return random_; }
    SignalBus& Signals() { return signals_; }
    Preferences& Prefs() { return *preferences_; }
    Resources& Assets() { return resources_; }
    AudioEngine& Audio() { return *audio_; }
    DoOnMainThread& MainThread() { return mainThread_; }
    RoutineScheduler& Routines() { return routines_; }
    World& Objects() { return *world_; }
    SceneManager& Scenes() { return scenes_; }
    TweenManager& Tweens() { return tweens_; }
    Physics& GetPhysics() { return physics_; }
    Screen& GetScreen() { return screen_; }
    // The game's services of this context.
    Engine::Services& Services() { return services_; }

    // The current context of this thread; throws std::logic_error when there is none.
    static Context& Current();
    // The current context of this thread, or null.
    static Context* TryCurrent();

    // Shorthands for the world and the scenes.
    GameObject& CreateGameObject(std::string name, Transform* parent = nullptr) {
        return world_->CreateGameObject(std::move(name), parent);
    }
    GameObject& Instantiate(const Template& tmpl, Transform* parent = nullptr) {
        return world_->Instantiate(tmpl, parent);
    }
    void Destroy(GameObject& object) { world_->Destroy(object); }
    GameObject* Find(std::string_view nameOrPath) const { return world_->Find(nameOrPath); }
    GameObject* FindWithTag(std::string_view tag) const { return world_->FindWithTag(tag); }
    bool LoadScene(std::string_view name) { return scenes_.LoadScene(name); }
    const std::string& ActiveSceneName() const { return scenes_.ActiveSceneName(); }

    // Runs one frame of the configured duration (fixed, or measured since the previous Step).
    void Step();
    // Runs one frame lasting `seconds` of real time.
    void Step(double seconds);

    // Called every frame after the routines (step 6 above), in registration order.
    void AddFrameHook(std::function<void(Context&)> hook) { frameHooks_.push_back(std::move(hook)); }

    void SetApplicationPaused(bool paused);
    // Sends OnApplicationQuit to live components and marks the context as quitting.
    void Quit();
    bool QuitRequested() const { return quitRequested_; }

private:
    // An entry of the thread's stack of live contexts (the context's own, or one for a call).
    struct LiveNode {
        Context* context = nullptr;
        LiveNode* below = nullptr;
        LiveNode* above = nullptr;
    };
    class CurrentScope;
    static void Push(LiveNode& node);
    static void Unlink(LiveNode& node);
    // A plain pointer (nothing to destroy), so that a context outliving the thread's own objects
    // (a static one) can still leave the stack.
    static thread_local LiveNode* liveTop_;

    void RunFrame(double seconds, double maxFrameSeconds);

    ContextOptions options_;
    Time time_;
    Screen screen_;
    Random random_;
    SignalBus signals_;
    std::unique_ptr<Preferences> preferences_;
    Resources resources_;
    std::unique_ptr<AudioEngine> audio_;  // outlives the world, whose players play through it
    DoOnMainThread mainThread_;
    RoutineScheduler routines_;
    SceneManager scenes_;
    TweenManager tweens_;
    Physics physics_;  // outlives the world, whose colliders leave it
    // Cleared by the destructor after the world, routines and tweens; outlives the world, whose
    // components may hold registrations in it.
    Engine::Services services_;
    std::unique_ptr<World> world_;
    std::vector<std::function<void(Context&)>> frameHooks_;
    std::optional<double> lastStepClock_;
    bool quitRequested_ = false;
    LiveNode live_;
};

}  // namespace Engine
