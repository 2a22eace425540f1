// The services of one context: a typed registry holding at most one instance per type.
//
// Contract:
// - An entry is either owned (`Add`, `GetOrCreate`: the registry keeps the object alive) or
//   borrowed (`Register`: an object that lives elsewhere, typically a component, registered
//   while it is alive; the returned registration removes it when reset or destroyed).
// - Types are exact: an entry added as T is found as T only, never as a base or derived class.
// - A second entry of a type already present is refused; the first one stays.
// - `Get` of a missing type throws `MissingService`, whose message names the type.
// - `Clear` (and the destructor) releases the entries newest first, each one removed from the
//   registry before it is destroyed: a dying service still finds the older ones, never itself or
//   newer ones. The owning context clears its services after its world: components may use
//   services in OnDisable and OnDestroy.
// - Main thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

namespace Engine {

// A lookup of a service that is not registered.
class MissingService : public std::logic_error {
public:
    explicit MissingService(const std::type_info& type);
};

// The readable (demangled) name of a type.
std::string TypeName(const std::type_info& type);

class Services;

// The registration of a borrowed service: removes it from the registry when reset or destroyed.
// Empty (false) when the registration was refused.
class ServiceRegistration {
public:
    ServiceRegistration() = default;
    ServiceRegistration(ServiceRegistration&& other) noexcept { *this = std::move(other); }
    ServiceRegistration& operator=(ServiceRegistration&& other) noexcept;
    ServiceRegistration(const ServiceRegistration&) = delete;
    ServiceRegistration& operator=(const ServiceRegistration&) = delete;
    ~ServiceRegistration() { Reset(); }

    explicit operator bool() const { return services_ != nullptr; }
    void Reset();

private:
    friend class Services;
    ServiceRegistration(Services* services, const std::type_info* type, const void* object)
        : services_(services), type_(type), object_(object) {}

    Services* services_ = nullptr;
    const std::type_info* type_ = nullptr;
    const void* object_ = nullptr;
};

class Services {
public:
    Services() = default;
    ~Services() { Clear(); }
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    // Owns `service` as the T of this registry. Refused (false) when null or when a T is present.
    template <typename T>
    bool Add(std::shared_ptr<T> service) {
        if (!service || Lookup(typeid(T)) != nullptr) return false;
        void* object = service.get();
        entries_.push_back({typeid(T), std::shared_ptr<void>(std::move(service)), object});
        return true;
    }

    // Borrows `service` as the T of this registry until the registration goes. Refused (an empty
    // registration) when a T is present.
    template <typename T>
    [[nodiscard]] ServiceRegistration Register(T& service) {
        if (Lookup(typeid(T)) != nullptr) return {};
        entries_.push_back({typeid(T), nullptr, &service});
        return {this, &typeid(T), &service};
    }

    // The T of this registry, or null.
    template <typename T>
    T* Find() const {
        return static_cast<T*>(Lookup(typeid(T)));
    }

    // The T of this registry; throws MissingService without one.
    template <typename T>
    T& Get() const {
        if (T* service = Find<T>()) return *service;
        throw MissingService(typeid(T));
    }

    // The T of this registry, made (default-constructed, and owned) on first use.
    template <typename T>
    T& GetOrCreate() {
        if (T* service = Find<T>()) return *service;
        std::shared_ptr<T> made(new T());
        T& ref = *made;
        Add<T>(std::move(made));
        return ref;
    }

    std::size_t Count() const { return entries_.size(); }
    // Releases every entry, newest first.
    void Clear();

private:
    friend class ServiceRegistration;

    struct Entry {
        std::type_index type;
        std::shared_ptr<void> owned;  // null for a borrowed entry
        void* object;
    };

    void* Lookup(std::type_index type) const {
        for (const Entry& e : entries_)
            if (e.type == type) return e.object;
        return nullptr;
    }
    void Remove(const std::type_info& type, const void* object);

    std::vector<Entry> entries_;  // in registration order
};

}  // namespace Engine
