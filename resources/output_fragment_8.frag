#version 330 core
in vec2 vUv;
out vec4 fragColor;
uniform sampler2D uTexture;
uniform float show_crosshair;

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
