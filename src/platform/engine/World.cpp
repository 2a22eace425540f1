/*
 * Drives components through Awake, OnEnable, Start, the update passes, OnDisable and OnDestroy,
 * and frees the objects that own them. RefreshComponent wakes and enables; it also queues the
 * first Start, which RunStarts delivers, and updates skip a component until then. Destroy only
 * marks and queues, while FlushDestroyed runs the callbacks and frees. Freed entries leave nulls
 * in objects_ and components_, so indexes held in slot_ or by a loop stay right until Compact
 * closes the gaps.
 */
#include "platform/engine/World.hpp"

#include <algorithm>
#include <exception>

#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"

namespace Engine {

World::World(Context& context) : context_(&context) {}

World::~World() {
    // Runs while the members still exist, and needs the context's routines and signals to be
    // usable, as the teardown calls both.
    DestroyAll();
}

// Keeps an exception in one component's callback from ending the whole pass: it is logged and
// swallowed. Callers set awoken_, live_ or started_ before calling, so a callback that throws
// counts as done and isn't repeated.
template <class F>
void World::Call(Component& c, const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Log::Error(std::string("Exception in ") + what + " of '" + c.object_->Name() + "': " + e.what());
    } catch (...) {
        Log::Error(std::string("Exception in ") + what + " of '" + c.object_->Name() + "'");
    }
}

GameObject& World::CreateGameObject(std::string name, Transform* parent) {
    auto owned = std::make_unique<GameObject>(*this, nextId_++, std::move(name));
    GameObject& o = *owned;
    o.slot_ = objects_.size();
    objects_.push_back(std::move(owned));
    if (parent != nullptr) {
        o.transform_.parent_ = parent;
        parent->children_.push_back(&o.transform_);
    }
    o.activeInHierarchy_ = o.activeSelf_ && (parent == nullptr || parent->owner_->activeInHierarchy_);
    if (constructionDepth_ > 0) constructed_.push_back(&o);
    return o;
}

GameObject& World::Instantiate(const Template& tmpl, Transform* parent) {
    // Holds back Awake and OnEnable until the template has built the whole tree, so a component
    // can find siblings and children added after it. If Build throws a std::exception, the part
    // already built is kept and woken.
    BeginConstruction();
    GameObject* root = &CreateGameObject(tmpl.Name(), parent);
    try {
        tmpl.Build(*root);
    } catch (const std::exception& e) {
        Log::Error("Template '" + tmpl.Name() + "' failed: " + e.what());
    }
    EndConstruction();
    return *root;
}

void World::BeginConstruction() {
    ++constructionDepth_;
}

void World::EndConstruction() {
    // Only the outermost bracket wakes anything: after two begins, the first end takes the depth
    // from 2 to 1 and returns, the second reaches 0 and goes on. An end without a begin is
    // ignored.
    if (constructionDepth_ == 0 || --constructionDepth_ > 0) return;
    std::vector<GameObject*> built;
    // The list is taken out first because an Awake may instantiate something, which fills
    // constructed_ anew and closes its own bracket inside this loop.
    built.swap(constructed_);
    for (GameObject* o : built) {
        if (o->destroyPending_) continue;
        for (std::size_t i = 0; i < o->components_.size(); ++i) RefreshComponent(*o->components_[i]);
    }
}

void World::ComponentAdded(Component& c) {
    c.slot_ = components_.size();
    components_.push_back(&c);
    if (constructionDepth_ > 0) {
        GameObject* o = c.object_;
        if (std::find(constructed_.begin(), constructed_.end(), o) == constructed_.end())
            constructed_.push_back(o);
        return;
    }
    RefreshComponent(c);
}

void World::RefreshObject(GameObject& o) {
    Transform* parent = o.transform_.parent_;
    // Children read this flag from their parent, so it must be set before the loop below refreshes
    // them.
    o.activeInHierarchy_ = o.activeSelf_ && (parent == nullptr || parent->owner_->activeInHierarchy_);
    for (std::size_t i = 0; i < o.components_.size(); ++i) RefreshComponent(*o.components_[i]);
    // By index over the live list, so that switching an object on or off allocates nothing (a
    // callback that adds or removes a child changes what the later indexes reach, not safety).
    for (std::size_t i = 0; i < o.transform_.children_.size(); ++i)
        RefreshObject(*o.transform_.children_[i]->owner_);
}

