#!/usr/bin/env python3
"""Draws the client's small pictures and tones: the two tray icons, the login logo, the
login animation (GIF), the chat window's tool buttons, and the two event sounds. Pure Python, so nothing beyond the
interpreter is needed; the results are committed and this script is only rerun when a
picture changes.  Usage: tools/make-ui-art.py <repo root>"""
import math
import struct
import sys
import wave
import zlib
from pathlib import Path


def png(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a)"""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    Path(path).write_bytes(data)


def heart(x, y, size, color, ring=None):
    # A heart shape from two circles and a triangle, in a square of `size`.
    u = (x + 0.5) / size * 2 - 1
    v = 1 - (y + 0.5) / size * 2
    inside = (u * u + (v - abs(u) ** 0.7 * 0.9) ** 2 * 1.6) < 0.75
    if inside:
        return color
    return ring if ring else (0, 0, 0, 0)


PINK = (233, 72, 120, 255)
GOLD = (250, 190, 40, 255)


def program_icon(size):
    """The program's icon (the tray icon of a connected client) at any size."""
    return lambda x, y: heart(x, y, size, PINK)


def smooth(layers, size=16, samples=4):
    """A picture from layers drawn in order, each (inside(u, v) -> bool, colour), where u and v
    are pixel coordinates; edges are smoothed by sampling each pixel samples x samples times."""
    def pixel(x, y):
        r = g = b = a = 0.0
        for i in range(samples):
            for j in range(samples):
                u, v = x + (i + 0.5) / samples, y + (j + 0.5) / samples
                colour = None
                for inside, c in layers:
                    if inside(u, v):
                        colour = c
                if colour:
                    r, g, b, a = r + colour[0], g + colour[1], b + colour[2], a + 1
        if a == 0:
            return (0, 0, 0, 0)
        return (int(r / a), int(g / a), int(b / a), int(255 * a / samples ** 2))
    return pixel


def in_disc(cx, cy, radius):
    return lambda u, v: (u - cx) ** 2 + (v - cy) ** 2 <= radius ** 2


def in_ring(cx, cy, outer, inner):
    return lambda u, v: inner ** 2 <= (u - cx) ** 2 + (v - cy) ** 2 <= outer ** 2


def in_box(left, top, right, bottom):
    return lambda u, v: left <= u <= right and top <= v <= bottom


BLUE = (40, 110, 200)
ORANGE = (230, 120, 30)
RED = (214, 48, 49)
GREY = (120, 120, 120)
WHITE = (255, 255, 255)


# The chat window's tool buttons, 16 x 16, named by their picture numbers of the skin:
# 7 the peer's profile, 10 the report page, 13 the emoticons, 14 blocking the peer.
def tool_profile():
    # A card with the member's head and shoulders and two lines of details.
    return smooth([
        (in_box(1, 3, 15, 13), BLUE),
        (in_box(2, 4, 14, 12), WHITE),
        (in_disc(5.5, 6.8, 1.7), BLUE),
        (lambda u, v: 9 <= v <= 12 and (u - 5.5) ** 2 / 3.2 ** 2 + (v - 11.8) ** 2 / 2.6 ** 2 <= 1, BLUE),
        (in_box(9, 6, 13, 7), GREY),
        (in_box(9, 9, 12, 10), GREY),
    ])


def tool_report():
    # A warning triangle with an exclamation mark.
    def triangle(u, v):
        return 2 <= v <= 14.5 and abs(u - 8) <= (v - 1.5) * 0.5
    return smooth([
        (triangle, ORANGE),
        (in_box(7.2, 5.5, 8.8, 10.5), WHITE),
        (in_disc(8, 12.4, 0.95), WHITE),
    ])


def tool_emoticon():
    # A smiling face.
    def smile(u, v):
        d = math.hypot(u - 8, v - 8.2)
        return 3.2 <= d <= 4.4 and v > 9.3
    brown = (120, 80, 0)
    return smooth([
        (in_disc(8, 8, 7.2), (200, 140, 10)),
        (in_disc(8, 8, 6.3), GOLD[:3]),
        (in_disc(5.8, 6.3, 1.1), brown),
        (in_disc(10.2, 6.3, 1.1), brown),
        (smile, brown),
    ])


def tool_block():
    # A member behind the sign of no entry.
    def slash(u, v):
        return abs((u - 8) - (v - 8)) <= 1.1 and (u - 8) ** 2 + (v - 8) ** 2 <= 6.2 ** 2
    return smooth([
        (in_disc(8, 5.6, 2.4), GREY),
        (lambda u, v: v >= 9 and (u - 8) ** 2 / 4.5 ** 2 + (v - 13.5) ** 2 / 4.2 ** 2 <= 1
         and (u - 8) ** 2 + (v - 8) ** 2 <= 6.2 ** 2, GREY),
        (in_ring(8, 8, 7.4, 5.9), RED),
        (slash, RED),
    ])


