#!/usr/bin/env python3
"""Writes the seed inputs of the reader fuzz targets into fuzz/corpus/<target>/.

The seeds are small, well-formed (and a few deliberately damaged) files of the kinds the tests
build by hand, so that a search starts from every branch the readers have. Run it again after
changing it; the files are kept in the repository so that CI replays them.

Usage: make_seeds.py [folder]   writes into <folder>/<target>/ instead (the tests run it so, to
see that it runs to its end on the current sources). It prints "seeds written" when done.
"""
import os
import struct
import sys
import zlib

CORPUS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
ROOT = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else CORPUS


def write(target, name, data):
    folder = os.path.join(ROOT, target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("latin-1")
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def i32(v):
    return struct.pack("<i", v)


def u16(v):
    return struct.pack("<H", v)


def u32(v):
    return struct.pack("<I", v)


# The scrambler's key: the fixed xorshift sequence of Core/Base/PScrambler.cpp.
def scramble_key():
    key, state = [], 0x51A7C0DE
    for _ in range(1933):
        state ^= (state << 13) & 0xFFFFFFFF
        state ^= state >> 17
        state ^= (state << 5) & 0xFFFFFFFF
        key.append(state >> 24)
    return key


KEY = scramble_key()


def scramble(data):
    return bytes((b + KEY[i % len(KEY)]) & 0xFF for i, b in enumerate(data))


# ---- packs: a root folder "Data" holding files and a sub-folder, as the pack tool writes them.
def pack(tree):
    """tree: list of (name, bytes) for files or (name, [children]) for folders; one root."""
    directory, blobs = bytearray(), bytearray()

    def entry(name, node):
        nonlocal blobs
        directory.extend(i32(len(name)) + name.encode())
        if isinstance(node, list):
            directory.extend(i32(-1) + i32(0) + i32(len(node)))
            for child_name, child in node:
                entry(child_name, child)
        else:
            directory.extend(i32(len(blobs)) + i32(len(node)) + i32(0))
            blobs.extend(scramble(node))

    (root_name, root), = tree
    entry(root_name, root)
    return u32(0xAF1627C4) + u32(len(directory)) + scramble(bytes(directory)) + bytes(blobs)


write("PackFuzz", "tree.dat", pack([("Data", [("a.txt", b"hello"), ("Meshes", [("Box.rdf", b"box 1 2 3")]),
                                              ("empty.bin", b"")])]))
write("PackFuzz", "single-file.dat", pack([("Root.TXT", b"only")]))
write("PackFuzz", "wrong-magic.dat", u32(0x12345678) + u32(0))
write("PackFuzz", "directory-past-end.dat", u32(0xAF1627C4) + u32(1000) + b"\0" * 16)

# ---- scrambler
write("ScramblerFuzz", "short.bin", b"abc")
write("ScramblerFuzz", "wraps-the-key.bin", bytes(range(256)) * 8)

# ---- binary reads: flags, operation count, operations, then the file.
string5 = i32(5) + b"ab\0cd"
write("InputFileFuzz", "ints-floats-string.bin",
      bytes([0, 4, 0, 1, 2, 3 | (2 << 2)]) + i32(-7) + struct.pack("<f", 1.5) + string5 + b"tail!!!xxxxxxx")
write("InputFileFuzz", "scrambled-past-end.bin", bytes([1, 3, 2, 0, 3 | (40 << 2)]) + scramble(i32(100) + b"xy"))
write("InputFileFuzz", "negative-string.bin", bytes([0, 2, 2, 0]) + i32(-1) + i32(3))

# ---- text reader (the shared conventions) and tokenizer (mode byte, separator, text).
write("TextReaderFuzz", "conventions.txt",
      "// note\r\nkey value\r\n/* open\r\nhidden\r\n*/ closed\r\n  [ Section ]  \r\n\t \r\nlast\0after zero\n[]\nend")
write("TokenizerFuzz", "quoted-semicolons.bin", "\x80;" + 'a;"b;c";"say ""hi""";;  ;" "')
write("TokenizerFuzz", "two-char-separator.bin", "\x81::" + 'a:"::"::b::c:')
write("TokenizerFuzz", "tab-unquoted.bin", "\x00\t" + "a\tb\t\"c\td\"\t")
write("TokenizerFuzz", "comment-pairs.bin", "\x80," + 'http:/""/x,/""*,"a,*"/')

# ---- config.cfg
write("SettingsFuzz", "config.cfg",
      "fullScreen = 1\r\nscreenWidth=1024\r\n+bloom\r\n-dust\r\nweather\r\nmusicVolume = 0.25\r\n"
      "+distance=350\r\naniso = 2.5e1\r\nBloom = 0\r\nunknown = 3\r\ntexlod = x\r\n")
write("SettingsFuzz", "long-line.cfg", "distance = " + "9" * 1100 + "\r\nplane=0.75")
write("SettingsFuzz", "byte-order-mark.cfg", "\xef\xbb\xbfscreenWidth = 800\r\n\xef\xbb\xbf-bloom\r\ndistance = 350\r\n")

# ---- Actions.cfg
write("ActionsFuzz", "bindings.cfg",
      "// bindings\r\nfire;Fire;LCtrl;false\r\n/*\r\nturbo;Turbo;T;false\r\n*/\r\n"
      "  left ; Steer left ; NumPad 4 ; false  \r\npad;Pad button;5;true\r\nbrake;Brake;Space\n")
write("ActionsFuzz", "quoted.cfg",
      'semi;Semi;";";false\ncomma;Comma, the key;",";false\nquote;"Say ""hi""";"\'";false\n'
      'web;http:/""/x;A;false\nopen;/""*;B;false\nclose;"a;*"/;C;false\n')
write("ActionsFuzz", "bad-codes.cfg",
      "high;High;128;true\nhuge;Huge;99999999999999999999;true\nnegative;Negative;-1;true\n"
      "esc;Escape;esc;false\nnone;None;;false\nfire;Again;A;false\nfire;Twice;B;false\n")


# ---- WAV
def chunk(cid, body):
    return cid + u32(len(body)) + body + (b"\0" if len(body) % 2 else b"")


def fmt(tag, channels, rate, bits, extra=b""):
    align = channels * bits // 8
    body = u16(tag) + u16(channels) + u32(rate) + u32(rate * align) + u16(align) + u16(bits)
    return body + extra


def riff(body):
    return b"RIFF" + u32(4 + len(body)) + b"WAVE" + body


pcm16 = b"".join(struct.pack("<h", (i * 997) % 20000 - 10000) for i in range(40))
write("WaveFileFuzz", "mono8.wav", riff(chunk(b"fmt ", fmt(1, 1, 11025, 8)) + chunk(b"data", bytes(range(33)))))
write("WaveFileFuzz", "list-fact.wav", riff(chunk(b"LIST", b"INFOsome text") + chunk(b"fmt ", fmt(1, 2, 44100, 16)) +
                                            chunk(b"fact", u32(20)) + chunk(b"data", pcm16)))
pcm_guid = u32(1) + bytes([0, 0, 0x10, 0, 0x80, 0, 0, 0xaa, 0, 0x38, 0x9b, 0x71])
write("WaveFileFuzz", "extensible.wav",
      riff(chunk(b"fmt ", fmt(0xFFFE, 2, 22050, 16, u16(22) + u16(16) + u32(3) + pcm_guid)) + chunk(b"data", pcm16)))
write("WaveFileFuzz", "compressed-short-data.wav",
      riff(chunk(b"fmt ", fmt(2, 1, 22050, 4, u16(4) + b"abcd")) + b"data" + u32(5000) + b"\x11" * 10))


# ---- images: the first byte is the loader mode of TextureLoaderFuzz (0: plain, default size).
def tga(kind, w, h, bits, descriptor, pixels, cmap=b"", map_len=0, map_bits=0):
    header = bytes([0, 1 if map_len else 0, kind]) + u16(0) + u16(map_len) + bytes([map_bits])
    header += u16(0) + u16(0) + u16(w) + u16(h) + bytes([bits, descriptor])
    return header + cmap + pixels


def bmp(w, h, bits, compression, palette, pixels, masks=b""):
    info = u32(40) + i32(w) + i32(h) + u16(1) + u16(bits) + u32(compression) + u32(len(pixels))
    info += u32(2835) * 2 + u32(len(palette)) + u32(0) + masks
    info += b"".join(u32(c) for c in palette)
    offset = 14 + len(info)
    return b"BM" + u32(offset + len(pixels)) + u32(0) + u32(offset) + info + pixels


def png(w, h, rows):
    def png_chunk(cid, body):
        return u32be(len(body)) + cid + body + u32be(zlib.crc32(cid + body))

    def u32be(v):
        return struct.pack(">I", v)

    raw = b"".join(b"\0" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", u32be(w) + u32be(h) + bytes([8, 6, 0, 0, 0])) +
            png_chunk(b"IDAT", zlib.compress(raw)) + png_chunk(b"IEND", b""))


def jpeg_grey(blocks_w, blocks_h):
    """A baseline grey JPEG of flat 8x8 blocks: one-code Huffman tables, every block DC 0, EOB."""
    def seg(marker, body):
        return bytes([0xFF, marker]) + struct.pack(">H", len(body) + 2) + body

    dqt = seg(0xDB, b"\x00" + b"\x01" * 64)
    sof = seg(0xC0, b"\x08" + struct.pack(">HH", blocks_h * 8, blocks_w * 8) + b"\x01\x01\x11\x00")
    one_code = b"\x01" + b"\x00" * 15   # one code of length 1
    dht = seg(0xC4, b"\x00" + one_code + b"\x00" + b"\x10" + one_code + b"\x00")
    sos = seg(0xDA, b"\x01\x01\x00\x00\x3F\x00")
    bits = "00" * (blocks_w * blocks_h)
    bits += "1" * (-len(bits) % 8)
    scan = bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))
    return b"\xFF\xD8" + dqt + sof + dht + sos + scan + b"\xFF\xD9"


