#include "gameplay/DataCollectable.hpp"

#include "platform/engine/Physics.hpp"

namespace Lumenrun {

void DataCollectable::OnDeath() {
    if (View != nullptr) View->SetActive(false);
    if (DeathFX != nullptr) {
        // Deactivating first restarts an effect that is still playing.
        DeathFX->SetActive(false);
        DeathFX->SetActive(true);
    }
}

void DataCollectable::OnDisable() {
    // A pick-up that is being destroyed is not reset: switching its parts on again would wake
    // components that are already shut down.
    if (gameObject().IsDestroyed()) return;
    if (View != nullptr) View->SetActive(true);
    if (DeathFX != nullptr) DeathFX->SetActive(false);
    // The hero switches the collider off when it collects the pick-up.
    if (auto* box = gameObject().GetComponentInChildren<Engine::BoxCollider>(true)) box->SetEnabled(true);
}

}  // namespace Lumenrun
