/*
 * Turns a trigger contact into the session's orb count, two bus signals and the pick-up's own
 * OnDeath, looking up the session and bus on each contact and keeping no state itself.
 */
#include "gameplay/HeroScript.hpp"

#include "core/DataGameSession.hpp"
#include "core/InstanceBox.hpp"
#include "core/Signals.hpp"
#include "gameplay/DataCollectable.hpp"
#include "platform/engine/Context.hpp"

namespace Lumenrun {

void HeroScript::OnTriggerEnter(Engine::Collider& other) {
    Engine::GameObject& object = other.gameObject();
    auto* collectable = object.GetComponentInChildren<DataCollectable>();
    if (collectable == nullptr) return;
    if (auto* box = object.GetComponentInChildren<Engine::BoxCollider>()) box->SetEnabled(false);
    if (collectable->Type == BlockType::ORB || collectable->Type == BlockType::HOOP) {
        if (auto session = Common::InstanceBox::Get<DataGameSession>()) ++session->CollectedOrbsCount;
        Engine::SignalBus& bus = GetContext().Signals();
        bus.Send(SignalCollectable{collectable->Type});
        bus.Send(SignalOnTube{TubeEventType::COLLECT});
    }
    // Runs for the other collectable types too, which skip the count and both signals.
    collectable->OnDeath();
}

}  // namespace Lumenrun
