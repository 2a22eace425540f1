// A short, deterministic stand-in for the fuzz target (tests/fuzz/content_fuzz.cpp) that runs with
// every test run: mutated content files either load or fail with the reader's one error.
#include <gtest/gtest.h>

#include <random>

#include "ContentFixtures.hpp"
#include "content/BinaryContentFile.hpp"
#include "content/ContentNoteGenerator.hpp"
#include "platform/engine/Log.hpp"

using namespace Kelmora::Synth::BinaryContent;

namespace {

// Applies one to four random edits to its own copy of the bytes. The generator comes in by
// reference, so its state moves on and the next call makes different edits.
std::vector<uint8_t> Mutate(std::vector<uint8_t> bytes, std::mt19937& rng) {
    static constexpr uint8_t kInteresting[] = {0x00, 0x7F, 0x80, 0x81, 0x90, 0xC9, 0xF0, 0xF7, 0xFF};
    const int edits = 1 + static_cast<int>(rng() % 4);
    // An edit can empty the vector, and the modulo below would then divide by zero, so the loop
    // stops early.
    for (int i = 0; i < edits && !bytes.empty(); ++i) {
        const std::size_t at = rng() % bytes.size();
        switch (rng() % 5) {
            case 0:
                bytes[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
                break;
            case 1:
                bytes[at] = kInteresting[rng() % std::size(kInteresting)];
                break;
            case 2:
                // Keeps the bytes before the chosen position: 5 leaves five bytes, 0 leaves none.
                bytes.resize(at);
                break;
            case 3:
                bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                             kInteresting[rng() % std::size(kInteresting)]);
                break;
            default:
                bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at));
                break;
        }
    }
    return bytes;
}

}  // namespace

TEST(ContentMutation, MutatedFilesLoadOrFailWithTheReadersError) {
    Engine::LogCapture quiet(/*quiet=*/true);
    // With a fixed seed the same mutations come up on each run, so a failure can be repeated.
    std::mt19937 rng(20261222);
    int loaded = 0;
    int failed = 0;
    for (const char* stem : ContentFixtures::kStems) {
        const auto original = ContentFixtures::Read(std::string(stem) + ".mid");
        // Each round starts from the untouched original, so damage never builds up beyond four
        // edits.
        for (int round = 0; round < 1500; ++round) {
            const auto bytes = Mutate(original, rng);
            try {
                BinaryContentFile file(bytes);
                file.CombineTracks();
                Kelmora::Data::ContentNoteGenerator().GenerateNotes(bytes, Kelmora::Data::Difficulty::Easy,
                                                                    {}, {}, {});
                // Counted once parsing, combining and generating have all returned. An exception
                // of another type is not caught below and fails the test.
                ++loaded;
            } catch (const MidiLoadError& e) {
                EXPECT_FALSE(e.InnerMessage().empty());
                ++failed;
            }
        }
    }
    // Both outcomes occur, so the mutations reach past the header checks.
    EXPECT_GT(loaded, 0);
    EXPECT_GT(failed, 0);
}
