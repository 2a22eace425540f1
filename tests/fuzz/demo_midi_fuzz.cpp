// libFuzzer target: the demo songs' MIDI reader (the synthesizer's score and the chart) and the
// render limits checked on what it reads.
#include <cstdint>
#include <span>

#include "content/BinaryContentFile.hpp"
#include "content/demo/SongChart.hpp"
#include "content/demo/SongScore.hpp"
#include "content/demo/SongSynth.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> midi(data, size);
    try {
        const Lumenrun::Demo::Score score = Lumenrun::Demo::Score::FromMidi(midi);
        // Only the checks: rendering even a short song takes longer than a fuzz run allows.
        if (score.seconds > Lumenrun::Demo::kMaxRenderSeconds) {
            try {
                Lumenrun::Demo::RenderScore(score);
                __builtin_trap();  // a song past the limit must be refused
            } catch (const Lumenrun::Demo::RenderLimitError&) {
            }
        }
    } catch (const Kelmora::Synth::BinaryContent::MidiLoadError&) {
    }
    try {
        (void)Lumenrun::Demo::ChartNotes(midi);
    } catch (const Kelmora::Synth::BinaryContent::MidiLoadError&) {
    } catch (const std::runtime_error&) {
    }
    return 0;
}
