#!/usr/bin/env python3
"""Draws the program's pictures as SVG and rasterises them with Debian tools
(rsvg-convert from librsvg2-bin, cwebp from webp):

  icons/icon.png, icons/icon.svg      the program icon (window, tray)
  icons/icon.ico                      the executable's icon, 16 to 256 pixels, PNG images
  ui/img/logo.png                     the brand logo, white artwork on transparency, 774 x 680
  ui/img/covers/*.webp                the generic cover and the covers of the maker's packs

usage: python3 icons/art/make_art.py   (from the repository root)
"""
import math
import os
import random
import subprocess
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))

# The mark: a bold V of two slanted bars, with a ball resting in its right arm.
def mark(fill, scale=1.0, dx=0.0, dy=0.0):
    def p(x, y):
        return f"{dx + x * scale:.1f},{dy + y * scale:.1f}"
    left = " ".join(p(x, y) for x, y in [(40, 60), (210, 60), (387, 470), (302, 640)])
    right = " ".join(p(x, y) for x, y in [(734, 60), (564, 60), (387, 470), (472, 640)])
    cx, cy, r = dx + 600 * scale, dy + 150 * scale, 0
    return (f'<polygon points="{left}" fill="{fill}"/>'
            f'<polygon points="{right}" fill="{fill}" opacity="0.82"/>')


def ball(cx, cy, r, stroke, fill="none", width=10):
    pts = []
    for k in range(5):
        a = math.radians(-90 + 72 * k)
        pts.append(f"{cx + r * 0.42 * math.cos(a):.1f},{cy + r * 0.42 * math.sin(a):.1f}")
    spokes = ""
    for k in range(5):
        a = math.radians(-90 + 72 * k)
        x1, y1 = cx + r * 0.42 * math.cos(a), cy + r * 0.42 * math.sin(a)
        x2, y2 = cx + r * math.cos(a), cy + r * math.sin(a)
        spokes += f'<line x1="{x1:.1f}" y1="{y1:.1f}" x2="{x2:.1f}" y2="{y2:.1f}"/>'
    return (f'<g stroke="{stroke}" stroke-width="{width}" stroke-linejoin="round" fill="none">'
            f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="{fill}"/>'
            f'<polygon points="{" ".join(pts)}" fill="{stroke}"/>{spokes}</g>')


def logo_svg():
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="774" height="680" viewBox="0 0 774 680">'
            + mark("#FFFFFF") + ball(387, 190, 92, "#FFFFFF", width=16) + "</svg>")


def icon_svg():
    s = 256 / 774 * 0.78
    off_x = (256 - 774 * s) / 2
    off_y = (256 - 680 * s) / 2 + 6
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">'
            '<rect x="8" y="8" width="240" height="240" rx="52" fill="#090D0A"/>'
            '<rect x="8" y="8" width="240" height="240" rx="52" fill="none" stroke="#3B493B" stroke-width="4"/>'
            + mark("#B3FF24", s, off_x, off_y)
            + ball(off_x + 387 * s, off_y + 190 * s, 92 * s, "#B3FF24", width=16 * s)
            + "</svg>")


# Covers: a night pitch seen from above at an angle, lit in the pack's colour.
COVERS = [
    ("hero", (179, 255, 36), 1),
    ("sao-vang-fc-26", (255, 206, 64), 2),
    ("sao-vang-fc-27", (255, 170, 40), 3),
    ("mua-giai-moi-fc-26", (64, 200, 255), 4),
    ("mua-giai-moi-fc-27", (90, 140, 255), 5),
    ("huyen-thoai", (230, 80, 90), 6),
    ("chau-a", (255, 110, 60), 7),
    ("ngoai-hang", (170, 90, 255), 8),
    ("world-cup", (60, 230, 170), 9),
    ("doi-tuyen", (235, 60, 60), 10),
]


