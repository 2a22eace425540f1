// The hero templates of the skin shop, one per skin `Prefab` name: a body with its own shape,
// colours and glow, and the two effect children the game controller looks up by name, both
// inactive until a landing or a pick-up plays them.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/engine/Template.hpp"

namespace Lumenrun::HeroSkins {

inline constexpr const char* ImpactFxName = "FX_impact";
inline constexpr const char* PickUpFxName = "FX_OnPickup";
// The child carrying the body's mesh and material.
inline constexpr const char* BodyName = "Body";

// The template of that prefab name, or nullptr when no skin has that name.
std::shared_ptr<const Engine::Template> ForPrefab(std::string_view prefab);

// Every prefab name with a template, in shop order of the built-in skin pack.
std::vector<std::string_view> PrefabNames();

}  // namespace Lumenrun::HeroSkins