def dds(w, h, mips, flags, fourcc, bits, masks, data, caps2=0):
    header = u32(124) + u32(0x1007 | (0x20000 if mips > 1 else 0)) + u32(h) + u32(w) + u32(0) + u32(0) + u32(mips)
    header += u32(0) * 11 + u32(32) + u32(flags) + fourcc + u32(bits) + b"".join(u32(m) for m in masks)
    header += u32(0x1000) + u32(caps2) + u32(0) * 3
    return b"DDS " + header + data


bgra = bytes([0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 128, 255, 255, 255, 255])
palette = [0x000000, 0xFF0000, 0x00FF00, 0x0000FF]
images = {
    "tga-raw-top-left.tga": tga(2, 2, 2, 32, 0x28, bgra),
    "tga-rle-crossing-rows.tga": tga(10, 3, 2, 24, 0, bytes([0x83, 0, 0, 255, 0x01, 0, 255, 0, 255, 0, 0])),
    "tga-mapped.tga": tga(1, 3, 1, 8, 0x20, bytes([1, 0, 7]), bytes([0, 0, 255, 255, 0, 0]), 2, 24),
    "tga-16-alpha-right-left.tga": tga(2, 2, 1, 16, 0x31, bytes([0x1f, 0x80, 0x00, 0x7c])),
    "tga-grey-rle.tga": tga(11, 4, 1, 8, 0, bytes([0x81, 0x40, 0x01, 0x10, 0x20])),
    "bmp-8-top-down.bmp": bmp(3, -2, 8, 0, palette, bytes([1, 2, 3, 0, 0, 1, 2, 0])),
    "bmp-24.bmp": bmp(2, 2, 24, 0, [], bytes([0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0])),
    "bmp-565.bmp": bmp(2, 1, 16, 3, [], bytes([0xe0, 0x07, 0x00, 0xf8]), u32(0xf800) + u32(0x07e0) + u32(0x1f)),
    "bmp-32.bmp": bmp(1, 1, 32, 0, [], bytes([0x10, 0x20, 0x30, 0x40])),
    "bmp-1.bmp": bmp(3, 1, 1, 0, [0, 0xFFFFFF], bytes([0xa0, 0, 0, 0])),
    "bmp-rle8.bmp": bmp(4, 2, 8, 1, palette, bytes([1, 1, 0, 2, 2, 0, 1, 3, 0, 0, 0, 3, 2, 3, 2, 0, 1, 1, 0, 1])),
    "bmp-rle4.bmp": bmp(4, 2, 4, 2, palette, bytes([4, 0x12, 0, 0, 0, 3, 0x30, 0x10, 1, 0x20, 0, 1])),
    "png-rgba.png": png(2, 2, [bytes([255, 0, 0, 255, 0, 255, 0, 128]), bytes([0, 0, 255, 255, 9, 9, 9, 0])]),
    "jpeg-grey.jpg": jpeg_grey(2, 1),
    "dds-dxt1.dds": dds(4, 4, 1, 0x4, b"DXT1", 0, [0] * 5, bytes([0x00, 0xf8, 0x1f, 0x00, 0, 0, 0, 0])),
    "dds-argb-mips.dds": dds(2, 2, 2, 0x41, b"\0\0\0\0", 32, [0xff0000, 0xff00, 0xff, 0xff000000],
                             bgra + bytes([1, 2, 3, 4])),
    "dds-cube.dds": dds(1, 1, 1, 0x41, b"\0\0\0\0", 32, [0xff0000, 0xff00, 0xff, 0xff000000],
                        bytes(range(24)), 0x200 | 0xfc00),
}
for name, data in images.items():
    write("TextureLoaderFuzz", name, bytes([0]) + data)
