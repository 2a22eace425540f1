#pragma once

#include <memory>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

namespace Common {

// A registered instance that sets itself up once it is stored.
class IInitializeable {
public:
    virtual ~IInitializeable() = default;
    virtual void Initialize() = 0;
};

// The registry of game instances: at most one instance per run-time type. Each engine context
// owns one (in its Services, made on first use); the static calls reach the current context's,
// and its instances die with that context.
class InstanceBox {
public:
    // Stores `instance` under its run-time type. A second instance of a type already registered
    // is refused (a warning in the log; the first one stays and the refused one is not
    // initialised). A stored instance that is an IInitializeable is initialised at once.
    // Returns whether it was stored; a null instance is refused.
    template <typename T>
    static bool Add(const std::shared_ptr<T>& instance) {
        static_assert(!std::is_const_v<T>, "registered instances are mutable");
        if (!instance) return Current().Store(typeid(T), nullptr, nullptr);
        std::shared_ptr<void> object;
        const std::type_info* type = &typeid(T);
        IInitializeable* init = nullptr;
        if constexpr (std::is_polymorphic_v<T>) {
            type = &typeid(*instance);
            // The most-derived object, so that Get of the run-time type finds it.
            object = std::shared_ptr<void>(instance, dynamic_cast<void*>(instance.get()));
            init = dynamic_cast<IInitializeable*>(instance.get());
        } else {
            object = std::static_pointer_cast<void>(instance);
        }
        return Current().Store(*type, std::move(object), init);
    }

    // The instance registered for exactly the type T, or null.
    template <typename T>
    static std::shared_ptr<T> Get() {
        return std::static_pointer_cast<T>(Current().Find(typeid(T)));
    }

    // The registry of the current engine context; throws std::logic_error without one.
    static InstanceBox& Current();

    InstanceBox() = default;
    InstanceBox(const InstanceBox&) = delete;
    InstanceBox& operator=(const InstanceBox&) = delete;

private:
    bool Store(std::type_index type, std::shared_ptr<void> object, IInitializeable* init);
    std::shared_ptr<void> Find(std::type_index type) const;

    std::unordered_map<std::type_index, std::shared_ptr<void>> registry_;
};

}  // namespace Common