void World::RefreshComponent(Component& c) {
    if (constructionDepth_ > 0 || c.destroyed_) return;
    GameObject& o = *c.object_;
    if (o.activeInHierarchy_ && !c.awoken_ && !c.destroyPending_ && !o.destroyPending_) {
        c.awoken_ = true;
        Call(c, "Awake", [&] { c.Awake(); });
    }
    // Worked out after Awake, because Awake may disable the component, deactivate its object or
    // destroy either; OnEnable is then left out.
    bool shouldLive = c.awoken_ && c.enabled_ && o.activeInHierarchy_ && !c.destroyPending_ &&
                      !c.destroyed_ && !o.destroyPending_;
    if (shouldLive && !c.live_) {
        // Set before the callback, so a refresh triggered from inside OnEnable sees the component
        // as live and doesn't enable it twice.
        c.live_ = true;
        Call(c, "OnEnable", [&] { c.OnEnable(); });
        // Start comes once in a lifetime: enabling a started component again queues nothing, and
        // startQueued_ keeps one switched off and on before RunStarts from being listed twice.
        if (!c.started_ && !c.startQueued_) {
            c.startQueued_ = true;
            pendingStart_.push_back(&c);
        }
    } else if (!shouldLive && c.live_) {
        c.live_ = false;
        context_->Routines().StopAllOwnedBy(&c);
        Call(c, "OnDisable", [&] { c.OnDisable(); });
    } else if (!shouldLive) {
        context_->Routines().StopAllOwnedBy(&c);  // started in an Awake that then switched it off
    }
}

void World::RunStarts() {
    std::vector<Component*> starting;
    starting.swap(pendingStart_);
    for (Component* c : starting) {
        if (c == nullptr || c->destroyed_) continue;
        // Cleared even if the Start is skipped below, or RefreshComponent would not queue the
        // component when it is enabled again.
        c->startQueued_ = false;
        if (c->started_) continue;
        if (!c->live_ || c->object_->destroyPending_) {
            continue;  // queued again when it comes alive
        }
        c->started_ = true;
        Call(*c, "Start", [&] { c->Start(); });
    }
}

void World::RunUpdates() {
    // The count is fixed up front, so components appended by an Update wait for a later pass.
    // Appending may reallocate the vector, hence the indexes.
    const std::size_t count = components_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Component* c = components_[i];
        if (c == nullptr || !c->live_ || !c->started_ || c->destroyPending_ || c->object_->destroyPending_)
            continue;
        Call(*c, "Update", [&] { c->Update(); });
    }
}

void World::RunLateUpdates() {
    const std::size_t count = components_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Component* c = components_[i];
        if (c == nullptr || !c->live_ || !c->started_ || c->destroyPending_ || c->object_->destroyPending_)
            continue;
        Call(*c, "LateUpdate", [&] { c->LateUpdate(); });
    }
}

void World::Destroy(GameObject& object) {
    if (object.destroyPending_) return;
    std::vector<GameObject*> stack{&object};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        // The whole subtree is marked at once, so its components get no further Start or Update,
        // but only the top object is queued for DestroyNow.
        o->destroyPending_ = true;
        for (Transform* t : o->transform_.children_) stack.push_back(t->owner_);
    }
    destroyObjects_.push_back(&object);
}

void World::Destroy(Component& component) {
    if (component.destroyPending_ || component.object_->destroyPending_) return;
    component.destroyPending_ = true;
    destroyComponents_.push_back(&component);
}

void World::DontDestroyOnLoad(GameObject& object) {
    if (object.transform_.parent_ != nullptr) {
        Log::Warning("DontDestroyOnLoad only works for root objects: '" + object.Name() + "'");
        return;
    }
    object.persistent_ = true;
}

void World::FlushDestroyed() {
    // Callbacks may destroy more, so rounds go on until both lists stay empty. Components go
    // before objects: one queued by itself may belong to an object queued later, and its pointer
    // would dangle once that object was freed.
    while (!destroyObjects_.empty() || !destroyComponents_.empty()) {
        std::vector<Component*> comps;
        comps.swap(destroyComponents_);
        for (Component* c : comps) DestroyComponentNow(*c);
        std::vector<GameObject*> roots;
        roots.swap(destroyObjects_);
        DestroyNow(roots);
    }
    Compact();
}

