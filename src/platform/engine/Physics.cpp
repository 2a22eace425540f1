/*
 * Finds which colliders newly overlap in each step and tells the handlers on both objects.
 * Colliders join and leave through their component callbacks, and a joining collider gets a fresh
 * rising serial that stands for it in contact pairs. Step measures the bounds, gathers the
 * overlapping pairs, replaces the stored contact set and only then calls handlers. Handlers may
 * change the collider list, so serials are looked up again before use instead of trusting
 * pointers.
 */
#include "platform/engine/Physics.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"

namespace Engine {

void Collider::OnEnable() {
    GetContext().GetPhysics().Add(*this);
}

void Collider::OnDisable() {
    GetContext().GetPhysics().Remove(*this);
}

// Harmless after OnDisable has already removed the collider, because Remove ignores serial 0.
void Collider::OnDestroy() {
    GetContext().GetPhysics().Remove(*this);
}

Bounds BoxCollider::WorldBounds() const {
    const Transform& t = transform();
    const Vector3 center = t.TransformPoint(Center);
    const Vector3 scale = t.LossyScale();
    // The absolute value keeps the half sizes positive under a mirrored, negative scale.
    const Vector3 half{std::abs(Size.x * scale.x) * 0.5f, std::abs(Size.y * scale.y) * 0.5f,
                       std::abs(Size.z * scale.z) * 0.5f};
    const Quaternion q = t.Rotation();
    const Vector3 ax = q * Vector3{half.x, 0, 0};
    const Vector3 ay = q * Vector3{0, half.y, 0};
    const Vector3 az = q * Vector3{0, 0, half.z};
    // Summing the absolute parts of the rotated half axes gives the tightest axis-aligned box. A
    // unit cube turned 45 degrees about Y gets 0.354 + 0.354 = 0.707 along x instead of 0.5.
    const Vector3 extent{std::abs(ax.x) + std::abs(ay.x) + std::abs(az.x),
                         std::abs(ax.y) + std::abs(ay.y) + std::abs(az.y),
                         std::abs(ax.z) + std::abs(ay.z) + std::abs(az.z)};
    return {center - extent, center + extent};
}

// A nonzero serial means already joined, so a second call does nothing. Rising serials appended at
// the end keep the list sorted, which the binary search in Live needs.
void Physics::Add(Collider& collider) {
    if (collider.serial_ != 0) return;
    collider.serial_ = nextSerial_++;
    colliders_.push_back(&collider);
}

void Physics::Remove(Collider& collider) {
    const uint64_t serial = collider.serial_;
    if (serial == 0) return;
    collider.serial_ = 0;
    std::erase(colliders_, &collider);
    // Dropping the pairs here ends the contacts at once. A collider that joins again gets a new
    // serial, so its overlaps count as new.
    std::erase_if(touching_, [serial](const Pair& p) { return p.first == serial || p.second == serial; });
}

// Gives null once the collider with this serial has left, even if the same object has joined again
// under another serial.
Collider* Physics::Live(uint64_t serial) const {
    auto it = std::lower_bound(colliders_.begin(), colliders_.end(), serial,
                               [](const Collider* c, uint64_t s) { return c->serial_ < s; });
    return it != colliders_.end() && (*it)->serial_ == serial ? *it : nullptr;
}

void Physics::Step() {
    const std::size_t n = colliders_.size();
    bounds_.resize(n);
    for (std::size_t i = 0; i < n; ++i) bounds_[i] = colliders_[i]->WorldBounds();

    std::set<Pair> now;
    std::vector<Pair> entered;
    for (std::size_t i = 0; i < n; ++i) {
        Collider* a = colliders_[i];
        // Starting at i + 1 visits a pair once and puts the lower serial first, so the same
        // contact has the same key in the next step.
        for (std::size_t j = i + 1; j < n; ++j) {
            Collider* b = colliders_[j];
            if (!a->IsTrigger && !b->IsTrigger) continue;
            if (&a->gameObject() == &b->gameObject()) continue;
            if (!bounds_[i].Intersects(bounds_[j])) continue;
            const Pair p{a->serial_, b->serial_};
            now.insert(p);
            if (!touching_.contains(p)) entered.push_back(p);
        }
    }
    // Replaced before any handler runs, so a Remove made by a handler edits the current contacts
    // and is not overwritten afterwards.
    touching_ = std::move(now);

    for (const Pair& p : entered) {
        Collider* a = Live(p.first);
        Collider* b = Live(p.second);
        if (a == nullptr || b == nullptr) continue;
        Notify(*a, *b, p.first, p.second);
        Notify(*b, *a, p.second, p.first);
    }
}

void Physics::Notify(Collider& self, Collider& other, uint64_t selfSerial, uint64_t otherSerial) {
    // Collect first: a handler may add components to the object.
    std::vector<Component*> handlers;
    for (const auto& c : self.gameObject().Components())
        if (dynamic_cast<ITriggerHandler*>(c.get()) != nullptr) handlers.push_back(c.get());
    for (Component* c : handlers) {
        // Checked before each call, since the previous handler may have made either collider
        // leave.
        if (Live(selfSerial) != &self || Live(otherSerial) != &other) return;
        if (!c->IsActiveAndEnabled()) continue;
        try {
            dynamic_cast<ITriggerHandler*>(c)->OnTriggerEnter(other);
        } catch (const std::exception& e) {
            Log::Error("Exception in OnTriggerEnter of '" + self.gameObject().Name() + "': " + e.what());
        } catch (...) {
            Log::Error("Exception in OnTriggerEnter of '" + self.gameObject().Name() + "'");
        }
    }
}

}  // namespace Engine
