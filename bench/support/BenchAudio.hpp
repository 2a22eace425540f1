// Shared pieces of the audio benchmarks: a generated song encoded once into the temporary folder
// and kept for later runs, and outside decoders to compare against.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/audio/AudioDecoder.hpp"

namespace BenchSupport {

// `fileName` in the temporary folder, written (atomically) from `samples()` the first time.
inline std::string CachedMp3(const std::string& fileName, int channels, int rate,
                             const std::function<std::vector<float>()>& samples) {
    const auto file = std::filesystem::temp_directory_path() / fileName;
    if (!std::filesystem::exists(file)) {
        const auto tmp = file.string() + ".part";
        Engine::WriteAudioFile(tmp, Engine::AudioFileFormat::Mp3, channels, rate, samples());
        std::filesystem::rename(tmp, file);
    }
    return file.string();
}

inline bool HasCommand(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Wall seconds a shell command took, or -1 when it failed.
inline double SecondsOf(const std::string& command) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) return -1.0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace BenchSupport