write("TextureLoaderFuzz", "cube-dxt1-key.tga", bytes([0x01 | 0x20 | 0x40]) + images["tga-raw-top-left.tga"])
write("TextureLoaderFuzz", "small-r5g6b5.bmp", bytes([0x06 | 0x08 | 0x30]) + images["bmp-rle8.bmp"])

# ---- Lua chunks
write("LuaChunkFuzz", "loop.lua", "local n = 0\nwhile true do\n  n = n + 1\n  Update()\nend\n")
write("LuaChunkFuzz", "functions.lua",
      "function f(a, ...) local t = {a, ...; x = 1, [2] = 'y'} return #t, t.x end\n"
      "for i = 1, 3 do if i % 2 == 0 then break else f(i) end end\n"
      "local s = [[long\nstring]] .. \"esc\\n\\065\" -- comment\n--[[ block\ncomment ]]\n"
      "repeat local x = 1.5e3 until x > 0\n")
write("LuaChunkFuzz", "syntax-error.lua", "Record('$') Update( while")
write("LuaChunkFuzz", "precompiled-header.lua", b"\x1bLua\x51\x00\x01\x04\x08\x04\x08\x00")

# Music: the formats the stream decodes through libsndfile, small enough for a quick search.
write("MusicStreamFuzz", "mono16.wav", riff(chunk(b"fmt ", fmt(1, 1, 22050, 16)) + chunk(b"data", bytes(range(200)))))
write("MusicStreamFuzz", "six-channel.wav", riff(chunk(b"fmt ", fmt(1, 6, 44100, 16)) + chunk(b"data", bytes(240))))
write("MusicStreamFuzz", "float.wav", riff(chunk(b"fmt ", fmt(3, 2, 48000, 32)) +
                                            chunk(b"data", struct.pack("<8f", 0.5, -0.5, 1.5, -2.0, 0, 0, 0.25, 1.0))))


