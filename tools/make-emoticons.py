#!/usr/bin/env python3
"""Draws the emoticon set of dist/emoticon/: small 24 x 24 faces and a few objects, most of
them animated GIFs of two to four frames, and writes emoticon.ini ("code|file" per line,
GB18030). Pure Python; the GIF data goes through the LZW coder of make-ui-art.py.
Usage: tools/make-emoticons.py <repo root>"""
import importlib.util
import math
import struct
import sys
from pathlib import Path

_spec = importlib.util.spec_from_file_location("ui_art", Path(__file__).with_name("make-ui-art.py"))
_ui_art = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_ui_art)

SIZE = 24
# Palette: 0 transparent, then fixed colours; 2..4 hold the face's own shades.
OUTLINE, FACE, FACE_DARK, FACE_LIGHT, WHITE, BLACK, RED, PINK, BLUE, DARK_RED, GREEN, \
    BROWN, GOLD, GRAY, PURPLE = range(1, 16)
FIXED = {OUTLINE: (90, 60, 20), WHITE: (255, 255, 255), BLACK: (30, 30, 30),
         RED: (225, 40, 50), PINK: (255, 140, 160), BLUE: (80, 160, 240),
         DARK_RED: (150, 20, 30), GREEN: (60, 170, 80), BROWN: (140, 90, 40),
         GOLD: (255, 210, 40), GRAY: (150, 150, 160), PURPLE: (150, 90, 200)}
FACES = {
    "yellow": (255, 214, 60), "orange": (255, 170, 60), "pink": (255, 180, 190),
    "green": (160, 220, 120), "blue": (140, 200, 250), "lavender": (200, 170, 240),
    "red": (245, 110, 90), "pale": (235, 235, 215),
}


def shade(rgb, f):
    return tuple(max(0, min(255, int(c * f))) for c in rgb)


def palette_for(face):
    colours = [(0, 0, 0)] * 16
    for index, rgb in FIXED.items():
        colours[index] = rgb
    colours[FACE] = face
    colours[FACE_DARK] = shade(face, 0.8)
    colours[FACE_LIGHT] = shade(face, 1.15)
    return colours


class Canvas:
    def __init__(self):
        self.px = [0] * (SIZE * SIZE)

    def put(self, x, y, c):
        x, y = int(round(x)), int(round(y))
        if 0 <= x < SIZE and 0 <= y < SIZE:
            self.px[y * SIZE + x] = c

    def disc(self, cx, cy, r, c):
        for y in range(SIZE):
            for x in range(SIZE):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                    self.px[y * SIZE + x] = c

    def ring(self, cx, cy, r, c):
        for y in range(SIZE):
            for x in range(SIZE):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                if r - 1.0 < d <= r:
                    self.px[y * SIZE + x] = c

    def line(self, x0, y0, x1, y1, c):
        steps = int(max(abs(x1 - x0), abs(y1 - y0)) * 2) + 1
        for i in range(steps + 1):
            t = i / steps
            self.put(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, c)

    def arc(self, cx, cy, rx, ry, a0, a1, c):
        """Angles in degrees, 0 to the right, 90 downwards."""
        for i in range(41):
            a = math.radians(a0 + (a1 - a0) * i / 40)
            self.put(cx + rx * math.cos(a), cy + ry * math.sin(a), c)

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.put(x, y, c)

    def heart(self, cx, cy, s, c):
        for y in range(SIZE):
            for x in range(SIZE):
                u = (x + 0.5 - cx) / s
                v = -(y + 0.5 - cy) / s
                if (u * u + v * v - 1) ** 3 - u * u * v ** 3 <= 0:
                    self.px[y * SIZE + x] = c


# --- faces -----------------------------------------------------------------------------

def face_base(cv, dy=0, dx=0, colour=FACE):
    cv.disc(12 + dx, 12 + dy, 11, OUTLINE)
    cv.disc(12 + dx, 12 + dy, 10, colour)
    cv.disc(9 + dx, 8 + dy, 3, FACE_LIGHT)


