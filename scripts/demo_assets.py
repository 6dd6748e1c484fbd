#!/usr/bin/env python3
"""Makes the bundled demo game's pictures and sounds (examples/demo).

Everything is drawn here from arithmetic, so the demo ships no third-party
art. Run it again after changing it; its output is committed.
"""
import math
import os
import struct
import wave
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples", "demo")


def write_png(path, width, height, pixel, alpha=False):
    """pixel(x, y) -> (r, g, b) or (r, g, b, a)."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            p = pixel(x, y)
            rows.extend(p[:4] if alpha else p[:3])
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    colour_type = 6 if alpha else 2
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def clamp(v):
    return max(0, min(255, int(v)))


def sky(x, y):
    # Evening sky: a vertical gradient, a sun and hills.
    t = y / 479.0
    r, g, b = 40 + 180 * t, 60 + 90 * t, 140 - 40 * t
    d = math.hypot(x - 470, y - 300)
    if d < 60:
        r, g, b = 255, 200, 120
    elif d < 90:
        k = (90 - d) / 30.0
        r, g, b = r + (255 - r) * k * 0.6, g + (200 - g) * k * 0.6, b + (120 - b) * k * 0.6
    hill = 380 + 30 * math.sin(x / 70.0) + 15 * math.sin(x / 23.0)
    if y > hill:
        r, g, b = 30 + 20 * math.sin(x / 40.0), 70 + (y - hill) * 0.2, 40
    return (clamp(r), clamp(g), clamp(b))


def room(x, y):
    # A room: wall, floor, a window.
    if y > 340:
        r, g, b = 120 + (y - 340) * 0.4, 80, 50
        if (x // 80 + y // 40) % 2:
            r, g, b = r - 12, g - 8, b - 6
    else:
        r, g, b = 210 - y * 0.1, 200 - y * 0.1, 180 - y * 0.1
    if 380 < x < 580 and 60 < y < 240:
        r, g, b = (250, 250, 255) if (x - 380) % 100 < 4 or (y - 60) % 90 < 4 else (140, 190, 240)
    return (clamp(r), clamp(g), clamp(b))


def figure(x, y):
    # A standing figure with an alpha channel: head, hair, body.
    cx = 100
    head = math.hypot(x - cx, y - 90) < 45
    hair = math.hypot(x - cx, y - 80) < 52 and y < 95
    body = abs(x - cx) < 40 + (y - 140) * 0.35 and 135 < y < 400
    if hair:
        return (70, 40, 30, 255)
    if head:
        return (250, 220, 200, 255)
    if body:
        shade = 0.8 + 0.2 * math.cos((x - cx) / 30.0)
        return (clamp(90 * shade), clamp(110 * shade), clamp(200 * shade), 255)
    return (0, 0, 0, 0)


def star_cells(x, y):
    # Two cells of 64 x 64: a dim star, then a bright one (the hovered look).
    cell, lx = divmod(x, 64)
    dx, dy = lx - 32, y - 32
    angle = math.atan2(dy, dx)
    radius = 14 + 14 * (0.5 + 0.5 * math.cos(5 * angle))
    if math.hypot(dx, dy) < radius:
        return (255, 255, 140, 255) if cell else (180, 170, 90, 255)
    return (0, 0, 0, 0)


def write_tone(path, frequencies, seconds, rate=22050, level=0.4):
    frames = bytearray()
    n = int(seconds * rate)
    for i in range(n):
        t = i / rate
        envelope = min(1.0, (n - i) / (rate * 0.05), i / (rate * 0.01))
        v = sum(math.sin(2 * math.pi * f * t) for f in frequencies) / len(frequencies)
        s = int(32767 * level * envelope * v)
        frames.extend(struct.pack("<hh", s, s))
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(frames))


def main():
    write_png(os.path.join(ROOT, "bg", "sky.png"), 640, 480, sky)
    write_png(os.path.join(ROOT, "bg", "room.png"), 640, 480, room)
    write_png(os.path.join(ROOT, "chr", "guide.png"), 200, 400, figure, alpha=True)
    write_png(os.path.join(ROOT, "sp", "star.png"), 128, 64, star_cells, alpha=True)
    write_tone(os.path.join(ROOT, "se", "chime.wav"), [880, 1320], 0.6)
    write_tone(os.path.join(ROOT, "se", "theme.wav"), [220, 277, 330], 2.0, level=0.2)


if __name__ == "__main__":
    main()
