#!/usr/bin/env python3
"""Writes the sample's sounds into the folder given as the only argument (Data/Sounds of the
game's data folder):

click.wav: a short click, 22050 Hz, 16-bit mono: 80 ms of a 1320 Hz tone with a 3 ms attack
and an exponential decay.

The same bytes come out on every run.
"""
import math
import os
import struct
import sys
import wave

RATE = 22050
DURATION = 0.08
FREQUENCY = 1320.0
ATTACK = 0.003


def click():
    frames = bytearray()
    for i in range(int(RATE * DURATION)):
        t = i / RATE
        envelope = min(t / ATTACK, 1.0) * math.exp(-t * 45.0)
        sample = int(round(0.6 * 32767 * envelope * math.sin(2.0 * math.pi * FREQUENCY * t)))
        frames += struct.pack("<h", sample)
    return bytes(frames)


def main():
    if len(sys.argv) != 2:
        sys.stderr.write("usage: make_sounds.py <Data/Sounds folder>\n")
        return 2
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    with wave.open(os.path.join(folder, "click.wav"), "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(click())
    return 0


if __name__ == "__main__":
    sys.exit(main())
