#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "AudioTestSignals.hpp"
#include "platform/audio/AudioPlayer.hpp"
#include "platform/audio/SdlAudioDevice.hpp"

namespace {

// The SDL device on SDL's "dummy" driver (no sound card needed): its callback thread mixes, and
// the game-side time moves forward monotonically while it does.
TEST(SdlAudioDevice, CallbackThreadDrivesPlayback) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    Engine::AudioSystem system(44100);
    std::unique_ptr<Engine::SdlAudioDevice> device;
    try {
        device = std::make_unique<Engine::SdlAudioDevice>(system, 512);
    } catch (const std::runtime_error& e) {
        GTEST_SKIP() << e.what();
    }
    EXPECT_EQ(device->DriverName(), "dummy");
    Engine::AudioPlayer player(system);
    player.SetClip(Engine::AudioClip::Create("tone", 2, 44100, TestSupport::Tone(5.0, 440)));
    player.Play();
    double last = 0.0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (player.timePrecise() < 0.2 && std::chrono::steady_clock::now() < deadline) {
        const double t = player.timePrecise();
        EXPECT_GE(t, last);
        last = t;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_GE(player.timePrecise(), 0.2);
    player.Stop();
    device.reset();
    ::unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
