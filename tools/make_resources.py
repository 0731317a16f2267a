#!/usr/bin/python3
"""Regenerates the embedded resources in Resources/.

Needs Debian's python3-pil, python3-numpy and python3-fonttools, and the font
package fonts-jetbrains-mono. Run from anywhere:  /usr/bin/python3 tools/make_resources.py

Outputs (all deterministic for a given set of library versions):
  JetBrainsMono-Bold.ttf, JetBrainsMono-Medium.ttf  Debian's fonts plus the glyphs our texts need
  JetBrainsMono-LICENSE.txt                          licence text of the fonts
  bg_sidechain.jpg        2480 x 1635 photograph of the rack the editor sits in
  knob_sidechain.png      320 x 320 RGBA knob cap, pointer straight up
  lamp_off_sidechain.png  320 x 320 RGBA unlit panel lamp (grey lens, chrome bezel)
  lamp_on_sidechain.png   320 x 320 RGBA lit panel lamp
  kebb_logo_sphere.svg    white sphere-and-arrow mark, view box 3810 x 3811
"""

import math
import os
import shutil

import numpy as np
from PIL import Image, ImageFilter

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.normpath(os.path.join(HERE, "..", "Resources"))
FONT_DIR = "/usr/share/fonts/truetype/jetbrains-mono"
FONT_LICENCE = "/usr/share/doc/fonts-jetbrains-mono/copyright"


# ---------------------------------------------------------------- helpers

def smoothstep(e0, e1, x):
    t = np.clip((x - e0) / (e1 - e0), 0.0, 1.0)
    return t * t * (3.0 - 2.0 * t)


def grid(size, ss):
    """Pixel-centre coordinates of a supersampled square, in units of the half-width (-1..1)."""
    n = size * ss
    c = (np.arange(n) + 0.5) / n * 2.0 - 1.0
    x, y = np.meshgrid(c, c)
    return x, y


