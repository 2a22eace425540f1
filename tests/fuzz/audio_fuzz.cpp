// libFuzzer target for audio decoding of untrusted bytes (downloads, the player's own files) and
// the tempo detection run on the player's files.
// Build: cmake -S . -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
//          -DGLOWDASH_FUZZ=ON -DGLOWDASH_BENCH=OFF && cmake --build build/fuzz --target fuzz_audio_fuzz
// Run:   build/fuzz/fuzz_audio_fuzz -max_len=4096 CORPUS_DIR
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/audio/AudioClip.hpp"
#include "platform/engine/SignalBus.hpp"
#include "usertracks/BPMDetector.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    auto bytes = std::make_shared<const std::vector<uint8_t>>(data, data + size);
    for (auto type : {Engine::AudioClipLoadType::DecompressOnLoad, Engine::AudioClipLoadType::Streaming}) {
        try {
            auto clip = Engine::AudioClip::Open("fuzz", Engine::AudioInput::Memory(bytes), type);
            clip->LoadAudioData();
            std::vector<float> out(static_cast<size_t>(256 * clip->channels()));
            clip->GetData(out, clip->samples() / 2);
            // Tempo detection of an imported file, on the streamed clip the game opens for it:
            // reads the second half of whatever length the header declares.
            if (type == Engine::AudioClipLoadType::Streaming) {
                Engine::SignalBus signals;
                Lumenrun::BPMDetector::DetectBPM(*clip, true, signals);
            }
        } catch (const Engine::AudioError&) {
            // The one failure hostile bytes may cause.
        }
    }
    return 0;
}
