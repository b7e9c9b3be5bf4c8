#!/usr/bin/env python3
"""Writes the sample's sounds into the folder given as the first argument (Data/Sounds of the
game's data folder) and its music into the second (Data/Music):

click.wav: a short click, 22050 Hz, 16-bit mono: 80 ms of a 1320 Hz tone with a 3 ms attack
and an exponential decay.

The race's sounds (engine, nitro, hits, crash, pick-ups, weapon change, shots and blasts) are
synthesised with sox, the voice cues (countdown, checkpoint, last lap, finish) spoken by
espeak-ng, all as 22050 Hz 16-bit mono WAV files, as are the results screen's medal cues; the
race music and the menu music are short OGG loops made with sox. sox runs in its repeatable
mode, so the same bytes come out on every run.
"""
import math
import os
import shutil
import struct
import subprocess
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


# file name: the synthesis and effects after "sox -n <file>" (sox's own syntax).
EFFECTS = {
    # A looping engine hum (the car bends its pitch with the speed) and the nitro's hiss.
    "main.wav": "synth 1 sawtooth 55 sawtooth 110 vol 0.35 lowpass 900",
    "nitro.wav": "synth 1 pinknoise vol 0.3 highpass 1500",
    # Knocks and crashes.
    "hit.wav": "synth 0.25 brownnoise vol 0.9 lowpass 1200 fade 0 0.25 0.2",
    "crash.wav": "synth 0.9 brownnoise synth 0.9 square mix 45 vol 0.8 fade 0 0.9 0.8",
    "slam.wav": "synth 0.3 brownnoise vol 0.7 lowpass 600 fade 0 0.3 0.25",
    # Pick-ups: chimes.
    "chik.wav": "synth 0.3 sine 880 sine 1320 vol 0.5 fade 0 0.3 0.25",
    "bonus_fast.wav": "synth 0.4 sine 600-1500 vol 0.5 fade 0 0.4 0.1",
    "bonus_slow.wav": "synth 0.4 sine 1200-400 vol 0.5 fade 0 0.4 0.1",
    "bonus_plus.wav": "synth 0.35 square 660 square 990 vol 0.3 fade 0 0.35 0.2",
    "bonus_minus.wav": "synth 0.35 square 440 square 330 vol 0.3 fade 0 0.35 0.2",
    "enter_sumrak.wav": "synth 1.2 sine 110-55 pinknoise vol 0.5 fade 0.2 1.2 0.6",
    "bonus_appear.wav": "synth 0.25 sine 1000-1600 vol 0.4 fade 0 0.25 0.15",
    "bonus_take.wav": "synth 0.3 sine 1320 sine 1760 vol 0.5 fade 0 0.3 0.2",
    "change_weapon.wav": "synth 0.12 square 300 vol 0.4 fade 0 0.12 0.08",
    "undo_weapon.wav": "synth 0.12 square 150 vol 0.4 fade 0 0.12 0.08",
    "super.wav": "synth 1.5 brownnoise synth 1.5 sine mix 60-30 vol 0.9 fade 0 1.5 1.2",
    # Shots and blasts.
    "mgun.wav": "synth 0.08 whitenoise vol 0.6 lowpass 3000 fade 0 0.08 0.06",
    "hmgun.wav": "synth 0.1 whitenoise vol 0.7 lowpass 2000 fade 0 0.1 0.08",
    "shotgun.wav": "synth 0.3 brownnoise vol 0.9 fade 0 0.3 0.25",
    "rocket.wav": "synth 0.6 pinknoise vol 0.6 highpass 400 fade 0.05 0.6 0.4",
    "plasma.wav": "synth 0.4 sine 300-1200 vol 0.5 fade 0 0.4 0.3",
    "gauss.wav": "synth 0.3 sawtooth 2000-200 vol 0.4 fade 0 0.3 0.2",
    "blast.wav": "synth 0.8 brownnoise vol 0.9 lowpass 800 fade 0 0.8 0.7",
    "blast_big.wav": "synth 1.2 brownnoise vol 1 lowpass 500 fade 0 1.2 1.1",
    "plasma_hit.wav": "synth 0.4 sine 900-100 vol 0.5 fade 0 0.4 0.3",
    "ricochet.wav": "synth 0.15 sine 3000-1500 vol 0.3 fade 0 0.15 0.1",
    "mine_drop.wav": "synth 0.15 square 200 vol 0.4 fade 0 0.15 0.1",
    "korrin.wav": "synth 0.6 whitenoise vol 0.5 highpass 2000 tremolo 30 90 fade 0 0.6 0.4",
}

