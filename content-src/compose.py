#!/usr/bin/env python3
"""Composes the built-in demo songs as Standard MIDI Files (format 1, 480 ticks per quarter), and
the game's short sounds (sounds/*.mid: the orb bell), which the build renders the same way.

Each song: a tempo track, then lead (channel 1), bass (2), chords (3), arpeggio (4), drums (10)
and two chart tracks the synthesizer does not play: tiles on channel 16 (note 120) and pick-ups
on channel 15 (note 121 an orb, 122 a hoop). The note generator reads the chart with the
difficulty whose band is 120..124, so a chart note's lane is its pick-up kind.

Every song is its own arrangement (SONGS below): its genre's drum grooves, bass line, chord style
and voicing, its instruments (the synthesizer's programs, src/content/demo/SongSynth.hpp), tempo,
key, metre (crystal_steps is in three), swing (velvet_swing) and section order and lengths.
gear_shift changes tempo from 120 to 150 BPM: the file keeps the one tempo that the note
generator and the synthesizer read, and the faster sections are written with shorter sixteenths.

Deterministic: the same script writes the same bytes. Run from anywhere, then write the note
maps again (glowdash-tool content map content-src/ID.mid assets/Maps/ID.csv for every song):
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


def write_midi(path, bpm, tracks, meter=4):
    mpqn = round(60_000_000 / bpm)
    tempo = [(0, 0, b"\xff\x51\x03" + mpqn.to_bytes(3, "big")),
             (0, 0, b"\xff\x58\x04" + bytes([meter, 2, 0x18, 0x08]))]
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


# ---------------------------------------------------------------- time

# A section's positions are sixteenths from its start; `at` turns them into file ticks. The file
# keeps one tempo (the note generator and the synthesizer time everything with the first tempo),
# so a section at another tempo is written with shorter or longer sixteenths: `s16` ticks each.
# A swung song delays every off-beat eighth by two thirds of a sixteenth: the triplet shuffle.

def at(sec, bar, six):
    six = bar * sec["bar16"] + six
    if sec["swing"] and six % 4 == 2:
        six += 2 / 3
    return sec["start"] + round(six * sec["s16"])


def span(sec, n16, gap=20):
    return max(10, round(n16 * sec["s16"]) - gap)


# ---------------------------------------------------------------- parts

# One-bar lead rhythms per metre: (start sixteenth, length in sixteenths).
RHYTHMS = {
    (4, "calm"): [[(0, 4), (4, 2), (6, 2), (8, 6)], [(0, 6), (6, 2), (8, 4), (12, 4)],
                  [(0, 2), (2, 2), (4, 4), (10, 6)], [(0, 8), (8, 4), (12, 4)]],
    (4, "drive"): [[(0, 2), (3, 1), (4, 2), (6, 2), (8, 3), (11, 1), (12, 2), (14, 2)],
                   [(0, 3), (3, 3), (6, 2), (8, 2), (10, 2), (12, 4)],
                   [(0, 2), (2, 2), (4, 2), (6, 1), (7, 1), (8, 4), (12, 2), (14, 2)],
                   [(2, 2), (4, 2), (6, 2), (8, 2), (10, 3), (13, 3)]],
    (4, "sparse"): [[(0, 6), (6, 2), (8, 8)], [(0, 4), (6, 2), (8, 4), (12, 4)],
                    [(0, 12), (12, 4)], [(2, 2), (4, 4), (8, 8)]],
    # chip runs: sixteenths and a held note
    (4, "chip"): [[(0, 1), (1, 1), (2, 1), (3, 1), (4, 2), (6, 2), (8, 4), (12, 1), (13, 1), (14, 2)],
                  [(0, 2), (2, 1), (3, 1), (4, 1), (5, 1), (6, 2), (8, 2), (10, 2), (12, 4)]],
    # call and answer with rests: short figures on the beat, a long note to close
    (4, "call"): [[(0, 2), (2, 2), (6, 2), (12, 4)], [(0, 1), (2, 1), (4, 2), (8, 8)],
                  [(4, 2), (6, 2), (8, 2), (10, 6)]],
    # swung eighths (the off-beat eighth is delayed by the swing)
    (4, "swing"): [[(0, 2), (2, 2), (4, 4), (10, 2), (12, 4)], [(0, 3), (4, 2), (6, 2), (8, 8)],
                   [(2, 2), (4, 2), (6, 2), (8, 2), (10, 6)]],
    (3, "calm"): [[(0, 4), (4, 4), (8, 4)], [(0, 6), (6, 2), (8, 4)], [(0, 8), (8, 2), (10, 2)],
                  [(0, 2), (2, 2), (4, 8)]],
}


def make_phrase(rng, key, chords, meter, style, low, high):
    """A melody over the given chord degrees, one bar per chord: list of (bar, six, len, pitch)."""
    pitches = key.scale_pitches(low, high)
    notes = []
    current = pitches[len(pitches) // 2]
    for bar, degree in enumerate(chords):
        rhythm = rng.choice(RHYTHMS[(meter, style)])
        tones = {p % 12 for p in key.chord(degree, seventh=True)}
        for start, length in rhythm:
            if start % 4 == 0:
                # a chord tone near the current pitch
                cands = [p for p in pitches if p % 12 in tones and abs(p - current) <= 7]
                if cands:
                    current = rng.choice(cands)
            else:
                i = pitches.index(min(pitches, key=lambda p: abs(p - current)))
                i = max(0, min(len(pitches) - 1, i + rng.choice([-2, -1, -1, 1, 1, 2])))
                current = pitches[i]
            notes.append((bar, start, length, current))
    return notes


def lead_part(track, rng, key, song, sections):
    """Lead melody: phrases A and B over each section's progression, A B A B; a cadence on the
    tonic ends every second phrase of a section's last pair."""
    low = key.root + 7 + 12 * song.get("lead_octave", 0)
    high = low + 17
    phrases = {}
    for sec in sections:
        if not sec["lead"]:
            continue
        prog = tuple(sec["prog"])
        if prog not in phrases:
            phrases[prog] = (make_phrase(rng, key, prog, sec["meter"], song["lead_style"], low, high),
                             make_phrase(rng, key, prog, sec["meter"], song["lead_style"], low + 3, high + 3))
        a, b = phrases[prog]
        n = len(prog)
        count = sec["bars"] // n
        vel = sec["vel"]
        for p in range(count):
            phrase = (a, b)[p % 2]
            last = p == count - 1
            for bar, six, length, pitch in phrase:
                if sec["lead"] == "half" and six % 8 != 0:
                    continue
                b0 = p * n + bar
                if last and p % 2 == 1 and bar == n - 1:
                    if six == 0:
                        track.note(at(sec, b0, 0), span(sec, sec["bar16"], 40), key.degree(0, 1), vel)
                    continue
                accent = 12 if six % 4 == 0 else 0
                track.note(at(sec, b0, six), span(sec, length), pitch, vel - 10 + accent)


