// The object pool of the block track's views: idle copies of templates, waiting inactive under
// `PoolParent`, handed out and taken back instead of being made and destroyed.
//
// - A template is known by its identity (its address). It must be registered with `Instantiate`
//   before `Create` or `Return`; other templates raise std::logic_error.
// - The copies belong to the scene that made them: `Clear` forgets every list and the parent, and
//   the block track calls it when it is destroyed with its scene.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"
#include "platform/engine/Template.hpp"

namespace Lumenrun {

class Pool {
public:
    static constexpr const char* ParentName = "POOL";
    static constexpr const char* WideningWarning = "Warning! Widening pool!";

    // Where idle copies wait; when not set, the scene object named "POOL" (found at registration).
    Engine::Transform* PoolParent = nullptr;

    // A new list for the template (replacing any it had) holding `count` inactive copies made in
    // `context` under PoolParent.
    void Instantiate(Engine::Context& context, const Engine::Template& prefab, int32_t count);

    // Makes inactive copies of a registered template under PoolParent until `count` are idle.
    void Reserve(const Engine::Template& prefab, std::size_t count);

    // The first idle copy, taken from the list and activated; when none is idle, a new copy with no
    // parent.
    Engine::GameObject& Create(const Engine::Template& prefab);

    // The same, returning the copy's component of type T (null if it has none) or, for
    // Engine::Transform, its transform; a new copy is announced with "Warning! Widening pool!" in
    // the log.
    template <class T>
    T* Create(const Engine::Template& prefab) {
        if (Idle(prefab).empty()) Engine::Log::Warning(WideningWarning);
        Engine::GameObject& copy = Create(prefab);
        if constexpr (std::is_same_v<T, Engine::Transform>) {
            return &copy.transform();
        } else {
            return copy.GetComponent<T>();
        }
    }

    // Deactivates the copy, appends it to the template's list and moves it under PoolParent. A copy
    // that is already idle stays listed once.
    void Return(const Engine::Template& prefab, Engine::GameObject& copy);

    void Clear();

    // Idle copies of a registered template.
    std::size_t IdleCount(const Engine::Template& prefab) { return Idle(prefab).size(); }
    // Copies made since the template was registered, the initial ones included.
    std::size_t MadeCount(const Engine::Template& prefab) { return List(prefab).made; }

private:
    struct Items {
        Engine::Context* context = nullptr;
        std::vector<Engine::GameObject*> idle;
        std::size_t made = 0;
    };

    Items& List(const Engine::Template& prefab);
    std::vector<Engine::GameObject*>& Idle(const Engine::Template& prefab) { return List(prefab).idle; }

    std::unordered_map<const Engine::Template*, Items> items;
};

}  // namespace Lumenrun
