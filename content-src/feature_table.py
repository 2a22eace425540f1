#!/usr/bin/env python3
"""Prints the demo songs' feature table and their pairwise differences as Markdown (docs/SONGS.md).

Renders every song of the catalogue (assets/Content.csv, in its order) with
`glowdash-tool content render`, a few at a time, into a temporary folder, and reads the feature
vector the tool prints. Two songs differ clearly in a feature by the thresholds of the tests
(tests/content/DemoSongSoundTest.cpp): tempo by 5 %, centroid mean, centroid spread and onset
density by 15 % of the larger, an energy share by 0.05.

    python3 content-src/feature_table.py [build/release/glowdash-tool]
"""

import concurrent.futures
import json
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def catalogue():
    with open(os.path.join(ROOT, "assets", "Content.csv")) as f:
        rows = f.read().split("\n")[1:]
    return [(r.split(",")[-9], int(r.split(",")[-8])) for r in rows]  # (song id, BPM)


def differences(a, b):
    out = []
    rel = lambda x, y: abs(x - y) / max(abs(x), abs(y), 1e-9)
    if rel(a["tempo"], b["tempo"]) >= 0.05:
        out.append("tempo")
    for key, name in (("centroidMean", "centroid"), ("centroidSpread", "spread"), ("onsetDensity", "onsets")):
        if rel(a[key], b[key]) >= 0.15:
            out.append(name)
    for key, name in (("lowShare", "low"), ("midShare", "mid"), ("highShare", "high")):
        if abs(a[key] - b[key]) >= 0.05:
            out.append(name)
    return out


def main():
    tool = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "release", "glowdash-tool")
    songs = catalogue()
    with tempfile.TemporaryDirectory() as folder:
        def render(song):
            midi = os.path.join(ROOT, "content-src", song[0] + ".mid")
            out = subprocess.run([tool, "content", "render", midi, os.path.join(folder, song[0] + ".wav")],
                                 check=True, capture_output=True, text=True).stdout
            return json.loads(out)["features"]
        with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count()) as pool:
            features = list(pool.map(render, songs))
    print("| # | song | catalogue BPM | tempo | centroid mean (Hz) | centroid spread (Hz) | onsets/s | low | mid | high |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    for i, ((sid, bpm), f) in enumerate(zip(songs, features)):
        print(f"| {i + 1} | {sid} | {bpm} | {f['tempo']:.1f} | {f['centroidMean']:.0f} | {f['centroidSpread']:.0f} | "
              f"{f['onsetDensity']:.2f} | {f['lowShare']:.2f} | {f['midShare']:.2f} | {f['highShare']:.3f} |")
    print()
    print("Pairwise: the number of features in which the two songs differ clearly (row against column).")
    print()
    print("| | " + " | ".join(str(i + 1) for i in range(len(songs))) + " |")
    print("|---" * (len(songs) + 1) + "|")
    fewest = None
    for i, (sid, _) in enumerate(songs):
        cells = []
        for j in range(len(songs)):
            if i == j:
                cells.append("–")
                continue
            n = len(differences(features[i], features[j]))
            cells.append(str(n))
            if fewest is None or n < fewest[0]:
                fewest = (n, sid, songs[j][0], differences(features[i], features[j]))
        print(f"| {i + 1} {sid} | " + " | ".join(cells) + " |")
    print()
    print(f"Closest pair: {fewest[1]} and {fewest[2]}, {fewest[0]} features ({', '.join(fewest[3])}).")


if __name__ == "__main__":
    main()