def lzw_gif_data(indices, min_code_size):
    # Plain LZW with a clear code before the table would outgrow 12 bits.
    clear = 1 << min_code_size
    end = clear + 1
    out_bits = []
    code_size = min_code_size + 1
    table = {bytes([i]): i for i in range(clear)}
    next_code = end + 1
    codes = [(clear, code_size)]
    w = b""
    for i in indices:
        c = bytes([i])
        wc = w + c
        if wc in table:
            w = wc
            continue
        codes.append((table[w], code_size))
        if next_code < 4096:
            table[wc] = next_code
            next_code += 1
            if next_code - 1 == (1 << code_size) and code_size < 12:
                code_size += 1
        else:
            codes.append((clear, code_size))
            table = {bytes([k]): k for k in range(clear)}
            next_code = end + 1
            code_size = min_code_size + 1
        w = c
    if w:
        codes.append((table[w], code_size))
    codes.append((end, code_size))
    acc = 0
    nbits = 0
    out = bytearray()
    for code, size in codes:
        acc |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nbits -= 8
    if nbits:
        out.append(acc & 0xFF)
    blocks = bytearray([min_code_size])
    for k in range(0, len(out), 255):
        part = out[k:k + 255]
        blocks.append(len(part))
        blocks.extend(part)
    blocks.append(0)
    return bytes(blocks)


def gif(path, width, height, frames, palette, delay_cs):
    data = bytearray(b"GIF89a")
    data += struct.pack("<HHBBB", width, height, 0xF0 | 2, 0, 0)  # 8-colour global table
    for rgb in palette + [(0, 0, 0)] * (8 - len(palette)):
        data += bytes(rgb)
    data += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"  # loop for ever
    for frame in frames:
        # index 0 is transparent, so the panel's own background shows through
        data += b"\x21\xF9\x04\x09" + struct.pack("<H", delay_cs) + b"\x00\x00"
        data += b"\x2C" + struct.pack("<HHHHB", 0, 0, width, height, 0)
        data += lzw_gif_data(frame, 3)
    data += b"\x3B"
    Path(path).write_bytes(data)


def tone(path, notes, rate=22050):
    samples = bytearray()
    for freq, ms in notes:
        n = int(rate * ms / 1000)
        for i in range(n):
            envelope = min(1.0, i / 200) * min(1.0, (n - i) / 600)
            value = int(9000 * envelope * math.sin(2 * math.pi * freq * i / rate))
            samples += struct.pack("<h", value)
    with wave.open(str(path), "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(bytes(samples))


def main(root):
    res = root / "ui" / "res"
    png(res / "icon225.png", 32, 32, program_icon(32))
    png(res / "icon226.png", 32, 32, lambda x, y: heart(x, y, 32, GOLD))

    def logo(x, y):
        top = (255, 240, 245)
        bottom = (250, 205, 220)
        t = y / 123
        base = tuple(int(a + (b - a) * t) for a, b in zip(top, bottom)) + (255,)
        cx, cy = x - 94, y - 52
        if 0 <= cx + 32 < 64 and 0 <= cy + 32 < 64:
            h = heart(cx + 32, cy + 32, 64, PINK)
            if h[3]:
                return h
        # a band under the heart where the program name is written by the panel's text
        if 96 <= y <= 100 and 40 <= x <= 148:
            return PINK
        return base

    png(res / "logo257.png", 188, 124, logo)

    for picture, draw in ((7, tool_profile), (10, tool_report), (13, tool_emoticon), (14, tool_block)):
        png(res / f"tool{picture}.png", 16, 16, draw())

    # Login animation: a run of eight dots with one bright dot moving along.
    width, height, dots = 96, 12, 8
    frames = []
    for step in range(dots):
        frame = bytearray()
        for y in range(height):
            for x in range(width):
                d = x // 12
                cx, cy = d * 12 + 6, 6
                inside = (x - cx) ** 2 + (y - cy) ** 2 <= 12
                frame.append((2 if d == step else 1) if inside else 0)
        frames.append(bytes(frame))
    gif(res / "login247.gif", width, height, frames, [(255, 255, 255), (250, 205, 220), (233, 72, 120)], 12)

    sounds = root / "dist" / "Sounds"
    sounds.mkdir(parents=True, exist_ok=True)
    tone(sounds / "msg.wav", [(880, 90), (1320, 140)])
    tone(sounds / "notify.wav", [(660, 120), (660, 0), (990, 120), (1320, 160)])


if __name__ == "__main__":
    main(Path(sys.argv[1] if len(sys.argv) > 1 else "."))
