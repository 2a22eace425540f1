#!/usr/bin/env python3
"""Composes the built-in demo songs as Standard MIDI Files (format 1, 480 ticks per quarter), and
the game's short sounds (sounds/*.mid: the orb bell), which the build renders the same way.

Each song: a tempo track, then lead (channel 1), bass (2), chords (3), arpeggio (4), drums (10)
and two chart tracks the synthesizer does not play: tiles on channel 16 (note 120) and pick-ups
on channel 15 (note 121 an orb, 122 a hoop). The note generator reads the chart with the
difficulty whose band is 120..124, so a chart note's lane is its pick-up kind.

Deterministic: the same script writes the same bytes. Run from anywhere:
    python3 content-src/compose.py            # writes content-src/*.mid and sounds/*.mid
"""

import os
import random
import struct

TPQ = 480
S16 = TPQ // 4  # ticks per sixteenth
BAR = 16 * S16

CH_LEAD, CH_BASS, CH_CHORDS, CH_ARP, CH_DRUMS, CH_PICKUPS, CH_TILES = 0, 1, 2, 3, 9, 14, 15
TILE, ORB, HOOP = 120, 121, 122
KICK, SNARE, CLAP, HAT, OPEN_HAT, CRASH, TOM = 36, 38, 39, 42, 46, 49, 45

SCALES = {
    "major": [0, 2, 4, 5, 7, 9, 11],
    "minor": [0, 2, 3, 5, 7, 8, 10],
    "dorian": [0, 2, 3, 5, 7, 9, 10],
}


# ---------------------------------------------------------------- MIDI writing

