#include "core/InstanceBox.hpp"

#include <string>
#include <unordered_map>

#include "platform/engine/Log.hpp"

namespace Common {

namespace {

// The registry itself: one of the process-wide records the game names.
std::unordered_map<std::type_index, std::shared_ptr<void>>& Registry() {
    static std::unordered_map<std::type_index, std::shared_ptr<void>> registry;
    return registry;
}

}  // namespace

bool InstanceBox::Store(std::type_index type, std::shared_ptr<void> object, IInitializeable* init) {
    if (!object) {
        Engine::Log::Warning(std::string("InstanceBox: refused a null instance of ") + type.name());
        return false;
    }
    auto& registry = Registry();
    if (registry.contains(type)) {
        Engine::Log::Warning("An item with the same key has already been added. Key: " +
                             std::to_string(type.hash_code()) + " (" + type.name() + ")");
        return false;
    }
    registry.emplace(type, std::move(object));
    // Outside any iteration: Initialize may register further instances.
    if (init) init->Initialize();
    return true;
}

std::shared_ptr<void> InstanceBox::Find(std::type_index type) {
    auto& registry = Registry();
    auto it = registry.find(type);
    return it == registry.end() ? nullptr : it->second;
}

void InstanceBox::Clear() {
    Registry().clear();
}

}  // namespace Common
