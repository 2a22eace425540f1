// A picture of what one camera sees, made offscreen with SDL's software renderer (no window or
// display needed): the camera's sky, then every live object in its view, lit by the scene light.
// Used for pictures of 3D objects in the interface (the skin shop's icons).
#pragma once

#include <memory>

#include "platform/render/SceneRenderer.hpp"

namespace Engine {

class Camera;
class Context;
namespace UI {
class Sprite;
}

// `width` x `height` pixels (at least 1 x 1); null, with a warning, when SDL cannot make the
// offscreen target.
std::shared_ptr<UI::Sprite> RenderCameraSprite(Context& context, const Camera& camera, int width, int height,
                                               const SceneLight& light = {});

}  // namespace Engine
