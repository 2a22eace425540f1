// Draws a frame (the scene of the main camera, then the interface) with OpenGL 3.3 core from the
// same draw lists the SDL path draws: `SceneRenderer::BuildDrawList` and the `UIRenderer` walk.
//
// - Scene: the sky as one full-screen triangle (its gradient per pixel in a shader), the opaque
//   triangles in one draw with a depth buffer (depth from each corner's view depth, so it is
//   exact per pixel), then the blended ones far to near in one draw (premultiplied, so alpha and
//   additive triangles share a blend state) with depth testing and no depth writes. Glow sprites and streaks
//   are shaded in the fragment shader (no glow texture). Below a `RenderQuality::RenderScale` of 1 the scene
//   is drawn into a smaller framebuffer and stretched over the target (linear filtering, drawn as a textured
//   triangle, so the target may be multisampled).
// - Interface: one vertex stream for the whole frame; consecutive elements with the same texture
//   and clip share a draw. Rectangles and texts use one texture (a glyph atlas with a white
//   corner), sprites their own texture (made from `Sprite::Pixels`, kept while drawn).
// - Allocation: buffers grow to the largest frame and are reused after.
//
// A GL 3.3 context must be current from construction to destruction (a window's or `GlOffscreen`'s).
#pragma once

#include <cstddef>
#include <memory>

#include "platform/render/SceneRenderer.hpp"

namespace Engine {

class Context;

class GlFrameRenderer {
public:
    // Compiles the shaders; throws std::runtime_error when that fails.
    GlFrameRenderer();
    ~GlFrameRenderer();
    GlFrameRenderer(const GlFrameRenderer&) = delete;
    GlFrameRenderer& operator=(const GlFrameRenderer&) = delete;

    SceneLight Light;

    // Draws into framebuffer `framebuffer` (0: the window's) of `width` x `height` pixels, which
    // has a depth buffer. Returns the scene triangles drawn.
    std::size_t Render(Context& context, unsigned framebuffer, int width, int height);

    // Draw calls of the last `Render`.
    std::size_t DrawCalls() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace Engine
