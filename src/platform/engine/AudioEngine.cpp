/*
 * Chooses the output device for the audio system and loads mixers and clips from resource paths.
 * The constructor settles on exactly one device, and stepping matters only for the virtual one.
 * Loaders turn the expected failures into a log line and null, so callers must check the result.
 */
#include "platform/engine/AudioEngine.hpp"

#include <stdexcept>

#include "platform/audio/SdlAudioDevice.hpp"
#include "platform/audio/VirtualAudioDevice.hpp"
#include "platform/engine/FileSystem.hpp"
#include "platform/engine/Log.hpp"
#include "platform/engine/Resources.hpp"

namespace Engine {

std::optional<std::filesystem::path> ResolveAudioResource(const Resources& resources, std::string_view path) {
    if (!Resources::IsSafePath(path)) {
        Log::Warning("Resource path refused: " + std::string(path));
        return std::nullopt;
    }
    // Roots take priority over exactness: each root is tried with the plain path and every
    // extension before the next one. An extension is appended, not substituted, so "theme.v2" can
    // match "theme.v2.ogg".
    for (const auto& root : resources.Roots()) {
        const auto base = root / std::filesystem::path(std::string(path));
        if (FileSystem::FileExists(base)) return base;
        for (const char* extension : SupportedAudioExtensions()) {
            auto candidate = base;
            candidate += extension;
            if (FileSystem::FileExists(candidate)) return candidate;
        }
    }
    return std::nullopt;
}

AudioEngine::AudioEngine(const Resources& resources, bool headless, int sampleRate)
    : resources_(resources), system_(sampleRate) {
    if (!headless) {
        try {
            sdl_ = std::make_unique<SdlAudioDevice>(system_);
        } catch (const std::runtime_error& e) {
            Log::Warning(std::string(e.what()) + "; audio runs silent");
        }
    }
    if (!sdl_) virtual_ = std::make_unique<VirtualAudioDevice>(system_);
}

// Defined here, where the device types are complete. Members go in reverse order, so the mixers
// and devices are destroyed before system_, which they refer to.
AudioEngine::~AudioEngine() = default;

void AudioEngine::Step(double seconds) {
    if (virtual_) virtual_->Advance(seconds);
}

std::shared_ptr<AudioMixer> AudioEngine::LoadMixer(std::string_view name) {
    // Only successful loads are stored, so a failed name is read again on the next request. The
    // map's reference keeps a mixer alive as long as the engine.
    if (auto it = mixers_.find(name); it != mixers_.end()) return it->second;
    const auto text = resources_.LoadText(name);
    if (!text) {
        Log::Error("Audio mixer not found: " + std::string(name));
        return nullptr;
    }
    try {
        auto mixer = AudioMixer::FromText(system_, std::string(name), *text);
        mixers_.emplace(std::string(name), mixer);
        return mixer;
    } catch (const std::runtime_error& e) {
        Log::Error(e.what());
        return nullptr;
    }
}

AudioClipPtr AudioEngine::LoadClip(std::string_view path, AudioClipLoadType type) {
    const auto file = ResolveAudioResource(resources_, path);
    if (!file) {
        Log::Warning("Audio resource not found: " + std::string(path));
        return nullptr;
    }
    try {
        // The clip is named after the last part of the requested path, not the file found:
        // "mp3/theme" gives "theme" whichever extension matched.
        const auto slash = path.find_last_of('/');
        const std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
        return AudioClip::Open(name, AudioInput::File(file->string()), type);
    } catch (const AudioError& e) {
        Log::Warning(e.what());
        return nullptr;
    }
}

}  // namespace Engine
