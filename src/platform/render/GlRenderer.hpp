// Draws a frame (the scene of the main camera, then the interface) with OpenGL 3.3 core from the
// same draw lists the SDL path draws: `SceneRenderer::BuildDrawList` and the `UIRenderer` walk.
//
// - Scene: the draw list with glow quads as instances and without the distance fade
//   (`DrawList::spritesAsInstances`, `fadeInRenderer`). The opaque triangles in one draw near to
//   far with depth writes (depth from each corner's view depth, so it is exact per pixel), so
//   hidden pixels fail the depth test before shading; then the sky as one full-screen triangle at
//   the far depth (its gradient per pixel), shaded only where no surface is; then the blended items
//   far to near with depth testing and no depth writes, premultiplied, so alpha and additive share
//   one blend state. Additive light adds up in any order, so between alpha-blended items all
//   additive triangles are one draw and all glow quads (glows, particles' sprites and streaks)
//   one instanced draw from a per-instance buffer, their falloff computed per pixel. The distance
//   fade is per pixel in the shaders, from the interpolated 1/z. Below a
//   `RenderQuality::RenderScale` of 1 the scene is drawn into a smaller framebuffer (with as
//   many samples as the target has, resolved before use) and stretched over the target
//   (linear filtering, drawn as a textured triangle, so the target may be multisampled).
// - Interface: one vertex stream for the whole frame; consecutive elements with the same texture
//   and clip share a draw. Rectangles and texts use one texture (a glyph atlas with a white
//   corner), sprites their own texture (made from `Sprite::Pixels`, kept while drawn).
// - Allocation: buffers grow to the largest frame and are reused after.
//
// A GL 3.3 context must be current from construction to destruction (a window's or `GlOffscreen`'s).
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "platform/render/SceneRenderer.hpp"

namespace Engine {

class Context;

// True when an OpenGL driver's GL_RENDERER names a rasteriser that runs on the processor
// (Mesa's llvmpipe, softpipe and swrast, SwiftShader, Microsoft's Basic Render Driver, any
// "software" renderer).
bool IsSoftwareRasterizer(std::string_view glRenderer);

// On a software rasteriser SDL's software renderer gives steadier frames than `GlFrameRenderer`
// at 720p and 1080p (bench/frame_bench on 15 threads: 95th percentile 7.9 against 19 ms at 720p,
// 16 against 21 ms at 1080p, at a load of 29) for about half the processor time; OpenGL is
// ahead only at 4K. So a window left to choose takes SDL's software renderer there.
inline constexpr bool SdlPreferredOnSoftwareRasterizer = true;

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
