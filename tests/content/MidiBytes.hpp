/*
 * Builds Standard MIDI File bytes in memory. Event helpers put a delta time before each message,
 * Join strings events together into a track body, and File wraps each body in a chunk behind the
 * header. Values are not checked, so tests can also build malformed files.
 */
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

// Small builders for hand-made content files in tests.
namespace MidiBytes {

using Bytes = std::vector<uint8_t>;

inline void Append(Bytes& out, const Bytes& more) {
    out.insert(out.end(), more.begin(), more.end());
}

// Most significant byte first, as chunk lengths require: 480 becomes 00 00 01 E0.
inline Bytes U32(uint32_t v) {
    return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
            static_cast<uint8_t>(v)};
}

// Seven bits per byte, with the high bit set on all but the last. 480 gives 60 first, then 83 is
// put in front: 83 60. Zero still yields one byte.
inline Bytes Vlq(uint32_t v) {
    Bytes out{static_cast<uint8_t>(v & 0x7F)};
    while (v >>= 7) out.insert(out.begin(), static_cast<uint8_t>(0x80 | (v & 0x7F)));
    return out;
}

// The signed count lets a test write a negative one; -1 is stored as FF FF.
inline Bytes Header(uint16_t format, int16_t tracks, uint16_t division) {
    const auto t = static_cast<uint16_t>(tracks);
    return {'M',
            'T',
            'h',
            'd',
            0,
            0,
            0,
            6,
            static_cast<uint8_t>(format >> 8),
            static_cast<uint8_t>(format),
            static_cast<uint8_t>(t >> 8),
            static_cast<uint8_t>(t),
            static_cast<uint8_t>(division >> 8),
            static_cast<uint8_t>(division)};
}

// The length covers the event bytes alone. No end-of-track event is added, so callers append
// EndOfTrack themselves.
inline Bytes Track(const Bytes& events) {
    Bytes out{'M', 'T', 'r', 'k'};
    Append(out, U32(static_cast<uint32_t>(events.size())));
    Append(out, events);
    return out;
}

// A file of the given tracks (event bytes without chunk headers), 480 ticks per quarter note.
inline Bytes File(std::initializer_list<Bytes> tracks, uint16_t division = 480) {
    Bytes out = Header(1, static_cast<int16_t>(tracks.size()), division);
    for (const auto& t : tracks) Append(out, Track(t));
    return out;
}

// Delta time, then a status and its data bytes.
inline Bytes Ev(uint32_t delta, std::initializer_list<uint8_t> bytes) {
    Bytes out = Vlq(delta);
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

inline Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) Append(out, p);
    return out;
}

// Three bytes hold the microseconds per quarter note: 500000 becomes 07 A1 20. Higher bits are
// dropped.
inline Bytes Tempo(uint32_t delta, uint32_t mpqn) {
    return Ev(delta, {0xFF, 0x51, 0x03, static_cast<uint8_t>(mpqn >> 16), static_cast<uint8_t>(mpqn >> 8),
                      static_cast<uint8_t>(mpqn)});
}

// The channel fills the low four bits of the status byte, so it must be 0 to 15.
inline Bytes On(uint32_t delta, uint8_t key, uint8_t channel = 0) {
    return Ev(delta, {static_cast<uint8_t>(0x90 | channel), key, 100});
}

inline Bytes Off(uint32_t delta, uint8_t key, uint8_t channel = 0) {
    return Ev(delta, {static_cast<uint8_t>(0x80 | channel), key, 64});
}

inline Bytes EndOfTrack(uint32_t delta = 0) {
    return Ev(delta, {0xFF, 0x2F, 0x00});
}

}  // namespace MidiBytes
