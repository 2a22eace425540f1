// The world: every live game object of a `Context`, the per-frame component passes and the
// deferred destruction. Game code reaches it through `Context` (or `GameObject::GetWorld`).
//
// - Creation order is kept: updates and finds visit objects and components in creation order.
// - `BeginConstruction`/`EndConstruction` bracket building a tree (templates, scene builders):
//   components added inside wake only at the outermost `EndConstruction`.
// - `Destroy` is deferred to `FlushDestroyed` (end of frame). `DestroySceneObjects` destroys every
//   object not marked `DontDestroyOnLoad`, at once (scene change); `DestroyAll` everything.
// - Finds skip inactive objects and objects waiting for destruction. A path ("Root/Child/Leaf",
//   a leading "/" allowed) starts at a root object.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/GameObject.hpp"
#include "platform/engine/Template.hpp"

namespace Engine {

class World {
public:
    explicit World(Context& context);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    Context& GetContext() const { return *context_; }

    GameObject& CreateGameObject(std::string name, Transform* parent = nullptr);
    GameObject& Instantiate(const Template& tmpl, Transform* parent = nullptr);
    void Destroy(GameObject& object);
    void Destroy(Component& component);
    // Keeps a root object (and its children) alive across scene changes.
    void DontDestroyOnLoad(GameObject& object);

    GameObject* Find(std::string_view nameOrPath) const;
    GameObject* FindWithTag(std::string_view tag) const;
    std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
    template <class T>
    T* FindObjectOfType() const {
        for (const auto& o : objects_)
            if (o && !o->destroyPending_ && o->activeInHierarchy_)
                if (T* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
    std::vector<GameObject*> RootObjects() const;
    // Calls `f(GameObject*)` for every live root object in creation order, without allocating;
    // `f` must not create or destroy objects.
    template <class F>
    void ForEachRootObject(F&& f) const {
        for (const auto& o : objects_)
            if (o && !o->IsDestroyed() && o->transform_.parent_ == nullptr) f(o.get());
    }
    std::size_t ObjectCount() const;

    void BeginConstruction();
    void EndConstruction();

    // Frame passes, called by Context::Step.
    void RunStarts();
    void RunUpdates();
    void RunLateUpdates();
    void FlushDestroyed();

    void DestroySceneObjects();
    void DestroyAll();
    void BroadcastApplicationPause(bool paused);
    void BroadcastApplicationQuit();

    // Called for every object just before it is freed (the tweens drop their targets on it).
    void SetDestroyListener(std::function<void(GameObject&)> listener) {
        destroyListener_ = std::move(listener);
    }

private:
    friend class GameObject;
    friend class Component;
    friend class Transform;

    void ComponentAdded(Component& component);
    void RefreshObject(GameObject& object);
    void RefreshComponent(Component& component);
    void DestroyNow(const std::vector<GameObject*>& roots);
    void DestroyComponentNow(Component& component);
    void Compact();
    template <class F>
    void Call(Component& c, const char* what, F&& f);

    Context* context_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<Component*> components_;
    std::vector<Component*> pendingStart_;
    std::vector<GameObject*> destroyObjects_;
    std::vector<Component*> destroyComponents_;
    std::vector<GameObject*> constructed_;
    int constructionDepth_ = 0;
    bool needsCompaction_ = false;
    uint64_t nextId_ = 1;
    std::function<void(GameObject&)> destroyListener_;
};

}  // namespace Engine
