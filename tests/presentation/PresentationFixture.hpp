// Shared pieces of the presentation tests: a headless engine, a looping player over samples made
// in memory, and a hidden object to set components up on before they wake.
#pragma once

#include <cmath>
#include <functional>
#include <vector>

#include "platform/audio/AudioClip.hpp"
#include "platform/engine/AudioSource.hpp"
#include "platform/engine/Context.hpp"
#include "support/Headless.hpp"

namespace PresentationTest {

constexpr int kRate = 44100;

// One second of mono samples, sample i = f(i).
inline std::vector<float> Samples(const std::function<float(int)>& f) {
    std::vector<float> out(kRate);
    for (int i = 0; i < kRate; ++i) out[static_cast<size_t>(i)] = f(i);
    return out;
}

// A looping player of `samples`, playing.
inline Engine::AudioSource& Player(Engine::Context& context, std::vector<float> samples) {
    auto& object = context.CreateGameObject("Song");
    auto& source = object.AddComponent<Engine::AudioSource>();
    source.Player().SetClip(Engine::AudioClip::Create("song", 1, kRate, std::move(samples)));
    source.Player().SetLoop(true);
    source.Player().Play();
    return source;
}

// An inactive object: components added to it wake only when it is shown.
inline Engine::GameObject& Hidden(Engine::Context& context, const char* name) {
    auto& object = context.CreateGameObject(name);
    object.SetActive(false);
    return object;
}

}  // namespace PresentationTest
