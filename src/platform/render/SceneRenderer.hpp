// Draws the 3D scene as the main camera sees it through SDL2's geometry rendering.
//
// A frame: the sky gradient (camera colours, horizon from the camera's pitch), then every
// triangle of the live mesh renderers, glows and particle systems, sorted far to near (painter's
// order by each triangle's mean view depth) so nearer surfaces cover farther ones. Triangles are
// clipped at the near plane; closed meshes lose their back faces; lit materials are shaded by
// one directional light; the distance fade blends into the horizon colour.
//
// `BuildDrawList` does all of that but the drawing, so its result can be checked without SDL.
#pragma once

#include <cstdint>
#include <vector>

#include <SDL.h>

#include "platform/engine/ColorConversion.hpp"
#include "platform/engine/Math.hpp"
#include "platform/render/Material.hpp"

namespace Engine {

class Camera;
class Context;

enum class DrawTexture : uint8_t { None, Glow };

struct DrawVertex {
    float x = 0, y = 0;  // pixels, y down
    Color32 color;
    float u = 0, v = 0;
    float z = 0;  // view depth (with the triangle's depth bias), for a depth buffer
};

struct DrawTriangle {
    DrawVertex v[3];
    float depth = 0;  // mean view depth of the corners
    BlendMode blend = BlendMode::Opaque;
    DrawTexture texture = DrawTexture::None;
    uint64_t objectId = 0;  // the game object it came from
    uint32_t sequence = 0;  // the order it was made in (ties of depth keep it)
};

// A glow-textured quad (a glow, a particle's sprite or streak) as one instance, for a renderer
// that expands quads itself: corners 0-1-2 and 0-2-3 make its two triangles, in pixels (y down).
struct DrawSprite {
    float x[4] = {}, y[4] = {};
    float zTail = 0, zHead = 0;  // view depth of corners 0 and 3, and of corners 1 and 2
    float depthBias = 0;         // added to the depth for the depth test and the order only
    Color32 color;               // additive: alpha folded into the colour (alpha 1)
    BlendMode blend = BlendMode::Additive;
    bool streak = false;  // a streak's texture layout, else a sprite's
    float depth = 0;      // mean view depth with the bias
    uint32_t sequence = 0;
};

struct DrawList {
    // Options the caller sets before `BuildDrawList`; both off by default (what SDL draws).
    // Sprites as `sprites` instead of two triangles each.
    bool spritesAsInstances = false;
    // Colours without the distance fade: the renderer fades to `horizon` from `fadeStart` to
    // `fadeEnd` (view depth; a step at `fadeEnd` when they are equal) per pixel.
    bool fadeInRenderer = false;

    std::vector<DrawTriangle> triangles;       // far to near
    std::vector<DrawSprite> sprites;           // far to near (with `spritesAsInstances`)
    float nearClip = 0.1f, farClip = 1000.0f;  // the camera's clip planes (view depth)
    Color horizon;
    float fadeStart = 0, fadeEnd = 0;
    // Per-mesh buffers `BuildDrawList` reuses from frame to frame.
    std::vector<Vector3> scratchView, scratchWorld;
    std::vector<Color> scratchColor;
    void Clear() {
        triangles.clear();
        sprites.clear();
    }
};

// The sky behind the scene: from `top` at the screen's top to `horizon` at `horizonY` (pixels,
// y down; squared), then to `ground` over `glowBelow` pixels below it (square root).
struct SkyLayout {
    Color top, horizon, ground;
    float horizonY = -1e6f;
    float glowBelow = 0;

    static SkyLayout Of(const Camera& camera, int width, int height);
    Color At(float y) const;
};

struct SceneLight {
    Vector3 towardLight{0.35f, 0.85f, -0.4f};  // world direction toward the light
    float ambient = 0.35f;
};

class SceneRenderer {
public:
    SceneRenderer() = default;
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    SceneLight Light;

    static void BuildDrawList(Context& context, const Camera& camera, int width, int height,
                              const SceneLight& light, DrawList& out);

    // Draws the sky and the scene of the context's main camera into `renderer` (`width` x
    // `height` pixels); clears to black when there is no camera. Returns the triangles drawn.
    // Below a `RenderQuality::RenderScale` of 1 the scene is drawn into a smaller texture first
    // and stretched over the screen.
    std::size_t Render(Context& context, SDL_Renderer* renderer, int width, int height);
    // The same through `camera` at full size (offscreen pictures of one part of a scene).
    std::size_t RenderWith(Context& context, const Camera& camera, SDL_Renderer* renderer, int width,
                           int height);

    // Releases the textures made for the current SDL renderer (before that renderer is destroyed).
    void ReleaseTextures();

private:
    void DrawSky(SDL_Renderer* renderer, const Camera& camera, int width, int height);
    SDL_Texture* Texture(SDL_Renderer* renderer, DrawTexture which);
    SDL_Texture* Target(SDL_Renderer* renderer, int width, int height);
    void Submit(SDL_Renderer* renderer);

    DrawList list_;
    std::vector<SDL_Vertex> batch_;
    SDL_Renderer* owner_ = nullptr;
    SDL_Texture* glow_ = nullptr;
    SDL_Texture* target_ = nullptr;  // the scaled scene
    int targetW_ = 0, targetH_ = 0;
};

}  // namespace Engine
