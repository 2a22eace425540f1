/*
 * Stores a material's colours in a map by name, where a write adds or replaces an entry and a
 * missing name reads as the caller's fallback.
 */
#include "platform/render/Material.hpp"

namespace Engine {

Material::Material(std::string name, BlendMode blend) : name_(std::move(name)), blend_(blend) {}

std::shared_ptr<Material> Material::Create(std::string name, Color color, BlendMode blend) {
    auto m = std::make_shared<Material>(std::move(name), blend);
    m->SetColor(ColorProperty, color);
    // Additive materials start unlit, so the scene's light doesn't dim the glow.
    if (blend == BlendMode::Additive) m->SetLit(false);
    return m;
}

bool Material::HasProperty(std::string_view name) const {
    return colors_.find(name) != colors_.end();
}

void Material::SetColor(std::string_view name, Color color) {
    auto it = colors_.find(name);
    // Lookup compares the view directly; only a new name allocates a key.
    if (it == colors_.end())
        colors_.emplace(std::string(name), color);
    else
        it->second = color;
    // Rewriting an equal colour counts too; `Create` returns version 1.
    ++version_;
}

Color Material::GetColor(std::string_view name, Color fallback) const {
    auto it = colors_.find(name);
    return it == colors_.end() ? fallback : it->second;
}

}  // namespace Engine
