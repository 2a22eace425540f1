// Quality switches read by the particle systems and the scene renderer: one object in the
// context's services (`Services().GetOrCreate<RenderQuality>()`); without it, full quality.
#pragma once

namespace Engine {

struct RenderQuality {
    // Multiplies every particle system's emission rate over time (bursts and `Emit` are kept).
    float ParticleRateScale = 1.0f;
    // False: glow sprites (`GlowRenderer`) are not drawn.
    bool Glows = true;
};

}  // namespace Engine
