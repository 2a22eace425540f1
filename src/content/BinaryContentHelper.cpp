/*
 * Maps enum values to their member names through constant tables. A name's position in its table
 * is the numeric value of the enum member, so the tables and the enums in the header must change
 * together. The returned views point at string literals and stay valid for the whole run.
 */
#include "content/BinaryContentHelper.hpp"

#include <array>

namespace Kelmora::Synth::BinaryContent {
namespace {

template <std::size_t N, typename E>
std::string_view NameFrom(const std::array<std::string_view, N>& names, E value) {
    // A negative value converts to a huge index, so this one comparison catches values out of
    // range at both ends.
    const auto index = static_cast<std::size_t>(value);
    return index < N ? names[index] : std::string_view("Unknown");
}

}  // namespace

std::string_view MidiTimeFormatName(MidiTimeFormat value) {
    // Has no entry for unknown values; anything but 0 and 1 gets its text from the fallback in
    // NameFrom.
    static constexpr std::array<std::string_view, 2> kNames{"TicksPerBeat", "FamesPerSecond"};
    return NameFrom(kNames, value);
}

std::string_view MidiChannelEventName(MidiChannelEvent value) {
    // Note_Aftertouch has the value 3 and so stands at index 3; a name inserted in the middle
    // would shift all those after it.
    static constexpr std::array<std::string_view, 9> kNames{
        "None",       "Note_On",        "Note_Off",           "Note_Aftertouch",
        "Controller", "Program_Change", "Channel_Aftertouch", "Pitch_Bend",
        "Unknown"};
    return NameFrom(kNames, value);
}

std::string_view MidiMetaEventName(MidiMetaEvent value) {
    // These positions are the enum's own numbers, not the type bytes of the file: a tempo event is
    // type 51 there but index 11 here.
    static constexpr std::array<std::string_view, 17> kNames{"None",
                                                             "Sequence_Number",
                                                             "Text_Event",
                                                             "Copyright_Notice",
                                                             "Sequence_Or_Track_Name",
                                                             "Instrument_Name",
                                                             "Lyric_Text",
                                                             "Marker_Text",
                                                             "Cue_Point",
                                                             "Midi_Channel_Prefix_Assignment",
                                                             "End_of_Track",
                                                             "Tempo",
                                                             "Smpte_Offset",
                                                             "Time_Signature",
                                                             "Key_Signature",
                                                             "Sequencer_Specific_Event",
                                                             "Unknown"};
    return NameFrom(kNames, value);
}

std::string_view MidiFormatName(MidiFormat value) {
    static constexpr std::array<std::string_view, 3> kNames{"SingleTrack", "MultiTrack", "MultiSong"};
    return NameFrom(kNames, value);
}

}  // namespace Kelmora::Synth::BinaryContent
