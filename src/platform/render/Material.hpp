// Materials: how a surface is drawn, with named colour properties. Materials are shared by
// pointer: every renderer holding the same material shows a change of one of its properties at
// once (the play scene's hue drift recolours all tiles through one material).
//
// Properties the renderers read:
// - "_Color" (default white): the base colour, multiplied by the vertex colour and the light;
//   its alpha is the opacity of `Blend::Alpha` materials.
// - "_EmissionColor" (default black): light the surface gives off, added after lighting.
// Any other name can be set and read (the sky reads "_TopColor", "_HorizonColor", "_GroundColor").
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/Math.hpp"

namespace Engine {

enum class BlendMode { Opaque, Alpha, Additive };

class Material {
public:
    static constexpr const char* ColorProperty = "_Color";
    static constexpr const char* EmissionProperty = "_EmissionColor";

    explicit Material(std::string name = "Material", BlendMode blend = BlendMode::Opaque);

    static std::shared_ptr<Material> Create(std::string name, Color color,
                                            BlendMode blend = BlendMode::Opaque);

    const std::string& Name() const { return name_; }
    BlendMode Blend() const { return blend_; }
    void SetBlend(BlendMode blend) { blend_ = blend; }
    // Lit materials are shaded by the scene's light; unlit ones show their colour as it is.
    bool Lit() const { return lit_; }
    void SetLit(bool lit) { lit_ = lit; }
    // Double-sided surfaces are drawn from behind too (closed meshes cull their back faces).
    bool DoubleSided() const { return doubleSided_; }
    void SetDoubleSided(bool doubleSided) { doubleSided_ = doubleSided; }

    bool HasProperty(std::string_view name) const;
    void SetColor(std::string_view name, Color color);
    // The property's colour; `fallback` when the material has no such property.
    Color GetColor(std::string_view name, Color fallback = {0, 0, 0, 0}) const;

    Color MainColor() const { return GetColor(ColorProperty, {1, 1, 1, 1}); }
    Color Emission() const { return GetColor(EmissionProperty, {0, 0, 0, 1}); }

    // Bumped by every property change (renderers cache by it).
    uint64_t Version() const { return version_; }

private:
    std::string name_;
    BlendMode blend_;
    bool lit_ = true;
    bool doubleSided_ = false;
    std::map<std::string, Color, std::less<>> colors_;
    uint64_t version_ = 0;
};

}  // namespace Engine
