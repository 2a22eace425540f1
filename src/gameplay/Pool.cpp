/*
 * Keeps one record per registered template, found by the template's address: its idle copies, the
 * number made and the context that makes more. Create takes from the front and Return adds at the
 * back, so the copy idle longest goes out first. Registration stores the context and parent that
 * later calls rely on.
 */
#include "gameplay/Pool.hpp"

#include <algorithm>
#include <stdexcept>

namespace Lumenrun {

void Pool::Instantiate(Engine::Context& context, const Engine::Template& prefab, int32_t count) {
    if (PoolParent == nullptr) {
        if (Engine::GameObject* parent = context.Find(ParentName)) PoolParent = &parent->transform();
    }
    Items list;
    list.context = &context;
    for (int32_t i = 0; i < count; ++i) {
        Engine::GameObject& copy = context.Instantiate(prefab, PoolParent);
        copy.SetActive(false);
        list.idle.push_back(&copy);
    }
    list.made = list.idle.size();
    items[&prefab] = std::move(list);
}

// The count is a target, not an addition: with 3 idle and 5 asked for, 2 are made; with 5 or more
// idle, none.
void Pool::Reserve(const Engine::Template& prefab, std::size_t count) {
    Items& list = List(prefab);
    while (list.idle.size() < count) {
        Engine::GameObject& copy = list.context->Instantiate(prefab, PoolParent);
        copy.SetActive(false);
        list.idle.push_back(&copy);
        ++list.made;
    }
}

Engine::GameObject& Pool::Create(const Engine::Template& prefab) {
    Items& list = List(prefab);
    if (list.idle.empty()) {
        ++list.made;
        return list.context->Instantiate(prefab);
    }
    Engine::GameObject* copy = list.idle.front();
    list.idle.erase(list.idle.begin());
    copy->SetActive(true);
    return *copy;
}

void Pool::Return(const Engine::Template& prefab, Engine::GameObject& copy) {
    Items& list = List(prefab);
    copy.SetActive(false);
    // A copy listed twice would be handed to two users at once.
    if (std::find(list.idle.begin(), list.idle.end(), &copy) != list.idle.end()) return;
    list.idle.push_back(&copy);
    copy.transform().SetParent(PoolParent);
}

void Pool::Clear() {
    items.clear();
    PoolParent = nullptr;
}

Pool::Items& Pool::List(const Engine::Template& prefab) {
    auto it = items.find(&prefab);
    if (it == items.end())
        throw std::logic_error("template is not registered with the pool: " + prefab.Name());
    return it->second;
}

}  // namespace Lumenrun