def cover_svg(rgb, seed, w=1280, h=720):
    rnd = random.Random(seed)
    c = "rgb(%d,%d,%d)" % rgb
    parts = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">',
             '<defs>',
             f'<radialGradient id="glow" cx="{0.55 + rnd.random() * 0.3:.2f}" cy="0.25" r="0.8">'
             f'<stop offset="0" stop-color="{c}" stop-opacity="0.55"/>'
             f'<stop offset="0.55" stop-color="{c}" stop-opacity="0.08"/>'
             '<stop offset="1" stop-color="#090D0A" stop-opacity="0"/></radialGradient>',
             '<linearGradient id="grass" x1="0" y1="0" x2="0" y2="1">'
             '<stop offset="0" stop-color="#0F1A11"/><stop offset="1" stop-color="#1C3A1F"/></linearGradient>',
             '</defs>',
             f'<rect width="{w}" height="{h}" fill="#090D0A"/>']
    # The pitch in perspective.
    top, bottom = h * 0.38, h * 1.05
    tl, tr = w * 0.30, w * 0.95
    bl, br = -w * 0.10, w * 1.25
    parts.append(f'<polygon points="{tl},{top} {tr},{top} {br},{bottom} {bl},{bottom}" fill="url(#grass)"/>')
    for k in range(1, 9):
        t = k / 9
        y = top + (bottom - top) * t * t
        xl = tl + (bl - tl) * t * t
        xr = tr + (br - tr) * t * t
        if k % 2:
            parts.append(f'<line x1="{xl:.0f}" y1="{y:.0f}" x2="{xr:.0f}" y2="{y:.0f}" stroke="#FFFFFF" stroke-opacity="0.05" stroke-width="{8 + 30 * t:.0f}"/>')
    line = 'stroke="#FFFFFF" stroke-opacity="0.35" fill="none"'
    parts.append(f'<polygon points="{tl + 30},{top + 8} {tr - 30},{top + 8} {br - 120},{bottom - 40} {bl + 120},{bottom - 40}" {line} stroke-width="3"/>')
    mx = (tl + tr) / 2
    parts.append(f'<line x1="{mx:.0f}" y1="{top + 8}" x2="{(bl + br) / 2:.0f}" y2="{bottom - 40}" {line} stroke-width="3"/>')
    parts.append(f'<ellipse cx="{w * 0.58:.0f}" cy="{h * 0.64:.0f}" rx="{w * 0.16:.0f}" ry="{h * 0.09:.0f}" {line} stroke-width="3"/>')
    # Floodlights and beams.
    for k in range(4):
        x = w * (0.35 + 0.2 * k) + rnd.uniform(-30, 30)
        parts.append(f'<polygon points="{x - 6},0 {x + 6},0 {x + 220 - 140 * k},{h} {x - 120 - 60 * k},{h}" fill="{c}" opacity="0.05"/>')
        parts.append(f'<circle cx="{x:.0f}" cy="{h * 0.06:.0f}" r="5" fill="#FFFFFF" opacity="0.8"/>')
    parts.append(f'<rect width="{w}" height="{h}" fill="url(#glow)"/>')
    # The mark, large and faint, on the right.
    parts.append(f'<g opacity="0.22">{mark(c, 0.62, w * 0.58, h * 0.12)}</g>')
    parts.append(ball(w * 0.74, h * 0.74, 34, "#FFFFFF", fill="#090D0A", width=5))
    parts.append("</svg>")
    return "".join(parts)


def run(*cmd):
    subprocess.run(cmd, check=True)


ICO_SIDES = (16, 20, 24, 32, 40, 48, 64, 256)


def write_ico(pngs, out):
    """An icon file of PNG images: the header, one directory entry per image, the images."""
    import struct
    head = struct.pack("<HHH", 0, 1, len(pngs))
    offset = 6 + 16 * len(pngs)
    entries, data = b"", b""
    for side, png in pngs:
        entries += struct.pack("<BBBBHHII", side % 256, side % 256, 0, 0, 1, 32, len(png), offset + len(data))
        data += png
    with open(out, "wb") as f:
        f.write(head + entries + data)


def make_ico(svg_to_png, tmp):
    pngs = []
    for side in ICO_SIDES:
        png = os.path.join(tmp, "icon-%d.png" % side)
        svg_to_png(icon_svg(), png, side, side)
        with open(png, "rb") as f:
            pngs.append((side, f.read()))
    write_ico(pngs, os.path.join(ROOT, "icons", "icon.ico"))


def main():
    tmp = tempfile.mkdtemp()
    def svg_to_png(svg, out, w=None, h=None):
        src = os.path.join(tmp, "in.svg")
        with open(src, "w", encoding="utf-8") as f:
            f.write(svg)
        cmd = ["rsvg-convert", "-f", "png", "-o", out]
        if w:
            cmd += ["-w", str(w), "-h", str(h)]
        run(*cmd, src)

    with open(os.path.join(ROOT, "icons", "icon.svg"), "w", encoding="utf-8") as f:
        f.write(icon_svg())
    svg_to_png(icon_svg(), os.path.join(ROOT, "icons", "icon.png"))
    make_ico(svg_to_png, tmp)
    os.makedirs(os.path.join(ROOT, "ui", "img", "covers"), exist_ok=True)
    svg_to_png(logo_svg(), os.path.join(ROOT, "ui", "img", "logo.png"))
    for name, rgb, seed in COVERS:
        png = os.path.join(tmp, name + ".png")
        svg_to_png(cover_svg(rgb, seed), png, 1280, 720)
        run("cwebp", "-quiet", "-q", "80", png, "-o", os.path.join(ROOT, "ui", "img", "covers", name + ".webp"))


if __name__ == "__main__":
    main()