def eyes(cv, kind, dx=0, dy=0):
    lx, rx, y = 8 + dx, 16 + dx, 10 + dy
    if kind == "dot":
        for x in (lx, rx):
            cv.rect(x - 1, y - 1, x, y + 1, BLACK)
    elif kind == "round":
        for x in (lx, rx):
            cv.disc(x, y + 0.5, 2.6, WHITE)
            cv.disc(x + 0.3, y + 0.8, 1.4, BLACK)
    elif kind == "happy":
        for x in (lx, rx):
            cv.arc(x, y + 1, 2, 2, 200, 340, BLACK)
    elif kind == "closed":
        for x in (lx, rx):
            cv.line(x - 2, y, x + 1, y, BLACK)
    elif kind == "sad":
        for x in (lx, rx):
            cv.arc(x, y - 1, 2, 2, 20, 160, BLACK)
    elif kind == "x":
        for x in (lx, rx):
            cv.line(x - 2, y - 2, x + 1, y + 1, BLACK)
            cv.line(x - 2, y + 1, x + 1, y - 2, BLACK)
    elif kind == "heart":
        for x in (lx, rx):
            cv.heart(x, y, 2.6, RED)
    elif kind == "star":
        for x in (lx, rx):
            cv.line(x - 2, y, x + 2, y, GOLD)
            cv.line(x, y - 2, x, y + 2, GOLD)
            cv.put(x, y, WHITE)
    elif kind == "side":
        for x in (lx, rx):
            cv.disc(x, y + 0.5, 2.6, WHITE)
            cv.rect(x + 1, y, x + 2, y + 1, BLACK)
    elif kind == "up":
        for x in (lx, rx):
            cv.disc(x, y + 0.5, 2.6, WHITE)
            cv.rect(x - 1, y - 2, x, y - 1, BLACK)
    elif kind == "wink":
        cv.rect(lx - 1, y - 1, lx, y + 1, BLACK)
        cv.arc(rx, y + 1, 2, 2, 200, 340, BLACK)
    elif kind == "spiral":
        for x in (lx, rx):
            cv.ring(x, y, 2.8, BLACK)
            cv.put(x, y, BLACK)
    elif kind == "angry":
        for x, s in ((lx, 1), (rx, -1)):
            cv.rect(x - 1, y, x, y + 1, BLACK)
            cv.line(x - 2 * s, y - 3, x + 2 * s, y - 1, BLACK)
    elif kind == "worried":
        for x, s in ((lx, 1), (rx, -1)):
            cv.rect(x - 1, y, x, y + 1, BLACK)
            cv.line(x - 2 * s, y - 1, x + 2 * s, y - 3, BLACK)
    elif kind == "tears":
        for x in (lx, rx):
            cv.line(x - 2, y, x + 1, y, BLACK)
            cv.rect(x - 1, y + 1, x, y + 3, BLUE)
    elif kind == "half":
        for x in (lx, rx):
            cv.line(x - 2, y - 1, x + 1, y - 1, BLACK)
            cv.rect(x - 1, y, x, y + 1, BLACK)
    elif kind == "money":
        for x in (lx, rx):
            cv.ring(x, y, 2.8, GOLD)
            cv.line(x, y - 2, x, y + 1, GOLD)
    elif kind == "glasses":
        cv.rect(lx - 3, y - 2, lx + 2, y + 1, BLACK)
        cv.rect(rx - 3, y - 2, rx + 2, y + 1, BLACK)
        cv.line(lx + 2, y - 1, rx - 3, y - 1, BLACK)