def vlq(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append((value & 0x7F) | 0x80)
        value >>= 7
    return bytes(reversed(out))


def track_chunk(events):
    """events: (tick, order, bytes) with order breaking ties (note-offs before note-ons)."""
    events = sorted(events, key=lambda e: (e[0], e[1]))
    data = bytearray()
    last = 0
    for tick, _, payload in events:
        data += vlq(tick - last) + payload
        last = tick
    data += vlq(0) + b"\xff\x2f\x00"
    return b"MTrk" + struct.pack(">I", len(data)) + bytes(data)


class Track:
    def __init__(self, name, channel=None, program=None):
        self.events = [(0, 0, b"\xff\x03" + vlq(len(name)) + name.encode())]
        self.channel = channel
        if program is not None:
            self.events.append((0, 1, bytes([0xC0 | channel, program])))

    def note(self, tick, length, pitch, velocity):
        pitch = max(0, min(127, pitch))
        velocity = max(1, min(127, int(velocity)))
        self.events.append((tick, 2, bytes([0x90 | self.channel, pitch, velocity])))
        self.events.append((tick + length, 1, bytes([0x80 | self.channel, pitch, 0])))


def write_midi(path, bpm, tracks):
    mpqn = round(60_000_000 / bpm)
    tempo = [(0, 0, b"\xff\x51\x03" + mpqn.to_bytes(3, "big")),
             (0, 0, b"\xff\x58\x04\x04\x02\x18\x08")]
    chunks = [track_chunk(tempo)] + [track_chunk(t.events) for t in tracks]
    header = b"MThd" + struct.pack(">IHHH", 6, 1, len(chunks), TPQ)
    with open(path, "wb") as f:
        f.write(header + b"".join(chunks))


# ---------------------------------------------------------------- harmony

class Key:
    def __init__(self, root, scale):
        self.root = root  # MIDI note of the tonic in octave 4 (60 = C)
        self.steps = SCALES[scale]

    def degree(self, d, octave=0):
        """Pitch of scale degree d (0-based, may exceed 6 or be negative)."""
        o, i = divmod(d, 7)
        return self.root + 12 * (o + octave) + self.steps[i]

    def chord(self, d, seventh=False):
        tones = [self.degree(d), self.degree(d + 2), self.degree(d + 4)]
        if seventh:
            tones.append(self.degree(d + 6))
        return tones

    def in_scale(self, pitch):
        return (pitch - self.root) % 12 in self.steps

    def scale_pitches(self, low, high):
        return [p for p in range(low, high + 1) if self.in_scale(p)]


# ---------------------------------------------------------------- parts

# One-bar lead rhythms: (start sixteenth, length in sixteenths).
RHYTHMS = {
    "calm": [[(0, 4), (4, 2), (6, 2), (8, 6)], [(0, 6), (6, 2), (8, 4), (12, 4)],
             [(0, 2), (2, 2), (4, 4), (10, 6)], [(0, 8), (8, 4), (12, 4)]],
    "drive": [[(0, 2), (3, 1), (4, 2), (6, 2), (8, 3), (11, 1), (12, 2), (14, 2)],
              [(0, 3), (3, 3), (6, 2), (8, 2), (10, 2), (12, 4)],
              [(0, 2), (2, 2), (4, 2), (6, 1), (7, 1), (8, 4), (12, 2), (14, 2)],
              [(2, 2), (4, 2), (6, 2), (8, 2), (10, 3), (13, 3)]],
    "sparse": [[(0, 6), (6, 2), (8, 8)], [(0, 4), (6, 2), (8, 4), (12, 4)],
               [(0, 12), (12, 4)], [(2, 2), (4, 4), (8, 8)]],
}


def make_phrase(rng, key, chords, style, low, high):
    """A melody over the given chord degrees, one bar per chord: list of (tick, len, pitch)."""
    pitches = key.scale_pitches(low, high)
    notes = []
    current = pitches[len(pitches) // 2]
    for bar, degree in enumerate(chords):
        rhythm = rng.choice(RHYTHMS[style])
        tones = {p % 12 for p in key.chord(degree, seventh=True)}
        for start, length in rhythm:
            strong = start % 4 == 0
            if strong:
                # a chord tone near the current pitch
                cands = [p for p in pitches if p % 12 in tones and abs(p - current) <= 7]
                if cands:
                    current = rng.choice(cands)
            else:
                i = pitches.index(min(pitches, key=lambda p: abs(p - current)))
                i = max(0, min(len(pitches) - 1, i + rng.choice([-2, -1, -1, 1, 1, 2])))
                current = pitches[i]
            notes.append((bar * BAR + start * S16, length * S16 - 20, current))
    return notes


def lead_part(track, rng, key, song, sections):
    """Lead melody: a phrase A, varied repeat A', contrasting B, A, per eight bars of a section."""
    prog = song["progression"]
    low, high = key.root + 7, key.root + 24
    a = make_phrase(rng, key, prog, song["lead_style"], low, high)
    b = make_phrase(rng, key, prog, song["lead_style"], low + 3, high + 3)
    bars_per_phrase = len(prog)
    for sec in sections:
        if not sec["lead"]:
            continue
        vel = sec["vel"]
        for p in range(sec["bars"] // bars_per_phrase):
            phrase = [a, b, a, b][p % 4]
            base = sec["start"] + p * bars_per_phrase * BAR
            last_phrase = p == sec["bars"] // bars_per_phrase - 1
            for tick, length, pitch in phrase:
                if sec["lead"] == "half" and (tick // S16) % 8 not in (0, 4):
                    continue
                if last_phrase and tick >= (bars_per_phrase - 1) * BAR and p % 2 == 1:
                    # a cadence: land on the tonic at the phrase's last bar
                    if tick == (bars_per_phrase - 1) * BAR:
                        track.note(base + tick, BAR - 40, key.degree(0, 1), vel)
                    continue
                accent = 12 if (tick // S16) % 4 == 0 else 0
                track.note(base + tick, length, pitch, vel - 10 + accent)


def bass_part(track, key, song, sections):
    prog = song["progression"]
    for sec in sections:
        style = sec["bass"]
        if not style:
            continue
        for bar in range(sec["bars"]):
            degree = prog[bar % len(prog)]
            root = key.degree(degree, -2)
            fifth = key.degree(degree + 4, -2)
            t0 = sec["start"] + bar * BAR
            v = sec["vel"]
            if style == "whole":
                track.note(t0, BAR - 30, root, v)
            elif style == "pulse":
                for e in range(8):
                    track.note(t0 + e * 2 * S16, 2 * S16 - 30, root if e != 6 else fifth, v - (8 if e % 2 else 0))
            elif style == "offbeat":
                for beat in range(4):
                    track.note(t0 + (beat * 4 + 2) * S16, 2 * S16 - 20, root + (12 if beat == 3 else 0), v)
            elif style == "syncopated":
                for s, ln, p in [(0, 3, root), (3, 3, root), (6, 2, fifth), (10, 2, root + 12), (12, 4, root)]:
                    track.note(t0 + s * S16, ln * S16 - 20, p, v)
            elif style == "rolling":
                for s, ln, p in [(0, 6, root), (6, 2, root), (8, 2, root + 12), (10, 4, fifth), (14, 2, root)]:
                    track.note(t0 + s * S16, ln * S16 - 20, p, v)


def chords_part(track, key, song, sections):
    prog = song["progression"]
    for sec in sections:
        style = sec["chords"]
        if not style:
            continue
        for bar in range(sec["bars"]):
            degree = prog[bar % len(prog)]
            tones = [p - 12 for p in key.chord(degree, seventh=song.get("sevenths", False))]
            t0 = sec["start"] + bar * BAR
            v = sec["vel"] - 18
            if style == "pad":
                for p in tones:
                    track.note(t0, BAR - 10, p, v)
            elif style == "stabs":
                for s in (0, 6, 10):
                    for p in tones:
                        track.note(t0 + s * S16, 2 * S16, p, v + 10)


def arp_part(track, key, song, sections):
    prog = song["progression"]
    shape = song.get("arp_shape", [0, 1, 2, 3, 2, 1, 0, 2])
    for sec in sections:
        rate = sec["arp"]
        if not rate:
            continue
        step = {"8th": 2, "16th": 1}[rate]
        for bar in range(sec["bars"]):
            degree = prog[bar % len(prog)]
            tones = key.chord(degree, seventh=True)
            tones = tones + [tones[0] + 12]
            t0 = sec["start"] + bar * BAR
            for i in range(16 // step):
                p = tones[shape[i % len(shape)] % len(tones)] + 12
                track.note(t0 + i * step * S16, step * S16 - 15, p, sec["vel"] - 30 + (10 if i % 4 == 0 else 0))


# Drum grooves: instrument -> sixteenths in a bar.
GROOVES = {
    "four": {KICK: [0, 4, 8, 12], CLAP: [4, 12], HAT: [2, 6, 10, 14], OPEN_HAT: [14]},
    "pop": {KICK: [0, 7, 8], SNARE: [4, 12], HAT: [0, 2, 4, 6, 8, 10, 12, 14]},
    "half": {KICK: [0, 10], SNARE: [8], HAT: [0, 2, 4, 6, 8, 10, 12, 14], OPEN_HAT: [14]},
    "dnb": {KICK: [0, 10], SNARE: [4, 12], HAT: [0, 2, 4, 6, 8, 10, 12, 14], OPEN_HAT: [7]},
    "hats": {HAT: [2, 6, 10, 14]},
    "kick": {KICK: [0, 4, 8, 12], HAT: [2, 6, 10, 14]},
}


def drum_part(track, song, sections):
    for sec in sections:
        groove = sec["drums"]
        if not groove:
            continue
        for bar in range(sec["bars"]):
            t0 = sec["start"] + bar * BAR
            v = sec["vel"]
            if groove == "build":
                # kick on the beat; a snare roll that doubles its rate every quarter of the build
                for s in (0, 4, 8, 12):
                    track.note(t0 + s * S16, S16, KICK, v - 10)
                quarter = 4 * bar // sec["bars"]
                step = [4, 4, 2, 1][quarter]
                for s in range(0, 16, step):
                    track.note(t0 + s * S16, S16, SNARE, v - 35 + 8 * quarter + s)
                continue
            for inst, steps in GROOVES[groove].items():
                for s in steps:
                    vel = v - (25 if inst == HAT and s % 4 else 12 if inst == HAT else 0)
                    track.note(t0 + s * S16, S16, inst, vel)
            if bar % 8 == 7 and groove != "hats":
                for s in (12, 13, 14, 15):
                    track.note(t0 + s * S16, S16, TOM if s < 14 else SNARE, v - 20 + 4 * (s - 12))
        if sec["crash"]:
            track.note(sec["start"], 4 * S16, CRASH, sec["vel"])


def chart(tiles, pickups, song, sections, lead_onsets):
    """Tiles on beats and accents; orbs and hoop runs where the music lifts."""
    bpm = song["bpm"]
    used = set()

    def tile(t):
        if t not in used:
            used.add(t)
            tiles.note(t, 60, TILE, 100)

    def pick(t, kind):
        if t not in used:
            used.add(t)
            pickups.note(t, 60, kind, 100)

    tile(0)
    for sec in sections:
        kind = sec["chart"]
        start, end = sec["start"], sec["start"] + sec["bars"] * BAR
        if kind == "calm":
            step = 8 if bpm >= 130 else 4
            for t in range(start, end, step * S16):
                tile(t)
        elif kind in ("build", "drop"):
            # hoop run on the first bar of a drop: off the tile on beat 1, through hoops on the
            # eighths, back on the tile on beat 3
            for bar in range(sec["bars"]):
                t0 = start + bar * BAR
                lift = kind == "drop" and bar % 8 == 0
                if lift:
                    tile(t0)
                    for s in (2, 4, 6):
                        pick(t0 + s * S16, HOOP)
                    tile(t0 + 8 * S16)
                    tile(t0 + 12 * S16)
                    continue
                for beat in range(4):
                    tile(t0 + beat * 4 * S16)
                if kind == "drop":
                    if bpm <= 130:
                        # accents of the lead on the off-beat eighths
                        for s in (2, 6, 10, 14):
                            if t0 + s * S16 in lead_onsets and (bar + s) % 3 == 0:
                                tile(t0 + s * S16)
                    if bar % 2 == 1:
                        # orbs floating on the off-beats of beats 2 and 4
                        for s in (6, 14):
                            pick(t0 + s * S16, ORB)
        elif kind == "sparse":
            for t in range(start, end, 8 * S16):
                tile(t)
    last = sections[-1]
    tile(last["start"] + last["bars"] * BAR)


def layout(song):
    sections = []
    tick = 0
    for sec in song["sections"]:
        s = dict(DEFAULT_SECTION)
        s.update(SECTION_KINDS[sec[0]])
        s["bars"] = sec[1]
        if len(sec) > 2:
            s.update(sec[2])
        s["start"] = tick
        tick += s["bars"] * BAR
        sections.append(s)
    return sections


DEFAULT_SECTION = {"lead": None, "bass": None, "chords": None, "arp": None, "drums": None,
                   "crash": False, "vel": 90, "chart": "calm"}
SECTION_KINDS = {
    "intro": {"chords": "pad", "arp": "8th", "drums": "hats", "bass": "whole", "vel": 86, "chart": "calm"},
    "build": {"chords": "pad", "arp": "16th", "bass": "whole", "drums": "build", "lead": "half",
              "vel": 90, "chart": "build"},
    "drop": {"chords": "stabs", "arp": "16th", "bass": "pulse", "drums": "four", "lead": "full",
             "crash": True, "vel": 112, "chart": "drop"},
    "break": {"chords": "pad", "arp": "8th", "bass": "whole", "drums": "hats", "lead": "half",
              "vel": 80, "chart": "sparse"},
    "outro": {"chords": "pad", "arp": "8th", "drums": "hats", "vel": 88, "chart": "sparse",
              "crash": True},
}


SONGS = [
    {"id": "first_light", "bpm": 100, "key": (60, "major"), "progression": [0, 4, 5, 3],
     "lead_style": "calm", "lead_program": 80, "seed": 11,
     "sections": [("intro", 8), ("build", 8), ("drop", 16, {"drums": "pop", "bass": "pulse"}),
                  ("break", 4), ("drop", 8, {"drums": "pop"}), ("outro", 4)]},
    {"id": "neon_tide", "bpm": 124, "key": (57, "minor"), "progression": [0, 5, 2, 6],
     "lead_style": "drive", "lead_program": 81, "seed": 23, "sevenths": True,
     "sections": [("intro", 8, {"drums": "kick", "vel": 78}), ("build", 8), ("drop", 16, {"bass": "offbeat"}),
                  ("break", 8), ("build", 4), ("drop", 16, {"bass": "offbeat"}), ("outro", 4)]},
    {"id": "midnight_arcade", "bpm": 140, "key": (64, "minor"), "progression": [0, 3, 6, 4],
     "lead_style": "drive", "lead_program": 82, "seed": 37, "arp_shape": [0, 2, 1, 3, 0, 2, 4, 2],
     "sections": [("intro", 8), ("build", 8), ("drop", 16, {"drums": "pop", "bass": "syncopated"}),
                  ("break", 8), ("build", 8), ("drop", 16, {"bass": "syncopated"}), ("outro", 8)]},
    {"id": "slow_orbit", "bpm": 90, "key": (62, "dorian"), "progression": [0, 3, 6, 3],
     "lead_style": "sparse", "lead_program": 88, "seed": 41, "sevenths": True,
     "sections": [("intro", 4), ("build", 4, {"drums": "half"}),
                  ("drop", 16, {"drums": "half", "bass": "syncopated", "chords": "pad"}),
                  ("break", 4), ("drop", 8, {"drums": "half", "bass": "syncopated"}), ("outro", 4)]},
    {"id": "afterburner", "bpm": 170, "key": (65, "minor"), "progression": [0, 5, 3, 4],
     "lead_style": "sparse", "lead_program": 81, "seed": 53,
     "sections": [("intro", 8), ("build", 8), ("drop", 24, {"drums": "dnb", "bass": "rolling"}),
                  ("break", 8), ("build", 8), ("drop", 16, {"drums": "dnb", "bass": "rolling"}),
                  ("outro", 8)]},
    {"id": "crystal_steps", "bpm": 112, "key": (67, "major"), "progression": [0, 5, 3, 4],
     "lead_style": "calm", "lead_program": 83, "seed": 67, "sevenths": True,
     "arp_shape": [0, 1, 2, 3, 4, 3, 2, 1],
     "sections": [("intro", 8), ("build", 8), ("drop", 16, {"drums": "pop"}), ("break", 8),
                  ("drop", 16, {"drums": "four", "bass": "offbeat"}), ("outro", 4)]},
    {"id": "pulse_runner", "bpm": 156, "key": (59, "minor"), "progression": [0, 6, 5, 6],
     "lead_style": "drive", "lead_program": 82, "seed": 79,
     "sections": [("intro", 8, {"drums": "kick", "vel": 78}), ("build", 8), ("drop", 16),
                  ("break", 8), ("build", 8), ("drop", 24, {"bass": "rolling"}), ("outro", 8)]},
]


def compose(song, folder):
    rng = random.Random(song["seed"])
    key = Key(*song["key"])
    sections = layout(song)
    lead = Track("Lead", CH_LEAD, song["lead_program"])
    bass = Track("Bass", CH_BASS, 38)
    chords = Track("Chords", CH_CHORDS, 89)
    arp = Track("Arpeggio", CH_ARP, 4)
    drums = Track("Drums", CH_DRUMS)
    tiles = Track("Tiles", CH_TILES)
    pickups = Track("Pickups", CH_PICKUPS)
    lead_part(lead, rng, key, song, sections)
    bass_part(bass, key, song, sections)
    chords_part(chords, key, song, sections)
    arp_part(arp, key, song, sections)
    drum_part(drums, song, sections)
    onsets = {e[0] for e in lead.events if e[1] == 2}
    chart(tiles, pickups, song, sections, onsets)
    write_midi(os.path.join(folder, song["id"] + ".mid"), song["bpm"],
               [lead, bass, chords, arp, drums, tiles, pickups])
    bars = sum(s["bars"] for s in sections)
    return bars * 4 * 60 / song["bpm"]


BELL_PROGRAM = 83


def compose_bell(folder):
    """The orb bell: a high fifth struck as a quick two-note chime (E6, then B6 a 32nd later); at
    200 BPM the synthesizer's echo repeats it a dotted eighth (0.23 s) later, softer."""
    bell = Track("Bell", 0, BELL_PROGRAM)
    bell.note(0, S16 * 2, 88, 110)
    bell.note(S16 // 2, S16 * 2, 95, 96)
    os.makedirs(folder, exist_ok=True)
    write_midi(os.path.join(folder, "orb_bell.mid"), 200, [bell])


def main():
    folder = os.path.dirname(os.path.abspath(__file__))
    for song in SONGS:
        seconds = compose(song, folder)
        print(f"{song['id']}: {song['bpm']} BPM, {seconds:.1f} s")
    compose_bell(os.path.join(folder, "sounds"))
    print("sounds/orb_bell")


if __name__ == "__main__":
    main()
