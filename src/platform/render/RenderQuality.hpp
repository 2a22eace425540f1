// Quality switches read by the particle systems, the scene renderer and the spectrum equalizers:
// one object in the context's services (`Services().GetOrCreate<RenderQuality>()`); without it, full quality.
#pragma once

namespace Engine {

struct RenderQuality {
    // Multiplies every particle system's emission rate over time (bursts and `Emit` are kept).
    float ParticleRateScale = 1.0f;
    // False: glow sprites (`GlowRenderer`) are not drawn.
    bool Glows = true;
    // Equalizers show every N-th bar (1: all); the others are switched off.
    int EqualizerBarStep = 1;
    // The scene is drawn at this fraction of the screen's width and height (0.1..1) and scaled
    // up to the screen; the interface is always drawn at full size.
    float RenderScale = 1.0f;
};

}  // namespace Engine