def downsample(rgba, ss):
    """Box-filters a supersampled float RGBA array with premultiplied alpha."""
    h, w, _ = rgba.shape
    pre = rgba.copy()
    pre[..., :3] *= pre[..., 3:4]
    pre = pre.reshape(h // ss, ss, w // ss, ss, 4).mean(axis=(1, 3))
    a = pre[..., 3:4]
    out = pre.copy()
    out[..., :3] = np.where(a > 1e-6, pre[..., :3] / np.maximum(a, 1e-6), 0.0)
    return out


def to_image(rgba):
    return Image.fromarray((np.clip(rgba, 0.0, 1.0) * 255.0 + 0.5).astype(np.uint8), "RGBA")


def noise(shape, seed, blur=0.0):
    rng = np.random.default_rng(seed)
    n = rng.standard_normal(shape).astype(np.float32)
    if blur > 0:
        img = Image.fromarray(((n * 40) + 128).clip(0, 255).astype(np.uint8), "L")
        img = img.filter(ImageFilter.GaussianBlur(blur))
        n = (np.asarray(img, np.float32) - 128.0) / 40.0
        n /= max(n.std(), 1e-6)
    return n


# ---------------------------------------------------------------- fonts

def add_bar_glyph(path_in, path_out, half_width):
    """Adds U+275A HEAVY VERTICAL BAR (the pause sign's bar), which Debian's build lacks."""
    from fontTools.ttLib import TTFont
    from fontTools.pens.ttGlyphPen import TTGlyphPen

    font = TTFont(path_in)
    cmap = font.getBestCmap()
    if 0x275A not in cmap:
        name = "uni275A"
        pen = TTGlyphPen(None)
        x0, x1 = 300 - half_width, 300 + half_width
        pen.moveTo((x0, 0))
        pen.lineTo((x0, 730))
        pen.lineTo((x1, 730))
        pen.lineTo((x1, 0))
        pen.closePath()
        glyph = pen.glyph()
        order = font.getGlyphOrder() + [name]
        font.setGlyphOrder(order)
        font["glyf"].glyphs[name] = glyph
        font["glyf"].glyphOrder = order
        glyph.recalcBounds(font["glyf"])
        font["hmtx"].metrics[name] = (600, x0)
        for table in font["cmap"].tables:
            if table.isUnicode():
                table.cmap[0x275A] = name
        font["maxp"].numGlyphs = len(order)
    font.save(path_out)


def make_fonts():
    add_bar_glyph(os.path.join(FONT_DIR, "JetBrainsMono-Bold.ttf"),
                  os.path.join(OUT, "JetBrainsMono-Bold.ttf"), 130)
    add_bar_glyph(os.path.join(FONT_DIR, "JetBrainsMono-Medium.ttf"),
                  os.path.join(OUT, "JetBrainsMono-Medium.ttf"), 115)
    with open(FONT_LICENCE, encoding="utf-8") as f:
        text = f.read()
    with open(os.path.join(OUT, "JetBrainsMono-LICENSE.txt"), "w", encoding="utf-8") as f:
        f.write("JetBrains Mono, Bold and Medium, taken from Debian's fonts-jetbrains-mono package.\n"
                "The font software itself is under the SIL Open Font License 1.1 (see the font's\n"
                "name table and https://scripts.sil.org/OFL); tools/make_resources.py adds one glyph,\n"
                "U+275A HEAVY VERTICAL BAR, drawn as a plain rectangle.\n\n"
                "Debian's copyright file for the package follows.\n\n")
        f.write(text)


# ---------------------------------------------------------------- lamps

def make_lamp(lit):
    size, ss = 320, 3
    x, y = grid(size, ss)
    r = np.hypot(x, y)
    ang = np.arctan2(y, x)
    # Light comes from the upper left.
    lx, ly = -0.62, -0.78
    rgba = np.zeros(x.shape + (4,), np.float32)

    # Chrome bezel: a rounded ring from 0.76 to 0.97, lit from the upper left.
    t = np.clip((r - 0.76) / (0.97 - 0.76), 0.0, 1.0)
    nrm = np.sin(t * math.pi) * 0.0 + (t - 0.5) * 2.0            # -1 inner edge .. +1 outer edge
    facing = (x * lx + y * ly) / np.maximum(r, 1e-6)             # +1 towards the light
    shade = 0.52 + 0.30 * facing * nrm - 0.10 * np.abs(nrm) ** 3
    shade += 0.35 * np.exp(-((t - 0.30) ** 2) / 0.008) * np.clip(facing, 0, 1) ** 2   # hot line
    shade -= 0.22 * np.exp(-((t - 0.70) ** 2) / 0.010) * np.clip(facing, 0, 1)        # reflected dark band
    turning = 0.02 * np.sin(r * 900.0) + 0.008 * noise(x.shape, 11, 1.5)
    shade = np.clip(shade + turning, 0.05, 0.98)
    bezel = np.stack([shade * 0.97, shade * 0.99, shade * 1.03], -1)

    # Groove between glass and bezel.
    groove = np.full(x.shape + (3,), 0.06, np.float32)

    # Grey glass dome with a prismatic ring pattern and a specular highlight.
    q = np.clip(r / 0.73, 0.0, 1.0)
    dome = np.sqrt(np.clip(1.0 - q * q, 0.0, 1.0))
    lam = np.clip(0.55 + 0.45 * (x / 0.73 * lx + y / 0.73 * ly) * 0.6 + 0.4 * dome, 0.0, 1.0)
    prism = 0.5 + 0.5 * np.cos(q * 7.0 * math.pi)
    if lit:
        lum = 0.48 + 0.36 * np.exp(-(q / 0.55) ** 2) + 0.08 * lam + 0.05 * prism * (1 - q)
        lum -= 0.14 * smoothstep(0.75, 1.0, q)
    else:
        lum = 0.22 + 0.20 * lam * dome + 0.05 * prism - 0.08 * smoothstep(0.7, 1.0, q)
    hx, hy = x + 0.26, y + 0.30
    spec = np.exp(-((hx / 0.16) ** 2 + (hy / 0.10) ** 2))
    spec2 = 0.5 * np.exp(-(((x - 0.30) / 0.10) ** 2 + ((y - 0.33) / 0.06) ** 2))
    lum = lum + (1.0 - lum) * np.clip(spec * 1.05 + spec2 * (0.6 if lit else 0.35), 0, 1)
    lum += 0.012 * noise(x.shape, 12 + int(lit), 0.8)
    lum = np.clip(lum, 0.0, 1.0)
    glass = np.stack([lum, lum, lum * 1.01], -1)

    w_glass = 1.0 - smoothstep(0.725, 0.735, r)
    w_bezel = smoothstep(0.755, 0.765, r)
    col = glass * w_glass[..., None] + bezel * w_bezel[..., None] \
        + groove * (1.0 - w_glass - w_bezel)[..., None]
    rgba[..., :3] = col
    rgba[..., 3] = 1.0 - smoothstep(0.965, 0.975, r)
    rgba = downsample(rgba, ss)
    name = "lamp_on_sidechain.png" if lit else "lamp_off_sidechain.png"
    to_image(rgba).save(os.path.join(OUT, name), optimize=True)


# ---------------------------------------------------------------- knob cap

def make_knob():
    size, ss = 320, 3
    x, y = grid(size, ss)
    R = 0.96                                     # outer radius in half-widths
    r = np.hypot(x, y) / R
    theta = np.arctan2(x, -y)                     # clockwise from straight up
    lx, ly = -0.6, -0.8
    facing = (x * lx + y * ly) / np.maximum(np.hypot(x, y), 1e-6)
    base = np.array([0.15, 0.16, 0.185], np.float32)

    # Knurled skirt: 64 ridges with rounded flanks.
    ridges = 64
    ph = (theta / (2 * math.pi) * ridges) % 1.0
    flank = np.cos(ph * 2 * math.pi)              # +1 on the crest
    side = np.sin(ph * 2 * math.pi)
    skirt = 0.30 + 0.16 * flank + 0.16 * side * facing + 0.10 * facing
    skirt *= 0.85 + 0.15 * smoothstep(0.80, 0.9, r)
    skirt -= 0.18 * smoothstep(0.95, 1.0, r)

    # Bevel ring between skirt and face.
    bev_t = np.clip((r - 0.76) / 0.06, 0, 1)
    bevel = 0.42 + 0.38 * facing * (1 - 2 * np.abs(bev_t - 0.5)) + 0.1 * facing

    # Turned face: concentric lathe marks and the conical sheen of spun metal.
    rr = r / 0.76
    lathe = 0.03 * np.sin(rr * 420.0) + 0.02 * np.sin(rr * 157.0 + 1.3)
    grain = 0.018 * noise(x.shape, 21, 0.6)
    cone = 0.16 * np.cos(2.0 * (theta + 0.65)) ** 8 + 0.08 * np.cos(2.0 * (theta + 0.65))
    dome = 0.08 * (1 - rr ** 2) + 0.10 * facing * rr
    face = 0.33 + cone + dome + lathe + grain
    dimple = np.exp(-(rr / 0.09) ** 2)
    face -= 0.10 * dimple * (0.6 + 0.4 * facing)

    shade = np.where(r < 0.76, face, np.where(r < 0.82, bevel, skirt))
    col = np.clip(0.72 * shade[..., None] * (base / base.mean()), 0.0, 1.0)

    # Engraved pointer straight up: a dark slot with a white fill and a lit lower lip.
    px = np.abs(x) / R
    py = -y / R
    slot = (px < 0.030) & (py > 0.22) & (py < 0.72)
    fill = (px < 0.020) & (py > 0.235) & (py < 0.705)
    col = np.where(slot[..., None], col * 0.25, col)
    col = np.where(fill[..., None], np.array([0.93, 0.95, 0.97], np.float32), col)

    rgba = np.zeros(x.shape + (4,), np.float32)
    rgba[..., :3] = col
    rgba[..., 3] = 1.0 - smoothstep(0.994, 1.002, r)
    rgba = downsample(rgba, ss)
    to_image(rgba).save(os.path.join(OUT, "knob_sidechain.png"), optimize=True)


# ---------------------------------------------------------------- background

def make_background():
    W, H = 2480, 1635
    scale = 2                                     # drawn at half size, then upscaled and grained
    w, h = W // scale, H // scale
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float32)
    u, v = xx / w, yy / h
    img = np.zeros((h, w, 3), np.float32)

    # Rack floor behind the chassis.
    img[:] = np.array([0.02, 0.025, 0.04])

    def rounded_mask(x0, y0, x1, y1, rad):
        cx = np.clip(xx, x0 + rad, x1 - rad)
        cy = np.clip(yy, y0 + rad, y1 - rad)
        d = np.hypot(xx - cx, yy - cy) - rad
        return np.clip(0.5 - d, 0.0, 1.0)

    def put(mask, colour):
        nonlocal img
        img = img * (1 - mask[..., None]) + mask[..., None] * np.asarray(colour, np.float32)

    # Anodised navy chassis with a diagonal light fall-off.
    m = rounded_mask(2, 2, w - 2, h - 2, 20)
    chassis = np.stack([0.105 - 0.06 * (u + v) / 2, 0.145 - 0.08 * (u + v) / 2, 0.25 - 0.13 * (u + v) / 2], -1)
    chassis += 0.012 * noise((h, w), 31, 2.0)[..., None]
    img = img * (1 - m[..., None]) + chassis * m[..., None]

    rng = np.random.default_rng(5756)
    # Modules around the border: faceplates with vents, lamps and jacks.
    for i in range(46):
        bw, bh = rng.uniform(24, 80), rng.uniform(14, 42)
        edge = rng.integers(4)
        if edge == 0:
            bx, by = rng.uniform(10, w - bw - 10), rng.uniform(8, 20)
        elif edge == 1:
            bx, by = rng.uniform(10, w - bw - 10), rng.uniform(h - bh - 20, h - bh - 8)
        elif edge == 2:
            bx, by = rng.uniform(8, 18), rng.uniform(10, h - bh - 10)
        else:
            bx, by = rng.uniform(w - bw - 18, w - bw - 8), rng.uniform(10, h - bh - 10)
        put(rounded_mask(bx + 2, by + 3, bx + bw + 2, by + bh + 3, 3) * 0.55, (0, 0, 0))
        tone = [(0.09, 0.20, 0.26), (0.10, 0.14, 0.30), (0.15, 0.16, 0.19)][i % 3]
        face = rounded_mask(bx, by, bx + bw, by + bh, 2.5)
        put(face, tone)
        put(rounded_mask(bx, by, bx + bw, by + 1.5, 1) * face, np.asarray(tone) * 1.8)
        for k in range(4):
            ly = by + 4 + k * bh / 4.8
            put(rounded_mask(bx + 4, ly, bx + bw * 0.55, ly + 0.9, 0.4) * 0.7, (0.30, 0.52, 0.62))
        lamp = [(1.0, 0.55, 0.15), (0.25, 0.55, 1.0), (0.95, 0.2, 0.25), (0.3, 1.0, 0.5)][rng.integers(4)]
        cx, cy = bx + bw - 8, by + bh / 2
        d = np.hypot(xx - cx, yy - cy)
        put(np.clip(1.0 - d / 9.0, 0, 1) ** 2 * 0.35, lamp)
        put(np.clip(2.2 - d, 0, 1), np.asarray(lamp) * 0.9 + 0.1)

    # Patch cables crossing the border.
    cable_cols = [(1.0, 0.54, 0.16), (0.23, 0.48, 1.0), (0.88, 0.19, 0.23)]
    for j in range(9):
        x0 = rng.uniform(20, w - 20)
        y0 = 13 if rng.random() < 0.5 else h - 13
        x1 = rng.uniform(20, w - 20)
        y1 = 19 if y0 < h / 2 else h - 19       # a cable runs along its own edge
        pts = []
        for s in np.linspace(0, 1, 1600):
            p0, p1 = np.array([x0, y0]), np.array([x0 + 40, y0 + 0.1 * (y1 - y0)])
            p2, p3 = np.array([x1 - 40, y1 - 12 * np.sign(y1 - h / 2)]), np.array([x1, y1])
            pts.append((1 - s) ** 3 * p0 + 3 * (1 - s) ** 2 * s * p1 + 3 * (1 - s) * s * s * p2 + s ** 3 * p3)
        col = np.asarray(cable_cols[j % 3], np.float32)
        cable = np.zeros((h, w), np.float32)
        hi = np.zeros((h, w), np.float32)
        for p in pts[::2]:
            x0i, y0i = int(p[0]) - 4, int(p[1]) - 4
            if x0i < 0 or y0i < 0 or x0i + 9 > w or y0i + 9 > h:
                continue
            d = np.hypot(xx[y0i:y0i + 9, x0i:x0i + 9] - p[0], yy[y0i:y0i + 9, x0i:x0i + 9] - p[1])
            cable[y0i:y0i + 9, x0i:x0i + 9] = np.maximum(cable[y0i:y0i + 9, x0i:x0i + 9], np.clip(2.6 - d, 0, 1))
            hi[y0i:y0i + 9, x0i:x0i + 9] = np.maximum(hi[y0i:y0i + 9, x0i:x0i + 9],
                                                     np.clip(1.0 - np.hypot(xx[y0i:y0i + 9, x0i:x0i + 9] - p[0] + 0.8,
                                                                            yy[y0i:y0i + 9, x0i:x0i + 9] - p[1] + 0.8), 0, 1))
        put(np.roll(np.roll(cable, 3, 0), 2, 1) * 0.5, (0, 0, 0))
        put(cable, col * 0.75)
        put(hi * 0.6, col * 0.5 + 0.5)

    # Smoked glass window in the middle, with an edge highlight and a soft reflection.
    g = rounded_mask(25, 23, w - 25, h - 23, 9)
    put(g * 0.93, (0.027, 0.043, 0.086))
    edge_hi = rounded_mask(25, 23, w - 25, h - 23, 9) - rounded_mask(26, 24, w - 26, h - 24, 8)
    put(np.clip(edge_hi, 0, 1) * 0.35, (0.8, 0.9, 1.0))
    refl = np.clip(1.0 - (u * 1.2 + v * 0.9) / 0.55, 0, 1) ** 2 * 0.045 * g
    img += refl[..., None]

    # Outer bevel lines of the chassis.
    ring = rounded_mask(2, 2, w - 2, h - 2, 20) - rounded_mask(3, 3, w - 3, h - 3, 19)
    put(np.clip(ring, 0, 1) * 0.3, (0.8, 0.9, 1.0))

    # Vignette, as a lens shows it.
    vig = 1.0 - 0.35 * (((u - 0.5) * 1.3) ** 2 + ((v - 0.5) * 1.5) ** 2)
    img *= vig[..., None]

    big = Image.fromarray((np.clip(img, 0, 1) * 255 + 0.5).astype(np.uint8), "RGB")
    big = big.filter(ImageFilter.GaussianBlur(0.6)).resize((W, H), Image.BICUBIC)
    arr = np.asarray(big, np.float32) / 255.0
    arr += (0.006 * noise((H, W), 41, 1.0))[..., None]
    out = Image.fromarray((np.clip(arr, 0, 1) * 255 + 0.5).astype(np.uint8), "RGB")
    out.save(os.path.join(OUT, "bg_sidechain.jpg"), quality=82, optimize=True, progressive=False,
             subsampling=2)


