// Game objects, their transforms and components.
//
// A `GameObject` has a name, a tag, an active flag, a `Transform` (parent, children, local
// position/rotation/scale, world position) and components. Objects are created and owned by the
// `World` of an `Engine::Context` (`Context::CreateGameObject`, `Instantiate`); game code holds
// plain pointers or references, valid until the end of the frame in which the object is destroyed.
//
// Component lifecycle (the order game code relies on):
// - `Awake` once, when the component exists on an object that is active in the hierarchy (for an
//   object built by a template or a scene builder: after the whole tree is built, in creation
//   order, so `GetComponent` on siblings and children works in `Awake`).
// - `OnEnable` whenever the component becomes enabled on an active object (right after `Awake`
//   the first time); `OnDisable` whenever it stops being so (component disabled, object or an
//   ancestor deactivated, or destroyed). Disabling stops the component's routines.
// - `Start` once, before the component's first `Update`, at the start of the next frame's update
//   phase; components that come alive during a frame's updates start on the next frame.
// - `Update` then `LateUpdate` once per frame while enabled and active.
// - `OnDestroy` once when the object (or the component) is destroyed, if it was ever awake.
//   `Destroy` takes effect at the end of the frame: until then the object is skipped by updates and
//   finds. On destruction every component's `OnDisable` runs first, then every `OnDestroy`; the
//   components' signal-bus registrations and routines end with them.
// An exception thrown from a lifecycle call is logged at error level and the frame goes on.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/Math.hpp"
#include "platform/engine/Routine.hpp"

namespace Engine {

class Context;
class GameObject;
class Template;
class Transform;
class World;

class Component {
public:
    Component() = default;
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    GameObject& gameObject() const { return *object_; }
    Transform& transform() const;
    Context& GetContext() const;

    bool IsEnabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled on an active object, awake and not destroyed.
    bool IsActiveAndEnabled() const { return live_; }

    template <class T>
    T* GetComponent() const;
    template <class T, class... Args>
    T& AddComponent(Args&&... args);

    // Routines run until they end, are stopped, or this component is disabled or destroyed.
    // They may be started from Awake on; starting one on a component that is not active and
    // enabled logs a warning and does nothing.
    RoutineId StartRoutine(Routine routine);
    void StopRoutine(RoutineId id);
    void StopAllRoutines();

    GameObject& Instantiate(const Template& tmpl, Transform* parent = nullptr) const;
    void Destroy(GameObject& object) const;
    void Destroy(Component& component) const;

protected:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}

private:
    friend class World;
    friend class GameObject;
    friend class RoutineScheduler;

    GameObject* object_ = nullptr;
    std::size_t slot_ = 0;  // index in the world's update list
    bool enabled_ = true;
    bool awoken_ = false;
    bool live_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool destroyPending_ = false;
    bool destroyed_ = false;
    std::vector<uint64_t> routines_;
};

class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return *owner_; }

    Vector3 LocalPosition() const { return localPosition_; }
    void SetLocalPosition(Vector3 p) { localPosition_ = p; }
    Quaternion LocalRotation() const { return localRotation_; }
    void SetLocalRotation(Quaternion q) { localRotation_ = q; }
    Vector3 LocalEulerAngles() const { return localRotation_.EulerAngles(); }
    void SetLocalEulerAngles(Vector3 degrees) { localRotation_ = Quaternion::Euler(degrees); }
    Vector3 LocalScale() const { return localScale_; }
    void SetLocalScale(Vector3 s) { localScale_ = s; }

    // World space.
    Vector3 Position() const;
    void SetPosition(Vector3 world);
    Quaternion Rotation() const;
    void SetRotation(Quaternion world);
    Vector3 LossyScale() const;
    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;

    Transform* Parent() const { return parent_; }
    // Refuses (logs an error) to make an object its own ancestor.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    std::size_t ChildCount() const { return children_.size(); }
    Transform& GetChild(std::size_t index) const { return *children_.at(index); }
    const std::vector<Transform*>& Children() const { return children_; }
    // Descendant by relative path of names ("Panel/Button"), inactive ones included.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform& ancestor) const;

private:
    friend class World;
    GameObject* owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vector3 localPosition_{};
    Quaternion localRotation_{};
    Vector3 localScale_ = Vector3::One();
};

class GameObject {
public:
    GameObject(World& world, uint64_t id, std::string name);
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    uint64_t Id() const { return id_; }
    const std::string& Name() const { return name_; }
    void SetName(std::string_view name) { name_.assign(name); }
    const std::string& Tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }

    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);
    // Destroy was called on it or an ancestor.
    bool IsDestroyed() const { return destroyPending_; }

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Context& GetContext() const;
    World& GetWorld() const { return *world_; }

    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *owned;
        Attach(std::move(owned));
        return ref;
    }
    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (!c->destroyPending_)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    // Calls `f(T*)` for every live component of type `T`, in order, without allocating.
    template <class T, class F>
    void ForEachComponent(F&& f) const {
        for (const auto& c : components_)
            if (!c->destroyPending_)
                if (auto* t = dynamic_cast<T*>(c.get())) f(t);
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (!c->destroyPending_)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // This object first, then descendants depth-first; inactive ones only when asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (Transform* child : transform_.Children())
            if (T* t = child->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const Transform* t = &transform_; t != nullptr; t = t->Parent())
            if (T* c = t->gameObject().GetComponent<T>()) return c;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

private:
    friend class World;
    friend class Transform;
    void Attach(std::unique_ptr<Component> component);

    World* world_;
    uint64_t id_;
    std::string name_;
    std::string tag_ = "Untagged";
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyPending_ = false;
    bool persistent_ = false;
    bool dying_ = false;
    std::size_t slot_ = 0;  // index in the world's object list
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
T* Component::GetComponent() const {
    return object_->GetComponent<T>();
}

template <class T, class... Args>
T& Component::AddComponent(Args&&... args) {
    return object_->AddComponent<T>(std::forward<Args>(args)...);
}

}  // namespace Engine
