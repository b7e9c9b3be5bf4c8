#!/usr/bin/env python3
"""Lays out the game's folder from the assembled data: what the game reads from disk only stays
a loose file, everything else goes into the pack archive Data\\game1.dat.

    pack_game.py <qrpack> <assembled folder> <game folder> <pack source folder>

Loose (read from disk only, or written by the game): config.cfg and Actions.cfg at the top, the
scrambled links file (its reader unscrambles loose files only), the files bloom and the sky name
with forward slashes, the sounds' WAV files and the music, the cars' "rust" textures and their
shadow texture, the launcher's pages, and the save folder. Everything else under Data is packed.

The texture loader asks the packs for a texture under its name with "png" in place of its last
three letters (only loose files are taken under their own name); other readers (the loading
screen, bloom, the sky) read textures under their own names. Packed textures therefore go in
under both names; the pack tool stores their bytes once.
"""
import os
import shutil
import subprocess
import sys

# Paths below Data (lower case, "/" separated) that stay loose.
LOOSE_FOLDERS = ("sounds/", "music/", "launcher/", "saves/")
LOOSE_SUFFIXES = ("rust.jpg",)
LOOSE_FILES = ("textures/shadow_car.dds", "links.txt",
               # Bloom, motion blur and the sky's light effect name their files with forward
               # slashes, which no pack key matches: they are read as loose files.
               "effects/bloom.fx", "effects/bloom2.fx", "effects/blur.fx", "textures/blurmask_2.tga",
               "textures/noise.png", "effects/skyscape_light.fx")


def is_loose(relative):
    key = relative.lower()
    if key.startswith("sounds/") and not key.endswith(".wav"):
        return False   # the sound table itself is read like any data file
    return key.startswith(LOOSE_FOLDERS) or key.endswith(LOOSE_SUFFIXES) or key in LOOSE_FILES


def main():
    if len(sys.argv) != 5:
        sys.stderr.write("usage: pack_game.py <qrpack> <assembled folder> <game folder> <pack source folder>\n")
        return 2
    qrpack, assembled, game, source = sys.argv[1:]
    for folder in (game, source):
        if os.path.exists(folder):
            shutil.rmtree(folder)
    os.makedirs(os.path.join(game, "Data"))
    for name in ("config.cfg", "Actions.cfg"):
        shutil.copy2(os.path.join(assembled, name), os.path.join(game, name))

    data = os.path.join(assembled, "Data")
    for root, folders, files in os.walk(data):
        folders.sort()
        for name in sorted(files):
            path = os.path.join(root, name)
            relative = os.path.relpath(path, data).replace(os.sep, "/")
            target_root = game if is_loose(relative) else source
            target = os.path.join(target_root, "Data", relative)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copy2(path, target)
            if target_root is source and relative.lower().startswith("textures/") and not relative.lower().endswith(".png"):
                shutil.copy2(path, target[:-3] + "png")
    subprocess.run([qrpack, "build", os.path.join(source, "Data"), os.path.join(game, "Data", "game1.dat"), "Data"],
                   check=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
