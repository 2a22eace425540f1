#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "../../support/TempFolder.hpp"
#include "AudioTestSignals.hpp"
#include "platform/audio/AudioClip.hpp"

namespace {

// Damaged files of every format (bytes flipped, cut at random points, length fields overwritten)
// either fail with an AudioError or decode to bounded data; none may crash, hang or overrun (the
// sanitizer build checks). Deterministic: a fixed seed, replayed on every run.
TEST(AudioMutation, DamagedFilesFailCleanly) {
    TestSupport::TempFolder dir;
    std::mt19937 random(12345);
    for (auto [name, format] :
         {std::pair{"a.wav", Engine::AudioFileFormat::Wav}, std::pair{"a.ogg", Engine::AudioFileFormat::Ogg},
          std::pair{"a.mp3", Engine::AudioFileFormat::Mp3}}) {
        const auto path = dir / name;
        Engine::WriteAudioFile(path.string(), format, 2, 22050, TestSupport::Tone(0.3, 440, 22050, 2));
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> original((std::istreambuf_iterator<char>(in)),
                                            std::istreambuf_iterator<char>());
        int decoded = 0, failed = 0;
        for (int round = 0; round < 150; ++round) {
            auto bytes = original;
            switch (round % 3) {
                case 0:  // flip a few bytes, often in the header
                    for (int k = 0; k < 1 + round % 5; ++k) {
                        const size_t at =
                            random() % std::min<size_t>(bytes.size(), k % 2 ? bytes.size() : 64);
                        bytes[at] = static_cast<uint8_t>(random());
                    }
                    break;
                case 1:  // cut short
                    bytes.resize(random() % bytes.size());
                    break;
                default:  // a 32-bit field set to a huge value
                {
                    const size_t at = (random() % std::min<size_t>(bytes.size() - 4, 80));
                    for (int k = 0; k < 4; ++k) bytes[at + static_cast<size_t>(k)] = 0xff;
                }
            }
            auto shared = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
            for (auto type :
                 {Engine::AudioClipLoadType::DecompressOnLoad, Engine::AudioClipLoadType::Streaming}) {
                try {
                    auto clip = Engine::AudioClip::Open("m", Engine::AudioInput::Memory(shared), type);
                    if (clip->LoadAudioData()) {
                        std::vector<float> out(static_cast<size_t>(128 * clip->channels()));
                        clip->GetData(out, clip->samples() / 2);
                        EXPECT_LE(clip->channels(), 16);
                    }
                    ++decoded;
                } catch (const Engine::AudioError& e) {
                    EXPECT_NE(std::string(e.what()), "");
                    ++failed;
                }
            }
        }
        EXPECT_GT(decoded + failed, 0) << name;
    }
}

}  // namespace