# ---------------------------------------------------------------- logo

def make_logo():
    cx, cy, r = 1905.0, 1905.5, 1480.0
    sw = 130
    parts = []
    parts.append(f'<circle cx="{cx:.1f}" cy="{cy:.1f}" r="{r:.1f}" fill="none" stroke="#ffffff" stroke-width="{sw}"/>')
    for k in (0.42, 0.82):
        parts.append(f'<ellipse cx="{cx:.1f}" cy="{cy:.1f}" rx="{k * r:.1f}" ry="{r:.1f}" fill="none" '
                     f'stroke="#ffffff" stroke-width="{sw * 0.8:.0f}"/>')
    for dy, half in ((-0.45, 0.89), (0.0, 1.0), (0.45, 0.89)):
        y = cy + dy * r
        parts.append(f'<line x1="{cx - half * r:.1f}" y1="{y:.1f}" x2="{cx + half * r:.1f}" y2="{y:.1f}" '
                     f'stroke="#ffffff" stroke-width="{sw * 0.8:.0f}"/>')
    # Orbit swoosh around the sphere ending in an arrowhead.
    x0, y0 = cx - 1.18 * r, cy + 0.30 * r
    c1x, c1y = cx - 0.5 * r, cy + 1.22 * r
    c2x, c2y = cx + 0.9 * r, cy + 0.9 * r
    x1, y1 = cx + 1.12 * r, cy - 0.02 * r
    parts.append(f'<path d="M {x0:.1f} {y0:.1f} C {c1x:.1f} {c1y:.1f} {c2x:.1f} {c2y:.1f} {x1:.1f} {y1:.1f}" '
                 f'fill="none" stroke="#ffffff" stroke-width="{sw * 1.5:.0f}" stroke-linecap="round"/>')
    # Arrowhead along the end tangent.
    tx, ty = x1 - c2x, y1 - c2y
    n = math.hypot(tx, ty)
    tx, ty = tx / n, ty / n
    nx, ny = -ty, tx
    L, Wd = 520.0, 300.0
    tip = (x1 + tx * L * 0.55, y1 + ty * L * 0.55)
    b1 = (x1 - tx * L * 0.45 + nx * Wd, y1 - ty * L * 0.45 + ny * Wd)
    b2 = (x1 - tx * L * 0.45 - nx * Wd, y1 - ty * L * 0.45 - ny * Wd)
    parts.append(f'<path d="M {tip[0]:.1f} {tip[1]:.1f} L {b1[0]:.1f} {b1[1]:.1f} L {b2[0]:.1f} {b2[1]:.1f} Z" '
                 f'fill="#ffffff"/>')
    # Glint on the upper left of the sphere.
    parts.append(f'<ellipse cx="{cx - 0.55 * r:.1f}" cy="{cy - 0.58 * r:.1f}" rx="{0.16 * r:.1f}" ry="{0.10 * r:.1f}" '
                 f'fill="#ffffff" transform="rotate(-35 {cx - 0.55 * r:.1f} {cy - 0.58 * r:.1f})"/>')
    svg = ('<?xml version="1.0" encoding="UTF-8"?>\n'
           '<svg xmlns="http://www.w3.org/2000/svg" version="1.1" width="3810" height="3811" viewBox="0 0 3810 3811">\n'
           '  <g id="kebb-sphere">\n    ' + "\n    ".join(parts) + "\n  </g>\n</svg>\n")
    with open(os.path.join(OUT, "kebb_logo_sphere.svg"), "w", encoding="utf-8") as f:
        f.write(svg)


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    make_fonts()
    make_lamp(False)
    make_lamp(True)
    make_knob()
    make_logo()
    make_background()
    for name in sorted(os.listdir(OUT)):
        print(f"{os.path.getsize(os.path.join(OUT, name)):9d}  {name}")