def aiff(channels, frames, bits, rate_extended, samples):
    comm = struct.pack(">hIh", channels, frames, bits) + rate_extended
    body = b"AIFF" + b"COMM" + struct.pack(">I", len(comm)) + comm
    ssnd = struct.pack(">II", 0, 0) + samples
    body += b"SSND" + struct.pack(">I", len(ssnd)) + ssnd
    return b"FORM" + struct.pack(">I", len(body)) + body


# 22050 Hz as an 80-bit extended float.
write("MusicStreamFuzz", "stereo.aiff", aiff(2, 8, 16, bytes.fromhex("400DAC44000000000000"), bytes(range(32))))
# Sun/NeXT: header size, data size, 16-bit linear, 8000 Hz, one channel.
write("MusicStreamFuzz", "mono.au", b".snd" + struct.pack(">IIIII", 24, 16, 3, 8000, 1) + bytes(range(16)))


# ---- sky files: the skyscape, cloud-type, cloud-set and cloud fixtures of the sky tests, joined by
# zero bytes in that order, and variants that break the files' limits.
SKY_FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "DynamicSky", "fixtures")


def sky_fixture(name):
    with open(os.path.join(SKY_FIXTURES, name), encoding="latin-1") as f:
        return f.read()


def sky(skyscape, types=None, cloud_set=None, cloud=None):
    parts = [skyscape, types if types is not None else sky_fixture("types.txt"),
             cloud_set if cloud_set is not None else sky_fixture("set.txt"),
             cloud if cloud is not None else sky_fixture("cloud.txt")]
    return "\0".join(parts)


