// libFuzzer target for the content file reader and the note generator.
// Build and run: see tests/fuzz/README.md.
#include <cstddef>
#include <cstdint>
#include <span>

#include "content/BinaryContentFile.hpp"
#include "content/ContentNoteGenerator.hpp"
#include "platform/engine/Log.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        Engine::Log::SetConsoleEnabled(false);
        return true;
    }();
    (void)quiet;
    const std::span<const uint8_t> bytes(data, size);
    try {
        Kelmora::Synth::BinaryContent::BinaryContentFile file(bytes);
        file.CombineTracks();
        (void)file.getAllMidiEventsofType(Kelmora::Synth::BinaryContent::MidiChannelEvent::Note_On,
                                          Kelmora::Synth::BinaryContent::MidiMetaEvent::None, false);
    } catch (const Kelmora::Synth::BinaryContent::MidiLoadError&) {
        // The one failure a hostile file may cause.
    }
    try {
        Kelmora::Data::ContentNoteGenerator generator;
        const int difficulty = size > 0 ? data[0] % 5 : 1;
        generator.GenerateNotes(bytes, static_cast<Kelmora::Data::Difficulty>(difficulty), {}, {}, {});
    } catch (const Kelmora::Synth::BinaryContent::MidiLoadError&) {
    }
    return 0;
}
