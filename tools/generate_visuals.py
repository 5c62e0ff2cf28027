#!/usr/bin/env python3
"""Writes QUAVIR's visual bundles into resources/.

For the default visual and each of the 16 models:

- vertex[_N].frag: the pass-through vertex shader both programs share;
- fb_fragment[_N].frag: the feedback pass, run once a frame into a texture that
  the next frame reads back ("textureBuffer");
- output_fragment[_N].frag: the pass to the screen, from the feedback result;
- settings[_N].xml: the scene: frame rate, feedback passes, whether the
  feedback target is cleared after each swap, and one texture, a PNG made here
  and stored as the framework's memory-block text (byte count, ".", 6 bits a
  character).

Everything is seeded, so running it again gives byte-identical files:

    python3 tools/generate_visuals.py [output-folder]
    python3 tools/generate_visuals.py --check [folder]   # exit 1 if the files differ

The shaders are GLSL "#version 330 core". Every visual reads the same inputs,
each in its own way: the 186-value list ("data", position i at (i / 185, 0)),
the output level ("rms"), the patch's analysis values ("hf_rms", "lf_rms",
"feedback_a", "feedback_b"), the last note and velocity, the mod wheel, the pad
("previousMouse" is the point now, "mouse" the point one frame earlier, both in
pixels from the bottom left), the frame count ("time", 60 a second) and the
fading flash after a randomise ("random_effect"). The output shaders draw the
crosshair when "show_crosshair" is 1.

The scene texture of each visual is tileable: red and green hold smooth noise
of two scales, blue a pattern of the visual's own (cells, stars, ridges,
fibres, ripples), so the shaders take their noise from a texture lookup rather
than computing it, which keeps a frame cheap on a software rasteriser.
"""

import math
import os
import random
import struct
import sys
import zlib

SEED_BASE = 0x0516A7E5
TEXTURE_SIZE = 256

# ---------------------------------------------------------------------------
# PNG and the memory-block text form.
# ---------------------------------------------------------------------------