ACID = [(0, 1, 0, 14), (1, 1, 12, 0), (2, 1, 0, 0), (3, 1, 0, 14), (5, 1, 12, 0), (6, 2, 7, 14),
        (8, 1, 0, 0), (9, 1, 10, 0), (10, 1, 0, 14), (11, 1, 12, 0), (12, 2, 3, 0), (14, 1, 0, 14),
        (15, 1, 12, 0)]


def bass_part(track, key, song, sections):
    for sec in sections:
        style = sec["bass"]
        if not style:
            continue
        prog = sec["prog"]
        for bar in range(sec["bars"]):
            degree = prog[bar % len(prog)]
            nxt = prog[(bar + 1) % len(prog)]
            root = key.degree(degree, -2)
            fifth = key.degree(degree + 4, -2)
            v = sec["vel"]

            def play(six, n16, pitch, vel=v):
                track.note(at(sec, bar, six), span(sec, n16), pitch, vel)

            if style == "whole":
                play(0, sec["bar16"] - 0.25, root)
            elif style == "pulse":
                for e in range(8):
                    play(e * 2, 2, root if e != 6 else fifth, v - (8 if e % 2 else 0))
            elif style == "octave":
                for e in range(8):
                    play(e * 2, 1.5, root + (12 if e % 2 else 0), v - (10 if e % 2 else 0))
            elif style == "offbeat":
                for beat in range(4):
                    play(beat * 4 + 2, 2, root + (12 if beat == 3 else 0))
            elif style == "syncopated":
                for s, ln, p in [(0, 3, root), (3, 3, root), (6, 2, fifth), (10, 2, root + 12), (12, 4, root)]:
                    play(s, ln, p)
            elif style == "rolling":
                for s, ln, p in [(0, 6, root), (6, 2, root), (8, 2, root + 12), (10, 4, fifth), (14, 2, root)]:
                    play(s, ln, p)
            elif style == "acid":
                for s, ln, interval, accent in ACID:
                    play(s, ln, root + interval, v - 16 + accent)
            elif style == "walking":
                third = key.degree(degree + 2, -2)
                target = key.degree(nxt, -2)
                approach = target - 1 if target > root else target + 1
                for beat, p in enumerate([root, third, fifth, approach]):
                    play(beat * 4, 3.5, p, v - (0 if beat % 2 == 0 else 8))
            elif style == "808":
                play(0, 7, root - 12 if root >= 40 else root)
                play(10, 6, root - 12 if root >= 40 else root, v - 10)
            elif style == "waltz":
                play(0, 4, root)
                play(8, 3, fifth, v - 12)
            elif style == "stride":
                # half-time: a held root, a pickup an octave up before the bar line
                play(0, 10, root)
                play(12, 2, root + 12, v - 12)
                play(14, 2, fifth, v - 12)


