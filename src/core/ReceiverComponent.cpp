#include "core/ReceiverComponent.hpp"

#include "platform/engine/Context.hpp"

namespace Lumenrun {

void ReceiverComponent::OnEnable() {
    if (!IsReceive || registered_) return;
    RegisterSignals(GetContext().Signals());
    registered_ = true;
}

void ReceiverComponent::OnDisable() {
    if (!registered_) return;
    // The bus keys receivers by their most-derived object.
    GetContext().Signals().UnregisterAll(dynamic_cast<const void*>(this));
    registered_ = false;
}

}  // namespace Lumenrun
