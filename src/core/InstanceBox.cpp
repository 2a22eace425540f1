/*
 * Resolves the registry through the current engine context and does the type-erased storing and
 * finding behind the Add and Get templates. Both sides agree on one key, the exact run-time type,
 * so the stored untyped pointer can be cast straight back.
 */
#include "core/InstanceBox.hpp"

#include <string>

#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"

namespace Common {

InstanceBox& InstanceBox::Current() {
    return Engine::Context::Current().Services().GetOrCreate<InstanceBox>();
}

bool InstanceBox::Store(std::type_index type, std::shared_ptr<void> object, IInitializeable* init) {
    if (!object) {
        Engine::Log::Warning(std::string("InstanceBox: refused a null instance of ") + type.name());
        return false;
    }
    if (registry_.contains(type)) {
        Engine::Log::Warning("An item with the same key has already been added. Key: " +
                             std::to_string(type.hash_code()) + " (" + type.name() + ")");
        return false;
    }
    // Stored before Initialize runs, so the instance can already find itself through Get; if
    // Initialize throws, it stays registered.
    registry_.emplace(type, std::move(object));
    // Outside any iteration: Initialize may register further instances.
    if (init) init->Initialize();
    return true;
}

std::shared_ptr<void> InstanceBox::Find(std::type_index type) const {
    auto it = registry_.find(type);
    return it == registry_.end() ? nullptr : it->second;
}

}  // namespace Common
