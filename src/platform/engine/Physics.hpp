// Trigger contacts: box colliders on game objects and the "starts touching" call.
//
// Contract:
// - A `Collider` takes part while it is active and enabled: it joins its context's `Physics` in
//   `OnEnable` and leaves it in `OnDisable` (component disabled, object deactivated or destroyed).
//   Leaving ends all its contacts, so a collider enabled again while overlapping touches anew.
// - `Physics::Step` (once per frame, from the frame loop) takes every pair of taking-part colliders
//   on different objects of which at least one `IsTrigger`, and whose world bounds overlap (faces
//   in contact count). For each pair that did not overlap at the previous step, it calls
//   `OnTriggerEnter(other)` on the active and enabled `ITriggerHandler` components of the first
//   collider's object, then of the second's: once per new overlap. A pair stays touching, with no
//   further calls, until the bounds part or a collider leaves.
// - Pairs are visited in the order the colliders joined. A collider that leaves during the calls
//   (a handler disabled it) gets no more calls, nor do its objects' handlers about it.
// - A handler that throws is logged at error level; the remaining calls still happen.
// - World bounds of a box: the axis-aligned box around the collider's box (local `Center` and
//   `Size`) after the object's world rotation and scale.
// - Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "platform/engine/GameObject.hpp"
#include "platform/engine/Math.hpp"

namespace Engine {

struct Bounds {
    Vector3 Min;
    Vector3 Max;

    bool Intersects(const Bounds& o) const {
        return Min.x <= o.Max.x && o.Min.x <= Max.x && Min.y <= o.Max.y && o.Min.y <= Max.y &&
               Min.z <= o.Max.z && o.Min.z <= Max.z;
    }
};

class Collider : public Component {
public:
    // A trigger volume reports contacts; two plain colliders never do.
    bool IsTrigger = false;

    virtual Bounds WorldBounds() const = 0;

protected:
    void OnEnable() override;
    void OnDisable() override;
    // Leaves too: a component of a dying object may switch it on again in its OnDisable.
    void OnDestroy() override;

private:
    friend class Physics;
    uint64_t serial_ = 0;  // 0 while not taking part
};

class BoxCollider : public Collider {
public:
    // In the object's local space.
    Vector3 Center{};
    Vector3 Size = Vector3::One();

    Bounds WorldBounds() const override;
};

// Implemented by components that react to their object's colliders starting to touch others.
class ITriggerHandler {
public:
    virtual ~ITriggerHandler() = default;
    virtual void OnTriggerEnter(Collider& other) = 0;
};

class Physics {
public:
    Physics() = default;
    Physics(const Physics&) = delete;
    Physics& operator=(const Physics&) = delete;

    void Add(Collider& collider);
    void Remove(Collider& collider);
    void Step();

    std::size_t ColliderCount() const { return colliders_.size(); }
    // Pairs currently touching.
    std::size_t ContactCount() const { return touching_.size(); }

private:
    using Pair = std::pair<uint64_t, uint64_t>;  // serials, lower first

    Collider* Live(uint64_t serial) const;
    void Notify(Collider& self, Collider& other, uint64_t selfSerial, uint64_t otherSerial);

    std::vector<Collider*> colliders_;  // in joining order (serials ascending)
    std::set<Pair> touching_;
    uint64_t nextSerial_ = 1;
    std::vector<Bounds> bounds_;  // scratch of Step
};

}  // namespace Engine