def png_bytes(width, height, rows):
    """An 8-bit RGB PNG; each row a bytes object of width * 3, filtered with 'Up'."""
    def chunk(kind, payload):
        body = kind + payload
        return struct.pack(">I", len(payload)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = bytearray()
    previous = bytes(width * 3)
    for row in rows:
        raw.append(2)  # filter "Up": each byte minus the one above it
        raw.extend((a - b) & 0xFF for a, b in zip(row, previous))
        previous = row
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


ALPHABET = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def memory_block_text(data):
    """The byte count, '.', then the bytes at 6 bits a character, least significant bits first."""
    count = (len(data) * 8 + 5) // 6
    out = []
    padded = data + b"\x00\x00\x00"
    for i in range(0, len(data), 3):
        v = padded[i] | (padded[i + 1] << 8) | (padded[i + 2] << 16)
        out.append(ALPHABET[v & 63] + ALPHABET[(v >> 6) & 63] + ALPHABET[(v >> 12) & 63] + ALPHABET[(v >> 18) & 63])
    return "%d.%s" % (len(data), "".join(out)[:count])


# ---------------------------------------------------------------------------
# Tileable noise for the scene textures.
# ---------------------------------------------------------------------------


def smooth(t):
    return t * t * (3.0 - 2.0 * t)


def value_noise(rng, size, period):
    """Smooth value noise that tiles over `size` pixels with `period` cells a side, 0..1."""
    lattice = [[rng.random() for _ in range(period)] for _ in range(period)]
    cell = size / period
    xs = []
    for x in range(size):
        fx = x / cell
        i = int(fx)
        xs.append((i % period, (i + 1) % period, smooth(fx - i)))
    # Along x for every lattice row first, then along y.
    rows = []
    for j in range(period):
        lat = lattice[j]
        rows.append([lat[a] + (lat[b] - lat[a]) * t for a, b, t in xs])
    out = []
    for y in range(size):
        fy = y / cell
        j = int(fy)
        r0, r1, t = rows[j % period], rows[(j + 1) % period], smooth(fy - j)
        out.append([a + (b - a) * t for a, b in zip(r0, r1)])
    return out


def fbm(rng, size, base, octaves):
    total = [[0.0] * size for _ in range(size)]
    amplitude, weight = 1.0, 0.0
    period = base
    for _ in range(octaves):
        layer = value_noise(rng, size, period)
        for y in range(size):
            row, add = total[y], layer[y]
            for x in range(size):
                row[x] += add[x] * amplitude
        weight += amplitude
        amplitude *= 0.5
        period *= 2
    return [[v / weight for v in row] for row in total]


def stretch(field):
    """Spreads a field over 0..1 so the texture uses its whole range."""
    lo = min(min(r) for r in field)
    hi = max(max(r) for r in field)
    span = (hi - lo) or 1.0
    return [[(v - lo) / span for v in row] for row in field]


def cells(rng, size, count):
    """Distance to the nearest of count x count jittered points (tiling), 0 at a point."""
    step = size / count
    points = [[(i + rng.random()) * step, (j + rng.random()) * step] for j in range(count) for i in range(count)]
    grid = {}
    for p in points:
        grid[(int(p[0] // step), int(p[1] // step))] = p
    out = []
    for y in range(size):
        cy = int(y // step)
        row = []
        for x in range(size):
            cx = int(x // step)
            best = 1e9
            for dj in (-1, 0, 1):
                for di in (-1, 0, 1):
                    gx, gy = (cx + di) % count, (cy + dj) % count
                    px, py = grid[(gx, gy)]
                    px += (cx + di - gx) * step
                    py += (cy + dj - gy) * step
                    d = (px - x) ** 2 + (py - y) ** 2
                    if d < best:
                        best = d
            row.append(min(1.0, math.sqrt(best) / step))
        out.append(row)
    return out


def stars(rng, size, count):
    field = [[0.0] * size for _ in range(size)]
    for _ in range(count):
        cx, cy = rng.random() * size, rng.random() * size
        radius = 0.6 + rng.random() ** 3 * 2.2
        bright = 0.35 + 0.65 * rng.random()
        r = int(radius * 3) + 1
        for dy in range(-r, r + 1):
            for dx in range(-r, r + 1):
                x, y = int(cx + dx) % size, int(cy + dy) % size
                d = math.hypot(int(cx + dx) + 0.5 - cx, int(cy + dy) + 0.5 - cy)
                v = bright * math.exp(-(d / radius) ** 2 * 2.0)
                if v > field[y][x]:
                    field[y][x] = v
    return field


def ridges(rng, size, base):
    noise = fbm(rng, size, base, 4)
    return [[1.0 - abs(2.0 * v - 1.0) ** 0.7 for v in row] for row in noise]


def fibres(rng, size):
    """Long threads along x, wavering in y."""
    warp = fbm(rng, size, 4, 2)
    phase = [rng.random() * 6.2831853 for _ in range(3)]
    out = []
    for y in range(size):
        row = []
        for x in range(size):
            w = warp[y][x]
            v = 0.5 + 0.5 * math.sin((y / size * 24.0 + w * 3.0) * 6.2831853 + phase[0])
            row.append(v ** 6)
        out.append(row)
    return out


def rings(rng, size):
    noise = fbm(rng, size, 4, 3)
    return [[0.5 + 0.5 * math.sin(noise[y][x] * 40.0) for x in range(size)] for y in range(size)]


def texture_png(seed, pattern):
    rng = random.Random(seed)
    size = TEXTURE_SIZE
    red = stretch(fbm(rng, size, 4, 4))
    green = stretch(fbm(rng, size, 16, 3))
    kind, amount = pattern
    if kind == "cells":
        blue = cells(rng, size, amount)
    elif kind == "stars":
        blue = stars(rng, size, amount)
    elif kind == "ridges":
        blue = stretch(ridges(rng, size, amount))
    elif kind == "fibres":
        blue = fibres(rng, size)
    elif kind == "rings":
        blue = rings(rng, size)
    else:
        blue = stretch(fbm(rng, size, amount, 2))
    rows = []
    for y in range(size):
        row = bytearray()
        for x in range(size):
            row.extend((int(red[y][x] * 255.0 + 0.5), int(green[y][x] * 255.0 + 0.5), int(blue[y][x] * 255.0 + 0.5)))
        rows.append(bytes(row))
    return png_bytes(size, size, rows)


def scene_xml(clear_on_swap, texture_text):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<ROOT fps="60" fbopass="1" clearOnSwap="%d" showPlugin="0">\n'
            '  <TEXTURES texture1="%s" texture2="" texture3="" texture4=""/>\n'
            '</ROOT>\n') % (1 if clear_on_swap else 0, texture_text)


# ---------------------------------------------------------------------------
# Shaders.
# ---------------------------------------------------------------------------

VERTEX = """#version 330 core
in vec2 position;
in vec2 texCoord;
out vec2 vUv;
void main()
{
    vUv = texCoord;
    gl_Position = vec4 (position, 0.0, 1.0);
}
"""

# What both passes share: the inputs and small helpers.
COMMON = """
uniform sampler2D data;
uniform sampler2D texture1;
uniform vec2 resolution;
uniform float time;
uniform vec2 mouse;
uniform vec2 previousMouse;
uniform float rms;
uniform float hf_rms;
uniform float lf_rms;
uniform float feedback_a;
uniform float feedback_b;
uniform float note;
uniform float velocity;
uniform float mod_wheel;
uniform float extraParams[16];
uniform float random_effect;

const float TAU = 6.28318530718;

// Position i (0..185) of the control list.
float P (int i) { return texture (data, vec2 (float (i) / 185.0, 0.0)).r; }

float seconds() { return time / 60.0; }

// The pad now and one frame earlier, 0..1 with y up.
vec2 padNow() { return previousMouse / max (resolution, vec2 (1.0)); }
vec2 padBefore() { return mouse / max (resolution, vec2 (1.0)); }

// The output level as 0..1 with a soft knee.
float level() { return 1.0 - exp (-7.0 * rms); }

// Pitch class (0..1 around the octave) and height (0..1) of the last note.
float pitchClass() { return fract (note * 127.0 / 12.0); }
float pitchHeight() { return clamp ((note * 127.0 - 24.0) / 72.0, 0.0, 1.0); }

// Centred coordinates with square pixels, the short side spanning -0.5..0.5.
vec2 centred (vec2 uv) { return (uv - 0.5) * vec2 (resolution.x / max (resolution.y, 1.0), 1.0); }
vec2 centredPad() { return centred (padNow()); }

// Noise from the scene texture: r is broad, g fine, b the visual's own pattern.
vec4 tex (vec2 p) { return texture (texture1, p); }
float fbm (vec2 p)
{
    return 0.55 * tex (p).r + 0.3 * tex (p * 2.03 + 0.17).r + 0.15 * tex (p * 4.11 + 0.41).g;
}

vec3 cosinePalette (float t, vec3 a, vec3 b, vec3 c, vec3 d) { return a + b * cos (TAU * (c * t + d)); }

vec3 hsv (float h, float s, float v)
{
    vec3 k = clamp (abs (mod (h * 6.0 + vec3 (0.0, 4.0, 2.0), 6.0) - 3.0) - 1.0, 0.0, 1.0);
    return v * mix (vec3 (1.0), k, s);
}

mat2 rotation (float a) { float c = cos (a), s = sin (a); return mat2 (c, s, -s, c); }
"""

FEEDBACK_HEAD = """#version 330 core
in vec2 vUv;
out vec4 fragColor;
uniform sampler2D textureBuffer;
uniform int swap;
""" + COMMON + """
vec4 previous (vec2 uv) { return texture (textureBuffer, uv); }
"""

OUTPUT_HEAD = """#version 330 core
in vec2 vUv;
out vec4 fragColor;
uniform sampler2D uTexture;
uniform float show_crosshair;
""" + COMMON + """
vec4 feedback (vec2 uv) { return texture (uTexture, uv); }

// The pad's crosshair: two hairlines through the point and a ring around it.
vec3 crosshair (vec3 colour, vec3 ink)
{
    if (show_crosshair < 0.5)
        return colour;
    float w = max (resolution.y / 575.0, 1.0);
    vec2 p = vUv * resolution, c = previousMouse;
    float lines = max (1.0 - smoothstep (0.0, w, abs (p.x - c.x)), 1.0 - smoothstep (0.0, w, abs (p.y - c.y)));
    float ring = 1.0 - smoothstep (0.0, 1.5 * w, abs (length (p - c) - 11.0 * w));
    return mix (colour, ink, max (0.28 * lines, 0.85 * ring));
}

// A gentle vignette and a flash after a randomise.
vec3 finish (vec3 colour, float vignette)
{
    vec2 q = vUv - 0.5;
    colour *= 1.0 - vignette * dot (q, q) * 1.6;
    colour += random_effect * 0.35 * vec3 (1.0, 0.97, 0.9);
    return clamp (colour, 0.0, 1.0);
}
"""

# For the trails that move by less than a texel a frame. Such a pixel reads
# much of itself back, so on the 8-bit feedback texture it is a leaky sum, and
# rounding to the nearest step holds it anywhere within a band some
# 1 / (1 - gain * selfWeight) steps wide: where the motion is slow that is tens
# of steps, and whatever a stroke left there stays for good. settle() steps
# such a pixel away from what it holds (up with ceil, down with floor), so it
# ends within one step of where its inputs put it, whatever it held before;
# pixels that mostly read their neighbours keep plain rounding, which is
# decided by the inputs alone.
SETTLE = """
// The previous frame at uv, interpolated in full precision: the sampler's own
// filtering may round to 8 bits before the shader sees it, and a faint trail
// then reads back a little more than its neighbours hold.
vec3 exact (vec2 uv)
{
    ivec2 size = textureSize (textureBuffer, 0);
    vec2 p = uv * vec2 (size) - 0.5;
    vec2 f = fract (p);
    ivec2 i = ivec2 (floor (p));
    vec3 a = texelFetch (textureBuffer, clamp (i, ivec2 (0), size - 1), 0).rgb;
    vec3 b = texelFetch (textureBuffer, clamp (i + ivec2 (1, 0), ivec2 (0), size - 1), 0).rgb;
    vec3 c = texelFetch (textureBuffer, clamp (i + ivec2 (0, 1), ivec2 (0), size - 1), 0).rgb;
    vec3 d = texelFetch (textureBuffer, clamp (i + ivec2 (1, 1), ivec2 (0), size - 1), 0).rgb;
    return mix (mix (a, b, f.x), mix (c, d, f.x), f.y);
}

vec3 settle (vec3 target, vec2 from)
{
    vec2 offset = abs (from * vec2 (textureSize (textureBuffer, 0)) - gl_FragCoord.xy);
    float selfWeight = max (1.0 - offset.x, 0.0) * max (1.0 - offset.y, 0.0);
    if (selfWeight < 0.25)
        return target;
    vec3 held = floor (texelFetch (textureBuffer, ivec2 (gl_FragCoord.xy), 0).rgb * 255.0 + 0.5);
    vec3 aim = clamp (target, 0.0, 1.0) * 255.0;
    vec3 up = ceil (aim - 1e-3), down = floor (aim + 1e-3);
    return mix (mix (held, up, step (held + 1e-3, aim)), down, step (aim, held - 1e-3)) / 255.0;
}
"""


# Each visual: name, clear on swap, texture pattern, feedback main, output main.
VISUALS = []


def toned_output(exposure, ink, vignette):
    """An output pass that tone-maps the feedback result: exp(-colour * exposure) rolls off the highlights."""
    return """
void main()
{
    vec3 colour = feedback (vUv).rgb;
    colour = 1.0 - exp (-colour * %s);
    fragColor = vec4 (finish (crosshair (colour, vec3 (%s)), %s), 1.0);
}
""" % (exposure, ink, vignette)


def visual(name, clear_on_swap, pattern, feedback, output):
    VISUALS.append((name, clear_on_swap, pattern, feedback, output))


# Default: a calm field of soft colour on the product's light grey-blue, with a
# halo at the pad that swells with the level.
visual("default", True, ("noise", 8), """
void main()
{
    vec2 uv = vUv;
    float t = seconds();
    vec2 p = centred (uv);
    float n = fbm (uv * 0.7 + vec2 (t, t * 0.7) * (0.01 + 0.03 * mod_wheel));
    vec3 base = mix (vec3 (0.894, 0.906, 0.933), vec3 (0.72, 0.78, 0.9), n * 0.6);
    float d = length (p - centredPad());
    float halo = exp (-d * d * (18.0 - 10.0 * level() - 4.0 * velocity)) * (0.25 + 0.75 * level());
    vec3 tint = hsv (pitchClass(), 0.45, 1.0);
    vec3 colour = mix (base, tint, halo * 0.7);
    vec3 before = previous (uv).rgb;
    fragColor = vec4 (mix (colour, before, 0.6), 1.0);
}
""", """
void main()
{
    vec3 colour = feedback (vUv).rgb;
    // One thin line per list position along the bottom edge.
    float i = floor (vUv.x * 186.0);
    float bar = step (vUv.y, 0.04 * P (int (i)));
    colour = mix (colour, vec3 (0.36, 0.4, 0.52), bar * 0.5);
    fragColor = vec4 (finish (crosshair (colour, vec3 (0.2, 0.22, 0.3)), 0.2), 1.0);
}
""")

# 1 Celestium, a bright slow pad: a nebula on a night sky. The pad carries the
# nebula's bright core, the note its hue, the level its glow; stars twinkle
# with the high band; the mod wheel turns the clouds.
visual("Celestium", True, ("stars", 320), """
void main()
{
    vec2 uv = vUv;
    float t = seconds() * (0.35 + P (183));
    vec2 p = centred (uv);
    vec2 core = centredPad();
    vec2 q = rotation (mod_wheel * 1.2 + t * 0.02) * (p - core);
    float warp = tex (q * 0.35 + vec2 (t * 0.006, 0.0)).r;
    float cloud = 0.65 * tex (q * 0.45 + warp * (0.25 + 0.3 * P (126)) + vec2 (0.0, t * 0.005)).r
                + 0.35 * tex (q * 0.9 - warp * 0.2 + 0.37).r;
    float d = length (p - core);
    float glow = exp (-d * (3.4 - 1.8 * level())) * (0.3 + 0.9 * level());
    vec3 deep = vec3 (0.03, 0.04, 0.11);
    vec3 violet = mix (hsv (0.72 + 0.15 * pitchClass(), 0.7, 0.85), hsv (0.55 + 0.1 * pitchClass(), 0.75, 0.8), warp);
    vec3 colour = deep + violet * smoothstep (0.3, 0.8, cloud) * (0.45 + glow);
    colour += vec3 (1.0, 0.85, 0.7) * glow * glow * 0.7;
    float star = tex (uv * 1.5 + vec2 (0.0, t * 0.002)).b;
    float twinkle = 0.55 + 0.45 * sin (time * 0.11 + star * 40.0 + hf_rms * 6.0);
    colour += vec3 (0.85, 0.9, 1.0) * pow (star, 3.0) * twinkle * (0.7 + velocity);
    vec3 before = previous (uv).rgb;
    fragColor = vec4 (mix (colour, before, 0.55), 1.0);
}
""", """
void main()
{
    vec3 colour = feedback (vUv).rgb;
    colour = 1.0 - exp (-colour * (1.1 + 0.5 * P (5)));
    fragColor = vec4 (finish (crosshair (colour, vec3 (0.9, 0.85, 1.0)), 0.9), 1.0);
}
""")

# 2 Prismogen, bright: a kaleidoscope of prisms. The list sets the number of
# facets, the pad the prism's centre and twist, the note shifts the spectrum,
# the level widens the dispersion, the mod wheel spins it.
visual("Prismogen", True, ("cells", 6), """
void main()
{
    vec2 uv = vUv;
    float t = seconds();
    vec2 p = centred (uv) - centredPad() * 0.6;
    float facets = 3.0 + floor (P (166) * 6.0);
    float a = atan (p.y, p.x) + mod_wheel * t * 0.6 + padNow().x * 2.0;
    float r = length (p);
    float sector = TAU / facets;
    a = abs (mod (a, sector) - 0.5 * sector);
    vec2 k = vec2 (cos (a), sin (a)) * r;
    float spread = 0.012 + 0.05 * level() + 0.03 * P (126);
    vec3 colour = vec3 (0.0);
    for (int c = 0; c < 3; ++c)
    {
        vec2 kc = k * (1.0 + spread * float (c - 1));
        float edge = tex (kc * 0.9 + vec2 (t * 0.01, padNow().y * 0.3)).b;
        float band = smoothstep (0.05, 0.0, abs (edge - 0.35 - 0.1 * sin (t * 0.5)));
        float fill = fbm (kc * 1.2 + t * 0.02);
        colour[c] = band * 0.9 + fill * 0.35;
    }
    vec3 tint = hsv (pitchClass() + r * 0.6, 0.55, 1.0);
    colour = colour * mix (vec3 (1.0), tint, 0.6) + vec3 (0.06, 0.05, 0.09);
    colour *= 0.7 + 0.6 * velocity * level();
    fragColor = vec4 (mix (colour, previous (uv).rgb, 0.35), 1.0);
}
""", """
void main()
{
    vec3 colour = feedback (vUv).rgb;
    colour = pow (colour, vec3 (0.85));
    fragColor = vec4 (finish (crosshair (colour, vec3 (1.0)), 0.7), 1.0);
}
""")

# 3 Echolium, a pluck that dies away: a ripple tank. While the sound plays a
# source at the pad sends rings outward; the waves echo off the edges and die
# away as the sound does. Red holds the surface, green its last state.
visual("Echolium", True, ("rings", 0), """
void main()
{
    vec2 uv = vUv;
    vec2 px = 1.0 / max (resolution, vec2 (1.0));
    float here = previous (uv).r * 2.0 - 1.0;
    float last = previous (uv).g * 2.0 - 1.0;
    float around = (previous (uv + vec2 (px.x, 0.0)).r + previous (uv - vec2 (px.x, 0.0)).r
                  + previous (uv + vec2 (0.0, px.y)).r + previous (uv - vec2 (0.0, px.y)).r) - 2.0;
    float damping = 0.965 + 0.03 * P (97);
    float next = (around - last) * damping;
    // The surface is kept in 8 bits: a ripple smaller than a step or two would
    // go on trembling for ever, so a little friction and a dead zone let the
    // water come to rest flat.
    next -= clamp (next, -1.0 / 255.0, 1.0 / 255.0);
    next *= step (3.0 / 255.0, abs (next));
    vec2 d = (uv - padNow()) * vec2 (resolution.x / max (resolution.y, 1.0), 1.0);
    float source = exp (-dot (d, d) * 5000.0);
    float pulse = sin (time * (0.35 + 0.5 * pitchHeight())) * level() * (0.6 + velocity);
    next += source * pulse * 1.6;
    // A moving pad draws a wake.
    float moved = length (padNow() - padBefore());
    vec2 e = (uv - padBefore()) * vec2 (resolution.x / max (resolution.y, 1.0), 1.0);
    next += exp (-dot (e, e) * 5000.0) * clamp (moved * 40.0, 0.0, 1.0) * 0.8;
    next = clamp (next, -1.0, 1.0);
    fragColor = vec4 (next * 0.5 + 0.5, here * 0.5 + 0.5, 0.0, 1.0);
}
""", """
void main()
{
    vec2 px = 1.0 / max (resolution, vec2 (1.0));
    float hx = feedback (vUv + vec2 (px.x, 0.0)).r - feedback (vUv - vec2 (px.x, 0.0)).r;
    float hy = feedback (vUv + vec2 (0.0, px.y)).r - feedback (vUv - vec2 (0.0, px.y)).r;
    vec2 slope = vec2 (hx, hy);
    vec2 bent = vUv + slope * (0.6 + mod_wheel);
    float bed = tex (bent * 1.2).b * 0.25 + fbm (bent * 0.8) * 0.75;
    vec3 shallow = mix (vec3 (0.09, 0.32, 0.38), vec3 (0.62, 0.86, 0.82), bed);
    shallow = mix (shallow, hsv (0.45 + 0.2 * pitchClass(), 0.4, 0.95), 0.25);
    float light = clamp (0.5 + dot (normalize (vec3 (-slope * 18.0, 1.0)), normalize (vec3 (0.4, 0.5, 0.8))) * 0.6, 0.0, 1.2);
    float sparkle = pow (clamp (length (slope) * 20.0, 0.0, 1.0), 2.0);
    vec3 colour = shallow * light + sparkle * vec3 (0.9, 1.0, 1.0) * (0.15 + hf_rms * 0.2);
    fragColor = vec4 (finish (crosshair (colour, vec3 (0.05, 0.2, 0.22)), 0.5), 1.0);
}
""")

# 4 Xanon, dark: a xenon discharge. Filaments of light arc from the pad into
# a violet dark; the high band makes them flicker, the level thickens them,
# the note tints the gas, the mod wheel lets them branch.
visual("Xanon", True, ("ridges", 4), """
void main()
{
    vec2 uv = vUv;
    float t = seconds();
    vec2 p = centred (uv);
    vec2 c = centredPad();
    vec2 q = p - c;
    float r = length (q);
    float a = atan (q.y, q.x);
    float flick = floor (time * (0.15 + 0.35 * hf_rms));
    vec2 w = vec2 (a / TAU * (2.0 + floor (P (126) * 4.0)) + flick * 0.137, r * (0.6 + mod_wheel * 0.9) - t * 0.05);
    float ridge = tex (w).b;
    float thin = smoothstep (0.8 - 0.18 * level(), 1.0, ridge) * exp (-r * (2.2 - level()));
    float gas = fbm (p * 0.8 + vec2 (t * 0.01, feedback_a * 0.1)) * 0.25;
    vec3 tint = mix (vec3 (0.55, 0.45, 1.0), hsv (0.62 + pitchClass() * 0.25, 0.6, 1.0), 0.5);
    vec3 colour = vec3 (0.02, 0.01, 0.05) + tint * gas * (0.3 + lf_rms);
    colour += tint * thin * (1.2 + velocity) + vec3 (1.0) * pow (thin, 3.0) * 0.8;
    colour += tint * exp (-r * 14.0) * (0.3 + level());
    vec3 before = previous (uv).rgb;
    // Less a whole 8-bit step every frame: the afterglow goes out completely.
    fragColor = vec4 (max (colour, before * 0.8 - 1.0 / 255.0), 1.0);
}
""", """
void main()
{
    vec3 colour = feedback (vUv).rgb;
    vec2 px = 2.0 / max (resolution, vec2 (1.0));
    vec3 bloom = (feedback (vUv + px).rgb + feedback (vUv - px).rgb + feedback (vUv + vec2 (px.x, -px.y)).rgb
                + feedback (vUv - vec2 (px.x, -px.y)).rgb) * 0.25;
    colour = colour + bloom * 0.6;
    fragColor = vec4 (finish (crosshair (colour, vec3 (0.7, 0.6, 1.0)), 1.0), 1.0);
}
""")

# 5 Solanite, bright: a sun. Its granulated disc sits at the pad and burns
# from red to white with the note; the level throws out the corona, the mod
# wheel stretches its flares, the low band makes the surface boil.
visual("Solanite", True, ("cells", 10), """
void main()
{
    vec2 uv = vUv;
    float t = seconds();
    vec2 p = centred (uv) - centredPad() * 0.7;
    float r = length (p);
    float radius = 0.16 + 0.06 * P (5) + 0.03 * level();
    float a = atan (p.y, p.x);
    float grain = tex (p * 1.6 + vec2 (t * 0.01, -t * 0.013)).b;
    float boil = fbm (p * 2.0 + vec2 (t * (0.02 + 0.05 * lf_rms), 0.0));
    float disc = smoothstep (radius + 0.004, radius - 0.004, r);
    float flare = fbm (vec2 (a / TAU * 3.0, r * 1.5 - t * 0.06));
    float corona = exp (-(r - radius) * (16.0 - 7.0 * level() - 4.0 * mod_wheel)) * (0.3 + flare * 1.2);
    corona *= step (radius, r);
    float temperature = 0.35 + 0.65 * pitchHeight();
    vec3 hot = mix (vec3 (1.0, 0.22, 0.02), vec3 (1.0, 0.78, 0.35), temperature);
    vec3 surface = hot * (0.7 + 0.5 * boil) * (0.75 + 0.25 * grain) * (1.0 - 0.35 * pow (r / radius, 2.0));
    vec3 sky = mix (vec3 (0.22, 0.05, 0.08), vec3 (0.04, 0.02, 0.08), clamp (uv.y, 0.0, 1.0));
    vec3 colour = mix (sky, surface * (1.4 + velocity * 0.5), disc) + hot * corona * (1.0 - disc);
    fragColor = vec4 (mix (colour, previous (uv).rgb, 0.3), 1.0);
}
""", toned_output("1.6", "0.3, 0.05, 0.05", "0.6"))

# 6 Quantumite, long; keeps its feedback history: interference. Two sources,
# the pad and its mirror, send waves whose fringes are written into a slowly
# drifting trail; each note leaves a collapse of dots that diffuses away.
visual("Quantumite", False, ("stars", 900), SETTLE + """
void main()
{
    vec2 uv = vUv;
    float t = seconds();
    vec2 p = centred (uv);
    vec2 a = centredPad();
    vec2 b = -a * (0.6 + 0.4 * P (166));
    float k = 22.0 + 36.0 * pitchHeight() + 24.0 * P (126);
    float wave = cos (length (p - a) * k - time * 0.12) + cos (length (p - b) * k - time * 0.12);
    float fringe = pow (0.25 * wave * wave, 1.5 + mod_wheel * 2.0);
    float grain = tex (uv * 2.0 + floor (time * 0.25) * vec2 (0.31, 0.17)).b;
    float collapse = smoothstep (0.6, 1.0, grain) * fringe * level() * (0.5 + velocity);
    vec2 drift = vec2 (fbm (uv * 0.8 + t * 0.02) - 0.5, fbm (uv * 0.8 + 3.1 - t * 0.02) - 0.5) * 0.004;
    vec3 trail = exact (uv - drift);
    // Some three 8-bit steps off every frame: with one, the tails that the
    // drift pulls from each fringe find a length of their own on 8 bits, and a
    // stroke leaves them long for good.
    trail = max (trail - vec3 (0.016, 0.014, 0.013), 0.0) * 0.993;
    vec3 ink = cosinePalette (fringe + pitchClass(), vec3 (0.5), vec3 (0.45), vec3 (1.0), vec3 (0.1, 0.3, 0.55));
    // The dots join the fringes under the max, not on top of the trail: added
    // to what the trail keeps, they would pile up frame after frame.
    vec3 colour = max (trail, ink * fringe * (0.25 + 0.6 * level()) + vec3 (1.0, 0.95, 0.8) * collapse);
    fragColor = vec4 (settle (colour, uv - drift), 1.0);
}
""", """
void main()
{
    vec3 colour = feedback (vUv).rgb;
    vec3 ground = vec3 (0.02, 0.025, 0.05);
    colour = ground + colour * 1.1;
    fragColor = vec4 (finish (crosshair (colour, vec3 (0.8, 0.9, 1.0)), 0.8), 1.0);
}
""")

# 7 Illusium, a dark held drone; keeps its feedback history: an endless
# tunnel. Every frame the last one is drawn again a little smaller and turned,
# so the shape at the pad falls away into the depth; the mod wheel turns the
# spiral, the level lights the shape, the note tints it.
visual("Illusium", False, ("fibres", 0), SETTLE + """
void main()
{
    vec2 uv = vUv;
    float t = seconds();
    vec2 centre = mix (vec2 (0.5), padNow(), 0.35);
    vec2 q = uv - centre;
    float zoom = 1.006 + 0.008 * P (183) + 0.006 * level();
    float turn = (mod_wheel - 0.5) * 0.05 + 0.006;
    vec2 from = centre + rotation (turn) * q / zoom;
    // Less a whole 8-bit step every frame: a multiply alone rounds the last
    // faint copies back to themselves, and they would never leave.
    vec3 trail = max (exact (from) * (0.975 - 0.01 * feedback_b) - 1.0 / 255.0, 0.0);
    vec2 p = centred (uv) - centredPad();
    float r = length (p);
    float sides = 3.0 + floor (P (166) * 4.0);
    float a = atan (p.y, p.x) + t * 0.2;
    float shape = cos (floor (0.5 + a / TAU * sides) * TAU / sides - a) * r;
    float outline = smoothstep (0.006, 0.0, abs (shape - 0.05 - 0.03 * level()));
    outline *= step (fract (time / (6.0 + 6.0 * P (95))), 0.34);
    vec3 tint = hsv (0.72 + 0.2 * pitchClass() + 0.05 * sin (t), 0.7, 1.0);
    float veil = tex (uv * 0.8 + vec2 (0.0, t * 0.01)).b * 0.05;
    // The veil joins the shape under the max: added on top of the trail, it
    // would be summed along the whole way out, and 8-bit rounding with it.
    vec3 colour = max (trail, tint * max (outline * (0.4 + level() * (0.8 + velocity)), veil * lf_rms * 2.0));
    fragColor = vec4 (settle (colour, from), 1.0);
}
""", """
void main()
{
    vec3 colour = feedback (vUv).rgb;
    colour = pow (colour, vec3 (0.9)) + vec3 (0.02, 0.0, 0.04);
    fragColor = vec4 (finish (crosshair (colour, vec3 (0.85, 0.7, 1.0)), 1.1), 1.0);
}
""")

# 8 Quixilium, the model a new instance starts with; keeps its feedback
# history: quicksilver. The pad pours liquid metal that the flow carries off
# and slowly lets go; the output pass shades it as chrome, the note tints the
# reflection, the level swells the pour, the mod wheel stirs the flow.
visual("Quixilium", False, ("noise", 6), """
void main()
{
    vec2 uv = vUv;
    float t = seconds();
    vec2 flow = vec2 (fbm (uv * 0.9 + vec2 (t * 0.03, 0.0)) - 0.5, fbm (uv * 0.9 + vec2 (5.2, -t * 0.03)) - 0.5);
    flow = rotation (mod_wheel * 3.0) * flow * (0.004 + 0.004 * P (184));
    float mass = previous (uv - flow).r;
    // At least a whole 8-bit step a frame: a smaller one rounds the thinnest
    // film back to itself, and it would stay on the pad for good.
    mass = max (mass * 0.998 - 1.0 / 255.0, 0.0);
    vec2 d = (uv - padNow()) * vec2 (resolution.x / max (resolution.y, 1.0), 1.0);
    vec2 e = (uv - padBefore()) * vec2 (resolution.x / max (resolution.y, 1.0), 1.0);
    float size = 0.03 + 0.06 * level() + 0.02 * velocity;
    float blob = smoothstep (size, size * 0.3, length (d)) + smoothstep (size * 0.8, size * 0.2, length (e));
    mass = clamp (max (mass, blob * (0.55 + 0.45 * level())), 0.0, 1.0);
    float swirl = fbm (uv * 2.0 + t * 0.05) * feedback_a * 0.3;
    fragColor = vec4 (mass, swirl, 0.0, 1.0);
}
""", """
void main()
{
    vec2 px = 1.5 / max (resolution, vec2 (1.0));
    float m = feedback (vUv).r;
    float hx = feedback (vUv + vec2 (px.x, 0.0)).r - feedback (vUv - vec2 (px.x, 0.0)).r;
    float hy = feedback (vUv + vec2 (0.0, px.y)).r - feedback (vUv - vec2 (0.0, px.y)).r;
    vec3 n = normalize (vec3 (-hx * 6.0, -hy * 6.0, 1.0));
    vec3 r = reflect (vec3 (0.0, 0.0, -1.0), n);
    float horizon = r.y * 0.5 + 0.5;
    vec3 sky = mix (vec3 (0.25, 0.27, 0.32), vec3 (0.95, 0.97, 1.0), smoothstep (0.2, 0.8, horizon));
    sky = mix (sky, hsv (pitchClass(), 0.35, 1.0), 0.25 + feedback (vUv).g);
    float spec = pow (max (dot (r, normalize (vec3 (0.5, 0.6, 0.6))), 0.0), 24.0);
    vec3 metal = sky * 0.85 + spec * vec3 (1.0);
    vec3 ground = mix (vec3 (0.84, 0.86, 0.9), vec3 (0.7, 0.73, 0.8), fbm (vUv * 0.7));
    float body = smoothstep (0.08, 0.22, m);
    vec3 colour = mix (ground, metal, body);
    // The wet rim darkens the ground around the metal, and only where there is a film worth the name.
    colour = mix (colour, colour * 0.75, (1.0 - body) * smoothstep (0.02, 0.1, m));
    fragColor = vec4 (finish (crosshair (colour, vec3 (0.15, 0.15, 0.2)), 0.3), 1.0);
}
""")

# 9 Auranox, a bright long pad: an aurora. Curtains wave over a dark horizon;
# the pad places them and sets their height, the level lights them, the note
# shifts green towards rose, the mod wheel quickens the waving.
visual("Auranox", True, ("fibres", 0), """
void main()
{
    vec2 uv = vUv;
    float t = seconds() * (0.5 + mod_wheel + P (183));
    vec3 colour = mix (vec3 (0.01, 0.02, 0.06), vec3 (0.04, 0.08, 0.18), uv.y);
    for (int i = 0; i < 3; ++i)
    {
        float fi = float (i);
        float sway = fbm (vec2 (uv.x * 0.6 + fi * 0.37, t * 0.05 + fi)) - 0.5;
        float baseLine = 0.35 + 0.3 * padNow().y + sway * 0.5 + fi * 0.06;
        float above = uv.y - baseLine;
        float rays = tex (vec2 (uv.x * (1.0 + P (126)) + sway + fi * 0.21, t * 0.02)).b;
        float curtain = smoothstep (-0.02, 0.0, above) * exp (-max (above, 0.0) * (5.0 - 2.0 * level()));
        curtain *= 0.35 + 0.65 * rays;
        curtain *= exp (-pow ((uv.x - padNow().x) * 1.8, 2.0)) * 0.8 + 0.2;
        vec3 green = vec3 (0.2, 1.0, 0.55);
        vec3 rose = vec3 (0.95, 0.35, 0.7);
        vec3 tint = mix (green, rose, clamp (pitchClass() * 0.3 + max (above, 0.0) * 2.5 + fi * 0.1, 0.0, 1.0));
        colour += tint * curtain * (0.25 + 0.9 * level()) * (0.8 + 0.3 * velocity);
    }
    float star = pow (tex (uv * 2.0).g, 12.0) * step (0.5, uv.y);
    colour += star * 0.6;
    // The far hills: broad swells with a ragged crest under the curtains.
    float ridge = 0.1 + 0.14 * (tex (vec2 (uv.x * 0.8 + 0.13, 0.31)).r - 0.5) + 0.03 * (tex (vec2 (uv.x * 2.3, 0.57)).g - 0.5);
    float land = smoothstep (0.0, 1.5 / max (resolution.y, 1.0), ridge - uv.y);
    colour = mix (colour, vec3 (0.01, 0.015, 0.02), land);
    fragColor = vec4 (mix (colour, previous (uv).rgb, 0.5), 1.0);
}
""", toned_output("1.5", "0.7, 1.0, 0.85", "0.7"))

# 10 Quarkite, a dark pluck: crystal facets. Cells of dark slate whose edges
# flash cyan when a note sounds and fade with it; the pad sets the grain of the
# crystal, the note the cells that light, the mod wheel the edges' width.
visual("Quarkite", True, ("cells", 8), """
vec2 hash2 (vec2 p)
{
    p = vec2 (dot (p, vec2 (127.1, 311.7)), dot (p, vec2 (269.5, 183.3)));
    return fract (sin (p) * 43758.5453);
}

// Distances to the nearest and second-nearest crystal seed, and the nearest one's id.
vec3 facets (vec2 x, float t)
{
    vec2 n = floor (x), f = fract (x);
    float f1 = 8.0, f2 = 8.0, id = 0.0;
    // Two cells around: the second-nearest seed can lie beyond the first ring.
    for (int j = -2; j <= 2; ++j)
        for (int i = -2; i <= 2; ++i)
        {
            vec2 g = vec2 (float (i), float (j));
            vec2 o = hash2 (n + g);
            vec2 r = g + 0.5 + 0.4 * sin (t * 0.25 + TAU * o) - f;
            float d = dot (r, r);
            if (d < f1) { f2 = f1; f1 = d; id = o.x; }
            else if (d < f2) { f2 = d; }
        }
    return vec3 (sqrt (f1), sqrt (f2), id);
}

void main()
{
    vec2 uv = vUv;
    float t = seconds();
    float grain = 4.0 + 6.0 * padNow().x + 3.0 * P (126);
    vec2 q = rotation (padNow().y * 1.2 - 0.6) * centred (uv) * grain;
    vec3 v = facets (q, t);
    float edge = 1.0 - smoothstep (0.0, 0.03 + 0.06 * mod_wheel, v.y - v.x);
    float lit = step (fract (v.z * 7.0 + pitchClass()), 0.28);
    float face = (0.55 + 0.45 * fract (v.z * 13.7)) * (1.0 - 0.35 * v.x);
    vec3 slate = mix (vec3 (0.05, 0.06, 0.08), vec3 (0.15, 0.17, 0.21), v.z) * (0.7 + 0.5 * face);
    vec3 cyan = mix (vec3 (0.1, 0.8, 1.0), vec3 (0.7, 1.0, 0.95), hf_rms);
    vec3 colour = slate + cyan * edge * (0.12 + 1.3 * level() * (0.6 + 0.4 * velocity));
    colour += cyan * lit * (1.0 - v.x) * level() * (0.25 + 0.5 * velocity) * face;
    fragColor = vec4 (mix (colour, previous (uv).rgb, 0.45), 1.0);
}
""", """
void main()
{
    vec3 colour = feedback (vUv).rgb;
    fragColor = vec4 (finish (crosshair (colour, vec3 (0.5, 0.95, 1.0)), 0.8), 1.0);
}
""")

# 11 Neptilium, dark and long; keeps its feedback history: the deep sea.
# The pad trails glowing plankton that the currents carry and that fades very
# slowly; caustics wave over the depth with the low band; the note tints the
# glow, the level feeds it, the mod wheel speeds the current.
visual("Neptilium", False, ("rings", 0), """
void main()
{
    vec2 uv = vUv;
    float t = seconds();
    vec2 current = vec2 (fbm (uv * 0.7 + vec2 (0.0, t * 0.02)) - 0.5, fbm (uv * 0.7 + vec2 (7.1, t * 0.02)) - 0.45);
    current *= 0.002 + 0.006 * mod_wheel + 0.003 * P (184);
    vec3 trail = previous (uv - current).rgb;
    trail = max (trail * 0.992 - vec3 (0.0025), 0.0);
    vec2 d = (uv - padNow()) * vec2 (resolution.x / max (resolution.y, 1.0), 1.0);
    float sparks = smoothstep (0.55, 0.95, tex (uv * 3.0 + floor (time * 0.5) * vec2 (0.13, 0.29)).b);
    float near = exp (-dot (d, d) * (260.0 - 150.0 * level()));
    vec3 glow = hsv (0.45 + 0.18 * pitchClass(), 0.75, 1.0);
    vec3 colour = max (trail, glow * near * sparks * (0.4 + 0.9 * level()) * (0.7 + velocity));
    colour = max (colour, glow * exp (-dot (d, d) * 1800.0) * 0.6);
    fragColor = vec4 (clamp (colour, 0.0, 1.0), 1.0);
}
""", """
void main()
{
    float t = seconds();
    vec3 plankton = feedback (vUv).rgb;
    float depth = vUv.y;
    vec3 sea = mix (vec3 (0.0, 0.02, 0.06), vec3 (0.02, 0.16, 0.26), depth);
    float caustic = tex (vUv * 1.3 + vec2 (t * 0.02, t * 0.013)).b * tex (vUv * 1.1 - vec2 (t * 0.017, 0.0) + 0.5).b;
    sea += vec3 (0.1, 0.35, 0.45) * pow (caustic, 2.0) * depth * (0.25 + 0.8 * lf_rms);
    vec3 colour = sea + plankton * 1.2;
    fragColor = vec4 (finish (crosshair (colour, vec3 (0.4, 0.95, 0.9)), 0.9), 1.0);
}
""")

# 12 Valerion, long: a contour map. A slowly flowing landscape drawn as lines
# of equal height; the pad raises a hill where it is, the note sets the line
# spacing, the level brightens the lines, the mod wheel floods the valleys.
visual("Valerion", True, ("noise", 5), """
void main()
{
    vec2 uv = vUv;
    float t = seconds();
    vec2 p = centred (uv);
    float h = (0.7 * tex (uv * 0.45 + vec2 (t * 0.004, t * 0.003)).r + 0.3 * tex (uv * 0.9 - vec2 (t * 0.003, 0.0)).r)
            * (0.8 + 0.4 * P (126));
    vec2 d = p - centredPad();
    h += exp (-dot (d, d) * (14.0 - 6.0 * level())) * (0.3 + 0.4 * level());
    float spacing = 8.0 + 10.0 * pitchHeight();
    float f = h * spacing;
    float w = fwidth (f);
    float line = 1.0 - smoothstep (0.0, w * 1.2, 0.5 - abs (fract (f) - 0.5));
    float major = 1.0 - smoothstep (0.0, w * 1.6, (0.5 - abs (fract (f / 5.0 + 0.1) - 0.5)) * 5.0);
    float water = smoothstep (mod_wheel * 0.6 + 0.1, mod_wheel * 0.6 + 0.09, h);
    vec3 land = mix (vec3 (0.86, 0.84, 0.74), vec3 (0.64, 0.72, 0.56), smoothstep (0.2, 0.8, h));
    vec3 colour = mix (land, vec3 (0.55, 0.7, 0.8), water * 0.8);
    vec3 ink = mix (vec3 (0.36, 0.3, 0.22), vec3 (0.75, 0.25, 0.12), level());
    colour = mix (colour, ink, max (line * 0.45, major * 0.8) * (0.6 + 0.4 * level() + 0.2 * velocity));
    fragColor = vec4 (mix (colour, previous (uv).rgb, 0.4), 1.0);
}
""", """
void main()
{
    vec3 colour = feedback (vUv).rgb;
    float paper = tex (vUv * 3.0).g * 0.05;
    colour -= paper;
    fragColor = vec4 (finish (crosshair (colour, vec3 (0.45, 0.15, 0.08)), 0.35), 1.0);
}
""")

# 13 Plasmalith, a bright ringing pluck: a plasma globe. Filaments reach from
# the electrode at the centre to the pad, as a finger on the glass draws them;
# the level thickens them, the high band makes them crackle, the note colours
# them, the mod wheel lets more of them wander.
visual("Plasmalith", True, ("ridges", 3), """
void main()
{
    vec2 uv = vUv;
    float t = seconds();
    vec2 p = centred (uv);
    vec2 target = centredPad();
    float r = length (p);
    float a = atan (p.y, p.x);
    float towards = atan (target.y, target.x);
    vec3 colour = vec3 (0.02, 0.0, 0.05);
    vec3 tint = hsv (0.78 + 0.25 * pitchClass(), 0.75, 1.0);
    float count = 5.0 + floor (mod_wheel * 6.0 + P (166) * 4.0);
    for (int i = 0; i < 11; ++i)
    {
        if (float (i) >= count)
            break;
        float fi = float (i);
        float home = fi / count * TAU + t * (0.2 + 0.05 * fi);
        float pull = (i == 0) ? 1.0 : 0.25 * level();
        float angle = mix (home, towards, pull);
        float wander = (tex (vec2 (r * 1.3 - t * 0.3, fi * 0.17 + floor (time * (0.1 + 0.4 * hf_rms)) * 0.05)).b - 0.5) * 1.2;
        float delta = abs (mod (a - angle - wander * r + TAU * 0.5, TAU) - TAU * 0.5) * r;
        float width = 0.003 + 0.006 * level();
        colour += tint * smoothstep (width * 3.0, 0.0, delta) * (0.5 + velocity) * smoothstep (0.5, 0.05, r);
        colour += vec3 (1.0) * smoothstep (width, 0.0, delta) * 0.5 * smoothstep (0.5, 0.05, r);
    }
    colour += tint * exp (-r * 18.0) * (0.8 + level());
    float glass = smoothstep (0.47, 0.46, r) * 0.06 + smoothstep (0.01, 0.0, abs (r - 0.465)) * 0.3;
    colour += vec3 (0.6, 0.6, 0.8) * glass;
    fragColor = vec4 (mix (colour, previous (uv).rgb, 0.45), 1.0);
}
""", toned_output("1.8", "1.0, 0.8, 1.0", "0.8"))

# 14 Pyronium, bright: fire. Flames rise from the bottom edge, tallest under
# the pad, whose sideways motion is the wind; the level feeds them, the note
# sets the heat from deep red to blue-white, the mod wheel makes them roll.
visual("Pyronium", True, ("noise", 12), """
void main()
{
    vec2 uv = vUv;
    float t = seconds();
    // The wind is the pad's sideways motion, eased over a few frames and kept
    // in the alpha channel: frames between two pad updates see no motion, and
    // a wind taken from one frame alone throws the flames from side to side,
    // each throw leaving its copy in the smoke as a hard-edged block.
    float gust = clamp ((padNow().x - padBefore().x) * 40.0, -1.0, 1.0);
    float held = previous (vec2 (0.5)).a * 2.0 - 1.0;
    float eased = mix (held, gust, 0.25);
    eased = abs (eased - gust) < 4.0 / 255.0 ? gust : eased;
    float wind = eased + (padNow().x - 0.5) * 0.3;
    vec2 q = vec2 (uv.x - wind * uv.y * 0.4, uv.y);
    float rise = t * (0.2 + 0.3 * mod_wheel + 0.2 * P (183));
    float turbulence = fbm (vec2 (q.x * 1.6, q.y * 0.9 - rise)) + 0.5 * tex (vec2 (q.x * 3.0, q.y * 1.5 - rise * 1.7)).g;
    float height = 0.2 + 0.4 * level() * (0.6 + 0.6 * velocity) + 0.25 * exp (-pow ((uv.x - padNow().x) * 3.0, 2.0)) * padNow().y;
    float body = 1.0 - q.y / max (height, 0.05);
    float heat = clamp (body * 0.9 + (turbulence - 0.72) * 1.8, 0.0, 1.0);
    heat = heat * heat * (3.0 - 2.0 * heat) * (0.75 + 0.25 * pitchHeight());
    vec3 colour = vec3 (1.25 * heat, 1.05 * pow (heat, 2.2), 0.9 * pow (heat, 6.0))
                + vec3 (0.15, 0.3, 0.8) * pow (heat, 10.0) * pitchHeight();
    vec3 smoke = previous (uv - vec2 (wind * 0.002, 0.004)).rgb * 0.86;
    colour = max (colour, smoke * vec3 (0.9, 0.7, 0.65));
    colour += vec3 (0.03, 0.01, 0.01);
    fragColor = vec4 (clamp (colour, 0.0, 1.0), eased * 0.5 + 0.5);
}
""", """
void main()
{
    vec3 colour = feedback (vUv).rgb;
    colour = pow (colour, vec3 (0.9, 1.0, 1.1));
    fragColor = vec4 (finish (crosshair (colour, vec3 (1.0, 0.9, 0.6)), 0.7), 1.0);
}
""")

# 15 Xenorium, dark: a living membrane. Cells with glowing walls breathe with
# the level; the pad presses the tissue aside, the note tints the glow, the
# feedback values of the patch set the pulse, the mod wheel the cell size.
visual("Xenorium", True, ("cells", 7), """
void main()
{
    vec2 uv = vUv;
    float t = seconds();
    vec2 p = centred (uv);
    vec2 d = p - centredPad();
    float press = exp (-dot (d, d) * 20.0) * (0.08 + 0.1 * level());
    vec2 q = uv - normalize (d + 1e-4) * press;
    float scale = 0.7 + 0.8 * mod_wheel + 0.3 * P (126);
    q = q * scale + vec2 (fbm (q * 0.5 + t * 0.01), fbm (q * 0.5 - t * 0.01)) * 0.3;
    float wall = tex (q).b;
    float breathe = 0.5 + 0.5 * sin (t * (1.5 + 3.0 * feedback_a) + tex (q * 0.25).r * TAU);
    float membrane = smoothstep (0.45 + 0.1 * breathe * level(), 0.1, wall);
    float nucleus = smoothstep (0.9, 1.0, wall) * 0.0 + smoothstep (0.12, 0.0, abs (wall - 0.75 - 0.1 * feedback_b));
    vec3 tint = hsv (0.28 + 0.2 * pitchClass(), 0.8, 1.0);
    vec3 colour = vec3 (0.01, 0.03, 0.02) + vec3 (0.03, 0.08, 0.05) * tex (q * 2.0).g;
    colour += tint * pow (membrane, 2.0) * (0.35 + 0.9 * level() * breathe) * (0.7 + velocity);
    colour += tint * nucleus * 0.15 * (0.5 + level());
    fragColor = vec4 (mix (colour, previous (uv).rgb, 0.4), 1.0);
}
""", toned_output("2.0", "0.7, 1.0, 0.6", "1.0"))

# 16 Spectron, bright and long: a spectral tunnel. Each frame writes a ring of
# the whole control list, coloured by value and lit by the level, at the
# centre, and the rings of earlier frames move outward; the pad bends the
# tunnel, the note shifts the colours, the mod wheel twists the rings.
visual("Spectron", True, ("noise", 16), """
void main()
{
    vec2 uv = vUv;
    vec2 centre = mix (vec2 (0.5), padNow(), 0.5);
    vec2 q = uv - centre;
    float grow = 1.018 + 0.01 * P (183);
    vec2 from = centre + rotation (0.004 + 0.02 * (mod_wheel - 0.5)) * q / grow;
    // Less a whole 8-bit step every frame, so the oldest rings go out rather than stay as a haze.
    vec3 trail = max (previous (from).rgb * 0.955 - 1.0 / 255.0, 0.0);
    vec2 p = q * vec2 (resolution.x / max (resolution.y, 1.0), 1.0);
    float r = length (p);
    float a = fract (atan (p.y, p.x) / TAU + 0.5);
    float value = P (int (floor (a * 186.0)));
    float ringWidth = 0.008 + 0.006 * level();
    float ring = smoothstep (ringWidth, ringWidth * 0.5, abs (r - 0.08 - value * 0.08 * (0.5 + level())));
    ring *= step (fract (time / 5.0), 0.4);
    vec3 tint = cosinePalette (value + pitchClass(), vec3 (0.55), vec3 (0.45), vec3 (1.0, 1.0, 1.0), vec3 (0.0, 0.33, 0.67));
    vec3 colour = max (trail, tint * ring * (0.35 + 0.9 * level()) * (0.7 + 0.5 * velocity));
    // A played note bursts from the centre and is carried outward with the rings.
    colour = max (colour, hsv (pitchClass(), 0.5, 1.0) * exp (-r * 22.0) * level() * (0.4 + velocity));
    fragColor = vec4 (clamp (colour, 0.0, 1.0), 1.0);
}
""", """
void main()
{
    vec3 colour = feedback (vUv).rgb;
    vec3 ground = mix (vec3 (0.02, 0.02, 0.05), vec3 (0.06, 0.04, 0.1), fbm (vUv * 0.5));
    colour = ground + colour;
    fragColor = vec4 (finish (crosshair (colour, vec3 (1.0)), 0.9), 1.0);
}
""")

def files():
    for index, (name, clear_on_swap, pattern, feedback, output) in enumerate(VISUALS):
        suffix = "" if index == 0 else "_%d" % index
        seed = SEED_BASE + index * 7919
        yield "vertex%s.frag" % suffix, VERTEX.encode("utf-8")
        yield "fb_fragment%s.frag" % suffix, (FEEDBACK_HEAD + feedback).encode("utf-8")
        yield "output_fragment%s.frag" % suffix, (OUTPUT_HEAD + output).encode("utf-8")
        texture = memory_block_text(texture_png(seed, pattern))
        yield "settings%s.xml" % suffix, scene_xml(clear_on_swap, texture).replace("\n", "\r\n").encode("utf-8")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    sys.path.insert(0, here)
    from generate_resources import write_or_check
    write_or_check(files(), sys.argv[1:], os.path.join(here, "..", "resources"), "visual")


if __name__ == "__main__":
    main()
