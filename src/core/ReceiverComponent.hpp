// Components that receive signals exactly while they are enabled.
//
// `ReceiverComponent` registers itself with its engine's signal bus when it becomes enabled (if
// `IsReceive` is set) and unregisters when it is disabled. `ReceiverComponentOf<Signals...>` is the
// base to derive from: it implements `Engine::IReceive<T>` for every listed type and registers one
// entry per type; the derived class defines `HandleSignal(const T&)` for each.
//
// A derived class that overrides `OnEnable` or `OnDisable` calls the base's version.
#pragma once

#include "platform/engine/GameObject.hpp"
#include "platform/engine/SignalBus.hpp"

namespace Lumenrun {

class ReceiverComponent : public Engine::Component {
public:
    // Read when the component becomes enabled; false keeps it off the bus.
    bool IsReceive = true;

    bool IsRegistered() const { return registered_; }

protected:
    void OnEnable() override;
    // Unregisters whenever it is registered, even if IsReceive was cleared meanwhile, so that a
    // disabled component never receives.
    void OnDisable() override;

    virtual void RegisterSignals(Engine::SignalBus& bus) = 0;

private:
    bool registered_ = false;
};

template <class... Signals>
class ReceiverComponentOf : public ReceiverComponent, public Engine::IReceive<Signals>... {
protected:
    void RegisterSignals(Engine::SignalBus& bus) override {
        (bus.Register<Signals>(static_cast<Engine::IReceive<Signals>&>(*this)), ...);
    }
};

}  // namespace Lumenrun