# file name: what the voice says.
VOICE = {
    "voice_3.wav": "three",
    "voice_2.wav": "two",
    "voice_1.wav": "one",
    "voice_go.wav": "go",
    "voice_checkpoint.wav": "checkpoint",
    "voice_last_lap.wav": "last lap",
    "voice_finish.wav": "finish",
    # The results screen's medal cues.
    "voice_gold.wav": "gold medal",
    "voice_silver.wav": "silver medal",
    "voice_bronze.wav": "bronze medal",
    "voice_no_medal.wav": "no medal",
}

# Cuts the silence before and after the words (the second pass runs on the reversed sound).
TRIM = "silence 1 0.02 0.5% reverse silence 1 0.02 0.5% reverse"

# Music loops, each two parts of the same length mixed: the race's eight seconds of a bass line
# and a drum-like pulse, and the menu's calmer twelve seconds of a pad chord over a slow pulse.
MUSIC = {
    "race.ogg": ("synth 8 square 55 square 82.5 vol 0.18 lowpass 700 tremolo 2 60 : "
                 "synth 8 brownnoise vol 0.25 tremolo 4 100 lowpass 300"),
    "menu.ogg": ("synth 12 sine 220 sine 277.2 vol 0.2 tremolo 0.5 40 : "
                 "synth 12 triangle 110 vol 0.2 lowpass 400 tremolo 1 80"),
}


def tool(name):
    path = shutil.which(name)
    if not path:
        sys.stderr.write("make_sounds.py: %s is missing: install it (scripts/setup)\n" % name)
        sys.exit(1)
    return path


def sox_make(sox, output, effects, channels=1):
    subprocess.run([sox, "-R", "-n", "-r", str(RATE), "-b", "16", "-c", str(channels), output] + effects.split(),
                   check=True)


def main():
    if len(sys.argv) != 3:
        sys.stderr.write("usage: make_sounds.py <Data/Sounds folder> <Data/Music folder>\n")
        return 2
    folder, music = sys.argv[1], sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    os.makedirs(music, exist_ok=True)
    with wave.open(os.path.join(folder, "click.wav"), "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(click())

    sox = tool("sox")
    espeak = tool("espeak-ng")
    for name, effects in EFFECTS.items():
        sox_make(sox, os.path.join(folder, name), effects)
    for name, text in VOICE.items():
        spoken = os.path.join(folder, name + ".spoken.wav")
        subprocess.run([espeak, "-v", "en", "-s", "150", "-w", spoken, text], check=True)
        # The voice at the game's rate and format, without the silence around the words.
        subprocess.run([sox, "-R", spoken, "-r", str(RATE), "-b", "16", "-c", "1", os.path.join(folder, name),
                        "vol", "0.9"] + TRIM.split(), check=True)
        os.remove(spoken)
    # The music: each loop's parts mixed into one, in OGG Vorbis.
    for name, loop in MUSIC.items():
        parts = []
        for i, part in enumerate(loop.split(" : ")):
            path = os.path.join(music, "part%d.wav" % i)
            sox_make(sox, path, part)
            parts.append(path)
        subprocess.run([sox, "-R", "-m"] + parts + ["-C", "3", os.path.join(music, name)], check=True)
        for path in parts:
            os.remove(path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