def mouth(cv, kind, dx=0, dy=0):
    cx, y = 12 + dx, 16 + dy
    if kind == "smile":
        cv.arc(cx, y - 2, 4, 3, 20, 160, DARK_RED)
    elif kind == "grin":
        cv.rect(cx - 4, y - 1, cx + 3, y + 1, WHITE)
        cv.line(cx - 4, y - 1, cx + 3, y - 1, DARK_RED)
        cv.line(cx - 4, y + 2, cx + 3, y + 2, DARK_RED)
    elif kind == "laugh":
        cv.disc(cx, y - 0.5, 4, DARK_RED)
        cv.rect(cx - 4, y - 5, cx + 4, y - 2, FACE)
        cv.rect(cx - 2, y + 1, cx + 1, y + 2, RED)
    elif kind == "flat":
        cv.line(cx - 3, y, cx + 2, y, DARK_RED)
    elif kind == "frown":
        cv.arc(cx, y + 3, 4, 3, 200, 340, DARK_RED)
    elif kind == "o":
        cv.disc(cx, y, 2.2, DARK_RED)
    elif kind == "big_o":
        cv.disc(cx, y + 0.5, 3.2, DARK_RED)
    elif kind == "wavy":
        for i in range(7):
            cv.put(cx - 3 + i, y + (i % 2), DARK_RED)
    elif kind == "tongue":
        cv.arc(cx, y - 2, 4, 3, 20, 160, DARK_RED)
        cv.disc(cx + 1, y + 2, 1.8, RED)
    elif kind == "kiss":
        cv.heart(cx + 1, y, 2.2, RED)
    elif kind == "smirk":
        cv.line(cx - 3, y + 1, cx + 3, y - 1, DARK_RED)
    elif kind == "teeth":
        cv.rect(cx - 4, y - 1, cx + 3, y + 1, WHITE)
        cv.line(cx - 4, y, cx + 3, y, GRAY)
        cv.rect(cx - 5, y - 2, cx + 4, y - 2, DARK_RED)
        cv.rect(cx - 5, y + 2, cx + 4, y + 2, DARK_RED)
    elif kind == "yawn":
        cv.disc(cx, y + 0.5, 3, DARK_RED)
        cv.put(cx, y + 2, RED)
    elif kind == "shush":
        cv.line(cx - 2, y, cx + 2, y, DARK_RED)
        cv.rect(cx - 1, y - 3, cx, y + 4, FACE_DARK)
    elif kind == "none":
        pass


def extra(cv, kind, t):
    """t: the frame number, for extras that move."""
    if kind == "blush":
        cv.rect(4, 13, 6, 14, PINK)
        cv.rect(17, 13, 19, 14, PINK)
    elif kind == "sweat":
        cv.disc(19, 5 + t, 1.6, BLUE)
        cv.put(19, 3 + t, BLUE)
    elif kind == "tear":
        cv.disc(6, 13 + 2 * t, 1.5, BLUE)
    elif kind == "tears":
        cv.disc(6, 13 + 2 * t, 1.5, BLUE)
        cv.disc(18, 14 + 2 * ((t + 1) % 3), 1.5, BLUE)
    elif kind == "anger":
        x, y = 18, 4
        c = RED if t % 2 == 0 else DARK_RED
        cv.line(x - 2, y - 2, x - 1, y - 1, c)
        cv.line(x + 2, y - 2, x + 1, y - 1, c)
        cv.line(x - 2, y + 2, x - 1, y + 1, c)
        cv.line(x + 2, y + 2, x + 1, y + 1, c)
    elif kind == "zzz":
        y = 5 - t
        cv.line(17, y, 20, y, BLUE)
        cv.line(20, y, 17, y + 3, BLUE)
        cv.line(17, y + 3, 20, y + 3, BLUE)
    elif kind == "question":
        y = 1 + (t % 2)
        cv.arc(20, y + 2, 2, 2, 180, 400, PURPLE)
        cv.line(20, y + 4, 20, y + 5, PURPLE)
        cv.put(20, y + 7, PURPLE)
    elif kind == "exclaim":
        y = 1 + (t % 2)
        cv.line(20, y, 20, y + 4, RED)
        cv.put(20, y + 6, RED)
    elif kind == "hearts":
        cv.heart(19, 5 - t, 2.2 + 0.4 * (t % 2), RED)
    elif kind == "sparkle":
        x, y = (19, 4) if t % 2 == 0 else (4, 5)
        cv.line(x - 2, y, x + 2, y, GOLD)
        cv.line(x, y - 2, x, y + 2, GOLD)
    elif kind == "bandage":
        cv.line(14, 3, 19, 8, WHITE)
        cv.line(15, 3, 20, 8, WHITE)
    elif kind == "hand":
        cv.disc(5 + (t % 2) * 2, 19, 3, FACE_DARK)
        cv.ring(5 + (t % 2) * 2, 19, 3, OUTLINE)
    elif kind == "gloom":
        for x in range(6, 19, 3):
            cv.line(x, 3, x, 7 + (t % 2), PURPLE)
    elif kind == "fire":
        cv.disc(12, 3 - (t % 2), 2.5, RED)
        cv.disc(12, 4 - (t % 2), 1.4, GOLD)
    elif kind == "note":
        cv.line(20, 2 + t, 20, 7 + t, BLACK)
        cv.disc(19, 7 + t, 1.4, BLACK)
        cv.line(20, 2 + t, 22, 3 + t, BLACK)


