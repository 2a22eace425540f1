// One frame of what the player sees: the 3D scene from the main camera, then the interface.
#pragma once

#include <SDL.h>

#include "platform/render/SceneRenderer.hpp"
#include "platform/ui/UIRenderer.hpp"

namespace Engine {

class FrameRenderer {
public:
    SceneRenderer scene;
    UI::UIRenderer ui;

    // Draws into `renderer` (`width` x `height` pixels); returns the scene triangles drawn.
    std::size_t Render(Context& context, SDL_Renderer* renderer, int width, int height) {
        std::size_t n = scene.Render(context, renderer, width, height);
        ui.Render(context, renderer);
        return n;
    }
    void ReleaseTextures() {
        scene.ReleaseTextures();
        ui.ReleaseTextures();
    }
};

}  // namespace Engine
