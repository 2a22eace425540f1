// The engine's audio: the mixing graph with its device, mixer resources and clips by path.
//
// Contract:
// - Headless engines get the virtual device, advanced by Step(frame seconds) from the frame loop.
//   Windowed engines get the SDL device; when no output can be opened, a warning is logged and the
//   virtual device stands in (the game runs silent, with the same clock behaviour).
// - `LoadMixer(name)` reads the mixer resource (JSON) by path once; later loads return the same
//   mixer. A missing or malformed mixer gives null and an error line in the log.
// - `LoadClip(path)` finds an audio resource: the exact file, else the path plus each supported
//   extension (".mp3", ".ogg", ".wav", ...) in that order, so "mp3/" + name finds any of them.
//   A missing or undecodable resource gives null and a warning in the log.
// - Players are created over System(); they must be destroyed before the AudioEngine.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/audio/AudioClip.hpp"
#include "platform/audio/AudioMixer.hpp"
#include "platform/audio/AudioSystem.hpp"

namespace Engine {

class Resources;
class VirtualAudioDevice;
class SdlAudioDevice;

// The file of an audio resource (see AudioEngine::LoadClip), or none.
std::optional<std::filesystem::path> ResolveAudioResource(const Resources& resources, std::string_view path);

class AudioEngine {
public:
    AudioEngine(const Resources& resources, bool headless, int sampleRate = 44100);
    ~AudioEngine();
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    AudioSystem& System() { return system_; }
    // True when an SDL device plays in real time; false for the virtual device.
    bool RealtimeOutput() const { return sdl_ != nullptr; }
    // The virtual device when it is the output (headless, or no output opened), else null.
    VirtualAudioDevice* Virtual() { return virtual_.get(); }
    // Advances the virtual device by a frame's duration (nothing for the SDL device).
    void Step(double seconds);

    std::shared_ptr<AudioMixer> LoadMixer(std::string_view name);
    AudioClipPtr LoadClip(std::string_view path,
                          AudioClipLoadType type = AudioClipLoadType::DecompressOnLoad);

private:
    const Resources& resources_;
    AudioSystem system_;
    std::unique_ptr<SdlAudioDevice> sdl_;
    std::unique_ptr<VirtualAudioDevice> virtual_;
    std::map<std::string, std::shared_ptr<AudioMixer>, std::less<>> mixers_;
};

}  // namespace Engine