def voicing(key, degree, kind):
    if kind == "seventh":
        tones = key.chord(degree, seventh=True)
    elif kind == "open":
        tones = [key.degree(degree, -1), key.degree(degree + 4), key.degree(degree + 9)]
    elif kind == "sus2":
        tones = [key.degree(degree), key.degree(degree + 1), key.degree(degree + 4)]
    elif kind == "add9":
        tones = key.chord(degree) + [key.degree(degree + 8)]
    else:
        tones = key.chord(degree)
    return [p - 12 for p in tones]


def chords_part(track, key, song, sections):
    for sec in sections:
        style = sec["chords"]
        if not style:
            continue
        prog = sec["prog"]
        for bar in range(sec["bars"]):
            tones = voicing(key, prog[bar % len(prog)], song.get("voicing", "triad"))
            v = sec["vel"] - 18

            def hit(six, n16, vel=v):
                for p in tones:
                    track.note(at(sec, bar, six), span(sec, n16, 10), p, vel)

            if style == "pad":
                hit(0, sec["bar16"])
            elif style == "stabs":
                for s in (0, 6, 10):
                    hit(s, 2, v + 10)
            elif style == "offbeat":
                for s in range(2, sec["bar16"], 4):
                    hit(s, 1.5, v + 6)
            elif style == "comp":
                hit(4, 2, v + 4)
                hit(10, 1.5, v)
                hit(12, 3, v + 4)
            elif style == "waltz":
                hit(4, 3, v + 4)
                hit(8, 3, v)
            elif style == "eighths":
                for s in range(0, sec["bar16"], 2):
                    hit(s, 1.5, v + (8 if s % 4 == 0 else 0))