SKYSCAPE = sky_fixture("skyscape1.txt")
write("SkyFilesFuzz", "fixtures.txt", sky(SKYSCAPE))
write("SkyFilesFuzz", "one-stop.txt", sky(SKYSCAPE.replace("stops 2", "stops 1")))
write("SkyFilesFuzz", "huge-counts.txt", sky(SKYSCAPE.replace("keyframes 1", "keyframes 99999999")
                                             .replace("quads 1", "quads 2147483647")))
write("SkyFilesFuzz", "start-and-channel.txt", sky(SKYSCAPE.replace("start_keyframe 0", "start_keyframe -3")
                                                   .replace("overcast_channel 3", "overcast_channel 9")
                                                   .replace("duration 120", "duration 0")))
write("SkyFilesFuzz", "big-dome.txt", sky(SKYSCAPE.replace("dome_segments 16", "dome_segments 201")))
write("SkyFilesFuzz", "one-type.txt", sky(SKYSCAPE, types=sky_fixture("types.txt").replace("types 2", "types 1")))
write("SkyFilesFuzz", "no-acceptable-type.txt",
      sky(SKYSCAPE, types=sky_fixture("types.txt").replace("probability 0.5", "probability -1")))
write("SkyFilesFuzz", "bad-anchor.txt", sky(SKYSCAPE, cloud=sky_fixture("cloud.txt").replace("puff_anchor 0", "puff_anchor 5")))
write("SkyFilesFuzz", "outside-paths.txt",
      sky(SKYSCAPE.replace("cloud_types types.txt", "cloud_types ..\\..\\types.txt")
          .replace("Data\\Textures\\sun0.tga", "/etc/hostname")))

# The sound table and the script list: the sample's own files, and the shapes the tests read
# (comments, quoting, spacing, letter case, repeated names, missing fields and files).
SAMPLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sample", "Data")
with open(os.path.join(SAMPLE, "Sounds", "Sounds.dat"), "rb") as f:
    write("SoundTableFuzz", "sample.dat", f.read())
write("SoundTableFuzz", "shapes.dat",
      "// the table of named sounds\n"
      "engine;click.wav;3d\n"
      "  horn ; CLICK.WAV ; 3D \n"
      "\"semi;colon\";click.wav;2d\n"
      "/* a block\nhidden;click.wav\n*/\n"
      "missing;nothere.wav;3d\n"
      "stereo3d;stereo.wav;3d\n"
      "damaged;damaged.wav\n"
      "twice;click.wav\ntwice;stereo.wav\n"
      "nameonly\n"
      ";;\n")
with open(os.path.join(SAMPLE, "Scripts", "list.dat"), "rb") as f:
    write("ScriptListFuzz", "sample.dat", f.read())
write("ScriptListFuzz", "shapes.dat",
      "// ghost t_system is commented out\n"
      "Main t_system Interface Action_Listener\n"
      "upper T_System\n"
      "spaced  t_system\n"
      "broken t_level level\n"
      "\"quoted name\" t_interface \"two words\"\n"
      "empty t_interface first\n"
      "empty t_interface second\n"
      "missing t_level\n"
      "after t_level\n")

# ---- the targets that follow data past its reader into the running game.
SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")

# A level run: 8 control bytes (see fuzz/LevelRunFuzz.cpp), the level source, and after a zero
# byte the text of "fuzz.rdf". The harness makes the models crate, barrel, rock, flag, land, fuzz
# and every car.
def level_run(flags, level, frames, deltas, throttle, steering, cars, camera, source, rdf=None):
    control = bytes([flags, level, frames, deltas, throttle & 0xFF, steering & 0xFF, cars, camera])
    return control + source.encode() + (b"\0" + rdf.encode() if rdf is not None else b"")


RING = ("object player 0 -20 1 0 0 0.7071068 0.7071068\n"
        "object enemy_buggy1 5 -25 1 0 0 0 1\nobject enemy2 -5 -25 1 0 0 0 1\n"
        "object crate1 10 0 0 0 0 0 1\nobject barrel 0 -10 3 0 0 0 1\nobject rock2 -15 5 0 0 0 0 1\n"
        "object flag 20 20 0 0 0 0.3826834 0.9238795 2 2 2\nobject fuzz 0 10 0 0 0 0 1\n"
        "object stolb_start_left 0 -5 0 0 0 0 1\nobject stolb_start_right 0 5 0 0 0 0 1\n"
        "object \"checkpoint3,15.5\" 50 0 0 0 0 0 1\nobject chk1_crate 60 0 0 0 0 0 1\n"
        "object finish 0 0 0 0 0 0 1\nobject src_north3 0 100 0 0 0 0 1\n"
        "spline path 0\npoint 0 0 0\npoint 100 0 0\npoint 100 100 0\npoint 0 100 0\n"
        "spline right 0\npoint 0 -5 0\npoint 105 -5 0\npoint 105 105 0\n")