# motion(frame) -> (dx, dy, eyes override, mouth override, face colour)
def still(_):
    return 0, 0, None, None, FACE


def blink(t):
    return 0, 0, "closed" if t == 2 else None, None, FACE


def bounce(t):
    return 0, (-1 if t % 2 else 0), None, None, FACE


def shake(t):
    return (-1, 0, 1, 0)[t % 4], 0, None, None, FACE


def pulse(t):
    return 0, 0, None, None, FACE_DARK if t % 2 else FACE


def talk(alt):
    return lambda t: (0, 0, None, alt if t % 2 else None, FACE)


def nod(t):
    return 0, (0, 1, 2, 1)[t % 4], None, None, FACE


FACE_SET = [
    # code, colour, eyes, mouth, extra, motion, frames
    ("微笑", "yellow", "dot", "smile", None, blink, 3),
    ("大笑", "yellow", "happy", "laugh", None, bounce, 2),
    ("害羞", "pink", "happy", "smile", "blush", pulse, 2),
    ("撇嘴", "yellow", "dot", "smirk", None, still, 1),
    ("色", "yellow", "heart", "grin", None, bounce, 2),
    ("发呆", "pale", "round", "flat", None, blink, 3),
    ("得意", "orange", "half", "smirk", "sparkle", still, 2),
    ("流泪", "blue", "tears", "frown", "tear", still, 3),
    ("睡", "lavender", "closed", "o", "zzz", still, 3),
    ("大哭", "blue", "tears", "big_o", "tears", shake, 3),
    ("尴尬", "pink", "dot", "wavy", "sweat", still, 2),
    ("发怒", "red", "angry", "teeth", "anger", shake, 4),
    ("调皮", "yellow", "wink", "tongue", None, bounce, 2),
    ("呲牙", "yellow", "dot", "grin", None, blink, 3),
    ("惊讶", "yellow", "round", "big_o", "exclaim", still, 2),
    ("难过", "blue", "sad", "frown", None, blink, 3),
    ("酷", "orange", "glasses", "smirk", "sparkle", still, 2),
    ("冷汗", "pale", "worried", "flat", "sweat", still, 2),
    ("抓狂", "red", "x", "teeth", "anger", shake, 4),
    ("吐", "green", "x", "big_o", None, shake, 2),
    ("偷笑", "yellow", "happy", "smile", "hand", still, 2),
    ("可爱", "pink", "round", "o", "blush", blink, 3),
    ("白眼", "yellow", "up", "flat", None, still, 1),
    ("傲慢", "orange", "half", "flat", None, nod, 4),
    ("饥饿", "yellow", "round", "tongue", None, talk("o"), 2),
    ("困", "lavender", "half", "yawn", None, blink, 3),
    ("惊恐", "pale", "round", "big_o", "gloom", shake, 4),
    ("流汗", "yellow", "dot", "wavy", "sweat", still, 3),
    ("憨笑", "orange", "happy", "grin", None, bounce, 2),
    ("悠闲", "green", "closed", "smile", "note", still, 3),
    ("奋斗", "red", "angry", "flat", "fire", bounce, 2),
    ("咒骂", "red", "angry", "big_o", "anger", talk("teeth"), 2),
    ("疑问", "yellow", "round", "flat", "question", still, 2),
    ("嘘", "yellow", "side", "shush", None, blink, 3),
    ("晕", "green", "spiral", "wavy", None, shake, 4),
    ("折磨", "lavender", "x", "wavy", "gloom", still, 2),
    ("衰", "pale", "half", "frown", "gloom", still, 2),
    ("敲打", "orange", "x", "o", "bandage", shake, 2),
    ("再见", "yellow", "happy", "smile", "hand", still, 2),
    ("擦汗", "yellow", "closed", "flat", "sweat", still, 3),
    ("抠鼻", "yellow", "half", "flat", "hand", still, 2),
    ("鼓掌", "orange", "happy", "laugh", "hand", bounce, 2),
    ("糗大了", "pink", "worried", "wavy", "blush", pulse, 2),
    ("坏笑", "lavender", "half", "smirk", None, nod, 4),
    ("左哼哼", "red", "side", "flat", None, shake, 4),
    ("右哼哼", "red", "angry", "smirk", None, shake, 4),
    ("哈欠", "lavender", "closed", "yawn", "zzz", still, 3),
    ("鄙视", "green", "half", "smirk", None, still, 1),
    ("委屈", "blue", "worried", "wavy", "tear", still, 3),
    ("快哭了", "blue", "worried", "frown", None, blink, 3),
    ("阴险", "lavender", "half", "grin", "gloom", still, 2),
    ("亲亲", "pink", "closed", "kiss", "hearts", still, 3),
    ("吓", "pale", "round", "o", "exclaim", shake, 4),
    ("可怜", "blue", "round", "frown", "tear", blink, 3),
    ("眨眼", "yellow", "dot", "smile", None, talk("smile"), 1),
    ("开心", "orange", "happy", "laugh", "sparkle", bounce, 2),
    ("感动", "pink", "tears", "smile", "tear", still, 3),
    ("无语", "pale", "dot", "flat", "gloom", still, 2),
    ("思考", "yellow", "up", "flat", "question", still, 2),
    ("生气", "red", "angry", "frown", "anger", pulse, 2),
    ("害怕", "pale", "worried", "wavy", "sweat", shake, 4),
    ("紧张", "yellow", "worried", "teeth", "sweat", shake, 2),
    ("满足", "green", "closed", "smile", "blush", still, 1),
    ("期待", "yellow", "star", "o", None, bounce, 2),
    ("崇拜", "orange", "star", "grin", "sparkle", still, 2),
    ("得瑟", "orange", "half", "grin", "note", shake, 4),
    ("哭笑", "yellow", "tears", "laugh", "tears", bounce, 3),
    ("无奈", "pale", "half", "wavy", None, nod, 4),
    ("放松", "green", "closed", "smile", None, nod, 4),
    ("激动", "red", "star", "laugh", "exclaim", bounce, 2),
    ("大喊", "orange", "angry", "big_o", "exclaim", shake, 2),
    ("叹气", "blue", "closed", "o", None, nod, 4),
    ("傻笑", "yellow", "spiral", "grin", None, bounce, 2),
    ("惊喜", "pink", "star", "big_o", "sparkle", bounce, 2),
    ("心动", "pink", "heart", "smile", "hearts", pulse, 3),
    ("羡慕", "green", "star", "tongue", None, blink, 1),
    ("失望", "blue", "sad", "flat", "gloom", still, 2),
    ("郁闷", "lavender", "half", "frown", "gloom", still, 2),
    ("骄傲", "orange", "closed", "smirk", "sparkle", nod, 4),
    ("迷惑", "lavender", "side", "wavy", "question", still, 2),
    ("淡定", "green", "half", "flat", None, blink, 1),
    ("温柔", "pink", "happy", "smile", None, blink, 1),
    ("甜蜜", "pink", "heart", "kiss", "blush", bounce, 2),
    ("捂脸", "red", "closed", "wavy", "hand", pulse, 2),
    ("偷看", "yellow", "side", "o", "hand", shake, 4),
    ("眯眼", "yellow", "closed", "smirk", None, still, 1),
    ("卖萌", "pink", "round", "tongue", "blush", bounce, 2),
    ("发财", "orange", "money", "grin", "sparkle", bounce, 2),
    ("加油", "red", "angry", "grin", "fire", bounce, 2),
    ("晚安", "lavender", "closed", "smile", "zzz", still, 3),
    ("早安", "yellow", "happy", "o", "sparkle", still, 2),
    ("拜托", "pink", "worried", "smile", "hand", still, 2),
]