def arp_part(track, key, song, sections):
    shape = song.get("arp_shape", [0, 1, 2, 3, 2, 1, 0, 2])
    for sec in sections:
        rate = sec["arp"]
        if not rate:
            continue
        step = {"8th": 2, "16th": 1}[rate]
        prog = sec["prog"]
        for bar in range(sec["bars"]):
            tones = key.chord(prog[bar % len(prog)], seventh=True)
            tones = tones + [tones[0] + 12]
            for i in range(sec["bar16"] // step):
                p = tones[shape[i % len(shape)] % len(tones)] + 12
                track.note(at(sec, bar, i * step), span(sec, step, 15), p,
                           sec["vel"] - 30 + (10 if i % 4 == 0 else 0))


# Drum grooves: instrument -> sixteenths in a bar, each a position or (position, velocity change).
KICK808, RIM, TIGHT_HAT, RIDE, SHAKER = 35, 37, 44, 51, 70
GROOVES = {
    "four": {KICK: [0, 4, 8, 12], CLAP: [4, 12], HAT: [2, 6, 10, 14], OPEN_HAT: [14]},
    "techno": {KICK: [0, 4, 8, 12], RIM: [3, 11, (14, -20)], HAT: list(range(0, 16)),
               OPEN_HAT: [2, 6, 10, 14], SHAKER: [1, 5, 9, 13]},
    "pop": {KICK: [0, 7, 8], SNARE: [4, 12], HAT: [0, 2, 4, 6, 8, 10, 12, 14]},
    "half": {KICK: [0, 10], SNARE: [8], HAT: [0, 2, 4, 6, 8, 10, 12, 14], OPEN_HAT: [14]},
    "dnb": {KICK: [0, 10], SNARE: [4, 12], HAT: [0, 2, 4, 6, 8, 10, 12, 14], OPEN_HAT: [7]},
    "breakbeat": {KICK: [0, 2, 10, 11], SNARE: [4, (7, -30), 12, (15, -30)], HAT: [0, 2, 4, 6, 8, 10, 12, 14],
                  RIDE: [0, 8]},
    "shuffle": {KICK: [0, 8, 10], SNARE: [4, 12], RIDE: [0, 2, 4, 6, 8, 10, 12, 14], HAT: [(4, -10), (12, -10)]},
    "trap": {KICK808: [0, 7, 10], CLAP: [8], TIGHT_HAT: [0, 2, 4, 6, 8, 10, 12, 14], OPEN_HAT: [15]},
    "trap_light": {TIGHT_HAT: [0, 2, 4, 6, 8, 10, 12, 14], RIM: [8]},
    "hats": {HAT: [2, 6, 10, 14]},
    "ride": {RIDE: [0, 4, 8, 12], RIM: [12]},
    "shaker": {SHAKER: [0, 2, 4, 6, 8, 10, 12, 14], RIM: [(12, -20)]},
    "kick": {KICK: [0, 4, 8, 12], HAT: [2, 6, 10, 14]},
    # three beats to the bar
    "waltz": {KICK: [0], RIM: [4, 8], HAT: [2, 6, 10], RIDE: [0]},
    "waltz_full": {KICK: [0, (6, -20)], SNARE: [4, 8], HAT: [0, 2, 4, 6, 8, 10], OPEN_HAT: [10]},
    "waltz_light": {SHAKER: [0, 2, 4, 6, 8, 10], RIM: [(8, -25)]},
}


def drum_part(track, song, sections):
    for sec in sections:
        groove = sec["drums"]
        if not groove:
            continue
        bar16 = sec["bar16"]
        for bar in range(sec["bars"]):
            v = sec["vel"]

            def hit(six, inst, vel):
                track.note(at(sec, bar, six), span(sec, 1, 0), inst, vel)

            if groove == "build":
                # kick on the beat; a snare roll that doubles its rate every quarter of the build
                for s in range(0, bar16, 4):
                    hit(s, KICK, v - 10)
                quarter = 4 * bar // sec["bars"]
                step = [4, 4, 2, 1][quarter]
                for s in range(0, bar16, step):
                    hit(s, SNARE, v - 35 + 8 * quarter + s)
                continue
            for inst, steps in GROOVES[groove].items():
                for entry in steps:
                    s, dv = entry if isinstance(entry, tuple) else (entry, 0)
                    vel = v + dv - (25 if inst in (HAT, TIGHT_HAT) and s % 4 else 12 if inst in (HAT, TIGHT_HAT) else 0)
                    if inst in (RIDE, SHAKER):
                        vel -= 20
                    hit(s, inst, vel)
            if groove == "trap" and bar % 2 == 1:
                # the hi-hat roll: thirty-seconds, then sixteenth triplets into the bar line
                for k in range(8):
                    track.note(at(sec, bar, 12) + k * round(sec["s16"] / 2), span(sec, 0.5, 0), TIGHT_HAT,
                               v - 30 + 3 * k)
            if bar % 8 == 7 and groove not in ("hats", "shaker", "trap_light", "waltz_light"):
                for k, s in enumerate(range(bar16 - 4, bar16)):
                    hit(s, TOM if k < 2 else SNARE, v - 20 + 4 * k)
        if sec["crash"]:
            track.note(sec["start"], span(sec, 4, 0), CRASH, sec["vel"])


def chart(tiles, pickups, sections, lead_onsets):
    """Tiles on beats and accents; orbs and hoop runs where the music lifts."""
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
        bar16 = sec["bar16"]
        fast = sec["bpm"] >= 130
        beats = [(bar, s) for bar in range(sec["bars"]) for s in range(0, bar16, 4)]
        if kind == "calm":
            for i, (bar, s) in enumerate(beats):
                if not fast or i % 2 == 0:
                    tile(at(sec, bar, s))
        elif kind == "sparse":
            for i, (bar, s) in enumerate(beats):
                if i % 2 == 0:
                    tile(at(sec, bar, s))
        elif kind in ("build", "drop"):
            for bar in range(sec["bars"]):
                if kind == "drop" and bar % 8 == 0:
                    # a hoop run: off the tile on beat 1, through hoops on the eighths, back on
                    # the tile on beat 3
                    tile(at(sec, bar, 0))
                    for s in (2, 4, 6):
                        pick(at(sec, bar, s), HOOP)
                    for s in range(8, bar16, 4):
                        tile(at(sec, bar, s))
                    continue
                for s in range(0, bar16, 4):
                    tile(at(sec, bar, s))
                if kind == "drop":
                    if not fast:
                        # accents of the lead on the off-beat eighths
                        for s in range(2, bar16, 4):
                            t = at(sec, bar, s)
                            if t in lead_onsets and (bar + s) % 3 == 0:
                                tile(t)
                    if bar % 2 == 1:
                        # orbs floating on the off-beats of beats 2 and 4 (2 and 3 in a waltz)
                        for s in (6, bar16 - 2):
                            pick(at(sec, bar, s), ORB)
    last = sections[-1]
    tile(last["start"] + round(last["bars"] * last["bar16"] * last["s16"]))


DEFAULT_SECTION = {"lead": None, "bass": None, "chords": None, "arp": None, "drums": None,
                   "crash": False, "vel": 90, "chart": "calm"}
# Section kinds. "main"/"light" stand for the song's own drum groove, bass line and chord style.
SECTION_KINDS = {
    "intro": {"chords": "light", "arp": "8th", "drums": "hats", "bass": "whole", "vel": 86},
    "verse": {"chords": "light", "bass": "light", "drums": "light", "lead": "half", "vel": 90},
    "build": {"chords": "light", "arp": "16th", "bass": "whole", "drums": "build", "lead": "half",
              "vel": 90, "chart": "build"},
    "drop": {"chords": "main", "arp": "16th", "bass": "main", "drums": "main", "lead": "full",
             "crash": True, "vel": 112, "chart": "drop"},
    "break": {"chords": "light", "arp": "8th", "bass": "whole", "drums": "hats", "lead": "half",
              "vel": 80, "chart": "sparse"},
    "outro": {"chords": "light", "arp": "8th", "drums": "hats", "vel": 88, "chart": "sparse",
              "crash": True},
}


def layout(song):
    sections = []
    tick = 0
    meter = song.get("meter", 4)
    for sec in song["sections"]:
        s = dict(DEFAULT_SECTION)
        s.update(SECTION_KINDS[sec[0]])
        s["kind"] = sec[0]
        s["bars"] = sec[1]
        s["prog"] = song["progression"]
        if len(sec) > 2:
            s.update(sec[2])
        for part in ("drums", "bass", "chords"):
            if s[part] in ("main", "light"):
                s[part] = song[part][s[part]]
        s["meter"] = meter
        s["bar16"] = 4 * meter
        s["bpm"] = s.get("bpm", song["bpm"])
        s["swing"] = song.get("swing", False)
        s["s16"] = S16 * song["bpm"] / s["bpm"]
        assert s["s16"] == int(s["s16"]) and int(s["s16"]) % 2 == 0, "a tempo the tick grid cannot hold"
        s["s16"] = int(s["s16"])
        s["start"] = tick
        tick += s["bars"] * s["bar16"] * s["s16"]
        sections.append(s)
    return sections


SONGS = [
    # pop: electric piano, plucked bass, flute; verse and chorus, no build
    {"id": "first_light", "bpm": 100, "key": (60, "major"), "progression": [0, 4, 5, 3],
     "lead_style": "calm", "seed": 11, "voicing": "add9",
     "programs": {"lead": 85, "bass": 35, "chords": 90, "arp": 4},
     "drums": {"main": "pop", "light": "shaker"}, "bass": {"main": "pulse", "light": "whole"},
     "chords": {"main": "stabs", "light": "pad"},
     "sections": [("intro", 8, {"arp": None}), ("verse", 8), ("drop", 8), ("verse", 8),
                  ("drop", 8, {"arp": "8th"}), ("break", 4), ("drop", 8), ("outro", 4)]},
    # deep house: four on the floor, organ off-beats, sub bass on the off-beats
    {"id": "neon_tide", "bpm": 124, "key": (57, "minor"), "progression": [0, 5, 2, 6],
     "lead_style": "drive", "seed": 23, "voicing": "seventh",
     "programs": {"lead": 80, "bass": 33, "chords": 91, "arp": None},
     "drums": {"main": "four", "light": "kick"}, "bass": {"main": "offbeat", "light": "offbeat"},
     "chords": {"main": "offbeat", "light": "pad"},
     "sections": [("intro", 8, {"drums": "kick", "vel": 78, "arp": None}), ("build", 8, {"arp": None}),
                  ("drop", 16, {"arp": None}), ("break", 8, {"arp": None}), ("build", 4, {"arp": None}),
                  ("drop", 16, {"arp": None}), ("outro", 4, {"arp": None})]},
    # waltz: three beats to the bar, mallets over a glass pad
    {"id": "crystal_steps", "bpm": 138, "meter": 3, "key": (67, "major"), "progression": [0, 5, 3, 4],
     "lead_style": "calm", "seed": 67, "voicing": "open", "arp_shape": [0, 1, 2, 4, 2, 1],
     "programs": {"lead": 11, "bass": 35, "chords": 92, "arp": 4},
     "drums": {"main": "waltz_full", "light": "waltz_light"}, "bass": {"main": "waltz", "light": "waltz"},
     "chords": {"main": "waltz", "light": "pad"},
     "sections": [("intro", 8, {"drums": "waltz_light", "arp": None}), ("verse", 16, {"arp": "8th"}),
                  ("drop", 16, {"arp": None}), ("break", 8, {"drums": "waltz_light", "arp": None}),
                  ("drop", 16, {"arp": "8th"}), ("outro", 8, {"drums": "waltz", "arp": None})]},
    # chiptune: square leads and runs, a busy pulse bass, no pads; no break
    {"id": "midnight_arcade", "bpm": 140, "key": (64, "minor"), "progression": [0, 3, 6, 4],
     "lead_style": "chip", "seed": 37, "arp_shape": [0, 2, 1, 3, 0, 2, 4, 2], "lead_octave": 1,
     "programs": {"lead": 82, "bass": 35, "chords": 82, "arp": 82},
     "drums": {"main": "breakbeat", "light": "hats"}, "bass": {"main": "octave", "light": "pulse"},
     "chords": {"main": None, "light": None},
     "sections": [("intro", 4), ("drop", 16), ("verse", 8, {"arp": "16th"}), ("drop", 16),
                  ("build", 8), ("drop", 16), ("outro", 4)]},
    # trip-hop half-time: reese bass, strings, a warm lead
    {"id": "slow_orbit", "bpm": 90, "key": (62, "dorian"), "progression": [0, 3, 6, 3],
     "lead_style": "sparse", "seed": 41, "voicing": "seventh",
     "programs": {"lead": 88, "bass": 39, "chords": 93, "arp": 90},
     "drums": {"main": "half", "light": "half"}, "bass": {"main": "stride", "light": "whole"},
     "chords": {"main": "pad", "light": "pad"},
     "sections": [("intro", 4, {"arp": None}), ("verse", 8, {"arp": "8th"}), ("drop", 16, {"arp": "8th"}),
                  ("break", 4, {"arp": None, "drums": "ride"}), ("drop", 8, {"arp": "8th"}),
                  ("outro", 4, {"arp": None})]},
    # trap: 808 kicks and sub, hi-hat rolls, a nasal lead; hook first, then verses
    {"id": "pulse_runner", "bpm": 150, "key": (59, "minor"), "progression": [0, 0, 5, 6],
     "lead_style": "call", "seed": 79,
     "programs": {"lead": 86, "bass": 33, "chords": 93, "arp": 11},
     "drums": {"main": "trap", "light": "trap_light"}, "bass": {"main": "808", "light": "808"},
     "chords": {"main": "pad", "light": "pad"},
     "sections": [("intro", 4, {"arp": None, "drums": "trap_light"}), ("drop", 16, {"arp": None}),
                  ("verse", 16, {"arp": "8th"}), ("drop", 16, {"arp": None}), ("break", 8, {"drums": "trap_light"}),
                  ("drop", 16, {"arp": "16th"}), ("outro", 4)]},
    # drum and bass: rolling FM bass, supersaw lead
    {"id": "afterburner", "bpm": 170, "key": (65, "minor"), "progression": [0, 5, 3, 4],
     "lead_style": "sparse", "seed": 53,
     "programs": {"lead": 81, "bass": 36, "chords": 89, "arp": 4},
     "drums": {"main": "dnb", "light": "hats"}, "bass": {"main": "rolling", "light": "whole"},
     "chords": {"main": "stabs", "light": "pad"},
     "sections": [("intro", 8), ("build", 8), ("drop", 24), ("break", 8), ("build", 8), ("drop", 16),
                  ("outro", 8)]},
    # swing: shuffled eighths, walking bass, organ comping, FM brass; a chorus form, A A B A
    {"id": "velvet_swing", "bpm": 116, "swing": True, "key": (65, "major"), "progression": [1, 4, 0, 5],
     "lead_style": "swing", "seed": 97, "voicing": "seventh",
     "programs": {"lead": 84, "bass": 35, "chords": 91, "arp": None},
     "drums": {"main": "shuffle", "light": "ride"}, "bass": {"main": "walking", "light": "walking"},
     "chords": {"main": "comp", "light": "comp"},
     "sections": [("intro", 4, {"arp": None}), ("verse", 8), ("drop", 8), ("verse", 8),
                  ("drop", 8, {"prog": [3, 3, 0, 0]}), ("break", 8, {"prog": [5, 1, 4, 0], "bass": "walking"}),
                  ("drop", 16), ("outro", 4, {"arp": None})]},
    # synthwave: octave bass, eighth-note chords, a big detuned lead
    {"id": "sunset_drive", "bpm": 104, "key": (62, "minor"), "progression": [0, 5, 2, 6],
     "lead_style": "calm", "seed": 103, "voicing": "triad", "arp_shape": [0, 2, 3, 1],
     "programs": {"lead": 81, "bass": 38, "chords": 93, "arp": 90},
     "drums": {"main": "pop", "light": "kick"}, "bass": {"main": "octave", "light": "whole"},
     "chords": {"main": "eighths", "light": "pad"},
     "sections": [("intro", 8, {"arp": "16th"}), ("build", 4), ("drop", 16, {"arp": None}),
                  ("verse", 8, {"arp": "16th"}), ("drop", 16, {"arp": "8th"}), ("outro", 8)]},
    # acid techno: a sixteenth acid line, rims and shakers, no melody for a long while
    {"id": "acid_garden", "bpm": 132, "key": (55, "minor"), "progression": [0, 0, 0, 6],
     "lead_style": "sparse", "seed": 109,
     "programs": {"lead": 84, "bass": 34, "chords": 91, "arp": None},
     "drums": {"main": "techno", "light": "kick"}, "bass": {"main": "acid", "light": "acid"},
     "chords": {"main": None, "light": None},
     "sections": [("intro", 8, {"arp": None, "bass": None, "drums": "kick", "vel": 80}),
                  ("verse", 8, {"lead": None, "drums": "techno", "vel": 86}),
                  ("build", 8, {"arp": None, "lead": None}), ("drop", 16, {"arp": None, "chords": "stabs"}),
                  ("break", 8, {"arp": None, "drums": "kick", "lead": None}),
                  ("drop", 16, {"arp": None}), ("outro", 4, {"arp": None, "drums": "kick"})]},
    # tempo change: a breakbeat at 120 that shifts up to 150 half way, into drum and bass
    {"id": "gear_shift", "bpm": 120, "key": (58, "minor"), "progression": [0, 6, 5, 4],
     "lead_style": "drive", "seed": 113,
     "programs": {"lead": 86, "bass": 39, "chords": 89, "arp": 11},
     "drums": {"main": "breakbeat", "light": "hats"}, "bass": {"main": "syncopated", "light": "whole"},
     "chords": {"main": "stabs", "light": "pad"},
     "sections": [("intro", 4, {"arp": None}), ("drop", 16), ("break", 4),
                  ("build", 8, {"bpm": 150}),
                  ("drop", 24, {"bpm": 150, "drums": "dnb", "bass": "rolling"}),
                  ("drop", 16, {"bpm": 150, "drums": "dnb", "bass": "rolling"}), ("outro", 4, {"bpm": 150})]},
    # breakbeat electro: FM bass stabs, mallet arps, glass pads, a flute on top
    {"id": "broken_glass", "bpm": 128, "key": (61, "dorian"), "progression": [0, 2, 3, 1],
     "lead_style": "call", "seed": 127, "voicing": "sus2", "arp_shape": [0, 3, 1, 4, 2, 3],
     "programs": {"lead": 85, "bass": 36, "chords": 92, "arp": 11},
     "drums": {"main": "breakbeat", "light": "shaker"}, "bass": {"main": "syncopated", "light": "whole"},
     "chords": {"main": "pad", "light": "pad"},
     "sections": [("intro", 8), ("verse", 8), ("build", 4), ("drop", 16), ("break", 8),
                  ("verse", 8), ("drop", 8), ("drop", 8, {"drums": "four"}), ("outro", 4)]},
]


def compose(song, folder):
    rng = random.Random(song["seed"])
    key = Key(*song["key"])
    sections = layout(song)
    programs = song["programs"]
    lead = Track("Lead", CH_LEAD, programs["lead"])
    bass = Track("Bass", CH_BASS, programs["bass"])
    chords = Track("Chords", CH_CHORDS, programs["chords"])
    arp = Track("Arpeggio", CH_ARP, programs["arp"] or 4)
    drums = Track("Drums", CH_DRUMS)
    tiles = Track("Tiles", CH_TILES)
    pickups = Track("Pickups", CH_PICKUPS)
    if not programs["arp"]:
        for sec in sections:
            sec["arp"] = None
    lead_part(lead, rng, key, song, sections)
    bass_part(bass, key, song, sections)
    chords_part(chords, key, song, sections)
    arp_part(arp, key, song, sections)
    drum_part(drums, song, sections)
    onsets = {e[0] for e in lead.events if e[1] == 2}
    chart(tiles, pickups, sections, onsets)
    write_midi(os.path.join(folder, song["id"] + ".mid"), song["bpm"],
               [lead, bass, chords, arp, drums, tiles, pickups], song.get("meter", 4))
    last = sections[-1]
    return (last["start"] + last["bars"] * last["bar16"] * last["s16"]) / TPQ * 60 / song["bpm"]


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
