/*
 * Components, transforms and game objects store a change in their own fields first, then let the
 * World act on it by refreshing the object or component. World positions, rotations and scales are
 * not stored: each read walks up the parents and combines local values, so descendants follow a
 * moved parent at once. Routines go to the context's scheduler with the component as their owner.
 */
#include "platform/engine/GameObject.hpp"

#include <algorithm>

#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"
#include "platform/engine/World.hpp"

namespace Engine {

// ---- Component ----

Transform& Component::transform() const {
    return object_->transform();
}

Context& Component::GetContext() const {
    return object_->GetContext();
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    object_->GetWorld().RefreshComponent(*this);
}

RoutineId Component::StartRoutine(Routine routine) {
    // Live, or in Awake on its way to being live.
    bool startable = live_ || (awoken_ && enabled_ && !destroyPending_ && !destroyed_ &&
                               object_->ActiveInHierarchy() && !object_->IsDestroyed());
    if (!startable) {
        Log::Warning("Routine not started: component of '" + object_->Name() + "' is not active");
        return {};
    }
    return GetContext().Routines().Start(std::move(routine), this);
}

void Component::StopRoutine(RoutineId id) {
    // Only ids in this component's own list are passed on, so it cannot stop a routine that
    // belongs to another component.
    if (std::find(routines_.begin(), routines_.end(), id.value) != routines_.end())
        GetContext().Routines().Stop(id);
}

void Component::StopAllRoutines() {
    GetContext().Routines().StopAllOwnedBy(this);
}

GameObject& Component::Instantiate(const Template& tmpl, Transform* parent) const {
    return object_->GetWorld().Instantiate(tmpl, parent);
}

void Component::Destroy(GameObject& object) const {
    object.GetWorld().Destroy(object);
}

void Component::Destroy(Component& component) const {
    object_->GetWorld().Destroy(component);
}

// ---- Transform ----

Vector3 Transform::Position() const {
    return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

void Transform::SetPosition(Vector3 world) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(world) : world;
}

Quaternion Transform::Rotation() const {
    return parent_ ? parent_->Rotation() * localRotation_ : localRotation_;
}

void Transform::SetRotation(Quaternion world) {
    localRotation_ = parent_ ? parent_->Rotation().Inverse() * world : world;
}

Vector3 Transform::LossyScale() const {
    // Scales multiply axis by axis and ignore rotation, so under a rotated parent with uneven
    // scale the result is only an approximation.
    return parent_ ? Vector3::Scale(parent_->LossyScale(), localScale_) : localScale_;
}

Vector3 Transform::TransformPoint(Vector3 local) const {
    // Scale, then rotate, then move: at position (1,0,0) with scale 2 and no rotation, local
    // (3,0,0) becomes (7,0,0).
    return Position() + Rotation() * Vector3::Scale(LossyScale(), local);
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    Vector3 s = LossyScale();
    // The inverse undoes those steps in reverse order. An axis with zero scale gives 0 instead of
    // infinity, so SetPosition under such a parent loses that coordinate.
    auto inv = [](float v) { return v == 0 ? 0.0f : 1.0f / v; };
    return Vector3::Scale({inv(s.x), inv(s.y), inv(s.z)}, Rotation().Inverse() * (world - Position()));
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    // The walk starts at this transform, so it counts as its own child; SetParent needs that to
    // refuse making an object its own parent.
    for (const Transform* t = this; t != nullptr; t = t->parent_)
        if (t == &ancestor) return true;
    return false;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    if (parent != nullptr && parent->IsChildOf(*this)) {
        Log::Error("Cannot make '" + owner_->Name() + "' a child of its own descendant");
        return;
    }
    // Read the world values before relinking: the getters follow parent_, and afterwards they
    // would answer for the new parent.
    Vector3 worldPos = Position();
    Quaternion worldRot = Rotation();
    Vector3 worldScale = LossyScale();
    if (parent_ != nullptr) std::erase(parent_->children_, this);
    parent_ = parent;
    if (parent_ != nullptr) parent_->children_.push_back(this);
    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        Vector3 ps = parent_ ? parent_->LossyScale() : Vector3::One();
        // World scale 6 under a parent scale of 2 gives local 3. Where the parent's scale is 0 no
        // local value can restore it, so the world value is kept as it is.
        auto div = [](float a, float b) { return b == 0 ? a : a / b; };
        localScale_ = {div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)};
    }
    owner_->world_->RefreshObject(*owner_);
}

// Empty parts are skipped, so "/Panel//Button" works like "Panel/Button" and an empty path returns
// this transform. The first child with a matching name is taken without going back: if two are
// named "Panel" and only the second holds "Button", the result is null.
Transform* Transform::Find(std::string_view path) const {
    const Transform* current = this;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view name = path.substr(start, end - start);
        if (!name.empty()) {
            const Transform* next = nullptr;
            for (Transform* c : current->children_) {
                if (!c->owner_->destroyPending_ && c->owner_->Name() == name) {
                    next = c;
                    break;
                }
            }
            if (next == nullptr) return nullptr;
            current = next;
        }
        start = end + 1;
    }
    return const_cast<Transform*>(current);
}

// ---- GameObject ----

GameObject::GameObject(World& world, uint64_t id, std::string name)
    : world_(&world), id_(id), name_(std::move(name)), transform_(*this) {}

Context& GameObject::GetContext() const {
    return world_->GetContext();
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    world_->RefreshObject(*this);
}

// The owner is set and the component listed before the world is told, so code run in answer can
// already use gameObject() and find it by type. The reference is taken first because the move
// empties the pointer.
void GameObject::Attach(std::unique_ptr<Component> component) {
    component->object_ = this;
    Component& c = *component;
    components_.push_back(std::move(component));
    world_->ComponentAdded(c);
}

}  // namespace Engine