void World::DestroyComponentNow(Component& c) {
    if (c.destroyed_) return;
    if (c.live_) {
        c.live_ = false;
        context_->Routines().StopAllOwnedBy(&c);
        Call(c, "OnDisable", [&] { c.OnDisable(); });
    }
    if (c.awoken_) Call(c, "OnDestroy", [&] { c.OnDestroy(); });
    c.destroyed_ = true;
    // A second stop catches routines started by OnDisable or OnDestroy.
    context_->Routines().StopAllOwnedBy(&c);
    // A dynamic_cast to const void* gives the address of the complete object, which can differ
    // from &c when the class has several bases.
    context_->Signals().UnregisterAll(dynamic_cast<const void*>(&c));
    components_[c.slot_] = nullptr;
    std::replace(pendingStart_.begin(), pendingStart_.end(), &c, static_cast<Component*>(nullptr));
    GameObject& o = *c.object_;
    auto it = std::find_if(o.components_.begin(), o.components_.end(),
                           [&](const std::unique_ptr<Component>& p) { return p.get() == &c; });
    if (it != o.components_.end()) o.components_.erase(it);
    needsCompaction_ = true;
}

void World::DestroyNow(const std::vector<GameObject*>& roots) {
    // Pre-order list of every object to destroy, each once.
    std::vector<GameObject*> order;
    for (GameObject* root : roots) {
        std::vector<GameObject*> stack{root};
        while (!stack.empty()) {
            GameObject* o = stack.back();
            stack.pop_back();
            // An object can be reached twice: after Destroy(child) and then Destroy(parent) both
            // are roots, and the walk from the parent skips the child already listed.
            if (o->dying_) continue;
            o->destroyPending_ = true;
            o->dying_ = true;
            order.push_back(o);
            auto& ch = o->transform_.children_;
            // Pushed in reverse because the stack pops the last entry first: for children A and B,
            // A and its subtree are listed before B.
            for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back((*it)->owner_);
        }
    }
    if (order.empty()) return;
    // The whole set is disabled before the first OnDestroy, and nothing in it is freed until the
    // last loop, so callbacks can still reach the other objects.
    for (GameObject* o : order) {
        for (std::size_t i = 0; i < o->components_.size(); ++i) {
            Component& c = *o->components_[i];
            if (!c.live_) continue;
            c.live_ = false;
            context_->Routines().StopAllOwnedBy(&c);
            Call(c, "OnDisable", [&] { c.OnDisable(); });
        }
    }
    for (GameObject* o : order) {
        for (std::size_t i = 0; i < o->components_.size(); ++i) {
            Component& c = *o->components_[i];
            if (c.destroyed_) continue;
            if (c.awoken_) Call(c, "OnDestroy", [&] { c.OnDestroy(); });
            c.destroyed_ = true;
        }
    }
    for (GameObject* o : order) {
        for (const auto& c : o->components_) {
            context_->Routines().StopAllOwnedBy(c.get());
            context_->Signals().UnregisterAll(dynamic_cast<const void*>(c.get()));
            components_[c->slot_] = nullptr;
            std::replace(pendingStart_.begin(), pendingStart_.end(), c.get(),
                         static_cast<Component*>(nullptr));
        }
        if (destroyListener_) destroyListener_(*o);
    }
    // Children given to a dying object by the callbacks above outlive it at the root, and follow
    // it in the next round of destructions.
    for (GameObject* o : order) {
        std::vector<Transform*> children = o->transform_.children_;
        for (Transform* child : children) {
            if (child->owner_->dying_) continue;
            std::erase(o->transform_.children_, child);
            child->parent_ = nullptr;
            // Destroy returns early on a marked object, so the mark is cleared to let it be queued
            // for the next round.
            child->owner_->destroyPending_ = false;
            Destroy(*child->owner_);
        }
    }
    // Parents outside the destroyed set lose the child; the rest go together.
    for (GameObject* o : order) {
        Transform* parent = o->transform_.parent_;
        if (parent != nullptr && !parent->owner_->dying_) std::erase(parent->children_, &o->transform_);
    }
    // Freed last, because the loops above still follow parent pointers and read dying_ on other
    // objects of the set.
    for (GameObject* o : order) objects_[o->slot_].reset();
    needsCompaction_ = true;
}