write("LevelRunFuzz", "ring.bin", level_run(0, 1, 24, 0, 100, 20, 2, 0, RING))
write("LevelRunFuzz", "time-single-quad-static.bin", level_run(0x2E, 2, 16, 0x1B, 127, -90, 0, 5, RING))
write("LevelRunFuzz", "demo-no-player-no-land.bin", level_run(0x51, 19, 12, 0xE4, 0, 0, 3, 10, RING))
write("LevelRunFuzz", "own-model.bin", level_run(0x80, 3, 8, 0, 60, 0, 1, 15, RING,
                                                "geometry=barrel.p3d\nsprite=s,0,0,1,1,barrel\n"
                                                "[barrel]\neffectfile=simple.fx,shared\ntexturefile1=career.tga,nomip\n"))
with open(os.path.join(SOURCE, "tools", "level", "examples", "triangle.txt"), "rb") as f:
    write("LevelRunFuzz", "triangle.bin", level_run(0, 4, 6, 0, 127, 0, 0, 0, f.read().decode()))
write("LevelRunFuzz", "empty.bin", level_run(0, 0, 2, 0x03, 0, 0, 0, 0, ""))

# A screen run: the screen file, then after a zero byte 4 bytes a frame (mouse x and y steps,
# buttons, a key code that flips). The sample's menu, clicked on its "quit" button (the cursor
# comes from the corner to 488, 488), and one of every control kind under Enter, Escape and the
# wheel.
with open(os.path.join(SOURCE, "sample", "Data", "Interface", "menu1024.int"), "rb") as f:
    MENU = f.read()
def frames(*steps):
    return b"".join(bytes([x & 0xFF, y & 0xFF, buttons, key]) for x, y, buttons, key in steps)
write("ScreenRunFuzz", "menu.bin", MENU)
write("ScreenRunFuzz", "menu-quit.bin", MENU + b"\0" + frames((60, 60, 0, 0), (1, 1, 0, 0), (0, 0, 1, 0),
                                                               (0, 0, 0, 0), (0, 0, 0, 0)))
write("ScreenRunFuzz", "menu-keys.bin", MENU + b"\0" + frames((5, -3, 0, 0x1C), (0, 0, 0, 0x1C), (0, 0, 0x08, 0x1C),
                                                               (-9, 4, 0x12, 0), (0, 0, 2, 0x01)))
with open(os.path.join(CORPUS, "InterfaceScreenFuzz", "mixed.int"), "rb") as f:
    write("ScreenRunFuzz", "mixed.bin", f.read() + b"\0" + frames((12, 10, 1, 0), (0, 0, 0, 0x0F), (3, 3, 0x10, 0x30),
                                                                 (0, 0, 4, 0x0E)))
write("ScreenRunFuzz", "empty.bin", b"")

# Script calls with objects: bytes of a program (see fuzz/ScriptObjectsFuzz.cpp). The functions
# are numbered in name order over the installed tables, read here from their sources.
def script_functions():
    import re
    names = set()
    import glob
    paths = sorted(glob.glob(os.path.join(SOURCE, "src", "Script", "Functions", "*.cpp")))
    paths += sorted(glob.glob(os.path.join(SOURCE, "src", "ScriptApi", "*.cpp")))
    for path in paths:
        with open(path) as f:
            names.update(re.findall(r'^\s*\{"(\w+)",', f.read(), re.M))
    return sorted(names)


FUNCTIONS = script_functions()
# Argument kinds: 0 nil, 1 number, 2 text, 3 boolean, 4 table, 5-8 an object by number, 9 the
# script itself, 10 an earlier result, 11 a function.
def call(name, *args, protected=True):
    index = FUNCTIONS.index(name)
    return bytes([0 if protected else 5, index >> 8, index & 0xFF, len(args)]) + b"".join(bytes(a) for a in args)
