#pragma once

#include "platform/engine/GameObject.hpp"
#include "platform/engine/Physics.hpp"

namespace Lumenrun {

// The hero's pick-up by contact: when the hero's trigger volume starts touching a pick-up, the
// pick-up's collider is switched off (it is touched once), the run's orb count grows for an orb or
// hoop, SignalCollectable and SignalOnTube (COLLECT) go out, and the pick-up disappears. Objects
// without a DataCollectable are ignored.
class HeroScript : public Engine::Component, public Engine::ITriggerHandler {
public:
    void OnTriggerEnter(Engine::Collider& other) override;
};

}  // namespace Lumenrun