void World::Compact() {
    if (!needsCompaction_) return;
    needsCompaction_ = false;
    // Closing the gaps moves entries, so each slot_ is renumbered: with [A, null, C], C goes from
    // slot 2 to 1.
    std::erase(components_, nullptr);
    for (std::size_t i = 0; i < components_.size(); ++i) components_[i]->slot_ = i;
    std::erase(objects_, nullptr);
    for (std::size_t i = 0; i < objects_.size(); ++i) objects_[i]->slot_ = i;
    std::erase(pendingStart_, nullptr);
}

void World::DestroySceneObjects() {
    FlushDestroyed();
    std::vector<GameObject*> roots;
    for (const auto& o : objects_)
        if (o && o->transform_.parent_ == nullptr && !o->persistent_) roots.push_back(o.get());
    // Marked together before any callback runs, so a Destroy on one of them from an OnDisable
    // returns early instead of queueing it again.
    for (GameObject* r : roots) r->destroyPending_ = true;
    DestroyNow(roots);
    FlushDestroyed();
}

void World::DestroyAll() {
    FlushDestroyed();
    std::vector<GameObject*> roots;
    for (const auto& o : objects_)
        if (o && o->transform_.parent_ == nullptr) roots.push_back(o.get());
    DestroyNow(roots);
    FlushDestroyed();
}

void World::BroadcastApplicationPause(bool paused) {
    const std::size_t count = components_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Component* c = components_[i];
        // Unlike the update passes this asks for live_ alone, so an enabled component hears of a
        // pause even before its Start.
        if (c != nullptr && c->live_) Call(*c, "OnApplicationPause", [&] { c->OnApplicationPause(paused); });
    }
}

void World::BroadcastApplicationQuit() {
    const std::size_t count = components_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Component* c = components_[i];
        if (c != nullptr && c->live_) Call(*c, "OnApplicationQuit", [&] { c->OnApplicationQuit(); });
    }
}

namespace {
bool Findable(const GameObject& o) {
    return !o.IsDestroyed() && o.ActiveInHierarchy();
}
}  // namespace

GameObject* World::Find(std::string_view nameOrPath) const {
    if (nameOrPath.find('/') == std::string_view::npos) {
        for (const auto& o : objects_)
            if (o && Findable(*o) && o->Name() == nameOrPath) return o.get();
        return nullptr;
    }
    std::string_view path = nameOrPath;
    if (path.front() == '/') path.remove_prefix(1);
    std::size_t slash = path.find('/');
    std::string_view rootName = path.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    for (const auto& o : objects_) {
        // Several roots may share a name, so a root whose path leads nowhere doesn't end the
        // search.
        if (!o || o->transform_.parent_ != nullptr || o->Name() != rootName || o->IsDestroyed()) continue;
        Transform* t = o->transform_.Find(rest);
        if (t != nullptr && Findable(t->gameObject())) return &t->gameObject();
    }
    return nullptr;
}

GameObject* World::FindWithTag(std::string_view tag) const {
    for (const auto& o : objects_)
        if (o && Findable(*o) && o->CompareTag(tag)) return o.get();
    return nullptr;
}

std::vector<GameObject*> World::FindGameObjectsWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (const auto& o : objects_)
        if (o && Findable(*o) && o->CompareTag(tag)) out.push_back(o.get());
    return out;
}

std::vector<GameObject*> World::RootObjects() const {
    std::vector<GameObject*> out;
    // Inactive roots are included, unlike in the finds.
    for (const auto& o : objects_)
        if (o && !o->IsDestroyed() && o->transform_.parent_ == nullptr) out.push_back(o.get());
    return out;
}

std::size_t World::ObjectCount() const {
    return static_cast<std::size_t>(std::count_if(objects_.begin(), objects_.end(),
                                                  [](const auto& o) { return o && !o->IsDestroyed(); }));
}

}  // namespace Engine
