// Decryption, parsing and note generation of a 3-minute content file with 2,000 notes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "content/BinaryContentFile.hpp"
#include "content/ContentNoteGenerator.hpp"
#include "content/CryptoHelper.hpp"

namespace {

using Bytes = std::vector<uint8_t>;

// Writes v as a MIDI variable-length quantity: seven bits per byte, highest group first, with the
// top bit set on each byte but the last. The groups are collected lowest first and then emitted
// backwards, so 200 becomes 0x81 0x48 and 0 still yields one byte. Five bytes hold any 32-bit
// value.
void Vlq(Bytes& out, uint32_t v) {
    uint8_t buf[5];
    int n = 0;
    buf[n++] = static_cast<uint8_t>(v & 0x7F);
    while (v >>= 7) buf[n++] = static_cast<uint8_t>(0x80 | (v & 0x7F));
    while (n > 0) out.push_back(buf[--n]);
}

// Wraps the events in a track chunk. The length is big-endian and counts the event bytes alone,
// not the eight header bytes.
void Chunk(Bytes& file, const Bytes& events) {
    const auto n = static_cast<uint32_t>(events.size());
    file.insert(file.end(), {'M', 'T', 'r', 'k', static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16),
                             static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)});
    file.insert(file.end(), events.begin(), events.end());
}

// 480 ticks per quarter at 120 beats per minute: 180 s = 172,800 ticks. 2,000 notes spread over all
// five bands, with a controller change every 16 notes.
Bytes MakeSong() {
    // Format 1 with two tracks, which must match the two Chunk calls below; 0x01E0 is the 480
    // ticks per quarter.
    Bytes file{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0x01, 0xE0};
    Bytes tempo;
    Vlq(tempo, 0);
    // The tempo 0x07A120 is 500,000 microseconds per quarter, hence 120 beats per minute.
    tempo.insert(tempo.end(),
                 {0xFF, 0x03, 0x04, 'S', 'o', 'n', 'g', 0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});
    tempo.insert(tempo.end(), {0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08, 0x00, 0xFF, 0x2F, 0x00});
    Chunk(file, tempo);

    static constexpr uint8_t kBands[] = {60, 72, 84, 96, 120};
    Bytes notes;
    constexpr int kNotes = 2000;
    // Must stay at least as large as the longest note (80), or the unsigned kSpacing - length
    // below wraps round.
    constexpr uint32_t kSpacing = 172800 / kNotes;  // 86 ticks
    for (int i = 0; i < kNotes; ++i) {
        // The band changes with every note and the offset with every fifth: i = 7 gives 84 + 1 =
        // 85. The highest key is 124, within MIDI's limit of 127.
        const uint8_t key = static_cast<uint8_t>(kBands[i % 5] + (i / 5) % 5);
        if (i % 16 == 0) {
            Vlq(notes, 0);
            notes.insert(notes.end(), {0xB0, 0x07, static_cast<uint8_t>(i % 128)});
        }
        Vlq(notes, 0);
        notes.insert(notes.end(), {0x90, key, 100});
        const uint32_t length = i % 3 == 0 ? 60 : 80;
        Vlq(notes, length);
        notes.insert(notes.end(), {0x80, key, 64});
        Vlq(notes, kSpacing - length);
        // Carries the rest of the spacing (26 or 6 ticks), so the next note can start at delta 0.
        notes.insert(notes.end(), {0xFF, 0x01, 0x00});  // a spacer text event
    }
    notes.insert(notes.end(), {0x00, 0xFF, 0x2F, 0x00});
    Chunk(file, notes);
    return file;
}

// A benchmark-only key; deployments configure their own.
Kelmora::Content::ContentKey BenchKey() {
    return {"bench-only-pass-phrase", {1, 2, 3, 4, 5, 6, 7, 8}};
}

// Returns the note count the callback stored, or 0 if it never ran. A fresh generator per call
// keeps iterations independent.
size_t Generate(const Bytes& plain) {
    size_t count = 0;
    Kelmora::Data::ContentNoteGenerator generator;
    generator.GenerateNotes(plain, Kelmora::Data::Difficulty::Easy, {},
                            [&](const Kelmora::Data::NoteList& notes) { count = notes.size(); }, {});
    return count;
}

// Encryption happens once, before the timed loop.
void BM_DecryptParseGenerate(benchmark::State& state) {
    const auto key = BenchKey();
    const auto cipher = Kelmora::Content::CryptoHelper::EnCryptContentFile(MakeSong(), key);
    for (auto _ : state) {
        const auto plain = Kelmora::Content::CryptoHelper::DeCryptContentFile(cipher, key);
        benchmark::DoNotOptimize(Generate(plain));
    }
    state.counters["bytes"] = static_cast<double>(cipher.size());
}
BENCHMARK(BM_DecryptParseGenerate)->Unit(benchmark::kMicrosecond);

void BM_Decrypt(benchmark::State& state) {
    const auto key = BenchKey();
    const auto cipher = Kelmora::Content::CryptoHelper::EnCryptContentFile(MakeSong(), key);
    for (auto _ : state)
        benchmark::DoNotOptimize(Kelmora::Content::CryptoHelper::DeCryptContentFile(cipher, key));
}
BENCHMARK(BM_Decrypt)->Unit(benchmark::kMicrosecond);

void BM_Parse(benchmark::State& state) {
    const auto plain = MakeSong();
    for (auto _ : state) {
        Kelmora::Synth::BinaryContent::BinaryContentFile file(plain);
        file.CombineTracks();
        benchmark::DoNotOptimize(file.combinedTrack->midiEvents.size());
    }
}
BENCHMARK(BM_Parse)->Unit(benchmark::kMicrosecond);

// Starts from plain bytes, so the gap to BM_DecryptParseGenerate is roughly the cost of
// decryption.
void BM_ParseAndGenerate(benchmark::State& state) {
    const auto plain = MakeSong();
    for (auto _ : state) benchmark::DoNotOptimize(Generate(plain));
}
BENCHMARK(BM_ParseAndGenerate)->Unit(benchmark::kMicrosecond);

}  // namespace
