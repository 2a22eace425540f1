/*
 * Assembles a small scene under one root object: a lane of tiles with a ball on it, a tagged
 * camera, the background themes, a looping synthesized song and an effects controller. The song
 * samples are computed up front and handed to an audio source. The controller gets the theme
 * configs and a one-entry settings list before it is switched on, then turns that entry on, and
 * last its equalizers are pointed at the song.
 */
#include "presentation/BackgroundPreview.hpp"

#include <cmath>
#include <memory>
#include <vector>

#include "core/IEqualizer.hpp"
#include "platform/audio/AudioClip.hpp"
#include "platform/engine/AudioSource.hpp"
#include "platform/engine/Context.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/Material.hpp"
#include "platform/render/Mesh.hpp"
#include "platform/render/MeshRenderer.hpp"
#include "presentation/BackgroundThemes.hpp"
#include "presentation/FXController.hpp"

namespace Lumenrun {

namespace {

constexpr int kRate = 44100;
constexpr float kTwoPi = 6.28318530718f;

// Eight seconds of a simple beat: a kick on every half second, a bass line, a chord and hats,
// so that low and high spectrum bands both move.
std::vector<float> PreviewSong() {
    const int frames = kRate * 8;
    std::vector<float> out(static_cast<size_t>(frames));
    const float bass[] = {55.0f, 65.4f, 49.0f, 73.4f};
    const float chord[] = {220.0f, 277.2f, 329.6f, 440.0f, 880.0f, 1760.0f, 3520.0f, 7040.0f};
    uint32_t noise = 12345;
    for (int i = 0; i < frames; ++i) {
        const float t = static_cast<float>(i) / kRate;
        const float beat = std::fmod(t, 0.5f);
        // The kick's envelope restarts with each beat. By the end of the half second it has fallen
        // to exp(-7), about 0.0009, so the restart is barely a step.
        float s = 0.5f * std::sin(kTwoPi * 60.0f * beat) * std::exp(-beat * 14.0f);
        // The note changes every two seconds: t = 5 gives index 2, which is 49 Hz. The modulo
        // keeps the index inside the four notes.
        s += 0.18f * std::sin(kTwoPi * bass[static_cast<int>(t / 2) % 4] * t);
        for (size_t k = 0; k < std::size(chord); ++k) {
            // Each chord tone fades between 0 and 1 at its own rate, from 0.3 Hz for the first to
            // 1.49 Hz for the eighth, so they drift apart.
            const float swell = 0.5f + 0.5f * std::sin(kTwoPi * (0.3f + 0.17f * static_cast<float>(k)) * t);
            s += 0.04f * swell * std::sin(kTwoPi * chord[k] * t);
        }
        noise = noise * 1664525u + 1013904223u;
        const float hat = std::fmod(t + 0.25f, 0.5f);
        // The shift leaves 24 random bits, which the division and subtraction map to -1 up to just
        // under 1. The quarter-second offset in hat puts these bursts halfway between kicks.
        s += 0.08f * (static_cast<float>(noise >> 8) / 8388608.0f - 1.0f) * std::exp(-hat * 40.0f);
        out[static_cast<size_t>(i)] = s;
    }
    return out;
}

// Sideways offset of tile i, within 1.8 either way. It is 0 for tile 0, where the ball stands.
float LaneX(int i) {
    return 1.8f * std::sin(static_cast<float>(i) * 0.55f) * std::cos(static_cast<float>(i) * 0.17f);
}

void BuildLane(Engine::Context& context, Engine::Transform& root) {
    auto tile = Engine::Material::Create("Preview Tile", {0.55f, 0.9f, 1.0f, 1});
    tile->SetColor(Engine::Material::EmissionProperty, {0.05f, 0.25f, 0.35f, 1});
    auto hero = Engine::Material::Create("Preview Hero", {1.0f, 0.97f, 0.9f, 1});
    hero->SetColor(Engine::Material::EmissionProperty, {0.35f, 0.3f, 0.25f, 1});
    auto glow =
        Engine::Material::Create("Preview Hero Glow", {1.0f, 0.8f, 0.55f, 0.9f}, Engine::BlendMode::Additive);
    auto tileMesh = Engine::Mesh::Tile(1.5f, 0.18f, 1.5f, {0.25f, 0.35f, 0.55f, 1});
    // Tiles lie 3 units apart, from z = 0 to z = 87, and share one mesh and one material, so a
    // change to either shows on the whole lane.
    for (int i = 0; i < 30; ++i) {
        auto& t = context.CreateGameObject("Tile", &root);
        t.transform().SetPosition({LaneX(i), 0, static_cast<float>(i) * 3.0f});
        t.AddComponent<Engine::MeshRenderer>(tileMesh, tile);
    }
    auto& ball = context.CreateGameObject("Hero", &root);
    ball.transform().SetPosition({LaneX(0), 0.9f, 0});
    ball.AddComponent<Engine::MeshRenderer>(Engine::Mesh::Sphere(0.35f, 10, 14), hero);
    ball.AddComponent<Engine::GlowRenderer>(glow, 1.6f);
}

}  // namespace

void BuildBackgroundPreview(Engine::Context& context, BackgroundType type) {
    auto& root = context.CreateGameObject("Background Preview");
    BuildLane(context, root.transform());

    auto& cameraObject = context.CreateGameObject("Main Camera", &root.transform());
    cameraObject.SetTag(Engine::Camera::MainCameraTag);
    cameraObject.transform().SetPosition({0, 3.6f, -6.5f});
    cameraObject.transform().SetLocalEulerAngles({17, 0, 0});
    auto& camera = cameraObject.AddComponent<Engine::Camera>();
    camera.FieldOfView = 62;
    camera.SkyTop = {0.02f, 0.02f, 0.1f, 1};
    camera.SkyHorizon = {0.25f, 0.1f, 0.35f, 1};
    camera.Ground = {0.01f, 0.0f, 0.04f, 1};
    camera.FadeStart = 50;
    camera.FadeEnd = 110;

    BackgroundThemes themes = BuildBackgroundThemes(context, &root.transform());

    auto& song = context.CreateGameObject("Song", &root.transform()).AddComponent<Engine::AudioSource>();
    song.Player().SetClip(Engine::AudioClip::Create("preview", 1, kRate, PreviewSong()));
    song.Player().SetLoop(true);
    song.Player().Play();

    auto& fxObject = context.CreateGameObject("FX", &root.transform());
    // The object stays off until the configs and settings are in place, so the controller is not
    // active with empty fields.
    fxObject.SetActive(false);
    auto& fx = fxObject.AddComponent<FXController>();
    fx.BackgroundConfigs = themes.Configs;
    fx.backgroundSettings = std::make_shared<BackgroundSettings>();
    fx.backgroundSettings->Backgrounds.push_back({0, type});
    fxObject.SetActive(true);
    fx.TurnOnBackground(0);
    fx.TurnOnBackgroundEffects(0);
    // No sound engine here: the equalizers get the preview's player directly.
    for (IEqualizer* equalizer : fx.CashedEqualizers()) equalizer->SetAudioSource(&song);
}

}  // namespace Lumenrun
