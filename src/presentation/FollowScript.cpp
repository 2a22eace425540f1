/*
 * Keeps an object at its starting offset from another on the chosen axes. Start must record the
 * offset before LateUpdate moves anything.
 */
#include "presentation/FollowScript.hpp"

#include "platform/engine/Log.hpp"

namespace Lumenrun {

void FollowScript::Start() {
    if (FollowObject == nullptr) {
        Engine::Log::Warning("FollowScript \"" + gameObject().Name() +
                             "\": no FollowObject; it stays in place");
        // The started flag stays false here, so a FollowObject assigned later is not followed.
        return;
    }
    dif = transform().Position() - FollowObject->Position();
    started = true;
}

void FollowScript::LateUpdate() {
    if (!started || FollowObject == nullptr) return;
    const Engine::Vector3 target = FollowObject->Position() + dif;
    // Begins with the object's own position, so an axis that is not followed keeps its present
    // value.
    Engine::Vector3 position = transform().Position();
    if (FollowDirection.x > 0.0f) position.x = target.x;
    if (FollowDirection.y > 0.0f) position.y = target.y;
    if (FollowDirection.z > 0.0f) position.z = target.z;
    transform().SetPosition(position);
}

}  // namespace Lumenrun
