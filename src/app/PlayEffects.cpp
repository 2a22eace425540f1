/*
 * Equips a play object with drifting colours, background themes and particle effects.
 * AddPlayEffects first sees to the shared background settings, then builds a rig that follows the
 * hero and carries the themes and particles, while the two controllers go on the play object
 * itself. The colour controller receives materials from both the lane look and the themes. The
 * result holds plain pointers to all of this and owns nothing.
 */
#include "app/PlayEffects.hpp"

#include <exception>
#include <memory>
#include <string>

#include "app/LaneLook.hpp"
#include "core/CatalogueAssets.hpp"
#include "core/InstanceBox.hpp"
#include "gameplay/SoundEngine.hpp"
#include "platform/engine/ColorConversion.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"
#include "platform/render/Material.hpp"
#include "platform/render/ParticleSystem.hpp"
#include "presentation/BackgroundThemes.hpp"
#include "presentation/ColorController.hpp"
#include "presentation/FXController.hpp"
#include "presentation/FollowScript.hpp"
#include "presentation/PlayEffectsPorts.hpp"

namespace Glowdash::App {

namespace {

using Lumenrun::ColorizeMaterial;

// A full turn of the hue circle in 100 seconds.
constexpr float kHueTurnsPerSecond = 0.01f;
// Theme materials paler than this stay as they are (white spheres, snow): the drift would tint them.
constexpr float kLeastDriftSaturation = 0.2f;

// Keeps the game controller's seams to the colours and effects alive as long as the play object.
class PlayEffectsPorts : public Engine::Component {
public:
    // Owned here, while PlayEffects hands out only raw pointers to them; those pointers are valid
    // no longer than this component.
    std::unique_ptr<Lumenrun::ColorControllerPort> colors;
    std::unique_ptr<Lumenrun::FXControllerPort> fx;
};

// Registers one colour property for the drift, with the material's present colour as its start and
// white as the fallback. A material with two driven properties needs two records, as the tile
// does.
void Drive(Lumenrun::ColorController& colors, const std::shared_ptr<Engine::Material>& material,
           const char* property) {
    ColorizeMaterial record;
    record.Material = material;
    record.ColorProperty = property;
    record.StartColor = material->GetColor(property, {1, 1, 1, 1});
    record.CurrentColor = record.StartColor;
    colors.Materials.push_back(std::move(record));
}

float Saturation(const Engine::Color& color) {
    float h = 0, s = 0, v = 0;
    Engine::RGBToHSV(color, h, s, v);
    return s;
}

void EnsureBackgroundSettings(Engine::Context& context) {
    // Settings already in the box are kept, so building another play scene does not load them
    // again.
    if (Common::InstanceBox::Get<Lumenrun::BackgroundSettings>()) return;
    Engine::Resources& assets = context.Assets();
    // A failed load is logged and goes no further, so the song still starts; the box stays empty
    // and the next call tries again.
    try {
        Common::InstanceBox::Add(Lumenrun::SettingsAssets::LoadBackgroundSettings(
            [&assets](const std::string& path) { return assets.LoadText(path); }));
    } catch (const std::exception& e) {
        Engine::Log::Warning(
            std::string("the background settings do not load; every song gets a random theme: ") + e.what());
    }
}

}  // namespace

PlayEffects AddPlayEffects(Engine::Context& context, Engine::GameObject& play, Engine::Transform& hero,
                           const Lumenrun::LaneLook& look, Lumenrun::SoundEngine& sound) {
    EnsureBackgroundSettings(context);
    PlayEffects out;

    Engine::GameObject& rig = context.CreateGameObject("Effects");
    // The script keeps a pointer to the hero, which must therefore stay alive while the rig
    // follows it.
    rig.AddComponent<Lumenrun::FollowScript>().FollowObject = &hero;
    out.rig = &rig;
    Lumenrun::BackgroundThemes themes = Lumenrun::BuildBackgroundThemes(context, &rig.transform());

    auto& colors = play.AddComponent<Lumenrun::ColorController>();
    colors.ColorSpeed = kHueTurnsPerSecond;
    Drive(colors, look.tile, Engine::Material::ColorProperty);
    Drive(colors, look.tile, Engine::Material::EmissionProperty);
    Drive(colors, look.orb, Engine::Material::ColorProperty);
    Drive(colors, look.orbGlow, Engine::Material::ColorProperty);
    Drive(colors, look.hoop, Engine::Material::ColorProperty);
    Drive(colors, look.tileGlow, Engine::Material::ColorProperty);
    Drive(colors, look.marker, Engine::Material::ColorProperty);
    Drive(colors, look.sky, "_TopColor");
    Drive(colors, look.sky, "_HorizonColor");
    Drive(colors, look.sky, "_GroundColor");
    Drive(colors, look.dust, Engine::Material::ColorProperty);
    // Paleness is judged once, from the main colour at this moment: white has saturation 0 and is
    // left out, while (1, 0.7, 0.7) has 0.3 and drifts.
    for (const auto& material : themes.Materials)
        if (Saturation(material->MainColor()) >= kLeastDriftSaturation)
            Drive(colors, material, Engine::Material::ColorProperty);
    out.colors = &colors;

    auto& fx = play.AddComponent<Lumenrun::FXController>();
    fx.BackgroundConfigs = themes.Configs;
    fx.soundEngine = &sound;
    // The dust emits as many particles as the multiplier asks for (none at 1); the effects
    // controller stretches the streaks in flight.
    Engine::ParticleSystem& dust = look.AddDust(context, rig.transform());
    dust.RateOverTime = 0;
    dust.MaxParticles = 700;
    // Fixed, and different from the streaks' 103, so the two systems do not start from the same
    // seed.
    dust.RandomSeed = 101;
    // The effects controller must exist by now, because the streaks are built with its MoveLenght.
    Engine::ParticleSystem& streaks =
        look.AddStreaks(context, rig.transform(), static_cast<float>(fx.MoveLenght));
    streaks.RandomSeed = 103;
    fx.ParticlesPerfectMode = &dust;
    fx.ParticleStreaks = &streaks;
    out.fx = &fx;
    out.perfectParticles = fx.ParticlesPerfectMode;
    out.streaks = fx.ParticleStreaks;

    // The ports wrap the two controllers, so this step comes after both have been added.
    auto& ports = play.AddComponent<PlayEffectsPorts>();
    ports.colors = std::make_unique<Lumenrun::ColorControllerPort>(colors);
    ports.fx = std::make_unique<Lumenrun::FXControllerPort>(fx);
    out.colorPort = ports.colors.get();
    out.fxPort = ports.fx.get();
    return out;
}

}  // namespace Glowdash::App
