// Follows another object along chosen axes, rigidly: on every axis whose `FollowDirection`
// component is greater than 0 the object keeps the offset it had from `FollowObject` when it
// started; on the other axes it stays where it is. Runs after the frame's updates (LateUpdate),
// so it sees where the followed object moved this frame.
#pragma once

#include "platform/engine/GameObject.hpp"

namespace Lumenrun {

class FollowScript : public Engine::Component {
public:
    Engine::Transform* FollowObject = nullptr;
    Engine::Vector3 FollowDirection{0.0f, 0.0f, 1.0f};

    Engine::Vector3 Offset() const { return dif; }

protected:
    void Start() override;
    void LateUpdate() override;

private:
    Engine::Vector3 dif{};
    bool started = false;
};

}  // namespace Lumenrun