def obj(n):
    return (5, n)
def num(n):
    return (1, n)
def text(n):
    return (2, n)
UPDATE = bytes([6])
def again(name):
    index = FUNCTIONS.index(name)
    return bytes([7, index >> 8, index & 0xFF])


# Objects by number (1-based over the harness's list): 0 a screen, 1 its first window, 2 a render
# tree, 3 its mesh, 4 and 5 forged inside the tree, 6 the renderer, ... then stale ones.
write("ScriptObjectsFuzz", "screens.bin",
      call("ActivateInterface", obj(0)) + call("UpdateInterface", obj(0)) + UPDATE +
      call("DeactivateInterface", obj(0)) + call("CreateInterface", text(1), num(1)) + again("ActivateInterface") +
      UPDATE + call("Release", obj(0)) + call("Release", obj(1)))
write("ScriptObjectsFuzz", "references.bin",
      call("AddRef", obj(2)) + call("Release", obj(2)) + call("Release", obj(2)) + call("Release", (9, 0)) +
      call("LoadRenderObject", text(6), num(0)) + again("Release") + UPDATE + call("Release", obj(6)))
write("ScriptObjectsFuzz", "stale-and-forged.bin",
      b"".join(call(name, obj(n), num(1), text(2)) for name in ("SendCommandByObject", "SetVisible", "AddRef", "Release", "PointerToString")
               for n in (4, 5, 12, 13, 14, 15, 16, 17, 18, 19, 20)) + UPDATE)
write("ScriptObjectsFuzz", "every-function.bin",
      b"".join(call(name, obj(i % 256), num(i % 256), text(i % 256)) for i, name in enumerate(FUNCTIONS) if name != "KillAllTasks")[:2000])
write("ScriptObjectsFuzz", "unprotected-error.bin", call("SplitString", (4, 0), protected=False) + UPDATE)

# Effects through the material library: "layer|flags|effect|textures", the effect's text, a zero
# byte, then each texture file after its length in 2 bytes.
with open(os.path.join(SOURCE, "data", "Data", "Effects", "simple.fx"), "rb") as f:
    SIMPLE = f.read()
def material(header, effect, *textures):
    return header.encode() + b"\n" + effect + b"\0" + b"".join(u16(len(t)) + t for t in textures)
TEXEL = tga(2, 2, 2, 32, 8, b"\x10\x20\x30\xff" * 4)
write("MaterialFuzz", "simple.bin", material("20|0|fuzz.fx|t0.tga", SIMPLE, TEXEL))
write("MaterialFuzz", "shared-lost-static-lit.bin", material("35|7|fuzz.fx,shared|t0.tga,nomip|t1.tga", SIMPLE, TEXEL, TEXEL))
write("MaterialFuzz", "sample-effect.bin", material("200|2|interface.fx|career.tga|missing.tga", b""))
write("MaterialFuzz", "cube.bin", material("10|4|fuzz.fx|t2.tga,cube", SIMPLE.replace(b"sampler2D", b"samplerCUBE"),
                                          b"", b"", TEXEL))
write("MaterialFuzz", "broken-effect.bin", material("0|1|fuzz.fx|t0.tga", b"technique { pass { PixelShader = compile ps_2_0 P(); } }",
                                                   b"not an image"))
write("MaterialFuzz", "outside-names.bin", material("1|0|..\\fuzz.fx|..\\..\\t0.tga|C:\\t1.tga", SIMPLE))


# ---- save games: the fixtures of the save tests, whole and damaged.
def save_stamp(hour, minute, second, ms=0):
    return struct.pack("<8H", 2026, 12, 1, 14, hour, minute, second, ms)


def save_text(text):
    return i32(len(text)) + text.encode("latin-1")


def save_level(medal, best, second, car="", samples=()):
    block = i32(medal) + struct.pack("<f", best) + i32(second) + i32(len(samples))
    if samples:
        block += save_text(car) + b"".join(struct.pack("<8f", *sample) for sample in samples)
    return block


def save(profile, player, stamp, races, points, levels=()):
    data = save_text(profile) + save_text(player) + stamp + i32(races) + i32(points)
    for i in range(18):
        data += levels[i] if i < len(levels) else save_level(4, 0.0, 4)
    return data


