#!/usr/bin/env python3
"""Draws the pictures of the shipped skins "Default" and "Login".

Writes tiny RGBA PNG files (standard library only) into data/Skins/<name>/:
the section nine-grids under Sections/, the pictures that follow the skin
and the preview Skin.png. The style sheets and Skin.ini files are written by
hand beside them. Run from anywhere: python3 gui/foundation/tools/make_skins.py
"""

import os
import struct
import zlib

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))

PALETTES = {
    "Default": {
        "main": (0x2F, 0x80, 0xED),
        "face": (0xF4, 0xF6, 0xF9),
        "line": (0xB8, 0xC2, 0xCC),
        "text": (0x1F, 0x29, 0x33),
        "soft": (0xDC, 0xE9, 0xFB),
    },
    "Login": {
        "main": (0x12, 0xA3, 0x7F),
        "face": (0xEE, 0xF7, 0xF4),
        "line": (0x9F, 0xC9, 0xBC),
        "text": (0x14, 0x33, 0x2B),
        "soft": (0xD2, 0xF0, 0xE7),
    },
}

WHITE = (0xFF, 0xFF, 0xFF)
CLEAR = (0, 0, 0, 0)


def png(path, pixels):
    """pixels: rows of (r, g, b, a)."""
    height = len(pixels)
    width = len(pixels[0])
    raw = b"".join(b"\x00" + b"".join(struct.pack("BBBB", *p) for p in row) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n"
    data += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw, 9))
    data += chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def rounded(width, height, fill_top, fill_bottom, border, radius=2):
    """A rounded rectangle: 1-pixel border, vertical gradient inside."""
    rows = []
    for y in range(height):
        row = []
        fill = mix(fill_top, fill_bottom, y / max(1, height - 1))
        for x in range(width):
            cx = radius if x < radius else (width - 1 - radius if x > width - 1 - radius else x)
            cy = radius if y < radius else (height - 1 - radius if y > height - 1 - radius else y)
            d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
            if d > radius + 0.5:
                row.append(CLEAR)
            elif d > radius - 0.5 or x in (0, width - 1) or y in (0, height - 1):
                row.append(border + (255,))
            else:
                row.append(fill + (255,))
        rows.append(row)
    return rows


def strip(frames):
    return [sum((frame[y] for frame in frames), []) for y in range(len(frames[0]))]


def cross(size, colour, background):
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            on = 3 <= x <= size - 4 and (abs(x - y) <= 0 or abs(x - (size - 1 - y)) <= 0)
            row.append(colour + (255,) if on else background)
        rows.append(row)
    return rows


def solid(width, height, colour):
    return [[colour + (255,)] * width for _ in range(height)]


def gradient(width, height, top, bottom):
    return [[mix(top, bottom, y / max(1, height - 1)) + (255,)] * width for y in range(height)]


def preview(p):
    rows = []
    for y in range(40):
        row = []
        for x in range(64):
            if y < 8:
                row.append(p["main"] + (255,))
            elif 12 <= y < 20 and 6 <= x < 58:
                row.append((WHITE if 7 <= x < 57 and 13 <= y < 19 else p["line"]) + (255,))
            elif 26 <= y < 34 and 36 <= x < 58:
                row.append(p["main"] + (255,))
            else:
                row.append(p["face"] + (255,))
        rows.append(row)
    return rows


def make(name, p):
    folder = os.path.join(ROOT, "data", "Skins", name)
    edit = strip([rounded(12, 12, WHITE, WHITE, p["line"]), rounded(12, 12, WHITE, WHITE, p["main"])])
    png(os.path.join(folder, "Sections", "Edit.png"), edit)
    tab = strip([
        rounded(16, 24, p["face"], mix(p["face"], p["line"], 0.4), p["line"], 3),
        rounded(16, 24, WHITE, p["soft"], p["main"], 3),
        rounded(16, 24, p["soft"], p["soft"], p["main"], 3),
    ])
    png(os.path.join(folder, "Sections", "TabButton.png"), tab)
    close = strip([cross(12, p["line"], CLEAR), cross(12, p["main"], CLEAR)])
    png(os.path.join(folder, "Sections", "TabButtonClose.png"), close)
    png(os.path.join(folder, "Sections", "Button.png"), rounded(12, 12, WHITE, p["face"], p["line"], 3))
    png(os.path.join(folder, "Sections", "ButtonHot.png"), rounded(12, 12, WHITE, p["soft"], p["main"], 3))
    png(os.path.join(folder, "FrozenGroupBg.png"), solid(8, 8, mix(p["face"], p["line"], 0.5)))
    png(os.path.join(folder, "GroupBk.png"), gradient(8, 24, p["face"], mix(p["face"], p["line"], 0.5)))
    png(os.path.join(folder, "ConfUserListBg.png"), strip([
        solid(8, 24, p["face"]),
        solid(8, 24, p["soft"]),
        solid(8, 24, mix(p["soft"], p["main"], 0.3)),
        solid(8, 24, mix(p["face"], p["line"], 0.5)),
    ]))
    png(os.path.join(folder, "Skin.png"), preview(p))


if __name__ == "__main__":
    for skin, palette in PALETTES.items():
        make(skin, palette)
