/*
 * Names types readably and takes entries out of the service registry. An entry leaves by one of
 * two routes: a borrowed one through its handle's Reset, which calls Remove, or any entry through
 * Clear, which empties the vector from its end.
 */
#include "platform/engine/Services.hpp"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>

namespace Engine {

std::string TypeName(const std::type_info& type) {
    int status = 0;
    // The demangler returns a malloc'ed buffer, hence free as the deleter.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(type.name());
}

MissingService::MissingService(const std::type_info& type)
    : std::logic_error("no service " + TypeName(type) + " is registered in this context") {}

ServiceRegistration& ServiceRegistration::operator=(ServiceRegistration&& other) noexcept {
    if (this != &other) {
        Reset();
        services_ = std::exchange(other.services_, nullptr);
        type_ = std::exchange(other.type_, nullptr);
        object_ = std::exchange(other.object_, nullptr);
    }
    return *this;
}

void ServiceRegistration::Reset() {
    // Nulling services_ first makes a second Reset do nothing.
    if (services_ != nullptr) std::exchange(services_, nullptr)->Remove(*type_, object_);
    type_ = nullptr;
    object_ = nullptr;
}

void Services::Remove(const std::type_info& type, const void* object) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
        // Comparing the address too keeps an old handle from removing a later entry of the same
        // type for another object.
        return !e.owned && e.type == std::type_index(type) && e.object == object;
    });
    if (it != entries_.end()) entries_.erase(it);
}

void Services::Clear() {
    // Tested afresh each turn, so an entry added by a dying service is released too.
    while (!entries_.empty()) {
        // Out of the registry first, then destroyed: its destructor may look up older services.
        std::shared_ptr<void> owned = std::move(entries_.back().owned);
        entries_.pop_back();
        owned.reset();
    }
}

}  // namespace Engine
