#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "content/BinaryContentEvent.hpp"
#include "content/BinaryContentHeader.hpp"
#include "content/BinaryContentTrack.hpp"

namespace Kelmora::Synth::BinaryContent {

// The one error a content file that does not parse raises; InnerMessage() says why.
class MidiLoadError : public std::runtime_error {
public:
    explicit MidiLoadError(std::string inner);
    const std::string& InnerMessage() const { return inner_; }

private:
    std::string inner_;
};

// A structural fault of the byte stream (bad tag, over-long number, no status to run on).
class MidiFormatError : public std::runtime_error {
public:
    explicit MidiFormatError(const std::string& message) : std::runtime_error(message) {}
};

// A parsed content file (a Standard MIDI File with the departures content files rely on).
// Bounded against hostile input: nothing is allocated beyond what the input bytes can fill, and
// every event consumes at least one byte. Bytes an event reads must lie in its chunk; a meta event
// whose skipped data (types 00, 54, 58, 59 past their first four bytes, and unknown types) runs
// past the chunk is kept and ends the track.
class BinaryContentFile {
public:
    uint32_t BPM = 120;
    uint32_t MPQN = 500000;
    bool sequenceReadyFormat = false;
    std::optional<BinaryContentHeader> mheader;
    std::vector<BinaryContentTrack> tracks;
    std::optional<BinaryContentTrack> combinedTrack;

    // Parses at once; throws MidiLoadError on any failure.
    explicit BinaryContentFile(std::span<const uint8_t> byteArray);

    // Events of exactly this channel type and meta type, from the tracks in file order when
    // isRequireOriginal is set or no combined track exists, else from the combined track.
    std::vector<BinaryContentEventPtr> getAllMidiEventsofType(MidiChannelEvent eventChannelType,
                                                              MidiMetaEvent eventMetaType,
                                                              bool isRequireOriginal) const;

    // Merges two or more tracks into one time-ordered list, rewriting every event's sampleTime to
    // its distance from the previous event of that list. Builds once; later calls do nothing.
    void CombineTracks();

    // The combined track, built on first use; empty for fewer than two tracks.
    const std::optional<BinaryContentTrack>& CombinedTrack();

    uint32_t MicroSecondsPerQuarterNote() const { return MPQN; }
    void MicroSecondsPerQuarterNote(uint32_t value);

    const BinaryContentHeader& MidiHeader() const { return *mheader; }

private:
    void loadStream(std::span<const uint8_t> stream);
    static uint8_t GetChannel(uint8_t statusbyte) { return statusbyte & 0x0F; }
    static uint32_t ReadDeltaTime(std::span<const uint8_t> data, std::size_t currentIndex, int& numOfBytes);
};

}  // namespace Kelmora::Synth::BinaryContent
