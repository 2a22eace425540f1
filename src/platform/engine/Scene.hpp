// Scenes: registered by name with a builder that creates the scene's objects.
//
// Contract:
// - `LoadScene(name)` on a registered name takes effect at the end of the current frame
//   (`ApplyPending`, called by the frame loop after the destructions): every object not kept
//   with `DontDestroyOnLoad` is destroyed first (all their `OnDisable`, then all `OnDestroy`), the
//   unload listeners run, then the new scene's builder runs and its components wake
//   (Awake/OnEnable), then the load listeners run. `ActiveSceneName()` is the new name from then on.
// - Loading a name that is not registered logs the error "Scene is not registered: <name>" and
//   changes nothing (the current scene stays, an earlier valid request stays pending).
// - Several requests in one frame: the last valid one wins.
// - A builder that throws is logged at error level; the objects it made so far stay.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class Context;

class SceneManager {
public:
    using Builder = std::function<void(Context&)>;
    using Listener = std::function<void(const std::string& sceneName)>;

    explicit SceneManager(Context& context) : context_(&context) {}

    void Register(std::string name, Builder builder);
    bool IsRegistered(std::string_view name) const;

    // False (and an error logged) when the name is not registered.
    bool LoadScene(std::string_view name);
    const std::string& ActiveSceneName() const { return active_; }
    const std::optional<std::string>& PendingScene() const { return pending_; }

    // Performs a pending load now (the frame loop calls it at the end of each frame; hosts call
    // it once to enter the first scene before stepping frames).
    void ApplyPending();

    void AddUnloadedListener(Listener listener) { unloaded_.push_back(std::move(listener)); }
    void AddLoadedListener(Listener listener) { loaded_.push_back(std::move(listener)); }

private:
    Context* context_;
    std::map<std::string, Builder, std::less<>> builders_;
    std::string active_;
    std::optional<std::string> pending_;
    std::vector<Listener> unloaded_;
    std::vector<Listener> loaded_;
};

}  // namespace Engine