def draw_face(colour, eye, mouth_kind, extra_kind, motion, t):
    cv = Canvas()
    dx, dy, eye_alt, mouth_alt, face_colour = motion(t)
    face_base(cv, dy, dx, face_colour)
    eyes(cv, eye_alt or eye, dx, dy)
    mouth(cv, mouth_alt or mouth_kind, dx, dy)
    if extra_kind:
        extra(cv, extra_kind, t)
    return cv.px


# --- objects ---------------------------------------------------------------------------

def obj_heart(t):
    cv = Canvas()
    s = 8.5 if t % 2 == 0 else 7.5
    cv.heart(12, 11, s + 1, DARK_RED)
    cv.heart(12, 11, s, RED)
    cv.disc(8, 8, 1.5, PINK)
    return cv.px


def obj_broken_heart(t):
    cv = Canvas()
    cv.heart(12, 11, 9, DARK_RED)
    cv.heart(12, 11, 8, RED)
    gap = t % 2
    for y in range(2, 22):
        x = 12 + (1 if (y // 3) % 2 else -1)
        for k in range(-gap, 1):
            cv.put(x + k, y, 0)
    return cv.px


def obj_sun(t):
    cv = Canvas()
    for i in range(8):
        a = math.radians(45 * i + 22 * (t % 2))
        cv.line(12 + 7 * math.cos(a), 12 + 7 * math.sin(a),
                12 + 11 * math.cos(a), 12 + 11 * math.sin(a), GOLD)
    cv.disc(12, 12, 6.5, RED)
    cv.disc(12, 12, 5.5, GOLD)
    return cv.px


def obj_moon(t):
    cv = Canvas()
    cv.disc(12, 12, 9, GOLD)
    cv.disc(16, 9, 8, 0)
    if t % 2:
        cv.put(19, 18, GOLD)
        cv.put(4, 4, WHITE)
    else:
        cv.put(20, 15, WHITE)
    return cv.px


def obj_star(t):
    cv = Canvas()
    r = 10 if t % 2 == 0 else 9
    pts = []
    for i in range(10):
        a = math.radians(-90 + 36 * i)
        rr = r if i % 2 == 0 else r * 0.45
        pts.append((12 + rr * math.cos(a), 12.5 + rr * math.sin(a)))
    for y in range(SIZE):
        for x in range(SIZE):
            inside = False
            j = len(pts) - 1
            for i in range(len(pts)):
                xi, yi = pts[i]
                xj, yj = pts[j]
                if (yi > y + 0.5) != (yj > y + 0.5) and \
                        x + 0.5 < (xj - xi) * (y + 0.5 - yi) / (yj - yi) + xi:
                    inside = not inside
                j = i
            if inside:
                cv.put(x, y, GOLD)
    return cv.px


def obj_gift(t):
    cv = Canvas()
    cv.rect(3, 10, 20, 21, RED)
    cv.rect(2, 7, 21, 10, DARK_RED)
    cv.rect(11, 7, 12, 21, GOLD)
    lift = t % 2
    cv.arc(9, 6 - lift, 3, 2, 0, 360, GOLD)
    cv.arc(14, 6 - lift, 3, 2, 0, 360, GOLD)
    return cv.px


def obj_cake(t):
    cv = Canvas()
    cv.rect(3, 13, 20, 21, BROWN)
    cv.rect(3, 11, 20, 13, PINK)
    cv.rect(3, 16, 20, 16, WHITE)
    for x in (7, 12, 16):
        cv.rect(x, 6, x, 10, BLUE)
        cv.disc(x + 0.5, 4.5 - (t % 2) * 0.5, 1.3, GOLD if (t + x) % 2 else RED)
    return cv.px


def obj_coffee(t):
    cv = Canvas()
    cv.ring(17.5, 15, 3.5, GRAY)
    cv.rect(3, 9, 17, 22, GRAY)
    cv.rect(4, 10, 16, 21, WHITE)
    cv.rect(5, 11, 15, 13, BROWN)
    for i, x in enumerate((7, 10, 13)):
        off = (t + i) % 2
        cv.line(x + off, 3, x, 5, GRAY)
        cv.line(x, 5, x + off, 8, GRAY)
    return cv.px


def obj_beer(t):
    cv = Canvas()
    cv.ring(18.5, 13, 3.2, BROWN)
    cv.rect(4, 6, 17, 22, BROWN)
    cv.rect(5, 7, 16, 21, GOLD)
    cv.rect(3, 3, 18, 8 + t % 2, GRAY)
    cv.rect(4, 4, 17, 7 + t % 2, WHITE)
    for y in (12, 16) if t % 2 else (10, 14, 18):
        cv.put(9, y, WHITE)
        cv.put(13, y + 1, WHITE)
    return cv.px


def obj_rose(t):
    cv = Canvas()
    cv.line(12, 12, 12, 22, GREEN)
    cv.line(12, 17, 16, 14 + t % 2, GREEN)
    cv.line(12, 18, 8, 16 - t % 2, GREEN)
    cv.disc(12, 8, 6, DARK_RED)
    cv.disc(12, 8, 4.5, RED)
    cv.arc(12, 8, 2.5, 2.5, 0, 300, DARK_RED)
    return cv.px


def obj_thumb(t):
    cv = Canvas()
    dy = -(t % 2)
    cv.rect(4, 11 + dy, 7, 21 + dy, BLUE)
    cv.rect(8, 10 + dy, 18, 21 + dy, FACE)
    cv.rect(9, 3 + dy, 12, 10 + dy, FACE)
    for y in (13, 16, 19):
        cv.line(12, y + dy, 18, y + dy, FACE_DARK)
    cv.ring(10.5, 4 + dy, 2, OUTLINE)
    return cv.px


def obj_hand_ok(t):
    cv = Canvas()
    dy = -(t % 2)
    cv.disc(12, 15 + dy, 7, FACE)
    cv.ring(12, 15 + dy, 7, OUTLINE)
    cv.ring(8, 10 + dy, 3, OUTLINE)
    for x in (13, 16, 19):
        cv.rect(x - 1, 4 + dy, x, 11 + dy, FACE)
        cv.line(x - 1, 4 + dy, x - 1, 11 + dy, OUTLINE)
    return cv.px


OBJECT_SET = [
    ("爱心", obj_heart, 2), ("心碎", obj_broken_heart, 2), ("太阳", obj_sun, 2),
    ("月亮", obj_moon, 2), ("星星", obj_star, 2), ("礼物", obj_gift, 2),
    ("蛋糕", obj_cake, 2), ("咖啡", obj_coffee, 2), ("啤酒", obj_beer, 2),
    ("玫瑰", obj_rose, 2), ("点赞", obj_thumb, 2), ("好的", obj_hand_ok, 2),
]


def gif(path, frames, colours, delay_cs):
    data = bytearray(b"GIF89a")
    data += struct.pack("<HHBBB", SIZE, SIZE, 0xF0 | 3, 0, 0)  # 16-colour global table
    for rgb in colours:
        data += bytes(rgb)
    if len(frames) > 1:
        data += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"  # loop for ever
    for frame in frames:
        # index 0 transparent; each frame is drawn on a cleared square (disposal 2)
        data += b"\x21\xF9\x04\x09" + struct.pack("<H", delay_cs) + b"\x00\x00"
        data += b"\x2C" + struct.pack("<HHHHB", 0, 0, SIZE, SIZE, 0)
        data += _ui_art.lzw_gif_data(frame, 4)
    data += b"\x3B"
    Path(path).write_bytes(data)


def main(root):
    out = root / "dist" / "emoticon"
    out.mkdir(parents=True, exist_ok=True)
    lines = []
    number = 0
    for code, colour, eye, mouth_kind, extra_kind, motion, count in FACE_SET:
        number += 1
        frames = [draw_face(colour, eye, mouth_kind, extra_kind, motion, t) for t in range(count)]
        name = "e%02d.gif" % number
        gif(out / name, frames, palette_for(FACES[colour]), 25 if count > 2 else 40)
        lines.append("/%s|%s" % (code, name))
    for code, draw, count in OBJECT_SET:
        number += 1
        name = "e%02d.gif" % number
        gif(out / name, [draw(t) for t in range(count)], palette_for(FACES["yellow"]), 45)
        lines.append("/%s|%s" % (code, name))
    codes = [line.split("|")[0] for line in lines]
    for short in codes:
        # the conversion takes the first code in list order that the text continues with
        clash = [long for long in codes if long != short and long.startswith(short)]
        assert not clash, (short, clash)
    (out / "emoticon.ini").write_bytes(("\r\n".join(lines) + "\r\n").encode("gb18030"))
    print("%d emoticons" % number)


if __name__ == "__main__":
    main(Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve())