SAMPLES = [(1, 2, 3, 0, 0, 0.7071068, 0.7071068, 0.25), (-4.5, 5, 0.5, 0, 0, 0, 1, 0.5)]
write("SaveFileFuzz", "fresh.sav", save("Ann", "uaz", save_stamp(10, 5, 10, 250), 0, 0))
write("SaveFileFuzz", "record.sav", save("Ann", "uaz", save_stamp(10, 5, 10), 3, 250,
                                         [save_level(0, 61.5, 7, "uaz", SAMPLES), save_level(2, 75.25, 4)]))
write("SaveFileFuzz", "cut.sav", save("Ann", "uaz", save_stamp(10, 0, 30), 1, 2,
                                      [save_level(1, 50.0, 3, "bmw", SAMPLES)])[:-5])
write("SaveFileFuzz", "negative-count.sav", save("a", "b", save_stamp(1, 2, 3), 0, 0,
                                                 [i32(4) + struct.pack("<f", 0) + i32(4) + i32(-1)]))
write("SaveFileFuzz", "empty.sav", b"")
# ---- the weapon table: one line of every shot type, then lines the reader leaves out.
WEAPONS = "\n".join([
    "// weapon type parameters...",
    "simple1 simple box.rdf;player;1;2;text;none",
    "rocket1 rocket rocket.rdf;player;40;5;expl1;smoke;0.5;1;0.05;1;launch.wav",
    "srocket1 s_rocket rocket.rdf;enemy;30;5;expl1;smoke;0.5;1;0.05;1;launch.wav,2d",
    "trasser11 trasser player;400;2;0.3;tracer.dds;light_nofog.fx;100;sparks;5;gun.wav",
    "plazma plazma 2;3;6;1;plasma.dds;particle_light.fx;0.7;4;2;0.05;expl1;plasma.wav",
    "splazma1 s_plazma enemy;80;4;0.5;bolt.dds;light_nofog.fx;101;1;0.5;0;10;0.1;sparks;none",
    "gauss1 gauss player;400;20;0.4;beam.dds;light_nofog.fx;102;sparks;gauss.wav",
    "expl1 s_explosion fire.dds;gib_a,blood;x;6;2;10;4;4;16;4;3;0.5;0.5;1,0.6,0.2;smoke;4;dust;3;glow;boom.wav",
    "expl2 s_explosion1 fire.dds;;x;6;2;10;0;0;0;4;2;0.5;0.5;1,1,1;smoke;0;dust;0;glow;none",
    "gexpl g_explosion wheel,door;fire.dds;gib_b;x;6;2;10;2;2;8;3;2;0.5;0.5;1,1,1;smoke;2;dust;2;glow;none",
    "gib_a gib piece.rdf;0.1;smoke,fire;2",
    "gib_b gib1 piece.rdf;0;smoke;1;1;0.05;3;2",
    "sparks sparks spark;12;0.1;8;30;1;0.5;spark.wav",
    "blood blood drop;x;4;0.1;0.4;40",
    "oil oil drop;x;2;0.2;0.5;0",
    "coin bonus coin;sparks;sparks;sparks;10;money;none",
    "slow bonus clock;sparks;sparks;sparks;1;time;none",
    "mine1 mine expl1;2;timer;none",
    "emp1 emp emp;2;1,0.5,0;10;0.5;emp.wav",
    "super super super_snd;none",
    "\"quoted name\" sparks spark;1;0.1;1;0;0;1;\"a b.wav,2d\"",
    "dup mine expl1;1;x;none",
    "dup mine expl2;2;timer;none",
    "odd unknown a;b",
    "short rocket rocket.rdf;player;40",
    "stall rocket rocket.rdf;player;40;5;expl1;smoke;0.5;1;0;1;none",
    "flat plazma 2;3;6;1;p.dds;f.fx;0.7;0;2;0.05;expl1;none",
    "gold bonus coin;a;b;c;1;gold;none",
    "",
])
write("WeaponTableFuzz", "every-type.txt", WEAPONS)
write("WeaponTableFuzz", "huge-counts.txt",
      "many sparks spark;2147483647;0.1;8;30;1;0.5;none\n"
      "swarm plazma 2;3;99999999;1;p.dds;f.fx;0.7;4;2;0.05;e;none\n"
      "tiny blood drop;x;3;0;1e-30;10\n")
print("seeds written")
