// Per-frame costs of the play scene's presentation: the colour drift over a scene's materials,
// and a frame of the two equalizer kinds reading the spectrum of a playing song.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "platform/audio/AudioClip.hpp"
#include "platform/engine/AudioSource.hpp"
#include "platform/engine/ColorConversion.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"
#include "platform/render/Mesh.hpp"
#include "platform/render/MeshRenderer.hpp"
#include "presentation/ColorController.hpp"
#include "presentation/EqualizerScript.hpp"
#include "presentation/EqualizerStandart.hpp"
#include "support/Headless.hpp"

namespace {

// One frame of hue and saturation drift over 32 materials.
void BM_ColorDrift(benchmark::State& state) {
    Engine::Log::SetConsoleEnabled(false);
    TestSupport::HeadlessEngine context(1.0 / 60.0);
    auto& object = context->CreateGameObject("GameController");
    // The object stays inactive until the material list is filled, so the controller is never
    // active with an incomplete list.
    object.SetActive(false);
    auto& controller = object.AddComponent<Lumenrun::ColorController>();
    // The hue repeats every ten materials: 0 and 10 both start at hue 0, while 9 starts at 0.9.
    // Saturation and value are the same for all 32.
    for (int i = 0; i < 32; ++i)
        controller.Materials.push_back({Engine::Material::Create("M", {1, 1, 1, 1}),
                                        Engine::Material::ColorProperty,
                                        Engine::HSVToRGB(0.1f * static_cast<float>(i % 10), 0.8f, 0.9f),
                                        {}});
    object.SetActive(true);
    controller.Init(100, 200);
    controller.ColorSpeed = 0.05f;
    for (auto _ : state) {
        // StepColor is called directly with a fixed 1/60 s instead of stepping the engine, so only
        // the drift is timed. The colours carry on from one iteration to the next.
        for (Lumenrun::ColorizeMaterial& m : controller.Materials) controller.StepColor(m, 1.0f / 60);
    }
    state.SetItemsProcessed(state.iterations() * 32);
}
BENCHMARK(BM_ColorDrift);

// A frame (engine step included) with a 64-bar row and a 64-bar ring over a playing song.
void BM_EqualizerFrame(benchmark::State& state) {
    Engine::Log::SetConsoleEnabled(false);
    TestSupport::HeadlessEngine context(1.0 / 60.0);
    // One second of mono sound at 44,100 samples a second. A phase step of 0.05 radians per sample
    // gives a tone of about 351 Hz.
    std::vector<float> song(44100);
    for (size_t i = 0; i < song.size(); ++i) song[i] = 0.5f * std::sin(static_cast<float>(i) * 0.05f);
    auto& source = context->CreateGameObject("Song").AddComponent<Engine::AudioSource>();
    source.Player().SetClip(Engine::AudioClip::Create("song", 1, 44100, std::move(song)));
    // The clip lasts only a second, so it has to loop to keep sounding for the whole benchmark.
    source.Player().SetLoop(true);
    source.Player().Play();
    // The mesh and the material are created once, in the captures, and shared by every bar built
    // from this template.
    auto bar = Engine::Template(
        "Bar",
        [mesh = Engine::Mesh::Box({1, 1, 1}), material = Engine::Material::Create("Bar", {1, 1, 1, 1})](
            Engine::GameObject& root) { root.AddComponent<Engine::MeshRenderer>(mesh, material); });
    // Generic because the two equalizers are different types. Expects the component's object to be
    // inactive: the column count and prefab must be set before SetActive, and the source is handed
    // over once the object is active.
    auto add = [&](auto& eq) {
        eq.ColumnCount = 64;
        eq.ColumnPrefab = bar;
        eq.IsPerfect = true;
        eq.gameObject().SetActive(true);
        eq.SetAudioSource(&source);
    };
    auto& rowObject = context->CreateGameObject("Row");
    rowObject.SetActive(false);
    add(rowObject.AddComponent<Lumenrun::EqualizerStandart>());
    auto& ringObject = context->CreateGameObject("Ring");
    ringObject.SetActive(false);
    add(ringObject.AddComponent<Lumenrun::EqualizerScript>());
    // Both equalizers run in the same step, so the result is their joint cost plus the engine's
    // own.
    for (auto _ : state) context->Step();
}
BENCHMARK(BM_EqualizerFrame);

}  // namespace
