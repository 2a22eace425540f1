/*
 * Switches scenes in two phases. A request only records a registered name; a later ApplyPending
 * takes it, destroys the old scene's objects, runs the builder and tells the listeners. A
 * builder's exception is caught and logged here, so the switch still runs to its end.
 */
#include "platform/engine/Scene.hpp"

#include <exception>

#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"

namespace Engine {

void SceneManager::Register(std::string name, Builder builder) {
    builders_[std::move(name)] = std::move(builder);
}

bool SceneManager::IsRegistered(std::string_view name) const {
    return builders_.find(name) != builders_.end();
}

bool SceneManager::LoadScene(std::string_view name) {
    if (!IsRegistered(name)) {
        Log::Error("Scene is not registered: " + std::string(name));
        return false;
    }
    pending_ = std::string(name);
    return true;
}

void SceneManager::ApplyPending() {
    if (!pending_) return;
    // Taken out before the builder or listeners run, so a load they request stays pending for the
    // next call.
    std::string name = std::move(*pending_);
    pending_.reset();
    auto it = builders_.find(name);
    if (it == builders_.end()) return;
    Builder builder = it->second;  // a builder may register scenes

    World& world = context_->Objects();
    world.DestroySceneObjects();
    std::string old = active_;
    if (!old.empty())
        for (std::size_t i = 0; i < unloaded_.size(); ++i) unloaded_[i](old);

    active_ = name;
    world.BeginConstruction();
    try {
        builder(*context_);
    } catch (const std::exception& e) {
        Log::Error("Scene '" + name + "' failed to build: " + e.what());
    } catch (...) {
        Log::Error("Scene '" + name + "' failed to build");
    }
    // Outside the try, so BeginConstruction is matched and the load listeners run even after a
    // failed build.
    world.EndConstruction();
    for (std::size_t i = 0; i < loaded_.size(); ++i) loaded_[i](name);
}

}  // namespace Engine
