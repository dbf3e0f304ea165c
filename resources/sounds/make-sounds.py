#!/usr/bin/env python3
"""Writes the three move sounds of the data root's "sounds" folder: Move.wav, Capture.wav and
Castle.wav. Each is a short click made of decaying sine partials, synthesised here (no recording
or sample of any other program), 16-bit mono at 22050 Hz. Deterministic: the same bytes every run.

Usage: make-sounds.py OUTPUT_FOLDER
"""
import math
import os
import struct
import sys
import wave

RATE = 22050

# name: list of strikes (start in seconds, [(frequency Hz, amplitude)], decay per second, length s)
SOUNDS = {
    # A single wooden tap.
    "Move": [(0.0, [(880.0, 0.55), (1760.0, 0.20), (2640.0, 0.08)], 38.0, 0.12)],
    # A harder, lower knock with a rattle after it.
    "Capture": [(0.0, [(523.0, 0.60), (1046.0, 0.25), (1569.0, 0.12)], 24.0, 0.16),
                (0.05, [(1318.0, 0.25), (2637.0, 0.10)], 45.0, 0.10)],
    # Two taps in quick succession: the king, then the rook.
    "Castle": [(0.0, [(784.0, 0.50), (1568.0, 0.18)], 40.0, 0.10),
               (0.11, [(988.0, 0.50), (1976.0, 0.18)], 40.0, 0.10)],
}


def render(strikes):
    length = max(start + duration for start, _, _, duration in strikes)
    samples = [0.0] * int(length * RATE + 1)
    for start, partials, decay, duration in strikes:
        first = int(start * RATE)
        for i in range(int(duration * RATE)):
            t = i / RATE
            envelope = math.exp(-decay * t) * min(1.0, i / 40.0)
            value = sum(a * math.sin(2 * math.pi * f * t) for f, a in partials)
            samples[first + i] += envelope * value
    peak = max(1e-9, max(abs(s) for s in samples))
    scale = 0.8 * 32767 / peak
    return b"".join(struct.pack("<h", int(round(s * scale))) for s in samples)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, strikes in SOUNDS.items():
        path = os.path.join(folder, name + ".wav")
        with wave.open(path, "wb") as out:
            out.setnchannels(1)
            out.setsampwidth(2)
            out.setframerate(RATE)
            out.writeframes(render(strikes))


if __name__ == "__main__":
    main()
