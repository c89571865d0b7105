#!/usr/bin/env python3
"""Draws the contact panel's pictures: the default avatar (208, 48 x 48, 24-bit) and the
four 16 x 16 tab pictures (174 online, 264 recent, 263 cart, 173 news feed). Pure Python;
the results are committed and this script is only rerun when a picture changes.
Usage: tools/make-contact-art.py <repo root>"""
import math
import struct
import sys
import zlib
from pathlib import Path


def png(path, width, height, pixel, alpha):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rgba = pixel(x, y)
            rows.extend(rgba if alpha else rgba[:3])

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    colour_type = 6 if alpha else 2
    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))
    Path(path).write_bytes(data)


def avatar(x, y):
    # A grey figure (head and shoulders) on a pale blue ground.
    cx, head_y = 23.5, 17.5
    if (x - cx) ** 2 + (y - head_y) ** 2 <= 9.5 ** 2:
        return (168, 178, 190, 255)
    if y >= 30 and (x - cx) ** 2 / 19.0 ** 2 + (y - 48) ** 2 / 17.0 ** 2 <= 1:
        return (168, 178, 190, 255)
    return (226, 236, 246, 255)


def disc(x, y, cx, cy, r):
    return (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r


def tab_online(x, y):
    if disc(x, y, 8, 5, 3.2) or (y >= 9 and disc(x, y, 8, 16, 6.5)):
        return (46, 160, 67, 255)
    return (0, 0, 0, 0)


def tab_recent(x, y):
    d = math.hypot(x + 0.5 - 8, y + 0.5 - 8)
    hand = (x == 7 and 3 <= y <= 8) or (y == 8 and 7 <= x <= 11)
    if hand or 5.8 <= d <= 7.2:
        return (40, 110, 200, 255)
    if d < 5.8:
        return (255, 255, 255, 255)
    return (0, 0, 0, 0)


def tab_cart(x, y):
    body = 4 <= x <= 13 and 5 <= y <= 9 and x - 4 >= (y - 5) // 2
    handle = (x == 2 and y == 3) or (x == 3 and 3 <= y <= 10) or (y == 10 and 3 <= x <= 12)
    wheels = disc(x, y, 5.5, 13, 1.6) or disc(x, y, 11.5, 13, 1.6)
    if body:
        return (230, 120, 30, 255)
    if handle or wheels:
        return (90, 90, 90, 255)
    return (0, 0, 0, 0)


def tab_news(x, y):
    # A five-pointed star.
    u, v = x + 0.5 - 8, y + 0.5 - 8.5
    angle = math.atan2(v, u)
    radius = math.hypot(u, v)
    k = (angle + math.pi / 2) % (2 * math.pi / 5) - math.pi / 5
    edge = 3.0 + 4.5 * (1 - abs(k) / (math.pi / 5)) ** 2
    if radius <= edge:
        return (240, 180, 20, 255)
    return (0, 0, 0, 0)


def main(root):
    res = Path(root) / "ui" / "res"
    png(res / "avatar208.png", 48, 48, avatar, False)
    png(res / "tab174.png", 16, 16, tab_online, True)
    png(res / "tab264.png", 16, 16, tab_recent, True)
    png(res / "tab263.png", 16, 16, tab_cart, True)
    png(res / "tab173.png", 16, 16, tab_news, True)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")
