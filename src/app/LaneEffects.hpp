// Small components behind the lane's effects: a flash that fades out each time its object is
// switched on, a slow flicker, and the progress marker's label drawn in the scene as glowing
// segment glyphs.
//
// The flash and the flicker draw with a material of their own whose colour follows a shared
// source material every frame (so the play scene's hue drift tints them too) with the opacity
// they animate.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/GameObject.hpp"
#include "platform/render/Material.hpp"
#include "platform/render/Mesh.hpp"

namespace Lumenrun {

// Each time its object is enabled: over `Seconds` the object's local scale grows from `FromScale`
// to `ToScale` (a glow on the object grows with it) and the opacity falls from `Alpha` to 0, easing
// out; then its renderers stop drawing until the next enable.
class FadeOutFlash : public Engine::Component {
public:
    std::shared_ptr<const Engine::Material> source;
    // Drawn by the renderers on this object; recoloured every frame.
    std::shared_ptr<Engine::Material> material;
    float Alpha = 1.0f;
    float Seconds = 0.4f;
    float FromScale = 1.0f;
    float ToScale = 1.0f;

    // 0 when just enabled, 1 once faded out.
    float Progress() const;

protected:
    void Awake() override;
    void OnEnable() override;
    void Update() override;

private:
    void Apply();

    float elapsed = 0.0f;
    float glowSize = 0.0f;
};

// Opacity that breathes slowly and a little unevenly: `Alpha` x (1 - `Depth` x w), w in [0, 1] from
// two sines, the slower of period `PeriodSeconds`; `Phase` (0..1) shifts it. The colour is the
// source's turned by `HueShift` (in turns) round the hue circle.
class Flicker : public Engine::Component {
public:
    std::shared_ptr<const Engine::Material> source;
    std::shared_ptr<Engine::Material> material;
    float HueShift = 0.0f;
    float Alpha = 1.0f;
    float Depth = 0.7f;
    float PeriodSeconds = 1.8f;
    float Phase = 0.0f;

    // The opacity factor (1 - Depth x w) at `seconds` of game time.
    float FactorAt(double seconds) const;

protected:
    void Update() override;

private:
    void Apply(double seconds);
};

// One segment of a glyph: a rectangle centred at (x, y), `width` x `height`, turned by `degrees`
// about its centre (counter-clockwise), in units of the text's height.
struct GlyphSegment {
    float x = 0, y = 0, width = 0, height = 0, degrees = 0;
};

// The segments of `text` in a seven-segment style (digits and '%'; other characters leave a
// space), centred on x = 0, from y = 0 to 1.
std::vector<GlyphSegment> SegmentGlyphs(std::string_view text);

// The segments as one flat mesh in the x-y plane, drawn from both sides, `height` units tall.
std::shared_ptr<Engine::Mesh> SegmentMesh(std::string_view text, float height);

// The progress marker's label: keeps the MeshRenderer on `Label` showing the text of the
// TrackPointScript on this object (rebuilt after the frame's updates when the text changed).
class MarkerLabel : public Engine::Component {
public:
    Engine::GameObject* Label = nullptr;
    float Height = 1.0f;

    const std::string& Shown() const { return shown; }

protected:
    void LateUpdate() override;

private:
    std::string shown;
};

}  // namespace Lumenrun
